// The slender-element model read from a model file through the toolkit's geometry access: a
// T1.FEM written by the test with a vertical beam of a Morison section, a beam of another
// cross-section and a shell, built into the model by the construction; a model that cannot be
// read; and the auxiliary-force locations' nearest beam nodes of the model.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <filesystem>
#include <memory>
#include <numbers>
#include <string>
#include <vector>

#include "input/faux.hpp"
#include "input/get_namelist.hpp"
#include "platform/fio.hpp"
#include "solver/output/force_kind_records.hpp"
#include "solver/morison/morison_model.hpp"
#include "solver/files/result_files.hpp"
#include "solver/core/tests/solver_fixture.hpp"
#include "solver/core/tests/toolkit_state.hpp"

namespace kelvo::solver {
namespace {

using test::run_with_listing;
using test::slurp;

constexpr int kFileUnit = 18;
using test::NamedRecord;
using test::gelref1;
using test::write_fe_model;

// One superelement: nodes 101 (0, 0, -10), 102 (0, 0, 10), 103 (5, 0, 10), 104 (5, 5, 10);
// element 11 a vertical beam of cross-section 7 (local frame 3: y), element 12 a beam of
// cross-section 99 from 102 to 103, element 13 a three-node shell.
std::vector<NamedRecord> beam_model() {
  std::vector<NamedRecord> r = {{"IDENT", {1, 1, 3}}};
  const float xyz[4][3] = {{0, 0, -10}, {0, 0, 10}, {5, 0, 10}, {5, 5, 10}};
  for (int i = 1; i <= 4; ++i) {
    r.push_back({"GNODE", {static_cast<float>(100 + i), static_cast<float>(i), 6, 123456}});
    r.push_back({"GCOORD", {static_cast<float>(i), xyz[i - 1][0], xyz[i - 1][1], xyz[i - 1][2]}});
  }
  r.push_back({"GELMNT1", {11, 1, 15, 0, 1, 2}});
  r.push_back({"GELMNT1", {12, 2, 15, 0, 2, 3}});
  r.push_back({"GELMNT1", {13, 3, 25, 0, 2, 3, 4}});
  r.push_back(gelref1(1, 7, 3));
  r.push_back(gelref1(2, 99, 4));
  r.push_back({"GUNIVEC", {3, 0, 1, 0}});
  r.push_back({"GUNIVEC", {4, 0, 0, 1}});
  return r;
}

class MorisonFeReader : public test::InScratchDir {
 protected:
  void SetUp() override {
    InScratchDir::SetUp();
    reset();
    items = std::make_unique<input::KelvoInp>();
    input::set_kelvo_inp_defaults(*items);
    items->GRAV = 9.81f;
    items->DENSITY = 1025.0f;
    items->ALENGTH = 1.0f;
    items->MOR_TOPSEL = 1;
    prefix = (std::filesystem::current_path() / "jacket").string() + "/";
    std::filesystem::create_directories(prefix);
    items->MOR_PATH = prefix;
  }
  void TearDown() override {
    reset();
    InScratchDir::TearDown();
  }
  static void reset() {
    morison_model = {};
    test::reset_toolkit_state();
  }
  // The construction with the reader of the run; -1 when it returned, else the stop's status.
  int build(const panel_model::MeshTransform& placement = {}) {
    MorInitArgs a;
    a.unit = kFileUnit;
    a.placement = placement;
    a.grav = items->GRAV;
    a.density = items->DENSITY;
    a.alength = items->ALENGTH;
    return run_with_listing("case.LIS", [&] {
      write_fe_model(prefix + "T1.FEM", beam_model(), kFileUnit);
      morison_model.reader = morison_fe_reader(6);
      InitMorionModel(*items, a);
    });
  }
  std::unique_ptr<input::KelvoInp> items;
  std::string prefix;
};

// The model file gives nodes in global coordinates, elements with their node lists, and for
// the beams their cross-section and local frame: the vertical beam of section 7 is cut into its
// strips (two wet, two dry), the beam of cross-section 99 has none, the shell is passed over,
// and the beam nodes are the three distinct nodes of the two beams.
TEST_F(MorisonFeReader, ModelFileBuildsTheSlenderElements) {
  items->M2D_NSECT = 1;
  items->M2D_SREF(1) = 7;
  items->M2D_NSUB(1) = 4;
  items->M2D_DIAM(1) = 2.0f;
  ASSERT_EQ(build(), -1) << slurp("case.LIS");
  const MorisonModel& m = morison_model;
  ASSERT_TRUE(m.built);
  EXPECT_EQ(m.nmor_node, 4);
  EXPECT_EQ(m.nmor_elem, 3);
  for (int i = 1; i <= 4; ++i) EXPECT_EQ(m.mor_node_id(i), 100 + i);
  EXPECT_EQ(m.mor_node_xyz(3, 1), -10.0f);
  EXPECT_EQ(m.mor_node_xyz(1, 3), 5.0f);
  EXPECT_EQ(m.mor_node_wet(1), 1);
  EXPECT_EQ(m.mor_node_wet(2), 0);
  // elements: the Morison beam, the other beam, the shell
  EXPECT_EQ(m.mor_elem_id(1), 11);
  EXPECT_EQ(m.mor_elem_sect(1), 1);
  EXPECT_EQ(m.mor_elem_nodes(1, 1), 1);
  EXPECT_EQ(m.mor_elem_nodes(2, 1), 2);
  EXPECT_EQ(m.mor_elem_id(2), 12);
  EXPECT_EQ(m.mor_elem_sect(2), 0);
  EXPECT_EQ(m.mor_elem_id(3), 0);
  EXPECT_EQ(m.mor_sect_nelem(1), 1);
  // the local frames of the beams' GUNIVEC records
  EXPECT_EQ(m.mor_elem_refvec(2, 1), 1.0f);
  EXPECT_EQ(m.mor_elem_refvec(3, 2), 1.0f);
  ASSERT_EQ(m.nmor_beam_node, 3);
  for (int j = 1; j <= 3; ++j) EXPECT_EQ(m.mor_beam_nodes(j), j);
  // the strips of the vertical beam, bottom up, and the displacement pi/4 D^2 x 10
  ASSERT_EQ(m.nmor_strip, 4);
  const double f[4] = {1, 1, 0, 0};
  for (int k = 1; k <= 4; ++k) {
    EXPECT_EQ(m.mor_strip_wet(k), f[k - 1]) << k;
    EXPECT_NEAR(m.mor_strip_mid(3, k), -10.0 + 5.0 * (k - 0.5), 1e-5) << k;
  }
  const double displacement = std::numbers::pi / 4 * 2.0 * 2.0 * 10.0;
  EXPECT_NEAR(m.mor_displacement, displacement, 1e-5 * displacement);
  EXPECT_NE(slurp("case.LIS").find("The initial displacement from Morison model is"), std::string::npos);
}

// The placement of the hull mesh places the model's nodes and turns the local frames: the
// origin at z0 = -3 (p <- R (p - p0)) lifts the vertical beam so that the lowest strip alone is
// wholly wet, and a yaw of 90 degrees turns the nodes and the local frames about z.
TEST_F(MorisonFeReader, PlacementOfTheHullPlacesTheModel) {
  items->M2D_NSECT = 1;
  items->M2D_SREF(1) = 7;
  items->M2D_NSUB(1) = 4;
  items->M2D_DIAM(1) = 2.0f;
  const double yaw = std::numbers::pi / 2, z0 = -3;
  panel_model::MeshTransform t;
  t.z0 = static_cast<float>(z0);
  t.angle_z = static_cast<float>(yaw);
  ASSERT_EQ(build(t), -1) << slurp("case.LIS");
  const MorisonModel& m = morison_model;
  const double c = std::cos(yaw), s = std::sin(yaw);
  // node 103 at (5, 0, 10)
  EXPECT_NEAR(m.mor_node_xyz(1, 3), 5 * c, 1e-5);
  EXPECT_NEAR(m.mor_node_xyz(2, 3), 5 * s, 1e-5);
  EXPECT_NEAR(m.mor_node_xyz(3, 3), 10 - z0, 1e-5);
  // strips from z = -7 by 5: the second one (-2 .. 3) is wet for 2 of its 5 length units
  const double f[4] = {1, 0.4, 0, 0};
  for (int k = 1; k <= 4; ++k) EXPECT_NEAR(m.mor_strip_wet(k), f[k - 1], 1e-6) << k;
  // the local frame (0, 1, 0) of the vertical beam, turned but not shifted
  EXPECT_NEAR(m.mor_elem_refvec(1, 1), -s, 1e-6);
  EXPECT_NEAR(m.mor_elem_refvec(2, 1), c, 1e-6);
  EXPECT_NEAR(m.mor_elem_refvec(3, 1), 0.0, 1e-6);
}

// A model file that is not there: the construction stops with its message and status 1.
TEST_F(MorisonFeReader, MissingModelFileStopsTheConstruction) {
  items->ANC_NELEM = 1;
  items->ANC_FNOD(1) = 101;
  items->MOR_PATH = prefix + "elsewhere/";
  EXPECT_EQ(build(), 1);
  const std::string lis = slurp("case.LIS");
  EXPECT_NE(lis.find("ERROR: Detected in InitMorionModel:"), std::string::npos) << lis;
  EXPECT_NE(lis.find("Unable to generate a model database on KTN format"), std::string::npos) << lis;
  EXPECT_FALSE(morison_model.built);
}

// The main program's entry of the auxiliary-force locations: each location gets the internal
// number of the nearest beam node of the model (the shell's node 4 is no beam node), one line
// each in the "_faux" file; without the model every location gets 0.
TEST_F(MorisonFeReader, AuxiliaryForceLocationsGetTheirNearestBeamNode) {
  items->ANC_NELEM = 1;
  items->ANC_FNOD(1) = 101;
  ASSERT_EQ(build(), -1) << slurp("case.LIS");
  input::AuxForceTable& t = input::AUX_FORCE_TABLE;
  const input::AuxForceTable saved = t;
  t.nfaux = 3;
  const float points[3][3] = {{0, 0, -9}, {4, 1, 9}, {5, 5, 10}};
  for (int p = 1; p <= 3; ++p)
    for (int c = 1; c <= 3; ++c) t.faux_points(c, p) = points[p - 1][c - 1];
  struct Case {
    int topsel;
    std::vector<int> nodes;
  };
  const Case cases[] = {{1, {1, 3, 3}}, {0, {0, 0, 0}}};
  for (const Case& k : cases) {
    items->MOR_TOPSEL = k.topsel;
    ASSERT_EQ(test::open_text(40, "run_faux"), 0);
    result_files.RESULT_UNITS.series.aux = 40;
    RunControl runctl;
    faux_nearest_nodes_main_call(*items, runctl);
    ASSERT_EQ(fio::CLOSE(40), 0);
    std::vector<std::string> want;  // one list-directed integer a line
    for (int n : k.nodes) {
      char line[16];
      std::snprintf(line, sizeof line, "%12d", n);
      want.emplace_back(line);
    }
    EXPECT_EQ(test::lines_of("run_faux"), want) << k.topsel;
  }
  result_files = {};
  t = saved;
}

}  // namespace
}  // namespace kelvo::solver
