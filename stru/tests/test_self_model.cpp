// The structure is the hull's own finite-element model: kelvo_mesh meshes the Wigley hull and
// writes its panel model and the finite-element files of its wet part. With calm-water
// pressures -rho g z on the panels, every element of both halves (the second half a mirrored
// occurrence) takes the pressure of the panel it lies on, and the load sums give the buoyancy
// (0, 0, rho g V) of the meshed hull.
#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <fstream>
#include <map>
#include <utility>
#include <sstream>
#include <string>
#include <vector>

#include "database/tests/test_support.hpp"
#include "panel_model/panel_model.hpp"
#include "platform/fio.hpp"
#include "solver/core/tests/program_runner.hpp"
#include "stru/loaded_faces.hpp"
#include "stru/pressure_loads.hpp"
#include "stru/tests/load_file_support.hpp"

namespace kelvo::stru {
namespace {

namespace fs = std::filesystem;

constexpr float kDraught = 6.25F;   // DRAFTA = DRAFTF of the example: the waterline's height
constexpr float kRhoG = 1025.0F * 9.81F;

using solver::test::run_program;   // the suite's programs as processes of their own

std::string slurp(const fs::path& p) {
  std::ifstream f(p);
  std::ostringstream s;
  s << f.rdbuf();
  return s.str();
}

// The records of a finite-element file: name and values, continuation lines appended.
std::multimap<std::string, std::vector<double>> fem_records(const fs::path& file) {
  std::multimap<std::string, std::vector<double>> out;
  std::vector<double>* last = nullptr;
  for (const std::string& line : database::testing::file_lines(file)) {
    std::string name = line.substr(0, 8);
    if (name != "        ") {
      name.erase(name.find_last_not_of(' ') + 1);
      last = &out.emplace(name, std::vector<double>{})->second;
    }
    for (std::size_t at = 8; at + 16 <= line.size(); at += 16) last->push_back(std::stod(line.substr(at, 16)));
  }
  return out;
}

TEST(SelfModel, HullElementsTakeTheirPanelsPressureAndCarryTheBuoyancy) {
  const fs::path dir = database::testing::fresh_dir("self_model");
  const fs::path ex = fs::path(KELVO_SOURCE_DIR) / "examples" / "wigley" / "input";
  fs::copy_file(ex / "wigley.pln", dir / "wigley.pln");
  std::string defaults = slurp(ex / "defaults.inp");
  for (const auto& [from, to] : {std::pair{"NBX = 40", "NBX = 20"}, std::pair{"NBZ = 12", "NBZ = 6"}}) {
    const auto at = defaults.find(from);
    ASSERT_NE(at, std::string::npos) << from;
    defaults.replace(at, std::string(from).size(), to);
  }
  { std::ofstream(dir / "defaults.inp") << defaults; }
  const fs::path old = fs::current_path();
  fs::current_path(dir);
  const int mesh_status = run_program(KELVO_MESH_PROGRAM, {"/INPUT=defaults.inp", "/MODE=BATCH"});
  fs::current_path(old);
  ASSERT_EQ(mesh_status, 0);

  // The panel model: wet hull panels (type 2) in panel axes, waterline z = 0.
  panel_model::GridDims dims;
  dims.maxsh = 16;
  dims.maxn = dims.ntot = dims.npan = 20000;
  dims.isym = 1;
  panel_model::Grid g;
  panel_model::allocate_grid(g, dims);
  fio::OpenSpec spec;
  spec.file = (dir / "wigley.tvg").string();
  spec.status = "OLD";
  spec.action = "READ";
  ASSERT_EQ(fio::OPEN(31, spec), 0);
  panel_model::TvgResult tvg;
  panel_model::READ_TVG(g, 31, 1.0F, tvg);
  (void)fio::CLOSE(31);
  ASSERT_EQ(tvg.tvg_status, 0);
  std::vector<int> hull;   // point slots of the hull panels
  int first = 0;
  for (int j = 1; j <= g.npatch; ++j) {
    for (int k = first + 1; k <= first + g.NP(j); ++k)
      if (g.KP(j) == 2 && g.indom(k) == 1) hull.push_back(k);
    first += g.NP(j);
  }
  ASSERT_EQ(hull.size(), 20U * 6U);
  // Panels in the structure's axes (the panel axes raised by the draught), with normals out
  // of the hull as the element faces have them (side code -1: corners 1 to 4); and the volume
  // of the meshed half hull, V = -sum y n_y dA (the panel model's normals point into it).
  PanelGeometry panels;
  panels.resize(static_cast<int>(hull.size()));
  PanelFrame frame;
  frame.translation = {0.0F, 0.0F, kDraught};
  double half_volume = 0.0;
  for (int k = 1; k <= panels.n; ++k) {
    const int s = hull[static_cast<std::size_t>(k - 1)];
    const Vec3 c = frame.to_model({g.xct(1, s), g.xct(2, s), g.xct(3, s)});
    for (int a = 1; a <= 3; ++a) {
      panels.centroid(a, k) = c[static_cast<std::size_t>(a - 1)];
      panels.normal(a, k) = -g.nvec(a, s);
      for (int i = 1; i <= 4; ++i) panels.corners(a, i, k) = g.panel_corners(4 * (a - 1) + i, s);
    }
    for (int i = 1; i <= 4; ++i) panels.corners(3, i, k) += kDraught;
    panels.area(k) = g.panel_moments(1, s);
    half_volume -= static_cast<double>(g.xct(2, s)) * g.nvec(2, s) * g.panel_moments(1, s);
  }
  // Calm-water pressures -rho g z' of every entry of both images.
  const std::vector<int> images = {1, 2};
  FrequencyPressures p;
  p.nw = p.nh = 1;
  p.pr = FArray<float, 3>({1, 2 * panels.n}, {1, 1}, {1, 1});
  p.pi = FArray<float, 3>({1, 2 * panels.n}, {1, 1}, {1, 1});
  p.wavelength = FArray<float, 1>({1, 1});
  p.wavelength(1) = 100.0F;
  for (int e = 0; e < 2; ++e)
    for (int k = 1; k <= panels.n; ++k) {
      p.pr(e * panels.n + k, 1, 1) = -kRhoG * g.xct(3, hull[static_cast<std::size_t>(k - 1)]);
      p.pi(e * panels.n + k, 1, 1) = 0.0F;
    }

  // The structure: the wet hull's nodes, four-node shells and their pressure loads.
  const auto fem = fem_records(dir / "T7302.FEM");
  std::map<int, Vec3> xyz;
  for (auto [it, end] = fem.equal_range("GCOORD"); it != end; ++it)
    xyz[static_cast<int>(it->second[0])] = {static_cast<float>(it->second[1]), static_cast<float>(it->second[2]),
                                            static_cast<float>(it->second[3])};
  std::map<int, int> side_code;
  for (auto [it, end] = fem.equal_range("BEUSLO"); it != end; ++it)
    side_code[static_cast<int>(it->second[4])] = static_cast<int>(std::lround(it->second[7] * it->second[8]));
  struct Element {
    int number;
    std::vector<int> nodes;
  };
  std::vector<Element> elements;
  for (auto [it, end] = fem.equal_range("GELMNT1"); it != end; ++it) {
    ASSERT_EQ(it->second[2], 24.0);
    elements.push_back({static_cast<int>(it->second[0]),
                        {static_cast<int>(it->second[4]), static_cast<int>(it->second[5]),
                         static_cast<int>(it->second[6]), static_cast<int>(it->second[7])}});
  }
  ASSERT_EQ(elements.size(), hull.size());

  const PanelIndex index(panels, images);
  LoadSums sums(1);
  const fs::path file = dir / "loads.fem";
  ASSERT_TRUE(testing::open_new(45, file));
  LoadFile lf{45, true, 0};
  int unmatched = 0, records = 0;
  // Occurrence 1 as given; occurrence 2 mirrored in y = 0, a reflecting transformation.
  for (int occ = 1; occ <= 2; ++occ) {
    const float sy = occ == 1 ? 1.0F : -1.0F;
    FaceLoadModel model;
    model.nodes = [&](int n, std::array<float, 3>& x) {
      x = xyz.at(n);
      x[1] *= sy;
    };
    model.panels = &panels;
    model.index = &index;
    model.images = images;
    model.frame = frame;
    model.reflection = occ == 1 ? 0 : 1;
    for (const Element& el : elements) {
      LoadedFaces faces;
      LOACON(24, el.nodes, side_code.at(el.number), faces);
      ASSERT_EQ(faces.status, 0);
      ElementLoadCall call;
      call.element = el.number;
      call.occ = occ;
      call.nocc = 2;
      call.faces = &faces;
      PressureLoadResult result;
      BEUDYN(model, PressureLoadOptions{}, call, p, lf, sums, result);
      ASSERT_EQ(result.status, 0);
      unmatched += result.unmatched;
    }
  }
  ASSERT_EQ(fio::CLOSE(45), 0);
  EXPECT_EQ(unmatched, 0);

  // Each record carries the pressure of the panel nearest to its element's centroid (by a
  // search in double over the image panels), times the side sign.
  const auto written = fem_records(file);
  for (auto [it, end] = written.equal_range("BEUSLO"); it != end; ++it, ++records) {
    const std::vector<double>& r = it->second;
    const int occ = static_cast<int>(r[0]);   // load case = occurrence
    const Element& el = elements[static_cast<std::size_t>(r[4]) - 1];
    ASSERT_EQ(el.number, static_cast<int>(r[4]));
    double c[3] = {0, 0, 0};
    for (int n : el.nodes)
      for (int a = 0; a < 3; ++a) c[a] += xyz.at(n)[static_cast<std::size_t>(a)] / 4.0;
    if (occ == 2) c[1] = -c[1];
    int best = 0;
    double best_d = 1e300;
    for (int k = 1; k <= panels.n; ++k) {
      const double dx = panels.centroid(1, k) - c[0], dy = (occ == 2 ? -1 : 1) * panels.centroid(2, k) - c[1],
                   dz = panels.centroid(3, k) - c[2];
      const double d = dx * dx + dy * dy + dz * dz;
      if (d < best_d) {
        best_d = d;
        best = k;
      }
    }
    const double want = -static_cast<double>(p.pr(best, 1, 1));   // side code -1
    EXPECT_NEAR(r[8], want, 1e-6 * kRhoG * kDraught) << "element " << el.number << " occurrence " << occ;
  }
  EXPECT_EQ(records, 2 * static_cast<int>(elements.size()));

  const double buoyancy = static_cast<double>(kRhoG) * 2.0 * half_volume;
  EXPECT_NEAR(sums.sum(1, 1, 1).real(), 0.0, 0.015 * buoyancy);
  EXPECT_NEAR(sums.sum(2, 1, 1).real(), 0.0, 0.015 * buoyancy);
  EXPECT_NEAR(sums.sum(3, 1, 1).real() / buoyancy, 1.0, 0.015);
}

}  // namespace
}  // namespace kelvo::stru
