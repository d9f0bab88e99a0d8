// The slender-element model's input arrays and its construction.
#include "solver/morison/morison_model.hpp"

#include <algorithm>
#include <cmath>
#include <initializer_list>
#include <new>
#include <string>
#include <string_view>

#include "platform/fio.hpp"
#include "platform/rounded_pi.hpp"
#include "platform/stop.hpp"
#include "services/messag.hpp"
#include "services/text.hpp"
#include "solver/core/run_units.hpp"
#include "solver/core/messages.hpp"

namespace kelvo::solver {

// The one model that InitMorionModel fills and Mor_cleanup resets; a reader or alloc_limit set on
// it before construction is honoured there.
MorisonModel morison_model;

namespace {

constexpr float kDegToRad = rounded_pi::kPi / 180.0f;
constexpr float kQuarterPi = 0.7853982f;

[[noreturn]] void init_stop(int lis, std::initializer_list<std::string_view> lines) {
  (void)fio::write_line(lis, "");
  list_line(lis, "ERROR: Detected in InitMorionModel:       ");
  for (auto l : lines) list_line(lis, l);
  (void)fio::write_line(lis, "");
  STOP_PROGRAM(1);
}

// One list-directed line as text (its leading blank dropped), for the detail line of a stop.
template <class... V>
std::string detail_line(const V&... v) {
  std::string text;
  {
    fio::Writer w(text, "*");
    (w << ... << v);
    (void)w.finish();
  }
  while (!text.empty() && (text.back() == '\n' || text.back() == ' ')) text.pop_back();
  return text.empty() || text[0] != ' ' ? text : text.substr(1);
}

template <class T>
void zero_first(FArray<T, 1>& a, int n) {
  for (int i = 1; i <= std::min<int>(n, static_cast<int>(a.size())); ++i) a(i) = T{};
}

int held(int cap, int limit) { return std::clamp(cap, 0, limit); }

// Allocates one array of the model; storage that cannot be had (or, for tests, a table above
// the model's alloc_limit) ends the run with a message naming the array.
template <class T, int R, class... B>
void allocate(const MorisonModel& m, int lis, std::string_view what, FArray<T, R>& a, B... b) {
  // Counted in a long long so that the product of the extents has room: 6, 6 and 1000 strips make
  // 36000 values. A zero extent gives n = 0 and passes the limit. An alloc_limit of 0 or below
  // means no limit.
  long long n = 1;
  ((n *= Bounds(b).extent()), ...);
  bool ok = m.alloc_limit <= 0 || n <= m.alloc_limit;
  if (ok) {
    try {
      a.resize(b...);
    } catch (const std::bad_alloc&) {
      ok = false;
    }
  }
  if (!ok) {
    const std::string detail = "No storage for " + std::string(what) + ": " + std::to_string(n) + " values";
    init_stop(lis, {"Can't Allocate required memory", detail});
  }
}

// The arrays of the point elements and of the sections.
void allocate_model(MorisonModel& m, int lis, const input::KelvoInp& in) {
  const int na = in.ANC_NELEM, nt = in.TLP_NELEM;
  allocate(m, lis, "mor_sect_nelem", m.mor_sect_nelem, m.nsect);
  allocate(m, lis, "pae_node", m.pae_node, m.npae);
  allocate(m, lis, "pae_dir", m.pae_dir, 3, m.npae);
  allocate(m, lis, "anc_fair_node", m.anc_fair_node, na);
  allocate(m, lis, "anc_w_node", m.anc_w_node, na);
  allocate(m, lis, "anc_fair_xyz", m.anc_fair_xyz, 3, na);
  allocate(m, lis, "anc_force0", m.anc_force0, 3, na);
  allocate(m, lis, "anc_force", m.anc_force, 3, na);
  allocate(m, lis, "tlp_node", m.tlp_node, nt);
  allocate(m, lis, "tlp_top_xyz", m.tlp_top_xyz, 3, nt);
  allocate(m, lis, "tlp_bottom_xyz", m.tlp_bottom_xyz, 3, nt);
  allocate(m, lis, "tlp_force0", m.tlp_force0, 3, nt);
  allocate(m, lis, "tlp_force_earth", m.tlp_force_earth, 3, nt);
  allocate(m, lis, "tlp_force", m.tlp_force, 3, nt);
  allocate(m, lis, "pae_dyn_pres", m.pae_dyn_pres, m.npae);
  allocate(m, lis, "pae_head", m.pae_head, m.npae);
  allocate(m, lis, "pae_head_body", m.pae_head_body, m.npae);
  allocate(m, lis, "pae_force", m.pae_force, 3, m.npae);
  allocate(m, lis, "pae_force_body_hs", m.pae_force_body_hs, 3, m.npae);
}

// Needs the counts set by read_model. mor_beam_nodes holds two entries per element because
// beam_node_pass stores at most two new nodes for each.
void allocate_nodes_elements(MorisonModel& m, int lis) {
  const int nn = m.nmor_node, ne = m.nmor_elem;
  allocate(m, lis, "mor_node_id", m.mor_node_id, nn);
  allocate(m, lis, "mor_node_wet", m.mor_node_wet, nn);
  allocate(m, lis, "mor_node_xyz", m.mor_node_xyz, 3, nn);
  allocate(m, lis, "mor_node_pos", m.mor_node_pos, 3, nn);
  allocate(m, lis, "mor_elem_id", m.mor_elem_id, ne);
  allocate(m, lis, "mor_elem_sect", m.mor_elem_sect, ne);
  allocate(m, lis, "mor_elem_strip1", m.mor_elem_strip1, ne);
  allocate(m, lis, "mor_elem_nodes", m.mor_elem_nodes, 2, ne);
  allocate(m, lis, "mor_elem_refvec", m.mor_elem_refvec, 3, ne);
  allocate(m, lis, "mor_beam_nodes", m.mor_beam_nodes, 2 * ne);
}

// Runs after element_pass, which counts the strips that size these arrays.
void allocate_strips(MorisonModel& m, int lis) {
  const int ns = m.nmor_strip;
  allocate(m, lis, "mor_strip_mid", m.mor_strip_mid, 3, ns);
  allocate(m, lis, "mor_strip_wcen", m.mor_strip_wcen, 3, ns);
  allocate(m, lis, "mor_strip_pos", m.mor_strip_pos, 3, ns);
  allocate(m, lis, "mor_strip_elem", m.mor_strip_elem, 2, ns);
  allocate(m, lis, "mor_strip_wet", m.mor_strip_wet, ns);
  allocate(m, lis, "mor_strip_mid0", m.mor_strip_mid0, 3, ns);
  for (FArray<float, 2>* a : {&m.mor_strip_fluid_vel, &m.mor_strip_fluid_acc, &m.mor_strip_stru_vel,
                              &m.mor_strip_stru_acc, &m.mor_strip_force})
    allocate(m, lis, "the strip kinematics", *a, 3, ns);
  for (FArray<float, 2>* a : {&m.mor_strip_g_stru_acc, &m.mor_strip_g_fluid_acc, &m.mor_strip_g_rel_vel,
                              &m.mor_strip_g_buoyancy, &m.mor_strip_g_buoyancy_body})
    allocate(m, lis, "the strip loads", *a, 6, ns);
  allocate(m, lis, "mor_strip_am6", m.mor_strip_am6, 6, 6, ns);
}

// K6 is stored by columns; contributions add up over anchor lines and tendons, so InitMorionModel
// clears the matrix before anchor_pass.
void add_stiffness(MorisonModel& m, const float K6[36]) {
  for (int j = 1; j <= 6; ++j)
    for (int i = 1; i <= 6; ++i) m.mor_moor_stiff(i, j) += K6[(i - 1) + 6 * (j - 1)];
}

// Steps 1-5 of the construction before the model is read: force scale, kept entries, presence
// and the section diameters.
void convert_sections(MorisonModel& m, input::KelvoInp& in, const MorInitArgs& a) {
  // The unit of force: grav = 9.81, density = 1025 and alength = 100 give about 1.0055e10, by
  // which pretensions are divided.
  m.mor_force_scale = a.grav * a.density * a.alength * a.alength * a.alength;
  // The count is held to the size of the diameter table, so the loops over nsect and npae cannot
  // run past that table; allocate_model needs both counts set.
  m.nsect = in.M2D_NSECT > 0 ? Mor_resize_real(in.M2D_DIAM, in.M2D_NSECT) : 0;
  m.npae = in.PAE_NELEM > 0 ? Mor_resize_real(in.PAE_DIAM, in.PAE_NELEM) : 0;
  allocate_model(m, a.lis, in);
  if (in.M2D_NSECT == 0 && in.PAE_NELEM == 0 && in.TLP_NELEM == 0 && in.ANC_NELEM == 0)
    init_stop(a.lis,
              {"No Morison 2D or pressure element defined!", "No Anchor or TLP element defined! Blank Morison element."});
  for (int s = 1; s <= m.nsect; ++s) {
    // The input table is rescaled in place and later read by the load routines as it stands, so
    // InitMorionModel expects freshly read input in its original units. An entry left at the 0 of
    // Mor_nml is caught by the test below.
    in.M2D_DIAM(s) /= a.alength;
    if (in.M2D_DIAM(s) == 0.0f) init_stop(a.lis, {"Zero Diameter of Morison element is not allowed!"});
  }
}

void read_model(MorisonModel& m, input::KelvoInp& in, const MorInitArgs& a, MorFeModel& fe) {
  int nstars = 5, mstaru = 5;
  services::MESSAG(a.lis, nstars, mstaru);
  services::MSGDSU(2);
  // a test's reader, else the finite-element reader of the model files
  const MorFeReader reader = m.reader ? m.reader : morison_fe_reader(a.lis);
  m.mor_status = reader(std::string(services::trimmed(in.MOR_PATH)), in.MOR_TOPSEL, a.unit, fe);
  // The order of these tests matters: the reader of the model files returns before it counts
  // occurrences when there is not exactly one superelement, so that count is meaningful only after
  // the test before it.
  if (m.mor_status < 0) init_stop(a.lis, {"Unable to generate a model database on KTN format"});
  if (fe.superelements != 1) init_stop(a.lis, {"More than one superelements are found in Morion model!"});
  if (fe.occurrences != 1) init_stop(a.lis, {"More than one occurences are found in Morion model!"});
  m.nmor_node = static_cast<int>(fe.nodes.size());
  m.nmor_elem = static_cast<int>(fe.elements.size());
}

void place(const panel_model::MeshTransform& t, float& x, float& y, float& z) {
  panel_model::TRANSFORM_POINT(x, y, z, t.x0, t.y0, t.z0, t.angle_x, t.angle_y, t.angle_z, t.rotate_first);
}

void node_pass(MorisonModel& m, const input::KelvoInp& in, const MorInitArgs& a, const MorFeModel& fe) {
  for (int i = 1; i <= m.nmor_node; ++i) {
    const MorFeNode& n = fe.nodes[static_cast<std::size_t>(i - 1)];
    m.mor_node_id(i) = n.id;
    float x = n.x / a.alength, y = n.y / a.alength, z = n.z / a.alength;
    place(a.placement, x, y, z);
    // Body and earth positions start out equal; Mor_forces later rewrites mor_node_pos and
    // mor_node_wet and leaves mor_node_xyz alone.
    m.mor_node_xyz(1, i) = m.mor_node_pos(1, i) = x;
    m.mor_node_xyz(2, i) = m.mor_node_pos(2, i) = y;
    m.mor_node_xyz(3, i) = m.mor_node_pos(3, i) = z;
    m.mor_node_wet(i) = z < 0.0f ? 1 : 0;
    // Turns the node numbers of the input into positions in the node arrays: if the third node has
    // id 1007, an element naming 1007 gets 3. The search does not stop at a match, so with
    // duplicate ids the last node wins. A number without a match leaves its entry unset, which the
    // later passes test as 0.
    for (int q = 1; q <= m.npae; ++q)
      if (in.PAE_NODE_NO(q) == n.id) m.pae_node(q) = i;
    for (int l = 1; l <= in.ANC_NELEM; ++l) {
      if (in.ANC_FNOD(l) == n.id) m.anc_fair_node(l) = i;
      if (in.ANC_WNOD(l) == n.id) m.anc_w_node(l) = i;
    }
    for (int t = 1; t <= in.TLP_NELEM; ++t)
      if (in.TLP_NOD(t) == n.id) m.tlp_node(t) = i;
  }
}

void anchor_pass(MorisonModel& m, input::KelvoInp& in, const MorInitArgs& a) {
  for (int l = 1; l <= in.ANC_NELEM; ++l) {
    // Only the fairlead node is required; a second node that was not found stays 0, and Mor_output
    // then writes the force unsplit.
    if (m.anc_fair_node(l) == 0) init_stop(a.lis, {"Node reference no. not found for anchor or TLP element!"});
    in.ANC_IN(l) *= kDegToRad;
    in.ANC_X(l) *= kDegToRad;
    in.ANC_PRETEN(l) /= m.mor_force_scale;
    // A stiffness is force per length, hence the extra alength: KH = 1.0e6 with alength = 100 and
    // a force scale of 1.0055e10 becomes about 0.0099.
    in.ANC_KH(l) *= a.alength / m.mor_force_scale;
    in.ANC_KV(l) *= a.alength / m.mor_force_scale;
    float r[3];
    for (int c = 1; c <= 3; ++c) r[c - 1] = m.anc_fair_xyz(c, l) = m.mor_node_pos(c, m.anc_fair_node(l));
    float F0[6], K6[36];
    int status = 0;
    Mor_anchor_line(r, in.ANC_PRETEN(l), in.ANC_IN(l), in.ANC_X(l), in.ANC_KH(l), in.ANC_KV(l), F0, K6, status);
    add_stiffness(m, K6);
    for (int c = 1; c <= 3; ++c) m.anc_force0(c, l) = F0[c - 1];
  }
}

void tendon_pass(MorisonModel& m, input::KelvoInp& in, const MorInitArgs& a) {
  for (int t = 1; t <= in.TLP_NELEM; ++t) {
    if (m.tlp_node(t) == 0) init_stop(a.lis, {"Node reference no. not found for anchor or TLP element!"});
    in.TLP_LENGTH(t) /= a.alength;
    in.TLP_OFFSETX(t) /= a.alength;
    in.TLP_OFFSETY(t) /= a.alength;
    in.TLP_PRETEN(t) /= m.mor_force_scale;
    in.TLP_K(t) *= a.alength / m.mor_force_scale;
    const float L = in.TLP_LENGTH(t), dx = in.TLP_OFFSETX(t), dy = in.TLP_OFFSETY(t);
    // Square of the vertical leg of a tendon of length L: L = 5 with offsets 3 and 0 gives 16, so
    // the bottom lies 4 below the top and 3 back in x. The test is negated so that NaN is refused
    // as well, and it keeps the square root below defined.
    const float h2 = L * L - dx * dx - dy * dy;
    // the tendon must reach its anchor point: a vertical leg of positive length
    if (!(h2 > 0.0f))
      init_stop(a.lis, {"Tendon length must exceed its horizontal offset!",
                        detail_line("Tendon", t, "length", L * a.alength, "offsets", dx * a.alength, dy * a.alength)});
    const int n = m.tlp_node(t);
    float top[3], bottom[3];
    for (int c = 1; c <= 3; ++c) top[c - 1] = m.tlp_top_xyz(c, t) = m.mor_node_pos(c, n);
    bottom[0] = top[0] - dx;
    bottom[1] = top[1] - dy;
    bottom[2] = top[2] - std::sqrt(h2);
    for (int c = 1; c <= 3; ++c) m.tlp_bottom_xyz(c, t) = bottom[c - 1];
    float K6[36];
    Mor_tendon_stiffness(in.TLP_PRETEN(t), in.TLP_K(t), bottom, top, K6);
    add_stiffness(m, K6);
    // The bottom was placed at distance L from the top, so dividing by L gives a unit vector down
    // the tendon: with the numbers above and a pretension of 10 the force is (-6, 0, -8).
    for (int c = 1; c <= 3; ++c)
      m.tlp_force0(c, t) = in.TLP_PRETEN(t) * (bottom[c - 1] - m.mor_node_xyz(c, n)) / L;
  }
}

void beam_node_pass(MorisonModel& m, const MorFeModel& fe) {
  // Collects the end nodes of beams once each, in the order met: beams 1-2 and 2-3 give 1, 2, 3.
  // Beams are taken by type alone, whether or not a section matches them.
  m.nmor_beam_node = 0;
  for (const MorFeElement& e : fe.elements) {
    if (e.type != MOR_BEAM_TYPE) continue;
    for (std::size_t k = 0; k < std::min<std::size_t>(2, e.nodes.size()); ++k) {
      bool seen = false;
      for (int j = 1; j <= m.nmor_beam_node && !seen; ++j) seen = m.mor_beam_nodes(j) == e.nodes[k];
      if (!seen) m.mor_beam_nodes(++m.nmor_beam_node) = e.nodes[k];
    }
  }
}

// Checks of one Morison element before its strips are formed: two end nodes, a strip count, a
// length, and a reference vector off its axis.
void check_morison_element(const MorisonModel& m, const input::KelvoInp& in, const MorInitArgs& a,
                           const MorFeElement& fe_e, int e, int s) {
  auto refuse = [&](std::string_view message, std::string_view what) {
    init_stop(a.lis, {message, detail_line("Element", fe_e.id, "of section", s, std::string("- ") + std::string(what))});
  };
  // This comes first because both node numbers are used as indices from here on.
  if (fe_e.nodes.size() < 2 || fe_e.nodes[0] < 1 || fe_e.nodes[0] > m.nmor_node || fe_e.nodes[1] < 1 ||
      fe_e.nodes[1] > m.nmor_node) {
    refuse("A Morison element needs two nodes of the model!", "an end node is missing");
  }
  if (in.M2D_NSUB(s) < 1) {
    refuse("Number of strips of a Morison section must be at least 1!", "the number of strips is below 1");
  }
  float axis[3], len2 = 0;
  for (int c = 1; c <= 3; ++c) {
    axis[c - 1] = m.mor_node_xyz(c, fe_e.nodes[1]) - m.mor_node_xyz(c, fe_e.nodes[0]);
    len2 += axis[c - 1] * axis[c - 1];
  }
  if (len2 == 0.0f) {
    refuse("Zero length of Morison element is not allowed!", "its two nodes coincide");
  }
  float ref[3] = {m.mor_elem_refvec(1, e), m.mor_elem_refvec(2, e), m.mor_elem_refvec(3, e)}, k[3];
  // The squared length of ref x axis is rr * len2 * sin^2, so the limit 1.0e-6 asks for an angle
  // of more than about 0.001 radian. A reference vector of zero fails the comparison 0 > 0 and is
  // refused too, which covers an element whose transformation has no vector.
  panel_model::CROSS_PRODUCT(ref, axis, k);
  const float rr = ref[0] * ref[0] + ref[1] * ref[1] + ref[2] * ref[2];
  const float kk = k[0] * k[0] + k[1] * k[1] + k[2] * k[2];
  // sin^2 of the angle between reference vector and axis
  if (!(kk > 1.0e-6f * rr * len2)) {
    refuse("Reference vector of Morison element along its axis is not allowed!",
           "its reference vector lies along its axis");
  }
}

void element_pass(MorisonModel& m, const input::KelvoInp& in, const MorInitArgs& a, const MorFeModel& fe) {
  m.nmor_strip = 0;
  if (m.nsect <= 0) return;
  for (int e = 1; e <= m.nmor_elem; ++e) {
    const MorFeElement& fe_e = fe.elements[static_cast<std::size_t>(e - 1)];
    if (fe_e.type != MOR_BEAM_TYPE) continue;
    m.mor_elem_id(e) = fe_e.id;
    for (std::size_t k = 0; k < std::min<std::size_t>(2, fe_e.nodes.size()); ++k)
      m.mor_elem_nodes(static_cast<int>(k) + 1, e) = fe_e.nodes[k];
    std::array<float, 3> v{0, 0, 0};
    if (auto it = fe.unit_vectors.find(fe_e.transno); it != fe.unit_vectors.end()) v = it->second;
    const panel_model::MeshTransform& t = a.placement;
    // The offsets are zero because a direction is rotated with the mesh but not shifted.
    panel_model::TRANSFORM_POINT(v[0], v[1], v[2], 0, 0, 0, t.angle_x, t.angle_y, t.angle_z, t.rotate_first);
    for (int c = 1; c <= 3; ++c) m.mor_elem_refvec(c, e) = v[static_cast<std::size_t>(c - 1)];
    for (int s = 1; s <= m.nsect; ++s) {
      // The first section whose M2D_SREF equals the element's geono wins. An element without a
      // match gets no section and no checks, and strip_pass passes over it.
      if (in.M2D_SREF(s) != fe_e.geono) continue;
      check_morison_element(m, in, a, fe_e, e, s);
      m.mor_elem_sect(e) = s;
      // Strips are numbered from 1 in element order: sections of 4 and then 3 strips start at 1
      // and 5 and make 7 in all. strip_pass must walk the elements in the same order for these
      // starts to hold.
      m.mor_elem_strip1(e) = m.nmor_strip + 1;
      m.mor_sect_nelem(s) += 1;
      m.nmor_strip += in.M2D_NSUB(s);
      break;
    }
  }
}

void pressure_area_pass(MorisonModel& m, input::KelvoInp& in, const MorInitArgs& a) {
  for (int q = 1; q <= m.npae; ++q) {
    if (m.pae_node(q) == 0)
      init_stop(a.lis, {"Node reference no. not found for pressure area element!",
                        detail_line("Pressure-area element", q, "names node", in.PAE_NODE_NO(q))});
    float x = in.PAE_X(q) / a.alength, y = in.PAE_Y(q) / a.alength, z = in.PAE_Z(q) / a.alength;
    place(a.placement, x, y, z);
    in.PAE_X(q) = x;
    in.PAE_Y(q) = y;
    in.PAE_Z(q) = z;
    const int n = m.pae_node(q);
    const float d[3] = {x - m.mor_node_xyz(1, n), y - m.mor_node_xyz(2, n), z - m.mor_node_xyz(3, n)};
    const float len = std::sqrt(d[0] * d[0] + d[1] * d[1] + d[2] * d[2]);
    if (len == 0.0f)
      init_stop(a.lis, {"Direction point of pressure area element lies on its node!",
                        detail_line("Pressure-area element", q, "at node", in.PAE_NODE_NO(q))});
    // Points from the node to the direction point; a positive pressure pushes the node this way in
    // pressure_area_loads.
    for (int c = 1; c <= 3; ++c) m.pae_dir(c, q) = d[c - 1] / len;
    in.PAE_DIAM(q) /= a.alength;
  }
}

void strip_pass(MorisonModel& m, const input::KelvoInp& in) {
  m.mor_displacement = 0;
  int k = 0;
  for (int e = 1; e <= m.nmor_elem; ++e) {
    const int s = m.mor_elem_sect(e);
    if (s == 0) continue;
    const int nsub = in.M2D_NSUB(s);
    const float D = in.M2D_DIAM(s);
    float p1[3], delta[3];
    for (int c = 1; c <= 3; ++c) {
      p1[c - 1] = m.mor_node_xyz(c, m.mor_elem_nodes(1, e));
      delta[c - 1] = (m.mor_node_xyz(c, m.mor_elem_nodes(2, e)) - p1[c - 1]) / static_cast<float>(nsub);
    }
    const float len = std::sqrt(delta[0] * delta[0] + delta[1] * delta[1] + delta[2] * delta[2]);
    const float V = kQuarterPi * D * D * len;
    for (int j = 1; j <= nsub; ++j) {
      ++k;
      float pa[3], pb[3], mid[3], cen[3];
      for (int c = 0; c < 3; ++c) {
        pa[c] = p1[c] + static_cast<float>(j - 1) * delta[c];
        pb[c] = p1[c] + static_cast<float>(j) * delta[c];
        mid[c] = (pa[c] + pb[c]) / 2.0f;
      }
      const float za = pa[2], zb = pb[2];
      float f = 0;
      std::copy(mid, mid + 3, cen);
      // The initial cut is against the still surface z = 0. A strip with both ends exactly there
      // counts as dry, as in cut_strip.
      if (za >= 0.0f && zb >= 0.0f) {
        f = 0;
      } else if (za <= 0.0f && zb <= 0.0f) {
        f = 1;
      } else if (za < 0.0f) {  // za < 0 < zb
        // For za = -1 and zb = 3 the fraction is 1 / 4 and the wet centre lies at z = -0.5, half
        // of the wet length from the wet end.
        f = -za / (zb - za);
        for (int c = 0; c < 3; ++c) cen[c] = pa[c] + f * (pb[c] - pa[c]) / 2.0f;
      } else {  // za > 0 > zb
        // Numerator and denominator are both negative here, so f is positive: za = 3 and zb = -1
        // give 0.25. The fraction carries no sign for the wet end at this point; cut_strip stores
        // it negative once a stage is computed.
        f = zb / (zb - za);
        for (int c = 0; c < 3; ++c) cen[c] = pb[c] - f * (pb[c] - pa[c]) / 2.0f;
      }
      for (int c = 1; c <= 3; ++c) {
        // mor_strip_mid stays the body-frame centre through the stages, while cut_strip rewrites
        // mor_strip_pos in the earth frame at each one.
        m.mor_strip_mid(c, k) = m.mor_strip_pos(c, k) = mid[c - 1];
        m.mor_strip_wcen(c, k) = cen[c - 1];
      }
      m.mor_strip_elem(1, k) = e;
      m.mor_strip_elem(2, k) = j;
      m.mor_strip_wet(k) = f;
      m.mor_displacement += f * V;
    }
  }
}

}  // namespace

void Mor_nml(input::KelvoInp& in, int /*lis*/, int nsect_cap, int npae_cap, int nanc_cap, int ntlp_cap) {
  const int ns = held(nsect_cap, MOR_SECTION_CAPACITY), np = held(npae_cap, MOR_PAE_CAPACITY);
  const int na = held(nanc_cap, MOR_ANCHOR_CAPACITY), nt = held(ntlp_cap, MOR_TENDON_CAPACITY);
  zero_first(in.M2D_SREF, ns);
  zero_first(in.M2D_NSUB, ns);
  for (FArray<float, 1>* a : {&in.M2D_DIAM, &in.M2D_CD_KSI, &in.M2D_CD_ETA, &in.M2D_CA_KSI, &in.M2D_CA_ETA})
    zero_first(*a, ns);
  zero_first(in.PAE_NODE_NO, np);
  for (FArray<float, 1>* a : {&in.PAE_X, &in.PAE_Y, &in.PAE_Z, &in.PAE_DIAM}) zero_first(*a, np);
  zero_first(in.ANC_FNOD, na);
  zero_first(in.ANC_WNOD, na);
  for (FArray<float, 1>* a : {&in.ANC_IN, &in.ANC_X, &in.ANC_PRETEN, &in.ANC_KH, &in.ANC_KV}) zero_first(*a, na);
  zero_first(in.TLP_NOD, nt);
  for (FArray<float, 1>* a : {&in.TLP_LENGTH, &in.TLP_OFFSETX, &in.TLP_OFFSETY, &in.TLP_PRETEN, &in.TLP_K})
    zero_first(*a, nt);
}

// Neither function resizes anything: each returns how many of the n requested entries the array
// can hold, so n = 12 with 10 entries gives 10 and a negative n gives 0.
int Mor_resize_int(const FArray<int, 1>& a, int n) { return std::clamp(n, 0, static_cast<int>(a.size())); }
int Mor_resize_real(const FArray<float, 1>& a, int n) { return std::clamp(n, 0, static_cast<int>(a.size())); }

void InitMorionModel(input::KelvoInp& in, const MorInitArgs& a) {
  MorisonModel& m = morison_model;
  // The model keeps a pointer, not a copy, and the load routines read sections, diameters and
  // counts through it, so the input must outlive the model.
  m.items = &in;
  // Stays false until the last step, so morison_vtf_slender reports no model while the arrays are
  // incomplete.
  m.built = false;
  convert_sections(m, in, a);
  MorFeModel fe;
  read_model(m, in, a, fe);
  allocate_nodes_elements(m, a.lis);
  // Nodes come first because the later passes need the placed coordinates and the index tables
  // filled here.
  node_pass(m, in, a, fe);
  m.mor_moor_stiff.fill(0.0f);
  anchor_pass(m, in, a);
  tendon_pass(m, in, a);
  beam_node_pass(m, fe);
  element_pass(m, in, a, fe);
  pressure_area_pass(m, in, a);
  allocate_strips(m, a.lis);
  strip_pass(m, in);
  fio::Writer w(a.lis, "*");
  w << "The initial displacement from Morison model is " << m.mor_displacement << ".";
  (void)w.finish();
  m.built = true;
}

void init_morison_stage(int lis, int unit, const panel_model::MeshTransform& placement, float grav, float density,
                        float alength) {
  MorInitArgs a;
  a.lis = lis;
  a.unit = unit;
  a.placement = placement;
  a.grav = grav;
  a.density = density;
  a.alength = alength;
  InitMorionModel(*solve_main_state.items, a);
}

VtfSlender morison_vtf_slender(const MorisonModel& m) {
  VtfSlender v;
  v.active = m.built;
  if (!m.built) return v;
  // The view holds addresses inside the model, so it is valid only while the model stays built.
  v.nodes = &m.mor_node_xyz;
  v.marker = &m.mor_elem_sect;
  v.node_refs = &m.mor_elem_nodes;
  v.section_2d = &m.mor_sect_nelem;
  return v;
}

void morison_beam_node_lists(const MorisonModel& m, FArray<int, 1>& numbers, FArray<float, 2>& xyz) {
  numbers.resize(m.nmor_beam_node);
  xyz.resize(3, m.nmor_beam_node);
  for (int j = 1; j <= m.nmor_beam_node; ++j) {
    // The stored numbers are positions in the node arrays, not the ids of the model file, so they
    // index mor_node_xyz directly.
    const int n = m.mor_beam_nodes(j);
    numbers(j) = n;
    for (int c = 1; c <= 3; ++c) xyz(c, j) = m.mor_node_xyz(c, n);
  }
}

int morison_point_records(const MorisonModel& m) {
  if (m.items == nullptr) return 0;
  // An anchor line counts twice, for its fairlead and its second node, in step with the records
  // that Mor_outgeo writes.
  return m.npae + 2 * m.items->ANC_NELEM + m.items->TLP_NELEM;
}

void morison_file_counts(const MorisonModel& m, FilesCounts& c) {
  c.mor_2d_elements = m.nmor_strip;
  c.mor_other_elements = morison_point_records(m);
}

void bind_morison_forces(const MorisonModel& m, ForceContext& c) {
  // Copies the stiffness as it stands, so this has to follow InitMorionModel.
  c.anchor_stiffness.resize(6, 6);
  for (int j = 1; j <= 6; ++j)
    for (int i = 1; i <= 6; ++i) c.anchor_stiffness(i, j) = m.mor_moor_stiff(i, j);
}

}  // namespace kelvo::solver
