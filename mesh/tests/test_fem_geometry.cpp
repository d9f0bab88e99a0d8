// The finite-element interface files the mesh program writes, read back through the toolkit's
// geometry access layer: a part file on its own, and the assembly file with its part files
// (mirror images included), nodes compared with the GCOORD values of the written text.
#include <gtest/gtest.h>

#include <array>
#include <filesystem>
#include <fstream>
#include <map>
#include <string>
#include <vector>

#include "interface_files/geometry_access.hpp"
#include "interface_files/record_dictionary.hpp"
#include "interface_files/superelement_lists.hpp"
#include "interface_files/tests/model_db.hpp"
#include "mesh/mesh.hpp"
#include "platform/fio.hpp"

namespace kelvo::mesh {
namespace {

namespace ifl = kelvo::interface_files;
constexpr int kFileUnit = 34;

// The records of a formatted interface file as text: name in columns 1 to 8, values in fields
// of 16 columns, continuation lines starting with 8 blanks.
struct TextRecord {
  std::string name;
  std::vector<float> v;
};
std::vector<TextRecord> text_records(const std::filesystem::path& p) {
  std::vector<TextRecord> out;
  std::ifstream in(p);
  std::string l;
  while (std::getline(in, l)) {
    if (l.size() < 8) continue;
    std::string name = l.substr(0, 8);
    while (!name.empty() && name.back() == ' ') name.pop_back();
    if (!name.empty()) out.push_back({name, {}});
    if (out.empty()) continue;
    for (std::size_t at = 8; at + 16 <= l.size(); at += 16) out.back().v.push_back(std::stof(l.substr(at, 16)));
  }
  return out;
}

// Nodes (internal number -> x, y, z) and elements (internal number -> node list) of a part file.
struct PartText {
  std::map<int, std::array<float, 3>> xyz;
  std::map<int, std::vector<int>> nodes;
};
PartText part_text(const std::filesystem::path& p) {
  PartText t;
  for (const TextRecord& r : text_records(p)) {
    if (r.name == "GCOORD") t.xyz[static_cast<int>(r.v[0])] = {r.v[1], r.v[2], r.v[3]};
    if (r.name == "GELMNT1")
      for (std::size_t k = 4; k < r.v.size(); ++k) t.nodes[static_cast<int>(r.v[0])].push_back(static_cast<int>(r.v[k]));
  }
  return t;
}

// A panel model of three parts, two of the wet hull (type 2) and one of the free surface
// (type 3), placed with a translation and three angles.
TvgModel panel_model() {
  auto part = [](int ktype, float x0, int n1) {
    TvgPart p;
    p.n1 = n1;
    p.n2 = 1;
    p.ktype = ktype;
    p.flag = ktype == 3 ? 0 : 1;
    for (int j = 0; j <= 1; ++j)
      for (int i = 0; i <= n1; ++i) {
        p.x.push_back(x0 + 0.5F * static_cast<float>(i));
        p.y.push_back(0.25F + static_cast<float>(j));
        p.z.push_back(-1.5F + 0.75F * static_cast<float>(j));
      }
    return p;
  };
  TvgModel m;
  m.parts = {part(2, 0.0F, 2), part(3, 4.0F, 1), part(2, 7.0F, 1)};
  m.placement = {1.0F, 0.5F, -2.0F, 0.1F, 0.2F, 0.3F, false};
  return m;
}

class FemGeometry : public ifl::testing::LibraryTest {
 protected:
  void SetUp() override {
    LibraryTest::SetUp();
    ifl::geometry_model = {};
    ifl::file_kinds = {};
    ifl::integer_stack = {};
    ifl::record_dictionary = {};
    mesh_data = MeshData{};
    std::filesystem::create_directories(dir / "run");
    tvg = (dir / "run" / "model.tvg").string();
    prefix = (dir / "run").string() + "/";
    model = panel_model();
    ASSERT_EQ(write_tvg(UNIT_TVG, tvg, model), 0);
  }
  void TearDown() override {
    ifl::geometry_close();
    ifl::geometry_model = {};
    fio::close_all_units();
    mesh_data = MeshData{};
    LibraryTest::TearDown();
  }
  // GEOKTN and GEOSET on the model T<number>.FEM; the status.
  int open_model(int number) {
    int st = 0, zero = 0;
    ifl::GEOKTN(prefix, number, 1, kFileUnit, st);
    if (st != 0) return st;
    ifl::GEOLLC("PUT", zero);
    ifl::GEOSET(" ", 1, 1, st);
    return st;
  }
  // Every node and element of the current occurrence against the part file's text, the
  // nodes carried to global coordinates by `global`.
  template <class Global>
  void expect_current_is(const std::filesystem::path& file, Global global) {
    const PartText t = part_text(file);
    ASSERT_FALSE(t.xyz.empty());
    for (const auto& [inode, x] : t.xyz) {
      int ext = 0;
      std::array<float, 3> g{};
      ifl::GEONOD(inode, ext, g);
      EXPECT_EQ(ext, inode);
      const std::array<float, 3> want = global(x);
      for (int c = 0; c < 3; ++c) EXPECT_FLOAT_EQ(g[c], want[c]) << file << " node " << inode << " component " << c;
    }
    for (const auto& [iel, nodes] : t.nodes) {
      int ext = 0, type = 0, nn = 0;
      std::array<int, 8> list{};
      ifl::GEOELE(iel, ext, type, nn, list);
      EXPECT_EQ(ext, iel);
      EXPECT_EQ(type, 24);
      ASSERT_EQ(nn, 4);
      EXPECT_EQ(std::vector<int>(list.begin(), list.begin() + 4), nodes) << file << " element " << iel;
    }
  }
  struct Sel {
    int number = -1, nocc = -1, nelem = -1, nnode = -1, nload = -1;
  };
  static Sel sel(int ise) {
    Sel s;
    ifl::GEOSEL(ise, s.number, s.nocc, s.nelem, s.nnode, s.nload);
    return s;
  }
  std::string tvg, prefix;
  TvgModel model;
};

TEST_F(FemGeometry, APartFileOpensAsAModelOfOneSuperelement) {
  const Placement pl = model.placement;
  ASSERT_EQ(write_fem(UNIT_TVG, tvg, UNIT_GEO, 2, 7302, pl), 0);
  ASSERT_EQ(open_model(7302), 0);
  int nse = 0;
  ifl::GEONUM(nse);
  EXPECT_EQ(nse, 1);
  EXPECT_EQ(ifl::geometry_model.INDOCC(1), 1001);
  const Sel s = sel(1);
  // the two type-2 parts: 3 x 2 and 2 x 2 nodes, 2 and 1 elements
  EXPECT_EQ(s.nocc, 1);
  EXPECT_EQ(s.nnode, 10);
  EXPECT_EQ(s.nelem, 3);
  ifl::GEOCUR(1, 1);
  expect_current_is(dir / "run" / "T7302.FEM", [](std::array<float, 3> x) { return x; });
  // placed again, the model's nodes are the panel model's nodes of the two parts
  int ext = 0;
  std::array<float, 3> g{};
  ifl::GEONOD(10, ext, g);
  transform_point(g[0], g[1], g[2], pl);
  EXPECT_NEAR(g[0], model.parts[2].x[3], 1e-5F);
  EXPECT_NEAR(g[1], model.parts[2].y[3], 1e-5F);
  EXPECT_NEAR(g[2], model.parts[2].z[3], 1e-5F);
}

// The assembly files carry their own hierarchy: each part file is read once, and a mirror
// image is its part with y negated.
TEST_F(FemGeometry, AssemblyFilesPlaceTheirPartFiles) {
  const Placement pl = model.placement;
  ASSERT_EQ(write_fem(UNIT_TVG, tvg, UNIT_GEO, 2, 7301, pl), 0);
  ASSERT_EQ(write_fem(UNIT_TVG, tvg, UNIT_GEO, 2, 7302, pl), 0);
  ASSERT_EQ(write_fem(UNIT_TVG, tvg, UNIT_GEO, 3, 7303, pl), 0);
  auto same = [](std::array<float, 3> x) { return x; };
  auto mirrored = [](std::array<float, 3> x) { return std::array<float, 3>{x[0], -x[1], x[2]}; };

  struct Case {
    int isym;
    int nocc;  // occurrences of each part
  };
  for (const Case c : {Case{0, 1}, Case{1, 2}}) {
    SCOPED_TRACE(c.isym);
    ASSERT_EQ(write_fem_hier(tvg, UNIT_GEO, 7310, c.isym), 0);
    ASSERT_EQ(open_model(7310), 0);
    int nse = 0;
    ifl::GEONUM(nse);
    ASSERT_EQ(nse, 3);
    const std::array<int, 3> numbers = {7301, 7302, 7303}, nodes = {10, 10, 4}, elements = {3, 3, 1};
    for (int ise = 1; ise <= 3; ++ise) {
      const Sel s = sel(ise);
      EXPECT_EQ(s.number, numbers[ise - 1]);
      EXPECT_EQ(s.nocc, c.nocc);
      EXPECT_EQ(s.nnode, nodes[ise - 1]);
      EXPECT_EQ(s.nelem, elements[ise - 1]);
      const auto file = dir / "run" / ("T" + std::to_string(numbers[ise - 1]) + ".FEM");
      ifl::GEOCUR(ise, 1);
      expect_current_is(file, same);
      if (c.nocc == 2) {
        ifl::GEOCUR(ise, 2);
        expect_current_is(file, mirrored);
      }
    }
  }

  // the assembly of two parts
  ASSERT_EQ(write_fem_hier2(tvg, UNIT_GEO, 7320), 0);
  ASSERT_EQ(open_model(7320), 0);
  int nse = 0;
  ifl::GEONUM(nse);
  ASSERT_EQ(nse, 2);
  for (int ise = 1; ise <= 2; ++ise) {
    EXPECT_EQ(sel(ise).number, 7300 + ise);
    ifl::GEOCUR(ise, 1);
    expect_current_is(dir / "run" / ("T" + std::to_string(7300 + ise) + ".FEM"), same);
  }
}

}  // namespace
}  // namespace kelvo::mesh
