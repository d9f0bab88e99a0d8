#pragma once
// Whole runs of kelvo_setup on small hand-made panel models: a box hull (half or full) in a
// ring of free surface, written as panel-model files with the panel-model tests' writer; the
// input file; the run through the program entry; and an independent reader of the records of
// unformatted sequential files (gfortran layout, subrecords included).
#include <gtest/gtest.h>
#include <omp.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <utility>
#include <sstream>
#include <string>
#include <vector>

#include "panel_model/panel_model.hpp"
#include "panel_model/tests/tvg_fixture.hpp"
#include "platform/file_helpers.hpp"
#include "platform/fio.hpp"
#include "platform/stop.hpp"
#include "services/args.hpp"
#include "services/startup.hpp"
#include "services/stores.hpp"
#include "setup/influence.hpp"
#include "setup/journals.hpp"
#include "setup/seteqn.hpp"
#include "setup/setup_main.hpp"
#include "platform/lapack.hpp"

// The dense factorisations and the assemblies of these small models are far quicker on one
// thread than with the start-up and hand-over costs of the thread pools (a test that compares
// thread counts sets its own).
extern "C" void openblas_set_num_threads(int n);

namespace kelvo::setup::test {

namespace fs = std::filesystem;
using V3 = std::array<double, 3>;

// ---------------------------------------------------------------------------------------------
// Models.

// Box 0 <= x <= len, |y| <= hb, -depth <= z <= 0 with nx, ny (over the half beam), nz
// elements along x, y, z; normals point into the hull (out of the fluid).
struct Box {
  double len = 2.0, hb = 0.5, depth = 1.0;
  int nx = 8, ny = 5, nz = 5;
};

inline panel_fixture::Patch face(V3 origin, V3 u, V3 v, int nu, int nv) {
  V3 du{}, dv{};
  for (int d = 0; d < 3; ++d) {
    du[d] = u[d] / nu;
    dv[d] = v[d] / nv;
  }
  return panel_fixture::plane(nu, nv, 2, 1, origin, du, dv);
}

// Bottom, side y = hb and the two ends of the half y >= 0.
inline std::vector<panel_fixture::Patch> half_hull(const Box& b) {
  return {face({0, 0, -b.depth}, {b.len, 0, 0}, {0, b.hb, 0}, b.nx, b.ny),
          face({0, b.hb, -b.depth}, {b.len, 0, 0}, {0, 0, b.depth}, b.nx, b.nz),
          face({0, 0, -b.depth}, {0, b.hb, 0}, {0, 0, b.depth}, b.ny, b.nz),
          face({b.len, 0, -b.depth}, {0, 0, b.depth}, {0, b.hb, 0}, b.nz, b.ny)};
}

// Bottom, both sides and both ends of the whole box.
inline std::vector<panel_fixture::Patch> full_hull(const Box& b) {
  return {face({0, -b.hb, -b.depth}, {b.len, 0, 0}, {0, 2 * b.hb, 0}, b.nx, 2 * b.ny),
          face({0, b.hb, -b.depth}, {b.len, 0, 0}, {0, 0, b.depth}, b.nx, b.nz),
          face({0, -b.hb, -b.depth}, {0, 0, b.depth}, {b.len, 0, 0}, b.nz, b.nx),
          face({0, -b.hb, -b.depth}, {0, 2 * b.hb, 0}, {0, 0, b.depth}, 2 * b.ny, b.nz),
          face({b.len, -b.hb, -b.depth}, {0, 0, b.depth}, {0, 2 * b.hb, 0}, b.nz, 2 * b.ny)};
}

// Free surface y >= 0 around the box: first direction along the waterline (0,0) -> (0,hb) ->
// (len,hb) -> (len,0) with ny, nx, ny elements, second direction outward in nout elements
// growing geometrically to the half circle of radius r about (len/2, 0); normal +z. mirror:
// the half y <= 0 (first direction reversed, so the normal stays +z).
inline panel_fixture::Patch fs_ring(const Box& b, int nout, double r, bool mirror = false) {
  panel_fixture::Patch p;
  p.n1 = 2 * b.ny + b.nx;
  p.n2 = nout;
  p.kp = 3;
  p.mp = 0;
  const int n1 = p.n1;
  p.node = [b, nout, r, mirror, n1](int a0, int bb) {
    const int a = mirror ? n1 + 2 - a0 : a0;
    const int s = a - 1;  // nodes along the waterline from (0, 0)
    V3 in{};
    if (s <= b.ny) {
      in = {0, b.hb * s / b.ny, 0};
    } else if (s <= b.ny + b.nx) {
      in = {b.len * (s - b.ny) / b.nx, b.hb, 0};
    } else {
      in = {b.len, b.hb * (2 * b.ny + b.nx - s) / b.ny, 0};
    }
    const double cx = b.len / 2;
    const double th = std::atan2(in[1], in[0] - cx);
    const V3 out{cx + r * std::cos(th), r * std::sin(th), 0};
    const double g = 1.6;
    const double t = (std::pow(g, bb - 1) - 1) / (std::pow(g, nout) - 1);
    V3 x{};
    for (int d = 0; d < 3; ++d) x[d] = in[d] + t * (out[d] - in[d]);
    if (mirror) x[1] = -x[1];
    return x;
  };
  return p;
}

inline panel_fixture::Model half_model(const Box& b, int nout = 6, double r = 8.0) {
  panel_fixture::Model m;
  m.title = "half box in a ring of free surface";
  m.isym = 1;
  m.patches = half_hull(b);
  m.patches.push_back(fs_ring(b, nout, r));
  return m;
}

inline panel_fixture::Model full_model(const Box& b, int nout = 6, double r = 8.0) {
  panel_fixture::Model m;
  m.title = "box in a ring of free surface";
  m.isym = 0;
  m.patches = full_hull(b);
  m.patches.push_back(fs_ring(b, nout, r));
  m.patches.push_back(fs_ring(b, nout, r, true));
  return m;
}

// ---------------------------------------------------------------------------------------------
// Files.

inline std::string read_text(const fs::path& file) {
  std::ifstream in(file, std::ios::binary);
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}
inline void write_text(const fs::path& file, const std::string& text) { std::ofstream(file, std::ios::binary) << text; }
inline std::vector<std::string> lines_of(const fs::path& file) {
  std::vector<std::string> out;
  std::ifstream in(file);
  for (std::string l; std::getline(in, l);) out.push_back(l);
  return out;
}

// The records of an unformatted sequential file, read from its bytes: each subrecord is a
// 4-byte length, the data and the length again; a negative leading length continues the
// record in the next subrecord. An empty result with ok false means a damaged file.
struct RecordFile {
  bool ok = true;
  std::vector<std::string> records;
  std::vector<int> subrecords;  // per record
};
inline RecordFile read_records(const fs::path& file) {
  RecordFile f;
  const std::string bytes = read_text(file);
  std::size_t pos = 0;
  auto marker = [&](std::int32_t& m) {
    if (pos + 4 > bytes.size()) return false;
    std::memcpy(&m, bytes.data() + pos, 4);
    pos += 4;
    return true;
  };
  while (pos < bytes.size()) {
    std::string rec;
    int subs = 0;
    for (;;) {
      std::int32_t lead = 0, trail = 0;
      if (!marker(lead)) return {false, {}, {}};
      const std::size_t n = static_cast<std::size_t>(lead < 0 ? -static_cast<std::int64_t>(lead) : lead);
      if (pos + n > bytes.size()) return {false, {}, {}};
      rec.append(bytes, pos, n);
      pos += n;
      if (!marker(trail) || std::abs(static_cast<std::int64_t>(trail)) != static_cast<std::int64_t>(n))
        return {false, {}, {}};
      ++subs;
      if (lead >= 0) break;
    }
    f.records.push_back(std::move(rec));
    f.subrecords.push_back(subs);
  }
  return f;
}
template <class T>
std::vector<T> values_of(const std::string& rec) {
  std::vector<T> v(rec.size() / sizeof(T));
  std::memcpy(v.data(), rec.data(), v.size() * sizeof(T));
  return v;
}

// ---------------------------------------------------------------------------------------------
// Runs.

// Each test works in a folder of its own under the test's scratch folder, with the module
// state of the services, the grid and the set-up program fresh.
class SetupRun : public ::testing::Test {
 protected:
  void SetUp() override {
    const auto* info = ::testing::UnitTest::GetInstance()->current_test_info();
    std::string name = std::string(info->test_suite_name()) + "." + info->name();
    for (char& c : name)
      if (c == '/') c = '_';
    old_ = fs::current_path();
    dir_ = old_ / name;
    fs::remove_all(dir_);
    fs::create_directories(dir_);
    fs::current_path(dir_);
    reset();
    openblas_set_num_threads(1);
    omp_set_num_threads(1);
  }
  void TearDown() override {
    fio::close_all_units();
    fs::current_path(old_);
    reset();
  }
  static void reset() {
    services::arg_store = {};
    services::program_stores = {};
    setup_main_state = {};
    setup_probe = {};
    panel_model::grid = {};
    file_helpers_detail::reset_unit_counter();
  }

  // Writes <name>.tvg.
  static void write_model(const std::string& name, const panel_fixture::Model& m) {
    panel_fixture::write(name + ".tvg", m);
  }
  // Writes <prefix>.inp with the group KELVO_INP: FILE_TVG, FILEJOU and the further items.
  static void write_input(const std::string& prefix, const std::string& tvg, const std::string& items) {
    write_text(prefix + ".inp", "&KELVO_INP\n FILE_TVG = '" + tvg + "',\n FILEJOU = '" + prefix + "',\n " + items +
                                    "\n/\n");
  }
  // Runs the program through its entry with the command-line arguments; returns the exit
  // status. The probe stays as the test installed it.
  static int run(const std::vector<std::string>& args) {
    std::vector<std::string> store{"kelvo_setup"};
    store.insert(store.end(), args.begin(), args.end());
    std::vector<char*> argv;
    for (auto& a : store) argv.push_back(a.data());
    services::arg_store = {};
    services::program_stores = {};
    panel_model::grid = {};
    const int status = services::run_program("KELVO_SETUP", static_cast<int>(argv.size()), argv.data(), SETUP_MAIN);
    services::arg_store = {};
    return status;
  }
  static int run_prefix(const std::string& prefix) { return run({"/INPUT=" + prefix}); }

  // The equation journals of a model that the run refuses for want of a wet hull (a
  // free-surface sheet alone, the smallest model of the border rows): the run reads and
  // attaches the grid before it refuses the model; the assembly then writes <prefix>.jou1,
  // .jou1a, .jou2 and .jou4 as the run would.
  static void assemble_without_hull(const std::string& prefix, const std::function<void(const SeteqnArgs&)>& assembly) {
    ASSERT_NE(run_prefix(prefix), 0);
    ASSERT_NE(read_text(prefix + ".LIS").find("has no wet hull panel"), std::string::npos) << read_text(prefix + ".LIS");
    const std::pair<int, std::string> files[] = {{23, prefix + "_assembly.lis"}, {11, prefix + ".jou1"},
                                                 {15, prefix + ".jou1a"}, {12, prefix + ".jou2"},
                                                 {14, prefix + ".jou4"}};
    for (const auto& [unit, file] : files) {
      fio::OpenSpec spec;
      spec.file = file;
      spec.status = "REPLACE";
      spec.form = unit == 23 ? "FORMATTED" : "UNFORMATTED";
      ASSERT_EQ(fio::OPEN(unit, spec), 0) << file;
    }
    const int status = run_until_stop([&] { assembly(run_seteqn_args(23, setup_main_state.input->INFINVS)); });
    fio::close_all_units();
    ASSERT_EQ(status, 0) << read_text(prefix + "_assembly.lis");
  }

  fs::path dir_, old_;
};

// ---------------------------------------------------------------------------------------------
// A harmonic field: the potential of a point dipole of moment m at s, optionally with its
// image in the sea bottom z = -depth (depth > 0), so that its normal derivative vanishes there.
struct Dipole {
  V3 s{}, m{};
  double depth = -1;

  static double phi_one(const V3& p, const V3& s, const V3& m, V3& grad) {
    const V3 r{p[0] - s[0], p[1] - s[1], p[2] - s[2]};
    const double r2 = r[0] * r[0] + r[1] * r[1] + r[2] * r[2];
    const double r1 = std::sqrt(r2), r3 = r2 * r1, r5 = r3 * r2;
    const double md = m[0] * r[0] + m[1] * r[1] + m[2] * r[2];
    for (int d = 0; d < 3; ++d) grad[d] = m[d] / r3 - 3 * md * r[d] / r5;
    return md / r3;
  }
  double phi(const V3& p, V3& grad) const {
    double v = phi_one(p, s, m, grad);
    if (depth > 0) {
      // image: s* = (sx, sy, -2 depth - sz) with the z component of the moment reversed
      const V3 si{s[0], s[1], -2 * depth - s[2]}, mi{m[0], m[1], -m[2]};
      V3 gi{};
      v += phi_one(p, si, mi, gi);
      for (int d = 0; d < 3; ++d) grad[d] += gi[d];
    }
    return v;
  }
};

// Known value of every unknown for the field: phi_n on the hull elements, phi on the other
// elements, 0 on border coefficients.
inline std::vector<double> known_values(const Dipole& f) {
  const panel_model::Grid& g = panel_model::grid;
  std::vector<double> known(static_cast<std::size_t>(g.ntot), 0.0);
  int off = 0;
  for (int p = 1; p <= g.npatch; ++p) {
    for (int k = off + 1; k <= off + g.NP(p); ++k) {
      if (g.indom(k) == 0) continue;
      const V3 x{g.xct(1, k), g.xct(2, k), g.xct(3, k)};
      V3 grad{};
      const double phi = f.phi(x, grad);
      known[k - 1] = g.KP(p) == 2 ? grad[0] * g.nvec(1, k) + grad[1] * g.nvec(2, k) + grad[2] * g.nvec(3, k) : phi;
    }
    off += g.NP(p);
  }
  return known;
}

// The right-hand side of the equations from their known-value rows (records of .jou1) and the
// known values of the unknowns, summed in double.
inline std::vector<float> rows_times(const std::vector<std::string>& rows, const std::vector<double>& known) {
  const std::size_t n = known.size();
  std::vector<float> b(n);
  for (std::size_t r = 0; r < n; ++r) {
    const auto row = values_of<float>(rows[r]);
    double s = 0;
    for (std::size_t c = 0; c < n; ++c) s += row[c] * known[c];
    b[r] = static_cast<float>(s);
  }
  return b;
}

// Solves in place with the factors and pivots of a system of .jou2; returns sgetrs's info.
inline int lu_solve(const Jou2System& sys, std::vector<float>& b) {
  const int n = static_cast<int>(b.size());
  int info = 0, one = 1;
  sgetrs_("N", &n, &one, sys.matrix.data(), &n, sys.pivots.data(), b.data(), &n, &info, 1);
  return info;
}

// A = P L U from the factors and pivots of sgetrf.
inline FArray<double, 2> reconstruct(const Jou2System& s, int n) {
  FArray<double, 2> a(n, n);
  for (int i = 1; i <= n; ++i)
    for (int j = 1; j <= n; ++j) {
      double v = 0;
      for (int k = 1; k <= std::min(i, j); ++k) v += (k == i ? 1.0 : s.matrix(i, k)) * s.matrix(k, j);
      a(i, j) = v;
    }
  for (int k = n; k >= 1; --k) {
    const int p = s.pivots[k - 1];
    if (p == k) continue;
    for (int j = 1; j <= n; ++j) std::swap(a(k, j), a(p, j));
  }
  return a;
}

// Largest error of the sheet values at the collocation points against the field, relative
// to the largest value, separately for the hull (phi) and the other sheets (phi_n); x holds
// the solved unknowns.
struct FieldError {
  double hull = 0, fs = 0;
};
template <class X>
FieldError sheet_field_error(const Dipole& f, const X& x) {
  const panel_model::Grid& g = panel_model::grid;
  double eh = 0, mh = 0, ef = 0, mf = 0;
  int off = 0;
  for (int p = 1; p <= g.npatch; ++p) {
    for (int k = off + 1; k <= off + g.NP(p); ++k) {
      if (g.indom(k) == 0) continue;
      double v = 0;
      for (int m = 1; m <= 9; ++m) v += stencil_weights[m - 1] * x[g.spline_stencil(m, k) - 1];
      const V3 P{g.xct(1, k), g.xct(2, k), g.xct(3, k)};
      V3 grad{};
      const double phi = f.phi(P, grad);
      if (g.KP(p) == 2) {
        eh = std::max(eh, std::fabs(v - phi));
        mh = std::max(mh, std::fabs(phi));
      } else {
        const double dn = grad[0] * g.nvec(1, k) + grad[1] * g.nvec(2, k) + grad[2] * g.nvec(3, k);
        ef = std::max(ef, std::fabs(v - dn));
        mf = std::max(mf, std::fabs(dn));
      }
    }
    off += g.NP(p);
  }
  return {eh / mh, ef / mf};
}

}  // namespace kelvo::setup::test
