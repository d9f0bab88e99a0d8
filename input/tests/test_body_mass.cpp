/*
 * Checks the run check sum, the text sections of the body matrices, the point-mass file and the
 * step that settles the body mass data. The cases go through run_case, where status -1 means that
 * the body came back and 0 that a routine ended the run with its message on the listing. Round
 * trips tie writer and reader together: matrices are written, rewound and read back, and a mode
 * file from FILEMODE_OUT is fed to MASSDATA_INP_RIGID. Files have to be written inside the body or
 * passed in the files list, because run_case empties the folder first.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <memory>

#include "platform/tests/scratch_files.hpp"
#include "input/body_mass.hpp"
#include "panel_model/modes.hpp"
#include "run_helpers.hpp"

namespace {
using namespace kelvo::input;
using kelvo::FArray;
using kelvo::input::testing::run_case;
namespace fio = kelvo::fio;
// Marks a side of a cut box as open: M above, -M below.
constexpr float M = std::numeric_limits<float>::max();

// Cut arrays of the input's sizes, with their counts.
struct Cuts {
  FArray<float, 2> X1{{1, 3}, {1, 99}}, X2{{1, 3}, {1, 99}}, X3{{1, 3}, {1, 99}};
  FArray<float, 2> B1{{1, 6}, {1, 99}}, B2{{1, 6}, {1, 99}}, B3{{1, 6}, {1, 99}};
  FArray<float, 1> Z1{{1, 99}}, Z2{{1, 99}}, Z3{{1, 99}};
  CutData data;
  // The boxes start at the marker, so a fresh cut has no box limits. data holds the addresses of
  // this object's own arrays; a copied Cuts would still point at the arrays of the original.
  Cuts(int n1 = 0, int n2 = 0, int n3 = 0) {
    for (auto* b : {&B1, &B2, &B3}) b->fill(M);
    data = {n1, n2, n3, &X1, &X2, &X3, &B1, &B2, &B3, &Z1, &Z2, &Z3};
  }
};

TEST(RunChecksum, EmptyRunAndNameRules) {
  Cuts c;
  auto r = run_case("checksum", [&] {
    // With no names and no cuts a constant of 139.02 remains, returned as text padded with blanks.
    EXPECT_EQ(RUN_CHECKSUM("", "", c.data, {}, 6, 6), "1.39020E+02         ");
    const std::string a = RUN_CHECKSUM("C:\\dir\\hull.tvg", "", c.data, {}, 6, 6);
    // The folder is cut off at a backslash or a slash before the name is summed, so the same file
    // gives the same sum from any folder. Upper and lower case do count.
    EXPECT_EQ(a, RUN_CHECKSUM("hull.tvg", "", c.data, {}, 6, 6));
    EXPECT_EQ(a, RUN_CHECKSUM("/data/ship/hull.tvg", "", c.data, {}, 6, 6));
    EXPECT_NE(a, RUN_CHECKSUM("hull.TVG", "", c.data, {}, 6, 6));
    // a box entry left at the marker adds nothing; an entry of 0 adds (j + 0) x weight
    Cuts one(1);
    const std::string base = RUN_CHECKSUM("", "", one.data, {}, 6, 6);
    one.B1(1, 1) = 0.0f;
    const std::string zero = RUN_CHECKSUM("", "", one.data, {}, 6, 6);
    EXPECT_NE(base, zero);
    EXPECT_EQ(base, "1.50120E+02         ");   // 139.02 + 11.1
    EXPECT_EQ(zero, "1.61520E+02         ");   // + (1 + 0) x 11.4
  });
  EXPECT_EQ(r.status, -1) << r.listing;
  EXPECT_NE(r.listing.find("Checksum:file_tvg"), std::string::npos);
  EXPECT_NE(r.listing.find("BEGIN Check sum details..."), std::string::npos);
}

TEST(BodyMatrices, SectionRoundTripAndLayout) {
  // A line holds at most 100 reals: 6 motions fit on one line per row, 106 need a second one.
  for (const int nmot : {6, 106}) {
    BodyMatrices a, b;
    allocate_body_matrices(a, nmot, 2, 0, 1);
    allocate_body_matrices(b, nmot, 2, 0, 1);
    // values of every sign over twelve decades
    int n = 0;
    // The exponent runs from -6 (n = 13) to 6 (n = 12) and the sine supplies the sign. n carries
    // on from matrix to matrix, so an entry read into the wrong place shows up as a wrong value.
    auto fill = [&](float& e) {
      ++n;
      e = static_cast<float>(std::sin(n) * std::pow(10.0, n % 13 - 6));
    };
    for (auto* g : {&a.mass, &a.damping, &a.stiffness})
      for (float& e : *g) fill(e);
    for (auto* g : {&a.x_mass, &a.x_damping, &a.x_stiffness, &a.z_mass, &a.z_damping, &a.z_stiffness})
      for (float& e : *g) fill(e);
    const std::string name = "section" + std::to_string(nmot);
    auto r = run_case(name, [&] {
      fio::OpenSpec w;
      w.file = "m.txt";
      w.status = "REPLACE";
      ASSERT_EQ(fio::OPEN(30, w), 0);
      ASSERT_EQ(WRITE_BODY_MATRICES(30, nmot, 2, 0, 1, a), 0);
      // The same unit serves for writing, reading and counting, so it has to go back to its first
      // record before each pass over the file.
      ASSERT_EQ(fio::REWIND(30), 0);
      READ_BODY_MATRICES(30, 6, nmot, 2, 0, 1, b);
      std::string line;
      ASSERT_EQ(fio::REWIND(30), 0);
      int records = 0;
      while (fio::read_line(30, line) == 0) ++records;
      const int per_row = nmot > 100 ? 2 : 1;
      // Three body matrices of nmot rows, then three matrices of 6 rows for each of the 2 + 0 + 1
      // cuts, each matrix with a title line. That makes 21 + 63 = 84 records for nmot 6 and 639 +
      // 117 = 756 for nmot 106.
      EXPECT_EQ(records, 3 * (1 + nmot * per_row) + 3 * 3 * (1 + 6 * per_row));
    });
    EXPECT_EQ(r.status, -1) << r.listing;
    // 1P,E15.6 keeps seven digits: compare to that precision
    for (std::size_t i = 0; i < a.mass.size(); ++i)
      EXPECT_NEAR(b.mass.data()[i], a.mass.data()[i], 1e-6f * std::fabs(a.mass.data()[i])) << nmot;
    // The last row and column of a cut matrix: these are 6 x nmot, not square, so swapped extents
    // would show here when nmot is 106.
    EXPECT_NEAR(b.z_stiffness(6, nmot, 1), a.z_stiffness(6, nmot, 1), 1e-6f * std::fabs(a.z_stiffness(6, nmot, 1)));
  }
  auto t = run_case("title", [] {
    BodyMatrices a;
    allocate_body_matrices(a, 6, 1, 0, 0);
    fio::OpenSpec w;
    w.file = "m.txt";
    w.status = "REPLACE";
    ASSERT_EQ(fio::OPEN(30, w), 0);
    ASSERT_EQ(WRITE_BODY_MATRICES(30, 6, 1, 0, 0, a), 0);
  });
  // Pins the exact text: a cut number four wide, nothing after the title, and a zero of 12
  // characters set right in a field of 15. It also shows that freshly allocated matrices hold
  // zeros.
  EXPECT_NE(kelvo::input::testing::slurp(kelvo::fio::test_support::work_root() / "title" / "m.txt")
                .find("Body mass matrix for x-load cut   1...\n   0.000000E+00"),
            std::string::npos);
}

TEST(BodyMatrices, DamagedSectionsStopTheRun) {
  struct Case {
    const char* name;
    const char* text;
    const char* expected;
  };
  // One complete matrix for 6 motions: a title and six rows.
  std::string six = "t\n";
  for (int i = 0; i < 6; ++i) six += "1 2 3 4 5 6\n";
  // Two matrices where the reader wants mass, damping and stiffness, so the file ends just where
  // the third title is due.
  const std::string two = six + six;
  // The first case keeps a pointer into two, which must stay alive and unchanged while the cases
  // are used.
  const Case cases[] = {
      {"truncated", two.c_str(), "Unexpected end of file: the matrix section is incomplete."},
      {"bad_value", "t\n1 2 3 x 5 6\n", "ERROR: Error detected in READ_BODY_MATRICES:\nError during reading.... Bad format."},
  };
  for (const Case& c : cases) {
    auto r = run_case(c.name, [] {
      BodyMatrices b;
      allocate_body_matrices(b, 6, 0, 0, 0);
      fio::OpenSpec o;
      o.file = "m.txt";
      o.status = "OLD";
      ASSERT_EQ(fio::OPEN(30, o), 0);
      READ_BODY_MATRICES(30, 6, 6, 0, 0, 0, b);
    }, {{"m.txt", c.text}});
    EXPECT_EQ(r.status, 0) << c.name;
    EXPECT_NE(r.listing.find(c.expected), std::string::npos) << c.name << "\n" << r.listing;
  }
}

TEST(PointMasses, MirroringCountsAndBoxes) {
  // The modes are shared by the whole program; they go back to their defaults so that an earlier
  // test cannot affect this one.
  kelvo::panel_model::modes = {};
  const kelvo::panel_model::MeshTransform none;
  auto r = run_case("points", [&] {
    // No point of half.mas has a negative y, so it is taken as one half of the body: the points at
    // y = 0.5 and 2 are mirrored, the one at y = 0 is not, giving 3 + 2 = 5. The single point at y
    // = -0.1 makes full.mas a whole body, and its 3 points stay 3.
    EXPECT_EQ(COUNT_MASS_POINTS(6, 41, "half.mas", none), 5);
    EXPECT_EQ(COUNT_MASS_POINTS(6, 41, "full.mas", none), 3);
    // a placement that moves points across y = 0: counted as they are read
    kelvo::panel_model::MeshTransform shift;
    // The y values 0.5, 0 and 2 become -0.5, -1 and 1. Count and reader must take the same
    // decision on mirroring, as the count is passed on to READ_MASS_POINTS.
    shift.y0 = 1.0f;
    shift.rotate_first = true;  // p <- R p - p0: y - 1
    const int n = COUNT_MASS_POINTS(6, 41, "half.mas", shift);
    std::vector<MassPoint> pts;
    READ_MASS_POINTS(6, 41, "half.mas", n, pts, shift);
    EXPECT_EQ(static_cast<int>(pts.size()), n);

    Cuts c(1);
    c.X1(1, 1) = 0.0f;
    c.Z1(1) = 0.0f;
    // Lower and upper bound in turn for x, y and z.
    const float box[6] = {0.0f, M, -M, M, -M, M};  // the cut takes x > 0
    for (int e = 1; e <= 6; ++e) c.B1(e, 1) = box[e - 1];
    BodyMatrices b;
    allocate_body_matrices(b, 6, 1, 0, 0);
    FILEMODE_INP(6, c.data, none, 6, b, 41, "half.mas");
    // The file's first factor, 1000, scales the masses. Points 1 and 3 count twice and point 2
    // once, together 10000.
    EXPECT_FLOAT_EQ(b.mass(1, 1), 1000.0f * (1 + 2 + 3 + 1 + 3));  // mirrored points included
    // the point at x = 0 lies on the lower bound: outside; x = 1 inside
    EXPECT_FLOAT_EQ(b.x_mass(1, 1, 1), 1000.0f * (2 + 3 + 3));
    // Sum of m (y² + z²) with z = 0: 1000 x (0.25 + 12) x 2 = 24500. The point on y = 0 adds
    // nothing.
    EXPECT_FLOAT_EQ(b.mass(4, 4), 1000.0f * (1 * 0.25f + 3 * 4.0f) * 2);
  }, {{"half.mas", "title line\n3\n1000 1 1 1\n1 0.0 0.5 0\n2 1.0 0.0 0\n3 1.0 2.0 0\n"},
      {"full.mas", "t\n3\n1 1 1 1\n1 0 0.5 0\n1 0 -0.1 0\n1 0 2 0\n"}});
  EXPECT_EQ(r.status, -1) << r.listing;
  const float p[3] = {1.0f, 0.0f, 0.0f};
  const float unit_box[6] = {1.0f, 2.0f, -1.0f, 1.0f, -1.0f, 1.0f};
  // The lower bound is outside and the upper one inside, so a mass on the face shared by two
  // adjoining boxes is counted in one of them, not in both.
  EXPECT_FALSE(POINT_IN_CUT_BOX(p, unit_box));
  const float q[3] = {2.0f, 0.0f, 0.0f};
  EXPECT_TRUE(POINT_IN_CUT_BOX(q, unit_box));

  // The header announces three points but one follows; the run has to end instead of going on with
  // a partial mass.
  auto bad = run_case("bad_points", [&] { (void)COUNT_MASS_POINTS(6, 41, "bad.mas", none); },
                      {{"bad.mas", "t\n3\n1 1 1 1\n1 0 0.5 0\n"}});
  EXPECT_EQ(bad.status, 0);
  EXPECT_NE(bad.listing.find("ERROR: Error in mass file data.."), std::string::npos);
}

TEST(MassData, MatrixGivesBackItsMassData) {
  const int nmot = 6;
  // The negative fourth entry has to come back with its sign.
  const float radii[6] = {2.0f, 5.0f, 5.5f, -0.5f, 0.3f, 0.2f};
  FArray<float, 2> Mm(nmot, nmot);
  kelvo::panel_model::MASSMT(nmot, 1000.0f, 1.5f, -0.2f, 0.7f, radii, Mm.data());
  float m, xg, yg, zg;
  std::vector<float> r;
  MASS_DATA_FROM_MATRIX(nmot, Mm, m, r, xg, yg, zg);
  EXPECT_FLOAT_EQ(m, 1000.0f);
  EXPECT_NEAR(xg, 1.5f, 1e-6f);
  EXPECT_NEAR(yg, -0.2f, 1e-6f);
  EXPECT_NEAR(zg, 0.7f, 1e-6f);
  for (int i = 0; i < 6; ++i) EXPECT_NEAR(r[static_cast<std::size_t>(i)], radii[i], 2e-4f) << i;
}

// A whole mode/matrix file written as the matrix program writes it, then read by the body
// mass data step.
struct ModeFileCase {
  Cuts cuts{1, 0, 0};
  BodyMatrices written, read;
  MassSummary result;
  MassDataArgs args;
  std::vector<std::string> shape_names = std::vector<std::string>(100, std::string(200, ' '));
  // written_nload2: the y cuts the matrix program was given
  explicit ModeFileCase(int written_nload2 = 0) {
    cuts.X1(1, 1) = 0.25f;
    allocate_body_matrices(written, 6, 1, written_nload2, 0);
    // The reader is sized for the one x cut of cuts, whatever the file was written for.
    allocate_body_matrices(read, 6, 1, 0, 0);
    const float radii[6] = {0.3f, 0.25f, 0.26f, 0, 0, 0};
    kelvo::panel_model::MASSMT(6, 2.0f, 0.1f, 0.0f, -0.05f, radii, written.mass.data());
    // An entry that the mass items cannot produce: finding it in read proves that the matrices
    // came from the file.
    written.damping(3, 3) = 4.0f;
    args.FILE_MTX = "ship.mtx";
    args.FILE_TVG = "hull.tvg";
    args.FILE_DRYGEO = "0";
    // args points at members of this same object, so a ModeFileCase must not be copied or moved.
    args.cuts = &cuts.data;
    args.matrices = &read;
    args.result = &result;
    args.input.mass = 2.0f;
    // Zero radii here against 0.3 in the file, so the result tells which source was used.
    args.input.radii.assign(6, 0.0f);
    args.FILE_SHAPE = &shape_names;
  }
  // The cuts are a parameter so that a file can be made for another set than the one it is read
  // with; written must be allocated for the counts passed.
  void write_file(const CutData& as_written) {
    FilemodeOut out;
    out.unit = 31;
    out.file = "ship.mtx";
    // A different folder from args.FILE_TVG: the check sum ignores it, so the two sums still
    // agree.
    out.file_tvg = "D:\\models\\hull.tvg";
    out.file_drygeo = "0";
    out.cuts = &as_written;
    out.matrices = &written;
    FILEMODE_OUT(out);
    // FILEMODE_OUT has already closed the unit; closing it once more has to give 0.
    ASSERT_EQ(fio::CLOSE(31), 0);
  }
};

TEST(MassData, ModeFileIsReadAndItsCheckSumCompared) {
  ModeFileCase k;
  auto r = run_case("modefile", [&] {
    k.write_file(k.cuts.data);
    MASSDATA_INP_RIGID(k.args);
  });
  EXPECT_EQ(r.status, -1) << r.listing;
  EXPECT_NE(r.debug.find("Read mode file..."), std::string::npos);
  EXPECT_EQ(k.read.damping(3, 3), 4.0f);
  EXPECT_NEAR(k.result.xg, 0.1f, 1e-6f);
  EXPECT_NEAR(k.result.radii[0], 0.3f, 1e-5f);
  EXPECT_NE(r.listing.find("Input comparison"), std::string::npos);
  EXPECT_NE(r.listing.find("Check sum from mtx-file      = "), std::string::npos);

  // written gets room for the y cut, because the writer takes its counts from two and not from
  // cuts.
  ModeFileCase other(1);
  auto m = run_case("modefile_other", [&] {
    Cuts two(1, 1, 0);
    other.write_file(two.data);  // made for another set of load cuts
    MASSDATA_INP_RIGID(other.args);
  });
  EXPECT_EQ(m.status, 0);
  EXPECT_NE(m.listing.find("ERROR: Error detected in MASSDATA_INP_RIGID:\nThe difference in above check sum is suspicious!!!"),
            std::string::npos)
      << m.listing;

  ModeFileCase cut;
  // The file breaks off after the heading for the second name, before any matrix.
  auto t = run_case("modefile_cut", [&] { MASSDATA_INP(cut.args); },
                    {{"ship.mtx", "Name of actual TVG file...\n'hull.tvg'\nName of actual DRY_GEO file...\n"}});
  EXPECT_EQ(t.status, 0);
  EXPECT_NE(t.listing.find("ERROR: Error detected in MASSDATA_INP:\nUnexpected end of file while reading: ship.mtx"),
            std::string::npos)
      << t.listing;
}

TEST(MassData, ModeFileWriterClosesItsUnitAndReportsAFailedWrite) {
  ModeFileCase k;
  FilemodeOut out;
  out.unit = 31;
  out.file = "ship.mtx";
  out.file_tvg = "hull.tvg";
  out.file_drygeo = "0";
  out.cuts = &k.cuts.data;
  out.matrices = &k.written;
  auto ok = run_case("mode_out", [&] {
    FILEMODE_OUT(out);
    EXPECT_FALSE(fio::unit_is_open(31));
  });
  EXPECT_EQ(ok.status, -1) << ok.listing;
  // a device that takes no data: every byte written fails, at the latest when the unit is
  // closed (opened as an existing file, so that nothing replaces it)
  if (std::filesystem::exists("/dev/full")) {
    out.file = "/dev/full";
    out.status = "OLD";
    auto full = run_case("mode_out_full", [&] { FILEMODE_OUT(out); });
    EXPECT_EQ(full.status, 0);
    EXPECT_NE(full.listing.find("ERROR: Error detected in FILEMODE_OUT:\nNot able to write to: /dev/full\n"),
              std::string::npos)
        << full.listing;
    EXPECT_FALSE(fio::unit_is_open(31));
  }
  // the section writer hands back the failed write's status
  auto section = run_case("section_full", [&] {
    // Without the device the body simply returns and the status check below still holds.
    if (!std::filesystem::exists("/dev/full")) return;
    fio::OpenSpec w;
    w.file = "/dev/full";
    w.status = "OLD";
    w.action = "WRITE";
    ASSERT_EQ(fio::OPEN(30, w), 0);
    BodyMatrices big;
    // About 222600 numbers of 15 characters, over 3 MB of text, so the failure must appear during
    // the write and not first at the close.
    allocate_body_matrices(big, 106, 99, 0, 0);  // more than any buffer holds
    EXPECT_NE(WRITE_BODY_MATRICES(30, 106, 99, 0, 0, big), 0);
    (void)fio::CLOSE(30);
  });
  EXPECT_EQ(section.status, -1) << section.listing;
}

TEST(MassData, ItemsAndPointMassSources) {
  Cuts c;
  BodyMatrices b;
  allocate_body_matrices(b, 6, 0, 0, 0);
  MassSummary res;
  MassDataArgs a;
  // "0" stands for no file; with neither a matrix file nor a mass file the mass matrix is built
  // from the items.
  a.FILE_MTX = "0";
  a.FILE_MASS = "0";
  a.cuts = &c.data;
  a.matrices = &b;
  a.result = &res;
  a.input.mass = 3.0f;
  a.input.xg = 0.5f;
  a.input.radii = {1, 1, 1, 0, 0, 0};
  auto r = run_case("items", [&] { MASSDATA_INP_RIGID(a); });
  EXPECT_EQ(r.status, -1);
  EXPECT_EQ(r.debug, "Enter MASSMT...\n");
  EXPECT_EQ(b.mass(1, 1), 3.0f);
  // The coupling term m x xg = 3 x 0.5.
  EXPECT_EQ(b.mass(2, 6), 1.5f);
  EXPECT_EQ(res.xg, 0.5f);
  EXPECT_EQ(b.damping(1, 1), 0.0f);

  // a mass file without points gives no mass: refused before anything is divided by it
  a.FILE_MASS = "empty.mas";
  auto z = run_case("empty_points", [&] { MASSDATA_INP_RIGID(a); }, {{"empty.mas", "t\n0\n1 1 1 1\n"}});
  EXPECT_EQ(z.status, 0);
  EXPECT_NE(z.listing.find("The mass matrix gives no positive mass"), std::string::npos) << z.listing;
}
}  // namespace
