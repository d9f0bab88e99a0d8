/*
 * Turns a list of patches into geometry text and feeds that text to READ_TVG. Each patch carries
 * its counts and a function giving node coordinates, which runs only when the text is written. The
 * box builders compose their faces from plane patches, so one formatter serves flat sheets and
 * boxes alike. Reading a model writes the file, sizes the grid from the same patches, then opens
 * and reads it.
 */
#include "panel_model/tests/tvg_fixture.hpp"

#include <cstdlib>
#include <fstream>
#include <iomanip>
#include <sstream>

#include "platform/fio.hpp"
#include "platform/tests/scratch_root.hpp"

namespace panel_fixture {

namespace pm = kelvo::panel_model;

Patch plane(int n1, int n2, int kp, int mp, std::array<double, 3> origin, std::array<double, 3> du,
            std::array<double, 3> dv) {
  Patch p;
  p.n1 = n1;
  p.n2 = n2;
  p.kp = kp;
  p.mp = mp;
  // Captures by value, because the function is called long after the arguments are gone. Indices
  // start at 1, so node (1, 1) is the origin itself.
  p.node = [=](int a, int b) {
    std::array<double, 3> x{};
    for (int d = 0; d < 3; ++d) x[d] = origin[d] + (a - 1) * du[d] + (b - 1) * dv[d];
    return x;
  };
  return p;
}

// A plane patch spanning the rectangle origin + s u + t v (s, t in [0, 1]) with n x n elements;
// the normal of a panel is along u x v.
static Patch face(std::array<double, 3> origin, std::array<double, 3> u, std::array<double, 3> v, int n, bool flip) {
  // Starting from the far v edge and running back covers the same rectangle but reverses u x v.
  // The origin must move before v changes sign: z = -1 with v = +1 becomes z = 0 with v = -1.
  if (flip) {
    for (int d = 0; d < 3; ++d) origin[d] += v[d];
    for (int d = 0; d < 3; ++d) v[d] = -v[d];
  }
  std::array<double, 3> du{}, dv{};
  for (int d = 0; d < 3; ++d) {
    du[d] = u[d] / n;
    dv[d] = v[d] / n;
  }
  return plane(n, n, 2, 1, origin, du, dv);
}

std::vector<Patch> half_box(double len, double hb, double depth, int n, bool flip) {
  // normals into the hull: bottom +z, side y = hb towards -y, end x = 0 towards +x, end x = len
  // towards -x
  return {face({0, 0, -depth}, {len, 0, 0}, {0, hb, 0}, n, flip),
          face({0, hb, -depth}, {len, 0, 0}, {0, 0, depth}, n, flip),
          face({0, 0, -depth}, {0, hb, 0}, {0, 0, depth}, n, flip),
          face({len, 0, -depth}, {0, 0, depth}, {0, hb, 0}, n, flip)};
}

// Opposite faces swap their two spans to keep normals inward: x cross z gives -y at y = hb, z
// cross x gives +y at y = -hb.
std::vector<Patch> full_box(double len, double hb, double depth, int n) {
  return {face({0, -hb, -depth}, {len, 0, 0}, {0, 2 * hb, 0}, n, false),
          face({0, hb, -depth}, {len, 0, 0}, {0, 0, depth}, n, false),
          face({0, -hb, -depth}, {0, 0, depth}, {len, 0, 0}, n, false),
          face({0, -hb, -depth}, {0, 2 * hb, 0}, {0, 0, depth}, n, false),
          face({len, -hb, -depth}, {0, 0, depth}, {0, 2 * hb, 0}, n, false)};
}

std::string text(const Model& m) {
  std::ostringstream s;
  // Nine significant digits are enough to recover any float exactly.
  s << std::setprecision(9);
  if (m.current_layout) {
    s << "Version" << m.column8 << "2.0\n" << m.title << "\n";
    s << std::setw(3) << m.isym << "   'o'\n";
    s << " " << m.patches.size() << "\n";
    s << " " << m.x0 << " " << m.y0 << " " << m.z0 << " " << m.angle_x << " " << m.angle_y << " " << m.angle_z
      << "\n";
    s << (m.rotate_first ? " T\n" : " F\n");
  } else {
    // This header carries only z0, angle_y and x0; the other offsets, angles and rotate_first have
    // no effect here.
    s << m.title << "\n" << m.isym << " 'o'\n";
    s << m.patches.size() << ", " << m.z0 << ", " << m.angle_y << ", " << m.x0 << "\n";
  }
  for (const auto& p : m.patches) {
    s << " " << p.n1 << " " << p.n2 << "   " << p.kp << "   " << p.mp << "\n";
    // The counts above are elements, so one more node follows in each direction, with a running
    // fastest.
    for (int b = 1; b <= p.n2 + 1; ++b)
      for (int a = 1; a <= p.n1 + 1; ++a) {
        const auto x = p.node(a, b);
        s << " " << x[0] << "   " << x[1] << "   " << x[2] << "\n";
      }
  }
  if (m.tail) {
    s << "   " << m.tail_records.size() << "\n";
    for (const auto& r : m.tail_records) {
      for (int v : r) s << " " << v;
      s << "\n";
    }
  }
  return s.str();
}

void write_text(const std::filesystem::path& file, const std::string& t) {
  std::ofstream out(file, std::ios::binary);
  out << t;
}

void write(const std::filesystem::path& file, const Model& m) { write_text(file, text(m)); }

pm::GridDims dims_for(const Model& m, int nmot) {
  pm::GridDims d;
  d.nmot = nmot;
  int nodes = 0, unknowns = 0, panels = 0;
  for (const auto& p : m.patches) {
    // A 5 x 5 patch adds 36 nodes, 49 unknowns and 25 panels.
    nodes += (p.n1 + 1) * (p.n2 + 1);
    unknowns += (p.n1 + 2) * (p.n2 + 2);
    panels += p.n1 * p.n2;
  }
  d.maxsh = 2 * static_cast<int>(m.patches.size()) + 2;
  d.maxn = 2 * nodes + 4;
  // Unlike nodes and panels, ntot stays at one half; isym = 1 is set even for a full model.
  d.ntot = unknowns;
  d.isym = 1;
  d.npan = 2 * panels;
  return d;
}

std::filesystem::path workdir() {
  return kelvo::fio::test_support::work_root();
}

int read_model(pm::Grid& g, const Model& m, const std::string& name, float alength, pm::TvgResult& r, int unit) {
  const auto file = workdir() / name;
  write(file, m);
  pm::allocate_grid(g, dims_for(m));
  kelvo::fio::OpenSpec opts;
  opts.file = file.string();
  opts.status = "OLD";
  opts.action = "READ";
  // Returns with r untouched if opening fails; a result of 0 does not cover the read, whose status
  // is in r.
  if (const int ios = kelvo::fio::OPEN(unit, opts); ios != 0) return ios;
  pm::READ_TVG(g, unit, alength, r);
  (void)kelvo::fio::CLOSE(unit);
  return 0;
}

std::string read_file(const std::filesystem::path& file) {
  std::ifstream in(file, std::ios::binary);
  std::stringstream s;
  // A file that cannot be opened yields an empty string.
  s << in.rdbuf();
  return s.str();
}

}  // namespace panel_fixture
