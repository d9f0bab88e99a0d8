/*
 * Turns an element's type, node list and side code into the faces that carry pressure, and prints
 * the table of load cases. LOACON looks the type up among the shells, then among the solids, whose
 * tables hold node positions that node_at swaps for the element's own nodes. A solid's side code
 * is read digit by digit, with the weights record_side_code uses to build the code of one face.
 * LOAD_CASE_TABLE shares no data with them.
 */
#include "stru/loaded_faces.hpp"

#include <algorithm>
#include <initializer_list>
#include <string>
#include <vector>

#include "platform/fio.hpp"

namespace kelvo::stru {

namespace {

// One face of an element type: node positions of the face and of its corners (0: none).
struct FaceTable {
  // Positions count from 1 in the element's node list; the length of this list becomes the face's
  // node count.
  std::vector<int> nodes;
  std::array<int, 4> corners;
};

// The two corner orders run in opposite directions, so the sign of the side code decides which way
// a normal formed from the corners points.
struct ShellType {
  std::initializer_list<int> types;
  int nodes;
  std::array<int, 4> negative, positive;
};

// The 8-node shells have their corners at the odd positions, the 6-node shells at positions 1 to
// 3.
const ShellType kShells[] = {
    {{24, 60}, 4, {1, 2, 3, 4}, {4, 3, 2, 1}},
    {{25, 59}, 3, {1, 2, 3, 0}, {3, 2, 1, 0}},
    {{26, 34}, 6, {1, 2, 3, 0}, {3, 2, 1, 0}},
    {{28, 35}, 8, {1, 3, 5, 7}, {7, 5, 3, 1}},
};

// A face's place in its table is its face number, and the table length sets the digit weights of
// the side code, so the rows must not be reordered. Corner order can differ from node order: face
// 4 of type 32 has nodes 1, 2, 3 but corners 1, 3, 2.
const std::vector<FaceTable>* solid_faces(int type) {
  static const std::vector<FaceTable> t20 = {
      {{7, 8, 1, 9, 13, 20, 19, 12}, {1, 13, 19, 7}},   {{5, 11, 17, 16, 15, 10, 3, 4}, {3, 5, 17, 15}},
      {{1, 2, 3, 10, 15, 14, 13, 9}, {1, 3, 15, 13}},   {{7, 12, 19, 18, 17, 11, 5, 6}, {5, 7, 19, 17}},
      {{7, 6, 5, 4, 3, 2, 1, 8}, {1, 7, 5, 3}},         {{19, 20, 13, 14, 15, 16, 17, 18}, {13, 15, 17, 19}}};
  static const std::vector<FaceTable> t21 = {
      {{5, 6, 7, 8}, {5, 6, 7, 8}}, {{1, 2, 6, 5}, {1, 2, 6, 5}}, {{2, 3, 7, 6}, {2, 3, 7, 6}},
      {{3, 4, 8, 7}, {7, 3, 4, 8}}, {{4, 1, 5, 8}, {1, 5, 8, 4}}, {{1, 4, 3, 2}, {4, 3, 2, 1}}};
  static const std::vector<FaceTable> t30 = {
      {{3, 4, 5, 9, 14, 13, 12, 8}, {3, 5, 14, 12}}, {{5, 6, 1, 7, 10, 15, 14, 9}, {5, 1, 10, 14}},
      {{1, 2, 3, 8, 12, 11, 10, 7}, {1, 3, 12, 10}}, {{1, 2, 3, 4, 5, 6}, {1, 5, 3, 0}},
      {{14, 13, 12, 11, 10, 15}, {10, 12, 14, 0}}};
  static const std::vector<FaceTable> t31 = {{{3, 4, 5, 9, 10, 8}, {3, 5, 10, 0}},
                                             {{5, 6, 1, 7, 10, 9}, {1, 10, 5, 0}},
                                             {{1, 2, 3, 8, 10, 7}, {1, 3, 10, 0}},
                                             {{1, 6, 5, 4, 3, 2}, {1, 5, 3, 0}}};
  static const std::vector<FaceTable> t32 = {{{2, 3, 6, 5}, {5, 2, 3, 6}}, {{3, 1, 4, 6}, {3, 1, 4, 6}},
                                             {{1, 2, 5, 4}, {4, 1, 2, 5}}, {{1, 2, 3}, {1, 3, 2, 0}},
                                             {{6, 5, 4}, {4, 5, 6, 0}}};
  static const std::vector<FaceTable> t33 = {{{3, 2, 4}, {4, 3, 2, 0}},
                                             {{1, 3, 4}, {1, 3, 4, 0}},
                                             {{2, 1, 4}, {2, 1, 4, 0}},
                                             {{1, 2, 3}, {1, 2, 3, 0}}};
  switch (type) {
    case 20: return &t20;
    case 21: return &t21;
    case 30: return &t30;
    case 31: return &t31;
    case 32: return &t32;
    case 33: return &t33;
    default: return nullptr;
  }
}

// Position 0 stands for the missing fourth corner of a triangle and yields node 0. The list must
// reach the highest position used for the type.
int node_at(std::span<const int> element_nodes, int position) {
  return position == 0 ? 0 : element_nodes[static_cast<std::size_t>(position - 1)];
}

void set_corners(LoadedFaces& out, int k, std::span<const int> element_nodes, const std::array<int, 4>& c) {
  out.c1[k] = node_at(element_nodes, c[0]);
  out.c2[k] = node_at(element_nodes, c[1]);
  out.c3[k] = node_at(element_nodes, c[2]);
  out.c4[k] = node_at(element_nodes, c[3]);
}

int power10(int e) {
  int p = 1;
  for (int i = 0; i < e; ++i) p *= 10;
  return p;
}

}  // namespace

// Face 2 of a six-faced type gives 10^4 = 10000, which LOACON reads back as face 2 alone.
int record_side_code(int type_faces, int face) { return type_faces == 1 ? face : power10(type_faces - face); }

void LOACON(int type, std::span<const int> element_nodes, int side_code, LoadedFaces& out) {
  out = LoadedFaces{};
  for (const ShellType& shell : kShells) {
    bool hit = false;
    for (int t : shell.types) hit = hit || t == type;
    if (!hit) continue;
    out.type_faces = 1;
    out.nf = 1;
    // The sign becomes the pressure side and the size the face number: -1 gives face 1, side -1. A
    // code of 0 counts as positive.
    out.face[0] = side_code < 0 ? -side_code : side_code;
    out.side = side_code < 0 ? -1 : 1;
    out.nnodes[0] = shell.nodes;
    const std::size_t copy = std::min<std::size_t>(element_nodes.size(), kMaxFaceNodes);
    // The list is copied up to the array bound, so entries beyond nnodes may be filled too; nnodes
    // marks where the face ends.
    for (std::size_t i = 0; i < copy; ++i) out.nodes(static_cast<int>(i) + 1, 1) = element_nodes[i];
    set_corners(out, 0, element_nodes, side_code < 0 ? shell.negative : shell.positive);
    return;
  }
  const std::vector<FaceTable>* faces = solid_faces(type);
  if (faces == nullptr) {
    out.status = -1;
    return;
  }
  const int nfaces = static_cast<int>(faces->size());
  out.type_faces = nfaces;
  out.side = 1;
  int rest = side_code < 0 ? -side_code : side_code;
  for (int f = 1; f <= nfaces; ++f) {
    // For type 21 and code 100010, face 1 has place 100000 and digit 1, leaving 10; faces 2 to 4
    // give 0, and face 5 with place 10 gives 1. Only a digit of exactly 1 loads a face: 1100000
    // gives 11 for face 1 and leaves it out.
    const int place = power10(nfaces - f);
    const int digit = rest / place;   // digits above face 1 stay in the first quotient
    rest -= digit * place;
    if (digit != 1) continue;
    const FaceTable& ft = (*faces)[static_cast<std::size_t>(f - 1)];
    const int k = out.nf++;
    out.face[k] = f;
    out.nnodes[k] = static_cast<int>(ft.nodes.size());
    for (std::size_t i = 0; i < ft.nodes.size(); ++i)
      out.nodes(static_cast<int>(i) + 1, k + 1) = node_at(element_nodes, ft.nodes[i]);
    set_corners(out, k, element_nodes, ft.corners);
  }
}

void LOAD_CASE_TABLE(int nocc, int nheadings, int nwaves, int lc0, int grav_slot, int dyn_slot, int acc_slot,
                     int listing) {
  auto line = [listing](const std::string& text) { (void)fio::write_line(listing, " " + text); };
  const std::string indent(17, ' '), head(12, ' ');
  line("");
  line("   THE FOLLOWING LOADCASES ARE GENERATED FOR THIS SUPERELEMENT TYPE:");
  line("");
  line(head + "LOAD TYPES:");
  line("");
  line(indent + "STA - HYDROSTATIC LOAD");
  line(indent + "GRA - GRAVITY LOAD");
  line(indent + "DYN - DYNAMIC WAVE-PRESSURE LOAD");
  line(indent + "ACC - ACCELERATION OR INERTIA LOAD");
  line("");
  line(head + "BOUNDARY CONDITIONS:");
  line("");
  line(indent + "SX  - SYMMETRIC LOAD ABOUT THE XZ-PLANE");
  line(indent + "SY  - SYMMETRIC LOAD ABOUT THE YZ-PLANE");
  line(indent + "AX  - ANTISYMMETRIC LOAD ABOUT THE XZ-PLANE");
  line(indent + "AY  - ANTISYMMETRIC LOAD ABOUT THE YZ-PLANE");
  line("");
  line("   LC      LOAD   SUPERELE.  WAVE  WAVE  BOUNDARY");
  line("   NUMBER  TYPE   INDEX      DIR.  LEN.  CONDITION");
  line("");
  if (grav_slot > 0) {
    // Slots start nocc numbers apart: with lc0 = 1 and nocc = 2, slot 2 starts at 3.
    int lc = lc0 + nocc * (grav_slot - 1);
    for (int o = 1; o <= nocc; ++o) {
      fio::Writer w(listing, "(1X,I7,A,I5)");
      w << lc++ << "     GRA    " << o;
      (void)w.finish();
    }
  }
  auto dynamic_set = [&](int slot, const char* text) {
    int lc = lc0 + nocc * (slot - 1);
    // The number just counts up, so the loop nesting decides which case a row describes. With lc0
    // = 1, nocc = 2 and slot 1, heading 1 gets 1 and 2 for the first wave length, 3 and 4 for the
    // second.
    for (int h = 1; h <= nheadings; ++h)
      for (int wl = 1; wl <= nwaves; ++wl)
        for (int o = 1; o <= nocc; ++o) {
          fio::Writer w(listing, "(1X,I7,A,I5,I9,I6)");
          w << lc++ << text << o << h << wl;
          (void)w.finish();
        }
  };
  // A shared slot means one set of case numbers for both loads; two separate sets would list the
  // same numbers twice.
  if (dyn_slot > 0 && acc_slot > 0 && dyn_slot == acc_slot) {
    dynamic_set(dyn_slot, "     DYN-ACC");
  } else {
    if (dyn_slot > 0) dynamic_set(dyn_slot, "     DYN    ");
    if (acc_slot > 0) dynamic_set(acc_slot, "     ACC    ");
  }
}

}  // namespace kelvo::stru
