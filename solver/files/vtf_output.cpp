/*
 * Turns the panel model and the results of each step into numbered viewer blocks, scaling
 * coordinates, displacements and pressures by alength. vtf_blocks fixes the block numbers, and the
 * geometry and result calls for a block must use the same one. wet_geometry returns the node and
 * panel totals that dry_geometry needs as offsets, and vtf_sea_bed_geometry fills the store that
 * vtf_sea_bed_vectors reads at each step. The result functions walk the wet sheets in the order of
 * the geometry with running offsets, so even a sheet without results must advance them.
 */
#include "solver/files/vtf_output.hpp"

#include <cstdio>
#include <string>

#include "panel_model/sheet_kinds.hpp"
#include "platform/fio.hpp"
#include "platform/stop.hpp"
#include "services/vtf.hpp"

namespace kelvo::solver {

namespace vtf = kelvo::services;

namespace {

constexpr float BIG = 3.4028235e38f;
constexpr float HALF_DIAGONAL = 0.70710677f;

// Types 6, 4 and 2 of one block, the same vectors for all three.
void rigid_vectors(const std::vector<float>& v, int n, int block, int step) {
  for (int type : {6, 4, 2}) vtf::vtf_write_vector(v.data(), n, block, step, type);
}

// A scalar result of n panels from first + 1 on: values(p) x scale.
void scalar_of(const FArray<float, 1>& a, int first, int n, float scale, int block, int step, int type,
               std::vector<float>& w) {
  // w is the caller's scratch buffer, resized here for each block. first counts the panels before
  // the block, so a(first + 1) lands in w[0].
  w.assign(n, 0.0f);
  for (int p = 1; p <= n; ++p) w[p - 1] = a(first + p) * scale;
  vtf::vtf_write_scalar(w.data(), n, block, step, type);
}

void dynamic_of(const VtfPressures& pr, int first, int n, float alength, int block, int step,
                std::vector<float>& w) {
  w.assign(n, 0.0f);
  for (int p = 1; p <= n; ++p) w[p - 1] = ((*pr.total)(first + p) - (*pr.hydro)(first + p)) * alength;
  vtf::vtf_write_scalar(w.data(), n, block, step, 7);
}

// Trailing blanks are ignored, so a blank-padded "0" and an all-blank name both mean off. Leading
// blanks are not stripped.
bool slamming_on(std::string_view file_slam) {
  while (!file_slam.empty() && file_slam.back() == ' ') file_slam.remove_suffix(1);
  return file_slam != "0" && !file_slam.empty();
}

}  // namespace

// A block's number is the size of kinds just after its entry is added, so absent blocks close the
// gap. With nsheets = 2 and isym = 1 the wet sheets take 1 to 4, and the dry part, slender model
// and sea bed take 5, 6 and 7; without a dry part the last two become 5 and 6.
VtfBlocks vtf_blocks(const VtfModel& m, int dry_nodes, int pressure_option, const VtfSlender& s, float depth) {
  VtfBlocks b;
  for (int k = 1; k <= m.nbw(); ++k) b.kinds.push_back((*m.type)(k) == 2 || (*m.type)(k) == 3 ? 3 : 0);
  if (dry_nodes >= 1) {
    b.kinds.push_back(pressure_option > 0 ? 3 : 2);
    b.dry = static_cast<int>(b.kinds.size());
  }
  if (s.active && s.element_count() >= 1) {
    b.kinds.push_back(2);
    b.slender = static_cast<int>(b.kinds.size());
  }
  if (depth > 0.0f) {
    b.kinds.push_back(2);
    b.sea_bed = static_cast<int>(b.kinds.size());
  }
  b.nb = static_cast<int>(b.kinds.size());
  return b;
}

// The padding is the only separator: "Hull" with 7 gives "Hull  7", with 100 it gives "Hull100".
std::string vtf_block_name(std::string_view word, int k) {
  char num[16];
  std::snprintf(num, sizeof num, "%3d", k);
  return std::string(word) + num;
}

void wet_geometry(int lu, const VtfModel& m, int& node_count, int& panel_count) {
  (void)lu;
  // Both outputs double as running offsets, holding the nodes and panels of the sheets already
  // written.
  node_count = 0;
  panel_count = 0;
  int hulls = 0, walls = 0, surfaces = 0, others = 0;
  std::vector<float> xyz;
  std::vector<int> quads;
  for (int b = 1; b <= m.nbw(); ++b) {
    const int nn = m.sheet_nodes(b), np = m.sheet_panels(b);
    xyz.assign(3 * static_cast<std::size_t>(nn), 0.0f);
    quads.assign(4 * static_cast<std::size_t>(np), 0);
    for (int i = 1; i <= nn; ++i)
      for (int c = 1; c <= 3; ++c) xyz[3 * (i - 1) + c - 1] = (*m.nodes)(c, node_count + i) * m.alength;
    // Panels carry global node numbers, but a block counts its nodes from 1: with 40 nodes before
    // this sheet, node 41 becomes 1. node_count must therefore not advance until the panels are
    // converted.
    for (int p = 1; p <= np; ++p)
      for (int c = 1; c <= 4; ++c) quads[4 * (p - 1) + c - 1] = (*m.panels)(c, panel_count + p) - node_count;
    std::string name;
    const int type = (*m.type)(b);
    // Each kind has its own counter, so the number in a name is generally not the block number b.
    if (type == panel_model::kHullSheet && (*m.subtype)(b) == 1)
      name = vtf_block_name("Hull", ++hulls);
    else if (type == panel_model::kHullSheet)
      name = vtf_block_name("Wall", ++walls);
    else if (type == panel_model::kFreeSurfaceSheet)
      name = vtf_block_name("Free surface", ++surfaces);
    else
      name = vtf_block_name("Sheet", ++others);
    vtf::vtf_write_nodes_elements(name.c_str(), b, nn, xyz.data(), np, quads.data(), vtf::VTF_QUAD);
    node_count += nn;
    panel_count += np;
  }
}

// wet_nodes and wet_panels are the totals from wet_geometry. The dry panels must refer to dry
// nodes only, since subtracting wet_nodes from a wet node number would give an index below 1.
void dry_geometry(int lu, const VtfModel& m, int wet_nodes, int dry_nodes, int wet_panels, int dry_panels,
                  int block) {
  (void)lu;
  std::vector<float> xyz(3 * static_cast<std::size_t>(dry_nodes));
  std::vector<int> quads(4 * static_cast<std::size_t>(dry_panels));
  for (int i = 1; i <= dry_nodes; ++i)
    for (int c = 1; c <= 3; ++c) xyz[3 * (i - 1) + c - 1] = (*m.nodes)(c, wet_nodes + i) * m.alength;
  for (int p = 1; p <= dry_panels; ++p)
    for (int c = 1; c <= 4; ++c) quads[4 * (p - 1) + c - 1] = (*m.panels)(c, wet_panels + p) - wet_nodes;
  vtf::vtf_write_nodes_elements("Dry part", block, dry_nodes, xyz.data(), dry_panels, quads.data(), vtf::VTF_QUAD);
}

void vtf_morison_geometry(int lu, const VtfSlender& s, int block, float alength) {
  int lines = 0;
  // The section table gives the expected number of lines, which ends the element loop early.
  // Without the table it stays 0, and the block is written with nodes but no lines.
  if (s.section_2d != nullptr)
    for (long k = 1; k <= s.section_2d->extent(1); ++k) lines += (*s.section_2d)(k);
  std::vector<int> refs;
  refs.reserve(2 * static_cast<std::size_t>(lines));
  for (int e = 1; e <= s.element_count() && static_cast<int>(refs.size()) < 2 * lines; ++e) {
    if ((*s.marker)(e) == 0) continue;
    if ((*s.node_refs)(1, e) == 0) {
      fio::Writer w(lu, "*");
      w << "Node reference no. = 0. Error in vtf output for Morison model";
      (void)w.finish();
      STOP_PROGRAM(1);
    }
    refs.push_back((*s.node_refs)(1, e));
    refs.push_back((*s.node_refs)(2, e));
  }
  // Recounted from the references gathered, since fewer elements may be marked than the sections
  // announce.
  lines = static_cast<int>(refs.size()) / 2;
  // Every node is written in its own order, so the gathered references stay valid without
  // renumbering.
  const int n = s.node_count();
  std::vector<float> xyz(3 * static_cast<std::size_t>(n));
  for (int i = 1; i <= n; ++i)
    for (int c = 1; c <= 3; ++c) xyz[3 * (i - 1) + c - 1] = (*s.nodes)(c, i) * alength;
  vtf::vtf_write_nodes_elements("Morison", block, n, xyz.data(), lines, refs.data(), vtf::VTF_LINE);
}

void vtf_sea_bed_geometry(int lu, const VtfSeaBedArgs& a, FArray<float, 2>& store) {
  (void)lu;
  float xmax = -BIG, ymax = -BIG, xmin = BIG, ymin = BIG;
  int offset = 0;
  for (int b = 1; b <= a.nsheets; ++b) {
    const int np = (*a.sheet_panels)(b);
    if ((*a.sheet_type)(b) == 3)
      for (int p = offset + 1; p <= offset + np; ++p) {
        if ((*a.panel_type)(p) != 1) continue;
        const float x = (*a.centres)(1, p), y = (*a.centres)(2, p);
        if (x > xmax) xmax = x;
        if (x < xmin) xmin = x;
        if (y > ymax) ymax = y;
        if (y < ymin) ymin = y;
      }
    // Advances for sheets of other types too, because p indexes panel_type and centres in the
    // global numbering.
    offset += np;
  }
  // Makes the box symmetric about y = 0 for a half model.
  if (a.isym == 1) ymin = -ymax;
  if (a.grid_type != 'c') {
    xmin *= HALF_DIAGONAL;
    xmax *= HALF_DIAGONAL;
    ymin *= HALF_DIAGONAL;
    ymax *= HALF_DIAGONAL;
  }
  // The middle line lies at 0, not halfway between the extremes: xmax = 6 and xmin = -2 give 6, 0,
  // -2.
  const float xs[3] = {xmax, 0.0f, xmin}, ys[3] = {ymax, 0.0f, ymin};
  store = FArray<float, 2>(3, 9);
  std::vector<float> xyz(27);
  for (int r = 0; r < 3; ++r)
    for (int c = 0; c < 3; ++c) {
      const int k = 3 * r + c + 1;
      // The store keeps unscaled coordinates because vtf_rigid_displacement works on
      // nondimensional points; only the written copy is scaled.
      store(1, k) = xs[c];
      store(2, k) = ys[r];
      store(3, k) = -a.depth;
      for (int d = 1; d <= 3; ++d) xyz[3 * (k - 1) + d - 1] = store(d, k) * a.alength;
    }
  // Corners run round each cell in the same sense. Nodes 1, 2, 5, 4 are (xmax, ymax), (0, ymax),
  // (0, 0) and (xmax, 0).
  const int quads[16] = {1, 2, 5, 4, 2, 3, 6, 5, 5, 6, 9, 8, 4, 5, 8, 7};
  vtf::vtf_write_nodes_elements("Sea Bed", a.block, 9, xyz.data(), 4, quads, vtf::VTF_QUAD);
}

std::array<float, 3> vtf_rigid_displacement(const VtfMotion& mo, const float X[3]) {
  std::array<float, 3> d{};
  for (int i = 0; i < 3; ++i) {
    float rx = 0.0f;
    // R is stored by columns, so row i, column k is R[i + 3 * k]. A quarter turn about z takes X =
    // (1, 0, 0) to (0, 1, 0), giving d = (-1, 1, 0) when t equals t0.
    for (int k = 0; k < 3; ++k) rx += mo.R[i + 3 * k] * X[k];
    d[i] = rx - X[i] + (mo.t[i] - mo.t0[i]);
  }
  return d;
}

std::array<float, 12> vtf_transformation(const VtfMotion& mo, const float F[16]) {
  float P[12];
  for (int k = 0; k < 9; ++k) P[k] = mo.R[k];
  // The translation becomes the fourth column of the 3 x 4 matrix P, and it is the last row of F
  // that brings it into the product.
  for (int i = 0; i < 3; ++i) P[9 + i] = mo.t[i] - mo.t0[i];
  std::array<float, 12> M{};
  for (int j = 0; j < 4; ++j)
    for (int i = 0; i < 3; ++i) {
      float s = 0.0f;
      for (int k = 0; k < 4; ++k) s += P[i + 3 * k] * F[k + 4 * j];
      M[i + 3 * j] = s;
    }
  return M;
}

void vtf_pressure_linear(int lu, int step, const VtfPressures& p, const VtfModel& m, int& panel_offset,
                         std::string_view file_slam) {
  (void)lu;
  const bool slam = slamming_on(file_slam) && p.slam != nullptr;
  panel_offset = 0;
  std::vector<float> w;
  for (int b = 1; b <= m.nbw(); ++b) {
    const int np = m.sheet_panels(b);
    const int type = (*m.type)(b);
    // Other sheet types get no results, in line with kind 0 in vtf_blocks.
    if (type == panel_model::kHullSheet || type == panel_model::kFreeSurfaceSheet) {
      scalar_of(*p.fkhs, panel_offset, np, m.alength, b, step, 5, w);
      scalar_of(*p.rad, panel_offset, np, m.alength, b, step, 3, w);
      scalar_of(*p.total, panel_offset, np, m.alength, b, step, 1, w);
      dynamic_of(p, panel_offset, np, m.alength, b, step, w);
      if (slam) scalar_of(*p.slam, panel_offset, np, m.alength, b, step, 9, w);
    }
    // Stands outside the type test so that later sheets read their own panels; the final value can
    // serve as wet_panels for the dry part.
    panel_offset += np;
  }
}

void vtf_pressure_linear(int lu, int step, const VtfPressures& p, int wet_panels, int dry_panels, int block,
                         std::string_view file_slam, float alength) {
  (void)lu;
  std::vector<float> w(dry_panels, 0.0f);
  // The dry part gets a zero radiation result, so types 5 and 1 both carry the total pressure.
  vtf::vtf_write_scalar(w.data(), dry_panels, block, step, 3);
  scalar_of(*p.total, wet_panels, dry_panels, alength, block, step, 5, w);
  scalar_of(*p.total, wet_panels, dry_panels, alength, block, step, 1, w);
  dynamic_of(p, wet_panels, dry_panels, alength, block, step, w);
  if (slamming_on(file_slam) && p.slam != nullptr) scalar_of(*p.slam, wet_panels, dry_panels, alength, block, step, 9, w);
}

void vtf_vector(int lu, const VtfVectorArgs& a) {
  (void)lu;
  const VtfModel& m = *a.model;
  const float L = m.alength;
  int offset = 0;
  std::vector<float> inc, rad, tot;
  for (int b = 1; b <= m.nbw(); ++b) {
    const int nn = m.sheet_nodes(b);
    const int type = (*m.type)(b);
    if (type == panel_model::kHullSheet || type == panel_model::kFreeSurfaceSheet) {
      inc.assign(3 * static_cast<std::size_t>(nn), 0.0f);
      for (int i = 1; i <= nn; ++i)
        for (int c = 1; c <= 3; ++c) inc[3 * (i - 1) + c - 1] = (*a.A)(c, offset + i) * L;
      if (type == panel_model::kHullSheet) {
        rigid_vectors(inc, nn, b, a.step);
      } else {
        rad.assign(inc.size(), 0.0f);
        for (int i = 1; i <= nn; ++i)
          for (int c = 1; c <= 3; ++c) rad[3 * (i - 1) + c - 1] = (*a.B)(c, offset + i) * L;
        tot = inc;
        // Only the vertical components are added: 0.3 incident and 0.1 radiated give 0.4, while x
        // and y stay those of A.
        for (int i = 0; i < nn; ++i) tot[3 * i + 2] += rad[3 * i + 2];
        vtf::vtf_write_vector(inc.data(), nn, b, a.step, 6);
        vtf::vtf_write_vector(rad.data(), nn, b, a.step, 4);
        vtf::vtf_write_vector(tot.data(), nn, b, a.step, 2);
      }
    }
    offset += nn;
  }
  auto rigid_block = [&](const FArray<float, 2>& nodes, int first, int n, int block) {
    std::vector<float> d(3 * static_cast<std::size_t>(n));
    for (int i = 1; i <= n; ++i) {
      const float X[3] = {nodes(1, first + i), nodes(2, first + i), nodes(3, first + i)};
      const auto di = vtf_rigid_displacement(a.motion, X);
      for (int c = 0; c < 3; ++c) d[3 * (i - 1) + c] = di[c] * L;
    }
    rigid_vectors(d, n, block, a.step);
  };
  // After the sheet loop offset equals the number of wet nodes, which is where the dry nodes
  // begin. The slender model has its own node table and starts at 0.
  if (a.dry_nodes >= 1) rigid_block(*m.nodes, offset, a.dry_nodes, a.dry_block);
  if (a.slender != nullptr && a.slender->active && a.slender->nodes != nullptr)
    rigid_block(*a.slender->nodes, 0, a.slender->node_count(), a.slender_block);
  static const float unit[16] = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};
  // Without F the unit matrix stands in, and M is then the rigid motion itself.
  const auto M = vtf_transformation(a.motion, a.F != nullptr ? a.F : unit);
  vtf::vtf_write_transformations(-99, a.step, M.data());
}

void vtf_sea_bed_vectors(int lu, int step, int block, const VtfMotion& mo, const FArray<float, 2>& store,
                         float alength) {
  (void)lu;
  std::vector<float> d(27);
  for (int k = 1; k <= 9; ++k) {
    const float X[3] = {store(1, k), store(2, k), store(3, k)};
    const auto dk = vtf_rigid_displacement(mo, X);
    d[3 * (k - 1)] = dk[0] * alength;
    d[3 * (k - 1) + 1] = dk[1] * alength;
    // The vertical part is dropped, so the sea bed follows the body sideways but stays at its
    // depth under heave, roll and pitch.
    d[3 * (k - 1) + 2] = 0.0f;
  }
  rigid_vectors(d, 9, block, step);
}

}  // namespace kelvo::solver
