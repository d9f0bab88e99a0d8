// Boundary-panel connectivity: the ring walk, edge tests, partner search and pairing, the
// checks with their messages, the look-up and the text dump.
#include <gtest/gtest.h>

#include <array>
#include <filesystem>
#include <sstream>
#include <stdexcept>
#include <string>
#include <vector>

#include "panel_model/panel_model.hpp"
#include "panel_model/tests/tvg_fixture.hpp"
#include "platform/fio.hpp"

namespace pm = kelvo::panel_model;
namespace fx = panel_fixture;

namespace {

constexpr int LIS = 62;

// Reads the model and builds the connectivity; the listing goes to conn.lis.
int connect(pm::Grid& g, const fx::Model& m) {
  pm::TvgResult r;
  EXPECT_EQ(fx::read_model(g, m, "conn.tvg", 1.0f, r), 0);
  EXPECT_EQ(r.tvg_status, 0) << (r.message.empty() ? "" : r.message[0]);
  kelvo::fio::OpenSpec opts;
  opts.file = (fx::workdir() / "conn.lis").string();
  opts.status = "REPLACE";
  EXPECT_EQ(kelvo::fio::OPEN(LIS, opts), 0);
  const int st = pm::FIND_CONNECTIVITY(LIS, g.isym, g.npatch, g.indom, g.NP1, g.NP2, g.KP, g.panel_corners);
  EXPECT_EQ(kelvo::fio::CLOSE(LIS), 0);
  return st;
}

// Free-surface sheet of n1 x n2 elements of unit size with its corner at (x0, y0, 0).
fx::Patch sheet(int n1, int n2, double x0, double y0, int kp = 3) {
  return fx::plane(n1, n2, kp, kp == 3 ? 0 : 1, {x0, y0, 0}, {1, 0, 0}, {0, 1, 0});
}

const pm::PanconRecord& rec(int ip) { return pm::connectivity.pancon.at(ip - 1); }

// The record whose ring unknown is ieqn.
const pm::PanconRecord& by_ieqn(int ieqn) {
  for (const auto& r : pm::connectivity.pancon)
    if (r.ieqn == ieqn) return r;
  throw std::runtime_error("no record for " + std::to_string(ieqn));
}

std::vector<std::string> lines_of(const std::string& text) {
  std::vector<std::string> v;
  std::istringstream s(text);
  for (std::string l; std::getline(s, l);) v.push_back(l);
  return v;
}

// A line of a list-directed record: the label (leading blank and spacing of the runtime
// aside) followed by the values.
void expect_line(const std::string& line, const std::string& label, const std::vector<std::string>& values) {
  std::string s = line;
  while (!s.empty() && s.front() == ' ') s.erase(0, 1);
  std::string lab = label;
  while (!lab.empty() && lab.back() == ' ') lab.pop_back();
  while (!lab.empty() && lab.front() == ' ') lab.erase(0, 1);
  ASSERT_EQ(s.rfind(lab, 0), 0u) << "line '" << line << "' label '" << label << "'";
  std::istringstream rest(s.substr(lab.size()));
  std::vector<std::string> got;
  for (std::string t; rest >> t;) got.push_back(t);
  EXPECT_EQ(got, values) << line;
}

}  // namespace

TEST(FindConnectivity, RingWalkOfAFourByThreeSheet) {
  fx::Model m;
  m.patches = {sheet(2, 1, 0, 1)};  // NP1 = 4, NP2 = 3
  pm::Grid g;
  ASSERT_EQ(connect(g, m), 0);
  ASSERT_EQ(pm::connectivity.n_boundary_panel, 10);
  ASSERT_EQ(pm::connectivity.pancon.size(), 10u);
  const int ieqn[10] = {1, 2, 3, 4, 5, 8, 9, 10, 11, 12};
  const int inner[10] = {6, 6, 7, 7, 6, 7, 6, 6, 7, 7};
  const int iglview[10] = {1, 1, 2, 2, 1, 2, 1, 1, 2, 2};
  const int iedge[10] = {-1, 2, 2, -1, 3, 1, -1, 4, 4, -1};
  const bool corner[10] = {true, false, false, true, false, false, true, false, false, true};
  for (int ip = 1; ip <= 10; ++ip) {
    const auto& r = rec(ip);
    EXPECT_EQ(r.ieqn, ieqn[ip - 1]) << ip;
    EXPECT_EQ(r.i, inner[ip - 1]) << ip;
    EXPECT_EQ(r.iglview, iglview[ip - 1]) << ip;
    EXPECT_EQ(r.iedge, iedge[ip - 1]) << ip;
    EXPECT_EQ(r.corner, corner[ip - 1]) << ip;
    EXPECT_EQ(r.isheet, 1);
    EXPECT_EQ(r.i_kp, 3);
    EXPECT_FALSE(r.zero_y);
    if (!r.corner) {
      EXPECT_TRUE(r.outer) << ip;  // nothing to meet
      EXPECT_EQ(r.j, -1);
      EXPECT_EQ(r.ktype, -1);
    }
  }
  // the corner blocks: jc(1,1) the corner, jc(2,2) the diagonal inner unknown; at the first
  // corner the first index runs along the first grid direction, at the others along the second
  auto pos = [](int k, int l) { return k + (l - 1) * 4; };
  EXPECT_EQ(rec(1).jc_at(2, 1), pos(2, 1));
  EXPECT_EQ(rec(1).jc_at(1, 3), pos(1, 3));
  EXPECT_EQ(rec(4).jc_at(1, 1), pos(4, 1));
  EXPECT_EQ(rec(4).jc_at(2, 1), pos(4, 2));
  EXPECT_EQ(rec(4).jc_at(1, 2), pos(3, 1));
  EXPECT_EQ(rec(4).jc_at(2, 2), pos(3, 2));
  EXPECT_EQ(rec(7).jc_at(1, 1), pos(1, 3));
  EXPECT_EQ(rec(7).jc_at(2, 1), pos(1, 2));
  EXPECT_EQ(rec(7).jc_at(1, 2), pos(2, 3));
  EXPECT_EQ(rec(10).jc_at(1, 1), pos(4, 3));
  EXPECT_EQ(rec(10).jc_at(2, 2), pos(3, 2));
  EXPECT_EQ(rec(10).jc_at(3, 1), pos(4, 1));
  EXPECT_EQ(rec(10).jc_at(1, 3), pos(2, 3));

  int found = -1, j = 77;
  pm::PANCON_PARTNER(6, found, j);  // not a ring unknown
  EXPECT_EQ(found, 0);
  EXPECT_EQ(j, 77);
}

TEST(FindConnectivity, ConformingSheetsPairUpAcrossTheirSharedEdge) {
  struct Case {
    double gap;
    bool partner;
  };
  // the search radius is a tenth of the panel length (1): a gap just inside still matches
  for (const Case c : {Case{0.0, true}, Case{0.09, true}, Case{0.11, false}}) {
    fx::Model m;
    m.patches = {sheet(5, 5, 0, 0), sheet(5, 5, 5 + c.gap, 0)};
    pm::Grid g;
    ASSERT_EQ(connect(g, m), 0);
    ASSERT_EQ(pm::connectivity.n_boundary_panel, 2 * 24);
    for (int l = 2; l <= 6; ++l) {
      // sheet 1's ring position (7, l) faces sheet 2 across its edge 1
      const auto& a = by_ieqn(7 + (l - 1) * 7);
      const auto& b = by_ieqn(49 + 1 + (l - 1) * 7);  // sheet 2's ring position (1, l)
      EXPECT_EQ(a.iedge, 1);
      EXPECT_EQ(b.iedge, 3);
      if (!c.partner) {
        EXPECT_TRUE(a.outer);
        EXPECT_TRUE(b.outer);
        EXPECT_EQ(a.j, -1);
        continue;
      }
      EXPECT_FALSE(a.outer) << l;
      EXPECT_EQ(a.jsheet, 2);
      EXPECT_EQ(a.j, 49 + 2 + (l - 1) * 7);
      EXPECT_EQ(a.jedge, 3);
      EXPECT_EQ(a.jglview, (l - 2) * 5 + 1);
      EXPECT_EQ(a.j_kp, 3);
      EXPECT_DOUBLE_EQ(a.u, -0.5);
      EXPECT_NEAR(a.v, 0.0, 1e-6);
      EXPECT_EQ(a.jeqn, a.j - 1);
      EXPECT_EQ(a.ktype, 1);
      EXPECT_EQ(b.jsheet, 1);
      EXPECT_EQ(b.j, 6 + (l - 1) * 7);
      EXPECT_EQ(b.jedge, 1);
      EXPECT_DOUBLE_EQ(b.u, 0.5);
      EXPECT_EQ(b.jeqn, b.j + 1);
      EXPECT_EQ(b.ktype, 2);
      int found = 0, j = 0;
      pm::PANCON_PARTNER(a.ieqn, found, j);
      EXPECT_EQ(found, 1);
      EXPECT_EQ(j, a.j);
    }
    // the other edges of the two sheets meet nothing
    EXPECT_TRUE(by_ieqn(2).outer);
    EXPECT_TRUE(by_ieqn(1 + 7).outer);
  }
}

TEST(FindConnectivity, HullMeetingFreeSurfaceIsOuterWithPartnerKept) {
  // a vertical hull sheet in the plane y = 0 under a free-surface sheet that starts there
  fx::Model m;
  m.patches = {fx::plane(5, 5, 2, 1, {0, 0, -5}, {1, 0, 0}, {0, 0, 1}), sheet(5, 5, 0, 0)};
  pm::Grid g;
  ASSERT_EQ(connect(g, m), 0);
  for (int k = 2; k <= 6; ++k) {
    const auto& r = by_ieqn(k + 6 * 7);  // top row of the hull sheet: edge 4 at z = 0
    EXPECT_EQ(r.iedge, 4);
    EXPECT_TRUE(r.outer);
    EXPECT_EQ(r.jsheet, 2);
    EXPECT_EQ(r.j_kp, 3);
    EXPECT_EQ(r.jedge, 2);
    EXPECT_EQ(r.j, 49 + k + 7);
    EXPECT_NEAR(r.u, 0.0, 1e-6);
    EXPECT_DOUBLE_EQ(r.v, -0.5);
    int found = 0, j = -5;
    pm::PANCON_PARTNER(r.ieqn, found, j);
    EXPECT_EQ(found, 0);
    EXPECT_EQ(j, -5);
  }
}

TEST(FindConnectivity, SymmetryPlaneAndCollapsedEdges) {
  for (int isym : {0, 1}) {
    fx::Model m;
    m.isym = isym;
    // a free-surface sheet whose edge 2 lies on y = 0, and whose last column is collapsed
    // into one point
    fx::Patch p = sheet(5, 5, 0, 0);
    p.node = [](int a, int b) { return std::array<double, 3>{a == 6 ? 5.0 : a - 1.0, a == 6 ? 2.5 : b - 1.0, 0}; };
    m.patches = {p};
    pm::Grid g;
    ASSERT_EQ(connect(g, m), 0);
    const auto& low = by_ieqn(3);  // ring position (3, 1): edge 2 on y = 0
    EXPECT_EQ(low.iedge, 2);
    EXPECT_EQ(low.zero_y, isym == 1);
    if (isym == 1) {
      EXPECT_DOUBLE_EQ(low.posy0[0], 1.5);
      EXPECT_DOUBLE_EQ(low.posy0[1], 0.0);
      EXPECT_DOUBLE_EQ(low.posy0[2], 0.0);
    } else {
      EXPECT_EQ(low.posy0[0], 3.4028234663852886e38);
    }
    const auto& end = by_ieqn(7 + 2 * 7);  // ring position (7, 3): edge 1 collapsed
    EXPECT_EQ(end.iedge, 1);
    EXPECT_TRUE(end.outer);
    EXPECT_FALSE(end.zero_y);
  }
}

TEST(FindConnectivity, ChecksReportAndReturnAnError) {
  struct Case {
    std::vector<int> np1, np2;
    bool ring_flag;  // set indom 1 on the first ring unknown
    std::vector<std::string> head;
  };
  const Case cases[] = {
      {{3, 2}, {3, 3}, false, {"ERROR: Error detected in FIND_CONNECTIVITY", "indom( pancon(ip)%i ) = 0"}},
      {{3}, {3}, true, {"ERROR: Error detected in FIND_CONNECTIVITY", "indom( pancon(ip)%ieqn ) > 0"}},
      {{1}, {3}, false, {"ERROR: Error detected in FIND_CONNECTIVITY", "ip /= n_boundary_panel"}},
  };
  for (const auto& c : cases) {
    const int npatch = static_cast<int>(c.np1.size());
    kelvo::FArray<int, 1> NP1(npatch), NP2(npatch), KP(npatch);
    int ntot = 0;
    for (int s = 1; s <= npatch; ++s) {
      NP1(s) = c.np1[s - 1];
      NP2(s) = c.np2[s - 1];
      KP(s) = 3;
      ntot += NP1(s) * NP2(s);
    }
    kelvo::FArray<int, 1> indom(ntot);
    pm::BUILD_INDOM(npatch, NP1, NP2, indom);
    if (c.ring_flag) indom(1) = 1;
    kelvo::FArray<float, 2> corners(12, ntot);
    for (int k = 1; k <= ntot; ++k)  // a unit square for every panel
      for (int n = 0; n < 4; ++n) {
        corners(1 + n, k) = (n < 2) ? 1.0f : 0.0f;
        corners(5 + n, k) = (n == 0 || n == 3) ? 1.0f : 0.0f;
      }
    const auto file = fx::workdir() / "check.lis";
    kelvo::fio::OpenSpec opts;
    opts.file = file.string();
    opts.status = "REPLACE";
    ASSERT_EQ(kelvo::fio::OPEN(LIS, opts), 0);
    EXPECT_EQ(pm::FIND_CONNECTIVITY(LIS, 0, npatch, indom, NP1, NP2, KP, corners), -1);
    ASSERT_EQ(kelvo::fio::CLOSE(LIS), 0);
    const auto lines = lines_of(fx::read_file(file));
    ASSERT_GE(lines.size(), 3u);
    EXPECT_EQ(lines[0], c.head[0]);
    EXPECT_EQ(lines[1], c.head[1]);
    if (c.head[1] == "ip /= n_boundary_panel") {
      expect_line(lines[2], "ip               = ", {"6"});
      expect_line(lines[3], "n_boundary_panel = ", {"4"});
    } else {
      expect_line(lines[2], "ip = ", {c.ring_flag ? "1" : "9"});
      EXPECT_NE(lines[3].find("pancon(ip) = "), std::string::npos) << lines[3];
    }
  }
  // no sheets: no records, no error
  kelvo::FArray<int, 1> none;
  kelvo::FArray<float, 2> no_corners;
  EXPECT_EQ(pm::FIND_CONNECTIVITY(LIS, 0, 0, none, none, none, none, no_corners), 0);
  EXPECT_EQ(pm::connectivity.n_boundary_panel, 0);
  EXPECT_TRUE(pm::connectivity.pancon.empty());
  pm::FREE_CONNECTIVITY();
  EXPECT_FALSE(pm::connectivity.allocated);
}

TEST(WriteConnectivityInfo, RecordsInTheirThreeForms) {
  fx::Model m;
  m.patches = {sheet(5, 5, 0, 0), sheet(5, 5, 5, 0)};
  pm::Grid g;
  ASSERT_EQ(connect(g, m), 0);
  const auto old = std::filesystem::current_path();
  std::filesystem::current_path(fx::workdir());
  ASSERT_EQ(pm::WRITE_CONNECTIVITY_INFO(g.xct), 0);
  const auto lines = lines_of(fx::read_file("connectivity.info"));
  std::filesystem::current_path(old);
  // record 1: a corner, 9 lines, the collocation point and the 3 x 3 block
  ASSERT_GE(lines.size(), 19u);
  expect_line(lines[0], "Boundary panel: ", {"1"});
  expect_line(lines[1], "    %i      = ", {"9"});
  expect_line(lines[2], "    %ieqn   = ", {"1"});
  expect_line(lines[3], "    %corner = ", {"T"});
  expect_line(lines[4], "    %zero_y = ", {"F"});
  expect_line(lines[5], "    %outer  = ", {"F"});
  expect_line(lines[6], "    %isheet = ", {"1"});
  expect_line(lines[7], "    %iglview= ", {"1"});
  expect_line(lines[8], "    %i_kp   = ", {"3"});
  expect_line(lines[9], "    xct(:,i)= ", {"0.500000000", "0.500000000", "0.00000000"});
  expect_line(lines[10], "    %jc(i,j)= ", {"1", "1", "1"});
  expect_line(lines[11], "    %jc(i,j)= ", {"2", "1", "2"});
  expect_line(lines[18], "    %jc(i,j)= ", {"3", "3", "17"});
  // record 2: an outer edge without partner, no tail
  expect_line(lines[19], "Boundary panel: ", {"2"});
  expect_line(lines[28], "    xct(:,i)= ", {"0.500000000", "0.500000000", "0.00000000"});
  expect_line(lines[29], "Boundary panel: ", {"3"});
  // the first record with a partner: ring position (7, 2) of sheet 1
  std::size_t at = 0;
  for (std::size_t n = 0; n < lines.size(); ++n)
    if (lines[n].find("%j      =") != std::string::npos) {
      at = n;
      break;
    }
  ASSERT_GT(at, 0u);
  expect_line(lines[at - 8], "    %ieqn   = ", {"14"});
  expect_line(lines[at], "    %j      = ", {"58"});
  expect_line(lines[at + 1], "    %iedge  = ", {"1"});
  expect_line(lines[at + 2], "    %jedge  = ", {"3"});
  expect_line(lines[at + 3], "    %jsheet = ", {"2"});
  expect_line(lines[at + 4], "    %j_kp   = ", {"3"});
  expect_line(lines[at + 5], "    %jglview= ", {"1"});
  expect_line(lines[at + 6], "    %ktype  = ", {"1"});
  EXPECT_NE(lines[at + 7].find("%u, %v  ="), std::string::npos);
  expect_line(lines[at + 8], "    xct(:,j)= ", {"5.50000000", "0.500000000", "0.00000000"});
}

TEST(FindConnectivity, HalfBoxFacesWithAFreeSurfaceSheet) {
  fx::Model m;
  m.isym = 1;
  m.patches = fx::half_box(10, 1, 1, 5);  // bottom, side y = 1, ends x = 0 and x = 10
  m.patches.push_back(fx::plane(5, 5, 3, 0, {0, 1, 0}, {2, 0, 0}, {0, 0.4, 0}));  // beside the side
  pm::Grid g;
  ASSERT_EQ(connect(g, m), 0);
  const int side = 49, fs = 4 * 49;
  for (int k = 2; k <= 6; ++k) {
    // bottom edge on the centre plane: in the symmetry plane, no partner
    const auto& centre = by_ieqn(k);
    EXPECT_TRUE(centre.zero_y);
    EXPECT_TRUE(centre.outer);
    EXPECT_DOUBLE_EQ(centre.posy0[0], 2.0 * k - 3);
    EXPECT_DOUBLE_EQ(centre.posy0[1], 0.0);
    EXPECT_DOUBLE_EQ(centre.posy0[2], -1.0);
    // bottom meets side along y = 1, z = -1: a pair of the same type
    const auto& low = by_ieqn(k + 6 * 7);
    EXPECT_FALSE(low.outer);
    EXPECT_FALSE(low.zero_y);
    EXPECT_EQ(low.jsheet, 2);
    EXPECT_EQ(low.j, side + k + 7);
    EXPECT_EQ(low.jedge, 2);
    EXPECT_EQ(low.ktype, 1);
    const auto& up = by_ieqn(side + k);
    EXPECT_EQ(up.jsheet, 1);
    EXPECT_EQ(up.j, k + 5 * 7);
    EXPECT_EQ(up.jedge, 4);
    EXPECT_EQ(up.ktype, 2);
    // side meets the free surface along its waterline: partner kept, no continuity
    const auto& wl = by_ieqn(side + k + 6 * 7);
    EXPECT_TRUE(wl.outer);
    EXPECT_EQ(wl.jsheet, 5);
    EXPECT_EQ(wl.j_kp, 3);
    EXPECT_EQ(wl.j, fs + k + 7);
    const auto& fs_edge = by_ieqn(fs + k);
    EXPECT_TRUE(fs_edge.outer);
    EXPECT_EQ(fs_edge.jsheet, 2);
    EXPECT_EQ(fs_edge.j_kp, 2);
  }
  // the bottom's ends meet the end faces
  EXPECT_EQ(by_ieqn(1 + 7).jsheet, 3);
  EXPECT_EQ(by_ieqn(7 + 7).jsheet, 4);
  EXPECT_FALSE(by_ieqn(7 + 7).outer);
}

TEST(FindConnectivity, EqualDistancesKeepTheFirstSheetMet) {
  fx::Model m;
  m.patches = {sheet(5, 5, 0, 0), sheet(5, 5, 5, 0), sheet(5, 5, 5, 0)};  // sheets 2 and 3 coincide
  pm::Grid g;
  ASSERT_EQ(connect(g, m), 0);
  for (int l = 2; l <= 6; ++l) {
    const auto& a = by_ieqn(7 + (l - 1) * 7);
    EXPECT_EQ(a.jsheet, 2) << l;
    EXPECT_EQ(a.j, 49 + 2 + (l - 1) * 7);
  }
}
