// Records of the force series files: layout, scaling and moment transfer of the force record,
// the couple points of the point-force file, the time interpolation of the auxiliary forces.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <string>
#include <vector>

#include "platform/fio.hpp"
#include "solver/files/force_records.hpp"
#include "solver/core/tests/series_reader.hpp"
#include "solver/core/tests/solver_fixture.hpp"

namespace kelvo::solver::test {
namespace {

// Each record writer is run on a scratch file, and the text read back is compared with values
// worked out again in double precision. Expected records come from small reference helpers that
// repeat the scaling, the moment transfer and the time interpolation. The column layout is checked
// by line length before the fields are parsed. The auxiliary-force writer keeps its table position
// in the global force_records between calls, so tests that use it reset that object first and call
// it in a chosen order of times. The last test reads complete files through a Fortran program.
TEST(VariablesLines, LengthsAndTextForModeCounts) {
  struct Case {
    int nmot;
    std::size_t length;
  };
  // A line has 12 characters up to the t, 3 for each of modes 1 to 9, 4 for each later mode and 4
  // for ",wav". For 12 modes that is 12 + 27 + 12 + 4 = 55.
  for (const Case c : {Case{6, 34}, Case{12, 55}, Case{48, 199}, Case{1, 19}, Case{49, 200}}) {
    const std::string f = variables_line('f', c.nmot), d = variables_line('d', c.nmot);
    EXPECT_EQ(f.size(), c.length) << c.nmot;
    EXPECT_EQ(d.size(), c.length) << c.nmot;
    EXPECT_EQ(f.rfind(" variables=t,f1", 0), 0u);
    EXPECT_EQ(d.rfind(" variables=t,d1", 0), 0u);
    // 49 modes would need 203 characters and are cut at 200, so the ending can be checked only up
    // to 48 modes, where the line has 199.
    if (c.nmot <= 48) {
      EXPECT_EQ(f.substr(f.size() - 4), ",wav");
      const std::string last = ",f" + std::to_string(c.nmot) + ",wav";
      EXPECT_EQ(f.substr(f.size() - last.size()), last);
    }
  }
  EXPECT_EQ(variables_line('f', 6), " variables=t,f1,f2,f3,f4,f5,f6,wav");
  // Position 36 is just past the first eight modes: 12 + 8 * 3.
  EXPECT_EQ(variables_line('d', 12).substr(36), ",d9,d10,d11,d12,wav");
}

TEST(VariablesLines, ModuleHoldsBothLinesPaddedTo200) {
  force_records = {};
  build_variables_lines(7);
  ASSERT_EQ(force_records.FORCE_VARIABLES_LINE.size(), 200u);
  ASSERT_EQ(force_records.MOTION_VARIABLES_LINE.size(), 200u);
  // Seven modes give 12 + 21 + 4 = 37 characters, so columns 38 and 39 are the first of the
  // padding.
  EXPECT_EQ(force_records.FORCE_VARIABLES_LINE.substr(0, 39), variables_line('f', 7) + "  ");
  EXPECT_EQ(force_records.MOTION_VARIABLES_LINE.substr(0, 37), variables_line('d', 7));
  EXPECT_EQ(force_records.MOTION_VARIABLES_LINE.find_last_not_of(' '), 36u);
}

class ForceRecords : public InScratchDir {};

// The record a force writer must give, in double precision.
std::vector<double> force_reference(double time, const std::vector<double>& F, double eta, double x, double y,
                                    double z, int n, double s) {
  // Forces scale with s^3 and moments with s^4, one more length for the arm. The point is scaled
  // by s as well, because its cross product is taken with forces that are already scaled.
  const double s3 = s * s * s, s4 = s3 * s;
  const double f1 = s3 * F[0], f2 = s3 * F[1], f3 = s3 * F[2];
  const double px = s * x, py = s * y, pz = s * z;
  // The moments are moved to the point (x, y, z) by subtracting r x F. With s = 2, a unit F1 and z
  // = 1, f1 is 8 and pz is 2, so the second moment becomes 0 - 2 * 8 = -16.
  std::vector<double> r{time, f1, f2, f3, s4 * F[3] - (py * f3 - pz * f2), s4 * F[4] - (pz * f1 - px * f3),
                        s4 * F[5] - (px * f2 - py * f1)};
  // Modes from 7 on take the force factor s^3 and have no moment transfer.
  for (int i = 7; i <= n; ++i) r.push_back(s3 * F[static_cast<std::size_t>(i - 1)]);
  r.push_back(s * eta);
  return r;
}

TEST_F(ForceRecords, ForceRecordScalesAndMovesMoments) {
  struct Case {
    float time;
    std::vector<float> F;
    float eta, x, y, z;
    int n;
    float s;
  };
  const std::vector<Case> cases = {
      {1.5f, {1, 0, 0, 0, 0, 0}, 0.25f, 0, 0, 1, 6, 2.0f},  // surge force moved up: pitch moment -16
      {0.0f, {0.3f, -1.2f, 2.5f, 0.7f, -0.4f, 1.1f}, -0.02f, 0.1f, -0.05f, 0.2f, 6, 150.0f},
      {12.25f, {-2e-3f, 5e-4f, 1e-2f, 3e-4f, -7e-4f, 2e-5f, 0.5f, -0.25f}, 0.01f, -0.3f, 0.0f, 0.0f, 8, 250.0f},
  };
  for (const Case& c : cases) {
    ASSERT_EQ(open_text(31, "force.frc"), 0);
    WRITE_FORCE_RECORD(31, c.time, c.F, c.eta, c.x, c.y, c.z, c.n, c.s);
    ASSERT_EQ(fio::CLOSE(31), 0);
    const auto lines = lines_of("force.frc");
    // All cases reopen the same name, so a single line also shows that each open starts the file
    // afresh.
    ASSERT_EQ(lines.size(), 1u);
    // The record has n + 2 fields of 14 columns: the time, the n modes and the wave elevation.
    ASSERT_EQ(lines[0].size(), 14u * static_cast<std::size_t>(c.n + 2));
    const std::vector<double> F(c.F.begin(), c.F.end());
    // Six decimals in the mantissa round by up to 5e-7 relative, and the writer's float arithmetic
    // adds a little more, hence 2e-6.
    expect_near_rel(fields(lines[0], 14, 14), force_reference(c.time, F, c.eta, c.x, c.y, c.z, c.n, c.s), 2e-6);
  }
  // the layout of the first case: the time with 6 decimals, values 1P E14.6
  const auto first = [&] {
    ASSERT_EQ(open_text(31, "one.frc"), 0);
    WRITE_FORCE_RECORD(31, 1.5f, cases[0].F, 0.25f, 0, 0, 1, 6, 2.0f);
    ASSERT_EQ(fio::CLOSE(31), 0);
  };
  first();
  EXPECT_EQ(lines_of("one.frc")[0].substr(0, 42), "      1.500000  8.000000E+00  0.000000E+00");
  // Column 70 starts the sixth field, the second moment, after the time, three forces and the
  // first moment.
  EXPECT_EQ(lines_of("one.frc")[0].substr(70, 14), " -1.600000E+01");
}

TEST_F(ForceRecords, FailedForceWriteStopsWithMessage) {
  // The file has to exist beforehand, since it is opened read only to make the write fail and not
  // the open.
  spit("readonly.frc", "");
  const int status = run_with_listing("listing", [&] {
    ASSERT_EQ(open_text(32, "readonly.frc", true), 0);
    const std::vector<float> F(6, 1.0f);
    WRITE_FORCE_RECORD(32, 0.0f, F, 0.0f, 0, 0, 0, 6, 1.0f);
  });
  // A stop gives its own status, here 0, while a run that returns normally gives -1. The 0
  // therefore proves that the writer stopped.
  EXPECT_EQ(status, 0);
  EXPECT_NE(slurp("listing").find("ERROR: Not able to write into force file."), std::string::npos);
}

TEST_F(ForceRecords, PointForcesCarryTheRollMomentOnTwoCouplePoints) {
  FArray<float, 2> pts(3, 3), frc(3, 3);
  for (int j = 1; j <= 3; ++j)
    for (int i = 1; i <= 3; ++i) {
      pts(i, j) = 0.5f * i + j;
      frc(i, j) = 0.01f * i - 0.003f * j;
    }
  const double scale = 1025.0 * 9.81 * 8.0;
  ASSERT_EQ(open_text(33, "pf0"), 0);
  WRITE_POINT_FORCE_RECORD(33, 0, 2.0f, pts, frc, static_cast<float>(scale), 20.0f, 10.0f);
  ASSERT_EQ(fio::CLOSE(33), 0);
  const auto l0 = lines_of("pf0");
  ASSERT_EQ(l0.size(), 5u);
  for (int j = 1; j <= 3; ++j) {
    std::vector<double> want{2.0};
    for (int i = 1; i <= 3; ++i) want.push_back(pts(i, j));
    for (int i = 1; i <= 3; ++i) want.push_back(static_cast<double>(frc(i, j)) * scale);
    ASSERT_EQ(l0[j - 1].size(), 14u + 6 * 11);
    expect_near_rel(fields(l0[j - 1], 14, 11), want, 1e-3);
  }
  // The two extra points replace a moment of 10 about x by a couple: forces 0.5 and -0.5 along z
  // at y = 10 and -10, 20 apart, give 10 * 0.5 + 10 * 0.5 = 10. These forces are not multiplied by
  // the scale factor.
  expect_near_rel(fields(l0[3], 14, 11), {2.0, 0, 10, 0, 0, 0, 0.5}, 1e-6);
  expect_near_rel(fields(l0[4], 14, 11), {2.0, 0, -10, 0, 0, 0, -0.5}, 1e-6);

  // form 1: five triples, four on the first line, the fifth on a continuation line
  ASSERT_EQ(open_text(33, "pf1"), 0);
  WRITE_POINT_FORCE_RECORD(33, 1, 2.0f, pts, frc, static_cast<float>(scale), 20.0f, 10.0f);
  ASSERT_EQ(fio::CLOSE(33), 0);
  const auto l1 = lines_of("pf1");
  ASSERT_EQ(l1.size(), 2u);
  // Form 1 leaves out the coordinates. The time and 12 values fill the first line: nine point
  // forces and the first couple force.
  ASSERT_EQ(l1[0].size(), 14u + 12 * 11);
  ASSERT_EQ(l1[1].size(), 14u + 3 * 11);
  EXPECT_EQ(l1[1].substr(0, 14), std::string(14, ' '));
  std::vector<double> want{2.0};
  for (int j = 1; j <= 3; ++j)
    for (int i = 1; i <= 3; ++i) want.push_back(static_cast<double>(frc(i, j)) * scale);
  want.insert(want.end(), {0, 0, 0.5});
  expect_near_rel(fields(l1[0], 14, 11), want, 1e-3);
  auto cont = fields(l1[1], 14, 11);
  // The 14 leading blanks of a continuation line are parsed as a field of their own, which has to
  // go before the comparison.
  cont.erase(cont.begin());
  expect_near_rel(cont, {0, 0, -0.5}, 1e-6);
}

// Auxiliary-force table: K times, w locations, component c of location j at time k.
struct AuxTable {
  // Time k is 0.5 * (k - 1), so a table of K rows ends at 0.5 * (K - 1).
  int w, K;
  FArray<float, 1> T;
  FArray<float, 3> A;
  AuxTable(int w_, int K_) : w(w_), K(K_), T(K_), A(6, w_, K_) {
    for (int k = 1; k <= K; ++k) {
      T(k) = 0.5f * (k - 1);
      // The term in k * k gives every interval its own slope. With values linear in time a wrong
      // pair of rows would extrapolate to the right answer and pass.
      for (int j = 1; j <= w; ++j)
        for (int c = 1; c <= 6; ++c) A(c, j, k) = 0.001f * c + 0.01f * j + 0.1f * k * k;
    }
  }
  // value of the interpolation between rows k-1 and k with weight v of row k-1, scaled
  std::vector<double> row(double t, int k, double v, double eta, double rho, double g, double L) const {
    // Time gets the factor sqrt(L / g), components 1 to 3 get rho g L^3 and components 4 to 6 get
    // rho g L^4. Row k - 1 must exist, so k starts at 2.
    std::vector<double> r{t * std::sqrt(L / g)};
    for (int j = 1; j <= w; ++j)
      for (int c = 1; c <= 6; ++c) {
        const double a = v * A(c, j, k - 1) + (1.0 - v) * A(c, j, k);
        r.push_back(a * rho * g * L * L * L * (c <= 3 ? 1.0 : L));
      }
    r.push_back(eta * L);
    return r;
  }
};

// At a table time the lower interval is kept: 0.5 gives k = 2 with weight 0 on row 1. Past the
// last time, as at 2.5, the last row is held and not extrapolated.
TEST_F(ForceRecords, AuxForcesInterpolateInTimeAndScale) {
  const AuxTable tab(2, 5);  // times 0, 0.5, 1, 1.5, 2
  const double rho = 1025, g = 9.81, L = 100;
  struct Case {
    float t;
    int k;
    double v;
  };
  // an increasing sequence of times, as the time loop gives them
  const std::vector<Case> cases = {{0.0f, 2, 1.0},   {0.2f, 2, (0.5 - 0.2) / 0.5}, {0.5f, 2, 0.0},
                                   {0.6f, 3, (1.0 - 0.6) / 0.5}, {1.75f, 5, (2.0 - 1.75) / 0.5},
                                   {2.5f, 5, 0.0}};
  // The table index outlives a call and only moves forward, so an index left by an earlier test
  // would select the wrong rows here.
  force_records = {};
  ASSERT_EQ(open_text(34, "aux"), 0);
  for (const Case& c : cases)
    WRITE_AUX_FORCE_RECORD(34, c.t, 0.03f, static_cast<float>(rho), static_cast<float>(g), static_cast<float>(L),
                           tab.w, tab.T, tab.A);
  ASSERT_EQ(fio::CLOSE(34), 0);
  const auto lines = lines_of("aux");
  ASSERT_EQ(lines.size(), cases.size());
  for (std::size_t i = 0; i < cases.size(); ++i) {
    SCOPED_TRACE(i);
    // Two locations make 14 fields: the time, 2 * 6 components and the wave elevation.
    ASSERT_EQ(lines[i].size(), 14u * 14);
    expect_near_rel(fields(lines[i], 14, 14), tab.row(cases[i].t, cases[i].k, cases[i].v, 0.03, rho, g, L), 3e-6);
  }
  EXPECT_EQ(force_records.aux_index, 5);
}

// Going back from 1.2 to 0.7 keeps rows 3 and 4, at times 1.0 and 1.5. The weight of row 3 becomes
// (1.5 - 0.7) / 0.5 = 1.6 and that of row 4 becomes -0.6, so the result is an extrapolation.
TEST_F(ForceRecords, AuxTableIndexNeverMovesBackward) {
  const AuxTable tab(1, 5);
  force_records = {};
  ASSERT_EQ(open_text(35, "aux"), 0);
  WRITE_AUX_FORCE_RECORD(35, 1.2f, 0.0f, 1.0f, 1.0f, 1.0f, 1, tab.T, tab.A);  // k = 4
  WRITE_AUX_FORCE_RECORD(35, 0.7f, 0.0f, 1.0f, 1.0f, 1.0f, 1, tab.T, tab.A);  // still k = 4
  ASSERT_EQ(fio::CLOSE(35), 0);
  EXPECT_EQ(force_records.aux_index, 4);
  const auto lines = lines_of("aux");
  ASSERT_EQ(lines.size(), 2u);
  expect_near_rel(fields(lines[1], 14, 14), tab.row(0.7, 4, (1.5 - 0.7) / 0.5, 0, 1, 1, 1), 3e-6);
}

TEST_F(ForceRecords, SixAuxLocationsContinueOnASecondLine) {
  const AuxTable tab(6, 3);
  const double rho = 1000, g = 9.80665, L = 2;
  force_records = {};
  ASSERT_EQ(open_text(36, "aux6"), 0);
  WRITE_AUX_FORCE_RECORD(36, 0.7f, -0.125f, 1000.0f, 9.80665f, 2.0f, 6, tab.T, tab.A);
  ASSERT_EQ(fio::CLOSE(36), 0);
  const auto lines = lines_of("aux6");
  ASSERT_EQ(lines.size(), 2u);
  // The first line takes the time and four locations, 24 values. The other two locations and the
  // wave elevation make the 13 values of the second.
  ASSERT_EQ(lines[0].size(), 14u + 24 * 14);
  ASSERT_EQ(lines[1].size(), 14u + 13 * 14);
  EXPECT_EQ(lines[1].substr(0, 14), std::string(14, ' '));
  auto got = fields(lines[0], 14, 14);
  auto rest = fields(lines[1], 14, 14);
  got.insert(got.end(), rest.begin() + 1, rest.end());
  expect_near_rel(got, tab.row(0.7, 3, (1.0 - 0.7) / 0.5, -0.125, rho, g, L), 3e-6);
}

TEST_F(ForceRecords, GfortranReadsForceAndAuxFilesBack) {
  // a force file with its header and flexible modes
  const int n = 8;
  build_variables_lines(n);
  ASSERT_EQ(open_text(37, "flex.frc"), 0);
  for (const char* l : {"title=\"wave force and moment\""}) ASSERT_EQ(fio::write_line(37, l), 0);
  ASSERT_EQ(fio::write_line(37, variables_line('f', n)), 0);
  ASSERT_EQ(fio::write_line(37, "zone"), 0);
  std::vector<double> want;
  for (int step = 0; step < 4; ++step) {
    std::vector<float> F(n);
    // The factor step - 2 makes the modes negative, zero and positive over the four records.
    for (int i = 0; i < n; ++i) F[static_cast<std::size_t>(i)] = 0.01f * static_cast<float>((i + 1) * (step - 2));
    const float t = 0.1f * static_cast<float>(step), eta = -0.003f * static_cast<float>(step);
    WRITE_FORCE_RECORD(37, t, F, eta, 0.1f, 0.0f, -0.02f, n, 180.0f);
    const std::vector<double> Fd(F.begin(), F.end());
    const auto r = force_reference(t, Fd, eta, 0.1f, 0.0f, -0.02f, n, 180.0f);
    want.insert(want.end(), r.begin(), r.end());
  }
  ASSERT_EQ(fio::CLOSE(37), 0);
  // Three header lines are skipped, then each record has n + 2 = 10 values.
  const FortranRead fr = fortran_read("flex.frc", 3, n + 2);
  ASSERT_EQ(fr.status, 0) << slurp("fortran.out");
  EXPECT_EQ(fr.records, 4);
  EXPECT_EQ(fr.header[1], " variables=t,f1,f2,f3,f4,f5,f6,f7,f8,wav");
  expect_near_rel(fr.values, want, 2e-6);

  // six auxiliary locations: each record spans two lines
  const AuxTable tab(6, 4);
  force_records = {};
  ASSERT_EQ(open_text(38, "run.frc_faux"), 0);
  std::vector<double> aux;
  for (const float t : {0.0f, 0.3f, 1.2f, 2.0f}) {
    WRITE_AUX_FORCE_RECORD(38, t, 0.01f, 1025.0f, 9.81f, 50.0f, 6, tab.T, tab.A);
    // This choice of k fits only the listed times on a table ending at 1.5. A time above 0.5 and
    // up to 1.0 would need k = 3, which no branch gives.
    const int k = t <= 0.0f ? 2 : (t > 1.5f ? 4 : (t <= 0.5f ? 2 : 4));
    const double v = t <= 0.0f ? 1.0 : (t > 1.5f ? 0.0 : (0.5 * (k - 1) - t) / 0.5);
    const auto r = tab.row(t, k, v, 0.01, 1025, 9.81, 50);
    aux.insert(aux.end(), r.begin(), r.end());
  }
  ASSERT_EQ(fio::CLOSE(38), 0);
  // Six locations make 38 values a record: the time, 36 components and the wave elevation. Reading
  // four records shows that the continuation lines are taken as part of their record.
  const FortranRead fa = fortran_read("run.frc_faux", 0, 38);
  ASSERT_EQ(fa.status, 0) << slurp("fortran.out");
  EXPECT_EQ(fa.records, 4);
  expect_near_rel(fa.values, aux, 3e-6);
}

}  // namespace
}  // namespace kelvo::solver::test
