// The slender-element model's construction: strips and their wet fractions, displacement,
// placement, point elements, the input conversions, and every refused input.
#include <gtest/gtest.h>

#include <cmath>
#include <numbers>
#include <string>
#include <vector>

#include "input/get_namelist.hpp"
#include "solver/output/force_kind_records.hpp"
#include "solver/morison/morison_model.hpp"
#include "solver/core/run_units.hpp"
#include "solver/core/tests/solver_fixture.hpp"

namespace kelvo::solver {
namespace {

using test::InScratchDir;
using test::run_with_listing;
using test::slurp;

// Items at their defaults with g, rho and the model named.
std::unique_ptr<input::KelvoInp> items() {
  auto in = std::make_unique<input::KelvoInp>();
  input::set_kelvo_inp_defaults(*in);
  in->GRAV = 9.81f;
  in->DENSITY = 1025.0f;
  in->ALENGTH = 1.0f;
  in->MOR_TOPSEL = 1;
  in->MOR_PATH = "beams.FEM";
  return in;
}

// One section: reference number, strips, diameter.
void add_section(input::KelvoInp& in, int sref, int nsub, float diam) {
  const int s = ++in.M2D_NSECT;
  in.M2D_SREF(s) = sref;
  in.M2D_NSUB(s) = nsub;
  in.M2D_DIAM(s) = diam;
}

MorFeModel one_superelement() {
  MorFeModel fe;
  fe.superelements = 1;
  fe.occurrences = 1;
  fe.unit_vectors[1] = {1, 0, 0};
  return fe;
}
int add_node(MorFeModel& fe, int id, float x, float y, float z) {
  fe.nodes.push_back({id, x, y, z});
  return static_cast<int>(fe.nodes.size());
}
void add_beam(MorFeModel& fe, int id, int n1, int n2, int geono, int transno = 1) {
  fe.elements.push_back({id, MOR_BEAM_TYPE, {n1, n2}, transno, geono});
}

struct Built {
  int status = -1;  // -1: the construction returned
  std::string listing;
};

// Builds the model of fe from the items with the listing on a file.
Built build(input::KelvoInp& in, const MorFeModel& fe, float alength = 1.0f,
            const panel_model::MeshTransform& placement = {}) {
  morison_model = {};
  morison_model.reader = [fe](const std::string& path, int topsel, int, MorFeModel& out) {
    EXPECT_EQ(path, "beams.FEM");
    EXPECT_EQ(topsel, 1);
    out = fe;
    return 0;
  };
  MorInitArgs a;
  a.alength = alength;
  a.grav = in.GRAV;
  a.density = in.DENSITY;
  a.placement = placement;
  Built b;
  b.status = run_with_listing("case.LIS", [&] { InitMorionModel(in, a); });
  b.listing = slurp("case.LIS");
  return b;
}

class MorisonModelTest : public InScratchDir {};

// A vertical beam z -10 .. +10 (after division by ALENGTH) cut into strips: the wet fraction,
// the wet centre height and the displacement per strip count.
TEST_F(MorisonModelTest, VerticalBeamStripsAndWetFractions) {
  struct Case {
    int nsub;
    std::vector<double> f, zc;  // per strip, bottom up
  };
  const Case cases[] = {
      {4, {1, 1, 0, 0}, {-7.5, -2.5, 2.5, 7.5}},
      {3, {1, 0.5, 0}, {-20.0 / 3.0, -10.0 / 6.0, 20.0 / 3.0}},  // the middle: midpoint of its lower half
  };
  const double alength = 2.0, diam = 0.5;  // the diameter as given, before division by ALENGTH
  for (const Case& c : cases) {
    auto in = items();
    add_section(*in, 7, c.nsub, static_cast<float>(diam));
    MorFeModel fe = one_superelement();
    add_node(fe, 101, 0, 0, -20);
    add_node(fe, 102, 0, 0, 20);
    add_beam(fe, 11, 1, 2, 7);
    const Built b = build(*in, fe, static_cast<float>(alength));
    ASSERT_EQ(b.status, -1) << b.listing;
    const MorisonModel& m = morison_model;
    ASSERT_EQ(m.nmor_strip, c.nsub);
    EXPECT_EQ(m.mor_elem_sect(1), 1);
    EXPECT_EQ(m.mor_elem_strip1(1), 1);
    EXPECT_EQ(m.mor_sect_nelem(1), 1);
    double displacement = 0;
    const double d = diam / alength, strip_len = 20.0 / c.nsub;
    for (int k = 1; k <= c.nsub; ++k) {
      EXPECT_EQ(m.mor_strip_elem(1, k), 1);
      EXPECT_EQ(m.mor_strip_elem(2, k), k);
      EXPECT_NEAR(m.mor_strip_wet(k), c.f[k - 1], 1e-6) << c.nsub << " strip " << k;
      EXPECT_NEAR(m.mor_strip_wcen(3, k), c.zc[k - 1], 2e-5) << c.nsub << " strip " << k;
      EXPECT_NEAR(m.mor_strip_mid(3, k), -10.0 + (k - 0.5) * strip_len, 2e-5);
      EXPECT_EQ(m.mor_strip_pos(3, k), m.mor_strip_mid(3, k));
      displacement += c.f[k - 1] * std::numbers::pi / 4 * d * d * strip_len;
    }
    EXPECT_NEAR(m.mor_displacement, displacement, 1e-6 * displacement);
    EXPECT_EQ(m.mor_node_wet(1), 1);
    EXPECT_EQ(m.mor_node_wet(2), 0);
  }
}

// Single strips through or on the still-water plane.
TEST_F(MorisonModelTest, StripThroughTheStillWaterPlane) {
  struct Case {
    float za, zb;
    double f, zc;
  };
  const Case cases[] = {
      {1, -3, 0.75, -1.5},  // downward through the plane
      {-3, 1, 0.75, -1.5},  // upward through the plane
      {0, -1, 1, -0.5},     // from the plane down: fully wet
      {0, 1, 0, 0.5},       // from the plane up: dry
      {0, 0, 0, 0},         // in the plane (horizontal): dry
  };
  for (const Case& c : cases) {
    auto in = items();
    add_section(*in, 3, 1, 1.0f);
    MorFeModel fe = one_superelement();
    fe.unit_vectors[1] = {0, 1, 0};
    add_node(fe, 1, 0, 0, c.za);
    add_node(fe, 2, c.za == c.zb ? 1.0f : 0.0f, 0, c.zb);
    add_beam(fe, 1, 1, 2, 3);
    const Built b = build(*in, fe);
    ASSERT_EQ(b.status, -1) << b.listing;
    EXPECT_NEAR(morison_model.mor_strip_wet(1), c.f, 1e-6) << c.za << " " << c.zb;
    EXPECT_NEAR(morison_model.mor_strip_wcen(3, 1), c.zc, 1e-6) << c.za << " " << c.zb;
  }
}

// A cylinder of diameter 2 with 3 lengths below the plane displaces pi * 3; the listing says so.
TEST_F(MorisonModelTest, DisplacementAndItsListingLine) {
  auto in = items();
  add_section(*in, 5, 2, 2.0f);
  MorFeModel fe = one_superelement();
  add_node(fe, 1, 0, 0, -3);
  add_node(fe, 2, 0, 0, 1);
  add_beam(fe, 1, 1, 2, 5);
  const Built b = build(*in, fe);
  ASSERT_EQ(b.status, -1) << b.listing;
  const double expected = std::numbers::pi * 3.0;
  EXPECT_NEAR(morison_model.mor_displacement, expected, 1e-5 * expected);
  const std::string key = "The initial displacement from Morison model is ";
  const auto at = b.listing.find(key);
  ASSERT_NE(at, std::string::npos) << b.listing;
  const std::string rest = b.listing.substr(at + key.size());
  const double listed = std::stod(rest);
  EXPECT_NEAR(listed, expected, 1e-5 * expected) << rest;
  const std::string line = rest.substr(0, rest.find('\n'));
  EXPECT_EQ(line.back(), '.') << line;
}

// Elements that are no Morison elements: an unknown cross section, another element type; two
// sections with the same reference: the first is taken.
TEST_F(MorisonModelTest, ElementsWithoutStripsAndRepeatedSections) {
  auto in = items();
  add_section(*in, 4, 2, 1.0f);
  add_section(*in, 4, 5, 1.0f);
  MorFeModel fe = one_superelement();
  fe.unit_vectors[1] = {0, 1, 0};  // the beams lie along x
  for (int i = 1; i <= 5; ++i) add_node(fe, 10 * i, static_cast<float>(i), 0, -1);
  add_beam(fe, 1, 1, 2, 99);                                  // unknown GEONO
  fe.elements.push_back({2, 23, {2, 3}, 1, 4});               // another type
  add_beam(fe, 3, 4, 5, 4);                                   // the first section of two with 4
  const Built b = build(*in, fe);
  ASSERT_EQ(b.status, -1) << b.listing;
  const MorisonModel& m = morison_model;
  EXPECT_EQ(m.mor_elem_sect(1), 0);
  EXPECT_EQ(m.mor_elem_sect(2), 0);
  EXPECT_EQ(m.mor_elem_sect(3), 1);
  EXPECT_EQ(m.nmor_strip, 2);
  EXPECT_EQ(m.mor_elem_strip1(3), 1);
  EXPECT_EQ(m.mor_sect_nelem(1), 1);
  EXPECT_EQ(m.mor_sect_nelem(2), 0);
  ASSERT_EQ(m.nmor_beam_node, 4);  // nodes of both beams, not of the other type's node 3 alone
  const int expected_nodes[] = {1, 2, 4, 5};
  for (int j = 1; j <= 4; ++j) EXPECT_EQ(m.mor_beam_nodes(j), expected_nodes[j - 1]);
  EXPECT_EQ(m.mor_strip_elem(1, 2), 3);
}

// A model of moorings only: nodes and moorings, no strips, no displacement.
TEST_F(MorisonModelTest, OnlyMoorings) {
  auto in = items();
  in->ANC_NELEM = 1;
  in->ANC_FNOD(1) = 20;
  in->ANC_WNOD(1) = 777;  // names no node: left at 0 without a message
  in->ANC_PRETEN(1) = 1000.0f;
  in->TLP_NELEM = 1;
  in->TLP_NOD(1) = 10;
  in->TLP_LENGTH(1) = 50.0f;
  in->TLP_PRETEN(1) = 500.0f;
  MorFeModel fe = one_superelement();
  add_node(fe, 10, 0, 0, -5);
  add_node(fe, 20, 4, 0, -5);
  add_beam(fe, 1, 1, 2, 1);
  const Built b = build(*in, fe);
  ASSERT_EQ(b.status, -1) << b.listing;
  const MorisonModel& m = morison_model;
  EXPECT_EQ(m.nmor_strip, 0);
  EXPECT_EQ(m.mor_displacement, 0.0f);
  EXPECT_EQ(m.nmor_node, 2);
  EXPECT_EQ(m.nmor_beam_node, 2);
  EXPECT_EQ(m.anc_fair_node(1), 2);
  EXPECT_EQ(m.anc_w_node(1), 0);
  EXPECT_EQ(m.tlp_node(1), 1);
  EXPECT_EQ(morison_point_records(m), 0 + 2 * 1 + 1);
}

// The conversions of the items: kept sections, diameters, capacities of the mooring arrays,
// the pressure-area direction, the anchor and tendon units.
TEST_F(MorisonModelTest, InputConversions) {
  auto in = items();
  const float alength = 10.0f;
  for (int s = 1; s <= 4; ++s) {
    in->M2D_SREF(s) = s;
    in->M2D_NSUB(s) = 1;
    in->M2D_DIAM(s) = 2.0f * static_cast<float>(s);
  }
  in->M2D_NSECT = 3;  // four diameters given, three sections kept
  in->PAE_NELEM = 1;
  in->PAE_NODE_NO(1) = 1;
  in->PAE_X(1) = 10;
  in->PAE_Y(1) = 0;
  in->PAE_Z(1) = -10;
  in->PAE_DIAM(1) = 5;
  in->ANC_NELEM = 2;
  for (int a = 1; a <= 2; ++a) {
    in->ANC_FNOD(a) = 1;
    in->ANC_IN(a) = 45;
    in->ANC_X(a) = 90;
    in->ANC_PRETEN(a) = 2.0e6f;
    in->ANC_KH(a) = 3.0e5f;
    in->ANC_KV(a) = 4.0e5f;
  }
  in->TLP_NELEM = 1;
  in->TLP_NOD(1) = 1;
  in->TLP_LENGTH(1) = 130;
  in->TLP_OFFSETX(1) = 30;
  in->TLP_OFFSETY(1) = 40;
  in->TLP_PRETEN(1) = 1.0e6f;
  in->TLP_K(1) = 2.0e7f;
  MorFeModel fe = one_superelement();
  add_node(fe, 1, 0, 0, -10);
  add_node(fe, 2, 0, 0, -30);
  add_beam(fe, 1, 1, 2, 2);
  const Built b = build(*in, fe, alength);
  ASSERT_EQ(b.status, -1) << b.listing;
  const MorisonModel& m = morison_model;
  const double scale = 9.81 * 1025.0 * 1000.0;
  EXPECT_NEAR(m.mor_force_scale, scale, 1e-6 * scale);
  EXPECT_EQ(m.nsect, 3);
  EXPECT_EQ(m.mor_sect_nelem.size(), 3u);
  for (int s = 1; s <= 3; ++s) EXPECT_NEAR(in->M2D_DIAM(s), 2.0 * s / alength, 1e-7) << s;
  EXPECT_EQ(in->M2D_DIAM(4), 8.0f);  // the dropped fourth value is not converted
  EXPECT_EQ(in->ANC_KH.size(), 100u);
  EXPECT_EQ(in->TLP_K.size(), 100u);
  // the pressure-area element's direction is x
  EXPECT_NEAR(m.pae_dir(1, 1), 1.0, 1e-7);
  EXPECT_NEAR(m.pae_dir(2, 1), 0.0, 1e-7);
  EXPECT_NEAR(m.pae_dir(3, 1), 0.0, 1e-7);
  EXPECT_NEAR(in->PAE_DIAM(1), 0.5, 1e-7);
  EXPECT_NEAR(in->PAE_X(1), 1.0, 1e-7);
  for (int a = 1; a <= 2; ++a) {
    EXPECT_NEAR(in->ANC_IN(a), std::numbers::pi / 4, 1e-6);
    EXPECT_NEAR(in->ANC_X(a), std::numbers::pi / 2, 1e-6);
    EXPECT_NEAR(in->ANC_PRETEN(a), 2.0e6 / scale, 1e-6 * 2.0e6 / scale);
    EXPECT_NEAR(in->ANC_KH(a), 3.0e5 * alength / scale, 1e-6 * 3.0e5 * alength / scale);
    EXPECT_NEAR(in->ANC_KV(a), 4.0e5 * alength / scale, 1e-6 * 4.0e5 * alength / scale);
  }
  EXPECT_NEAR(in->TLP_LENGTH(1), 13.0, 1e-6);
  EXPECT_NEAR(in->TLP_PRETEN(1), 1.0e6 / scale, 1e-6 * 1.0e6 / scale);
  EXPECT_NEAR(in->TLP_K(1), 2.0e7 * alength / scale, 1e-6 * 2.0e7 * alength / scale);
  // bottom: 3 and 4 back, 12 down from the top at (0, 0, -1); the initial pull points there
  EXPECT_NEAR(m.tlp_bottom_xyz(1, 1), -3.0, 1e-6);
  EXPECT_NEAR(m.tlp_bottom_xyz(2, 1), -4.0, 1e-6);
  EXPECT_NEAR(m.tlp_bottom_xyz(3, 1), -13.0, 1e-5);
  const double T = 1.0e6 / scale;
  EXPECT_NEAR(m.tlp_force0(1, 1), T * -3.0 / 13.0, 1e-5 * T);
  EXPECT_NEAR(m.tlp_force0(2, 1), T * -4.0 / 13.0, 1e-5 * T);
  EXPECT_NEAR(m.tlp_force0(3, 1), T * -12.0 / 13.0, 1e-5 * T);
}

// The placement of the hull mesh moves nodes and pressure-area points; the reference vectors
// turn with its angles only.
TEST_F(MorisonModelTest, PlacementOfNodesAndReferenceVectors) {
  auto in = items();
  add_section(*in, 1, 1, 1.0f);
  MorFeModel fe = one_superelement();
  add_node(fe, 1, 3, 0, -2);
  add_node(fe, 2, 3, 0, -4);
  add_beam(fe, 1, 1, 2, 1);
  panel_model::MeshTransform t;
  t.x0 = 1.0f;
  t.angle_z = static_cast<float>(std::numbers::pi / 2);
  const Built b = build(*in, fe, 1.0f, t);
  ASSERT_EQ(b.status, -1) << b.listing;
  const MorisonModel& m = morison_model;
  // p <- Rz(90) (p - x0): (3 - 1, 0) turns to (0, 2)
  EXPECT_NEAR(m.mor_node_xyz(1, 1), 0.0, 1e-6);
  EXPECT_NEAR(m.mor_node_xyz(2, 1), 2.0, 1e-6);
  EXPECT_NEAR(m.mor_node_xyz(3, 1), -2.0, 1e-6);
  // the reference vector (1, 0, 0) turns to (0, 1, 0), not shifted
  EXPECT_NEAR(m.mor_elem_refvec(1, 1), 0.0, 1e-6);
  EXPECT_NEAR(m.mor_elem_refvec(2, 1), 1.0, 1e-6);
  EXPECT_NEAR(m.mor_elem_refvec(3, 1), 0.0, 1e-6);
}

// Every refused input: its lines under the construction's heading, status 1.
TEST_F(MorisonModelTest, RefusedInputs) {
  struct Case {
    const char* name;
    std::function<void(input::KelvoInp&, MorFeModel&)> change;
    const char* message;
  };
  const Case cases[] = {
      {"no elements",
       [](input::KelvoInp& in, MorFeModel&) { in.M2D_NSECT = 0; },
       "No Anchor or TLP element defined! Blank Morison element."},
      {"zero diameter of an unused section",
       [](input::KelvoInp& in, MorFeModel&) { add_section(in, 55, 1, 0.0f); },
       "Zero Diameter of Morison element is not allowed!"},
      {"no model database", [](input::KelvoInp&, MorFeModel& fe) { fe.superelements = -1; },
       "Unable to generate a model database on KTN format"},
      {"two superelements", [](input::KelvoInp&, MorFeModel& fe) { fe.superelements = 2; },
       "More than one superelements are found in Morion model!"},
      {"two occurrences", [](input::KelvoInp&, MorFeModel& fe) { fe.occurrences = 2; },
       "More than one occurences are found in Morion model!"},
      {"unknown fairlead",
       [](input::KelvoInp& in, MorFeModel&) {
         in.ANC_NELEM = 1;
         in.ANC_FNOD(1) = 9;
       },
       "Node reference no. not found for anchor or TLP element!"},
      {"unknown tendon node",
       [](input::KelvoInp& in, MorFeModel&) {
         in.TLP_NELEM = 1;
         in.TLP_NOD(1) = 9;
         in.TLP_LENGTH(1) = 5;
       },
       "Node reference no. not found for anchor or TLP element!"},
      {"tendon offset beyond its length",
       [](input::KelvoInp& in, MorFeModel&) {
         in.TLP_NELEM = 1;
         in.TLP_NOD(1) = 1;
         in.TLP_LENGTH(1) = 5;
         in.TLP_OFFSETX(1) = 4;
         in.TLP_OFFSETY(1) = 3.5f;
       },
       "Tendon length must exceed its horizontal offset!"},
      {"unknown pressure-area node",
       [](input::KelvoInp& in, MorFeModel&) {
         in.PAE_NELEM = 1;
         in.PAE_NODE_NO(1) = 9;
         in.PAE_X(1) = 1;
       },
       "Node reference no. not found for pressure area element!"},
      {"pressure-area point on its node",
       [](input::KelvoInp& in, MorFeModel&) {
         in.PAE_NELEM = 1;
         in.PAE_NODE_NO(1) = 2;
         in.PAE_Z(1) = -1;
       },
       "Direction point of pressure area element lies on its node!"},
      {"no strips on a used section", [](input::KelvoInp& in, MorFeModel&) { in.M2D_NSUB(1) = 0; },
       "Number of strips of a Morison section must be at least 1!"},
      {"zero-length element",
       [](input::KelvoInp&, MorFeModel& fe) { fe.nodes[1] = {2, 0, 0, -3}; },
       "Zero length of Morison element is not allowed!"},
      {"reference vector along the axis",
       [](input::KelvoInp&, MorFeModel& fe) { fe.unit_vectors[1] = {0, 0, -1}; },
       "Reference vector of Morison element along its axis is not allowed!"},
  };
  for (const Case& c : cases) {
    auto in = items();
    add_section(*in, 1, 2, 1.0f);
    MorFeModel fe = one_superelement();
    add_node(fe, 1, 0, 0, -3);
    add_node(fe, 2, 0, 0, -1);
    add_beam(fe, 1, 1, 2, 1);
    c.change(*in, fe);
    const bool fails = fe.superelements < 0;
    if (fails) fe.superelements = 1;
    morison_model = {};
    const Built b = [&] {
      if (!fails) return build(*in, fe);
      morison_model.reader = [](const std::string&, int, int, MorFeModel&) { return -5; };
      Built r;
      r.status = run_with_listing("case.LIS", [&] { InitMorionModel(*in, MorInitArgs{}); });
      r.listing = slurp("case.LIS");
      return r;
    }();
    EXPECT_EQ(b.status, 1) << c.name;
    EXPECT_NE(b.listing.find("ERROR: Detected in InitMorionModel:       \n"), std::string::npos)
        << c.name << ":\n" << b.listing;
    EXPECT_NE(b.listing.find(c.message), std::string::npos) << c.name << ":\n" << b.listing;
    EXPECT_FALSE(morison_model.built) << c.name;
  }
}

// Storage that cannot be had stops the construction with a message naming the array.
TEST_F(MorisonModelTest, FailedAllocationStops) {
  struct Case {
    int nodes, nsub;
    const char* array;
  };
  const Case cases[] = {{40, 1, "mor_node_xyz: 120 values"}, {2, 40, "mor_strip_mid: 120 values"}};
  for (const Case& c : cases) {
    auto in = items();
    add_section(*in, 1, c.nsub, 1.0f);
    MorFeModel fe = one_superelement();
    for (int i = 1; i <= c.nodes; ++i) add_node(fe, i, 0, 0, static_cast<float>(-i));
    add_beam(fe, 1, 1, 2, 1);
    morison_model = {};
    morison_model.alloc_limit = 100;
    morison_model.reader = [fe](const std::string&, int, int, MorFeModel& out) {
      out = fe;
      return 0;
    };
    const int status = run_with_listing("case.LIS", [&] { InitMorionModel(*in, MorInitArgs{}); });
    const std::string listing = slurp("case.LIS");
    EXPECT_EQ(status, 1) << c.array;
    EXPECT_NE(listing.find("Can't Allocate required memory"), std::string::npos) << listing;
    EXPECT_NE(listing.find(c.array), std::string::npos) << listing;
  }
}

// A strip count below 1 on a section that no element uses is no fault.
TEST_F(MorisonModelTest, UnusedSectionMayHaveNoStrips) {
  auto in = items();
  add_section(*in, 1, 2, 1.0f);
  add_section(*in, 2, 0, 1.0f);
  MorFeModel fe = one_superelement();
  add_node(fe, 1, 0, 0, -3);
  add_node(fe, 2, 0, 0, -1);
  add_beam(fe, 1, 1, 2, 1);
  const Built b = build(*in, fe);
  ASSERT_EQ(b.status, -1) << b.listing;
  EXPECT_EQ(morison_model.nmor_strip, 2);
}

// A model file that is not there stops the run with the reader's line and the model's message.
TEST_F(MorisonModelTest, AModelFileThatIsNotThereStops) {
  auto in = items();
  add_section(*in, 1, 2, 1.0f);
  morison_model = {};  // no reader of the test: the program's finite-element reader
  const int status = run_with_listing("case.LIS", [&] { InitMorionModel(*in, MorInitArgs{}); });
  EXPECT_EQ(status, 1);
  const std::string lis = slurp("case.LIS");
  EXPECT_NE(lis.find("Cannot read beams.FEMT1.FEM"), std::string::npos) << lis;
  EXPECT_NE(lis.find("Unable to generate a model database on KTN format"), std::string::npos) << lis;
}

// The items' zeroing entry clears every slender-element array up to the capacities it is given.
TEST(MorisonInput, ZeroingEntryClearsTheArrays) {
  auto in = items();
  in->M2D_DIAM(200) = 1;
  in->M2D_SREF(1) = 2;
  in->PAE_X(5000) = 3;
  in->ANC_KV(100) = 4;
  in->TLP_NOD(100) = 5;
  in->TLP_K(1) = 6;
  Mor_nml(*in, 6, 200, 5000, 100, 100);
  EXPECT_EQ(in->M2D_DIAM(200), 0.0f);
  EXPECT_EQ(in->M2D_SREF(1), 0);
  EXPECT_EQ(in->PAE_X(5000), 0.0f);
  EXPECT_EQ(in->ANC_KV(100), 0.0f);
  EXPECT_EQ(in->TLP_NOD(100), 0);
  EXPECT_EQ(in->TLP_K(1), 0.0f);
  // a negative capacity clears nothing; counts of the kept entries
  in->M2D_DIAM(1) = 7;
  Mor_nml(*in, 6, -1, 0, 0, 0);
  EXPECT_EQ(in->M2D_DIAM(1), 7.0f);
  EXPECT_EQ(Mor_resize_real(in->M2D_DIAM, 3), 3);
  EXPECT_EQ(Mor_resize_real(in->M2D_DIAM, 0), 0);
  EXPECT_EQ(Mor_resize_int(in->PAE_NODE_NO, 6000), 5000);
}

// The hooks hand the model over: the set-up stage takes the run's items, the viewer, the
// auxiliary-force point search, the result-file counts and the force step read the model.
TEST_F(MorisonModelTest, HooksHandTheModelOver) {
  solve_main_state = {};
  solve_main_state.items = items();
  input::KelvoInp& in = *solve_main_state.items;
  add_section(in, 1, 2, 4.0f);
  in.ANC_NELEM = 1;
  in.ANC_FNOD(1) = 2;
  in.ANC_PRETEN(1) = 1.0e5f;
  in.ANC_KH(1) = 2.0e4f;
  in.ANC_KV(1) = 1.0e4f;
  MorFeModel fe = one_superelement();
  add_node(fe, 1, 0, 0, -6);
  add_node(fe, 2, 0, 0, 2);
  add_node(fe, 3, 8, 0, -6);
  add_beam(fe, 1, 1, 2, 1);
  add_beam(fe, 2, 1, 3, 9);
  morison_model = {};
  morison_model.reader = [fe](const std::string&, int, int, MorFeModel& out) {
    out = fe;
    return 0;
  };
  const int status = run_with_listing("case.LIS", [&] { init_morison_stage(6, 18, {}, 9.81f, 1025.0f, 2.0f); });
  ASSERT_EQ(status, -1) << slurp("case.LIS");
  const MorisonModel& m = morison_model;
  EXPECT_EQ(m.items, solve_main_state.items.get());
  EXPECT_NEAR(in.M2D_DIAM(1), 2.0, 1e-7);  // the run's items were converted
  EXPECT_NEAR(m.mor_node_xyz(3, 1), -3.0, 1e-7);

  const VtfSlender v = morison_vtf_slender(m);
  EXPECT_TRUE(v.active);
  EXPECT_EQ(v.nodes, &m.mor_node_xyz);
  EXPECT_EQ(v.node_count(), 3);
  EXPECT_EQ(v.element_count(), 2);
  EXPECT_EQ((*v.marker)(1), 1);
  EXPECT_EQ((*v.marker)(2), 0);
  EXPECT_EQ((*v.section_2d)(1), 1);
  EXPECT_EQ((*v.node_refs)(2, 1), 2);

  FArray<int, 1> numbers;
  FArray<float, 2> xyz;
  morison_beam_node_lists(m, numbers, xyz);
  ASSERT_EQ(numbers.size(), 3u);
  FArray<float, 2> points(3, 2);
  points(1, 1) = 3.9f;  // nearest: node 3 at (4, 0, -3)
  points(3, 1) = -3.0f;
  points(3, 2) = 0.9f;  // nearest: node 2 at (0, 0, 1)
  ASSERT_EQ(test::open_text(40, "faux.txt"), 0);
  FAUX_NEAREST_NODES(40, 2, points, 100, 1, numbers, xyz);
  ASSERT_EQ(fio::CLOSE(40), 0);
  const auto lines = test::lines_of("faux.txt");
  ASSERT_EQ(lines.size(), 2u);
  EXPECT_EQ(std::stoi(lines[0]), 3);
  EXPECT_EQ(std::stoi(lines[1]), 2);

  EXPECT_EQ(morison_point_records(m), 2);
  FilesCounts counts;
  morison_file_counts(m, counts);
  EXPECT_EQ(counts.mor_2d_elements, 2);
  EXPECT_EQ(counts.mor_other_elements, 2);
  ForceContext c(in);
  bind_morison_forces(m, c);
  for (int j = 1; j <= 6; ++j)
    for (int i = 1; i <= 6; ++i) EXPECT_EQ(c.anchor_stiffness(i, j), m.mor_moor_stiff(i, j));
  EXPECT_GT(c.anchor_stiffness(3, 3), 0.0f);
  solve_main_state = {};
}

}  // namespace
}  // namespace kelvo::solver
