// The hemisphere checks: the coefficients read back from a small result file (text records
// passed over, the heave column of the matrices, the exciting force and its phase), Hulme's
// table and the differences, the Haskind relation, and the linearity and constancy of series.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <numbers>

#include "examples/hemisphere_check.hpp"
#include "platform/tests/scratch_root.hpp"

namespace kelvo::examples {
namespace {

namespace fs = std::filesystem;
constexpr double pi = std::numbers::pi;

// The prefix keeps these files apart from those of other tests that share the work folder.
fs::path scratch(const std::string& name) { return fio::test_support::work_root() / ("hemisphere_check_" + name); }

// One record in the layout of the result file: the name in 8 columns, four words a line.
std::string record(const std::string& name, const std::vector<double>& words) {
  // The name may have at most 8 characters: the padding length 8 - size is unsigned and would wrap
  // for a longer one. An empty word list yields a bare line without the name.
  std::string s;
  char buf[32];
  for (std::size_t i = 0; i < words.size(); ++i) {
    if (i % 4 == 0) {
      if (i > 0) s += "\n";
      s += i == 0 ? (name + std::string(8 - name.size(), ' ')) : std::string(8, ' ');
    }
    // Nine significant digits reach the file, so values read back are compared with a tolerance
    // and not for equality.
    std::snprintf(buf, sizeof buf, "%16.8E", words[i]);
    s += buf;
  }
  return s + "\n";
}

// W1MATRIX of kind `kind` at frequency number k with heave column (c1, c3, c5) and a surge
// column that must not be taken for it
std::string matrix(int k, int kind, double c1, double c3, double c5) {
  // The first word counts all the words of the record, itself included: 6 leading words and 36
  // matrix entries make 42.
  std::vector<double> w = {42, 1, 1, 1, static_cast<double>(k), static_cast<double>(kind)};
  // Columns run in the outer loop, so the matrix is stored column by column. The heave-heave entry
  // c3 (j = 3, i = 3) is word 6 + 2 * 6 + 3 = 21 of the record. The other columns hold 7 j + i,
  // never zero, so an entry taken from the wrong column or with rows and columns swapped shows up
  // as a wrong coefficient.
  for (int j = 1; j <= 6; ++j)
    for (int i = 1; i <= 6; ++i) w.push_back(j == 3 ? (i == 1 ? c1 : i == 3 ? c3 : i == 5 ? c5 : 0.0) : 7.0 * j + i);
  return record("W1MATRIX", w);
}

// Ten words, as the first one says: ref is the second, the frequency number m the ninth and omega
// the last. Matrices name their frequency by number, so a file needs such a record for each number
// that its matrices of kinds 12 and 21 use.
std::string dresref(int ref, int m, double omega) {
  return record("WDRESREF", {10, static_cast<double>(ref), 1, 2, 1, 1, pi / 2, 2, static_cast<double>(m), omega});
}

TEST(HemisphereCheck, CoefficientsFromTheResultFile) {
  // The scale is the mass of water that a hemisphere of radius a displaces, about 2.683e5 for a =
  // 5 and rho = 1025. Added mass is divided by it, damping by it times omega.
  const double a = 5.0, rho = 1025.0, g = 9.81, scale = 2.0 / 3.0 * pi * rho * a * a * a;
  const double w1 = 0.8, w2 = 1.4;
  // A33 and B33 of Hulme's form A = 0.6, B = 0.3 at w1 and A = 0.43, B = 0.25 at w2
  std::string text = record("IDENT", {1, 1, 0, 0});
  // Two lines of plain text follow the numbers of this record; the reader has to get past them to
  // reach the records below.
  text += record("DATE", {1, 0, 4, 72}) + "        DATE:     01-JAN-2027\n        PROGRAM:  X\n";
  text += record("WGLOBDEF", {4, g, rho, 0});
  text += dresref(1, 1, w1) + dresref(2, 2, w2);
  // Kind 12 carries the added mass, kind 21 further down the damping, which has the extra factor
  // omega. The heave column also gets 3.0 and 1.0 in its surge and pitch rows, which must not be
  // read as the heave entry.
  text += matrix(1, 12, 3.0, 0.6 * scale, 1.0) + matrix(2, 12, 3.0, 0.43 * scale, 1.0);
  text += matrix(1, 21, 3.0, 0.3 * scale * w1, 1.0) + matrix(2, 21, 3.0, 0.25 * scale * w2, 1.0);
  // A matrix of another kind with frequency number 0, which no WDRESREF defines. It must neither
  // fail the read nor add a heave result: two are expected below.
  text += matrix(0, 11, 0.0, 2.668e5, 0.0);
  // A W1EXFORC record with a negative first word and only four words must be passed over, since
  // exactly one exciting force is expected.
  text += record("W1EXFORC", {-4, 2, 1, 3});
  // X3 = 3e5 (cos 20 deg, sin 20 deg) at reference 2; the other components differ
  const double x3 = 3e5, ph = 20.0 * pi / 180.0;
  // After four leading words come six pairs of real and imaginary part, one per component. Heave
  // is the third pair, words 9 and 10; the rest are small fillers that would give a plainly wrong
  // amplitude.
  text += record("W1EXFORC", {16, 1, 2, 1, 1, 2, 3, 4, x3 * std::cos(ph), x3 * std::sin(ph), 5, 6, 7, 8, 9, 10});
  text += record("IEND", {4, 0, 0, 0});
  const fs::path p = scratch("ok.KTF");
  std::ofstream(p) << text;
  FourierResults r;
  std::string error;
  ASSERT_TRUE(read_fourier_results(p, a, r, error)) << error;
  EXPECT_DOUBLE_EQ(r.grav, g);
  EXPECT_DOUBLE_EQ(r.density, rho);
  struct Want {
    double omega, A, B;
  };
  const std::vector<Want> want = {{w1, 0.6, 0.3}, {w2, 0.43, 0.25}};
  ASSERT_EQ(r.heave.size(), want.size());
  for (std::size_t i = 0; i < want.size(); ++i) {
    EXPECT_NEAR(r.heave[i].omega, want[i].omega, 1e-7);
    // K = omega^2 a / g, for example 0.8^2 * 5 / 9.81 = 0.3262 at w1 and 0.9990 at w2.
    EXPECT_NEAR(r.heave[i].K, want[i].omega * want[i].omega * a / g, 1e-6);
    EXPECT_NEAR(r.heave[i].A, want[i].A, 1e-7);
    EXPECT_NEAR(r.heave[i].B, want[i].B, 1e-7);
  }
  ASSERT_EQ(r.exciting.size(), 1u);
  EXPECT_NEAR(r.exciting[0].omega, w2, 1e-7);
  EXPECT_NEAR(r.exciting[0].amplitude, x3, 1e-2);
  EXPECT_NEAR(r.exciting[0].phase_deg, 20.0, 1e-6);
  fs::remove(p);
}

// Each text breaks one rule of the layout, and the message must name that rule, so a read that
// fails for another reason does not pass.
TEST(HemisphereCheck, BrokenResultFilesSayWhy) {
  struct Case {
    std::string name, text, message;
  };
  // The first word promises ten words and seven follow. At the end of the file this is a record
  // cut short; with another record behind it, the same text is reported as ending after 7 of 10
  // words.
  const std::string cut = record("WDRESREF", {10, 1, 1, 2, 1, 1, 1.5});  // 7 of 10 words
  const std::vector<Case> cases = {
      {"cut", cut, "cut short"},
      {"next", cut + record("IEND", {4, 0, 0, 0}), "ends after 7 of 10 words"},
      {"text", record("WDRESREF", {10, 1, 1, 2}) + "        x y\n", "not numbers"},
      {"noglob", dresref(1, 1, 1.0), "no WGLOBDEF"},
      {"nofreq", record("WGLOBDEF", {4, 9.81, 1025, 0}) + matrix(3, 12, 0, 1, 0) + matrix(3, 21, 0, 1, 0),
       "without its frequency"},
  };
  for (const Case& c : cases) {
    const fs::path p = scratch(c.name + ".KTF");
    std::ofstream(p) << c.text;
    FourierResults r;
    std::string error;
    EXPECT_FALSE(read_fourier_results(p, 5.0, r, error)) << c.name;
    EXPECT_NE(error.find(c.message), std::string::npos) << c.name << ": " << error;
    fs::remove(p);
  }
  FourierResults r;
  std::string error;
  // No file of this name is written, so opening it has to fail.
  EXPECT_FALSE(read_fourier_results(scratch("none.KTF"), 5.0, r, error));
  EXPECT_NE(error.find("cannot read"), std::string::npos) << error;
}

TEST(HemisphereCheck, TableRowsAgainstHulme) {
  struct Case {
    double K, A, B;
    bool known, pass;
    double dA, dB;
  };
  // dA is in per cent of the table value, dB in per cent of 0.34 whatever the table value is:
  // 0.2484 + 0.34 * 0.03 is 3.0 off, not 4.1. Both must stay within the limit of 5, so the rows at
  // 0.3 and 2.0 each fail by one coefficient alone.
  const std::vector<Case> cases = {
      {1.0, 0.4284 * 1.04, 0.2484 + 0.34 * 0.03, true, true, 4.0, 3.0},
      {0.3, 0.7157 * 0.94, 0.3254, true, false, -6.0, 0.0},     // A 6 % low
      {2.0, 0.3884, 0.1031 - 0.34 * 0.051, true, false, 0.0, -5.1},  // B misses by 5.1 % of 0.34
      {1.5, 0.390, 0.161, true, true, 0.0, 0.0},               // the value between 1.4 and 1.6
      {1.0004, 0.4284, 0.2484, true, true, 0.0, 0.0},          // within 1e-3 of 1.0
      {0.7, 0.5, 0.3, false, false, 0.0, 0.0},
  };
  for (const Case& c : cases) {
    TableRow row;
    // The omega of 1.0 does not belong to these K; the row is looked up by K alone.
    EXPECT_EQ(table_row({1.0, c.K, c.A, c.B}, 5.0, row), c.known) << c.K;
    if (!c.known) continue;
    EXPECT_NEAR(row.dA, c.dA, 1e-9) << c.K;
    EXPECT_NEAR(row.dB, c.dB, 1e-9) << c.K;
    EXPECT_EQ(row.pass, c.pass) << c.K;
  }
}

TEST(HemisphereCheck, HaskindRelationInDeepWater) {
  // the damping of an axisymmetric body from its heave exciting force in deep water:
  // B33 = k |X3|^2 / (4 rho g cg), k = w^2 / g, cg = g / (2 w)
  const double rho = 1025.0, g = 9.81;
  // With k and cg put in, B33 = w^3 X^2 / (2 rho g^3), so the force grows with the square root of
  // the damping. At w = 0.5 and X = 1e4, k = 0.02548 and cg = 9.81 give B33 of about 6.46, from
  // which 1e4 must come back.
  for (const double w : {0.5, 1.1, 2.3}) {
    for (const double X : {1e4, 3.8e5}) {
      const double k = w * w / g, cg = g / (2.0 * w);
      const double B33 = k * X * X / (4.0 * rho * g * cg);
      EXPECT_NEAR(haskind_heave_force(B33, w, rho, g), X, 1e-9 * X) << w << " " << X;
    }
  }
}

TEST(HemisphereCheck, HaskindRowsAgainstHulmesDamping) {
  // |X3| from Hulme's B through B33 = k |X3|^2 / (4 rho g cg), times a factor per row
  const double a = 5.0, rho = 1025.0, g = 9.81, scale = 2.0 / 3.0 * pi * rho * a * a * a;
  // Solves the relation for |X3| with B33 = B * scale * w, where w follows from K = w^2 a / g. The
  // factor multiplies the force and not the damping, so 1.03 has to come out as a difference of 3
  // per cent.
  auto force = [&](double K, double B, double factor, double phase) {
    const double w = std::sqrt(K * g / a), k = w * w / g, cg = g / (2.0 * w);
    return ExcitingForce{w, K, factor * std::sqrt(B * scale * w * 4.0 * rho * g * cg / k), phase};
  };
  struct Case {
    std::string name;
    std::vector<ExcitingForce> forces;  // in the file's order
    std::vector<double> diff;           // per cent, in ascending K
    std::vector<bool> pass;
  };
  // The limit is 5 per cent, so -4 passes and 6 fails. In the last case the file holds K = 1.0
  // first, but the rows must come in ascending K, and both forces agree exactly, so the phase
  // alone fails the row at 0.6.
  const std::vector<Case> cases = {
      {"agrees", {force(0.6, 0.3271, 1.0, 17.0), force(1.0, 0.2484, 1.03, 35.0), force(1.5, 0.161, 0.96, 59.0)},
       {0.0, 3.0, -4.0}, {true, true, true}},
      {"misses", {force(0.6, 0.3271, 1.06, 17.0), force(1.0, 0.2484, 1.0, 35.0)}, {6.0, 0.0}, {false, true}},
      // the phase must not grow as K falls: 40 degrees at K = 0.6 against 35 at 1.0
      {"phase", {force(1.0, 0.2484, 1.0, -35.0), force(0.6, 0.3271, 1.0, 40.0)}, {0.0, 0.0}, {false, true}},
  };
  for (const Case& c : cases) {
    FourierResults r;
    r.grav = g;
    r.density = rho;
    // The heave list stays empty: the rows need only the forces, g, the density and the table.
    r.exciting = c.forces;
    std::vector<HaskindRow> rows;
    ASSERT_TRUE(haskind_rows(r, a, 5.0, rows)) << c.name;
    ASSERT_EQ(rows.size(), c.diff.size()) << c.name;
    for (std::size_t i = 0; i < rows.size(); ++i) {
      EXPECT_NEAR(rows[i].diff, c.diff[i], 1e-9) << c.name << " " << i;
      EXPECT_EQ(rows[i].pass, c.pass[i]) << c.name << " " << i;
    }
  }
  FourierResults r;
  r.grav = g;
  r.density = rho;
  r.exciting = {force(0.8, 0.3, 1.0, 20.0)};
  std::vector<HaskindRow> rows;
  EXPECT_FALSE(haskind_rows(r, a, 5.0, rows));  // no value of Hulme's at 0.8
}

TEST(HemisphereCheck, StoredCoefficients) {
  struct Case {
    std::string name, text;
    std::size_t count;
    std::string message;
  };
  // A '#' starts a comment anywhere in a line and blank lines are skipped, so the first text holds
  // two entries. A line with three numbers is an error, and so is a file with comments only.
  const std::vector<Case> cases = {
      {"ok", "# K A B tolerance\n1.0  0.42824  0.25106  0.01  # the K = 1 run\n\n0.3 0.7 0.3 0.02\n", 2, ""},
      {"short", "1.0 0.4 0.2\n", 0, "not \"K A B tolerance\""},
      {"empty", "# nothing stored\n", 0, "no stored value"},
  };
  for (const Case& c : cases) {
    const fs::path p = scratch("stored_" + c.name);
    std::ofstream(p) << c.text;
    std::vector<StoredCoefficients> v;
    std::string error;
    const bool ok = read_stored_coefficients(p, v, error);
    EXPECT_EQ(ok, c.message.empty()) << c.name << ": " << error;
    if (ok) {
      ASSERT_EQ(v.size(), c.count) << c.name;
      EXPECT_DOUBLE_EQ(v[0].A, 0.42824);
      EXPECT_DOUBLE_EQ(v[0].B, 0.25106);
      EXPECT_DOUBLE_EQ(v[0].tolerance, 0.01);
      EXPECT_DOUBLE_EQ(v[1].K, 0.3);
    } else {
      EXPECT_NE(error.find(c.message), std::string::npos) << c.name << ": " << error;
    }
    fs::remove(p);
  }
}

// Three header lines, then one line per record. Columns count from 1 with the time as the first,
// so f1 is column 2. The stream prints six significant digits, so rows should hold short numbers
// if they are to be compared exactly.
fs::path series(const std::string& name, const std::vector<std::vector<double>>& rows) {
  const fs::path p = scratch(name);
  std::ofstream out(p);
  out << "title=\"wave force and moment\"\n variables=t,f1,f2,wav\nzone\n";
  for (const auto& r : rows) {
    for (double v : r) out << " " << v;
    out << "\n";
  }
  return p;
}

TEST(HemisphereCheck, ScaledDifferencesOfTwoSeries) {
  const fs::path a = series("a", {{0.0, 1.0, 10.0}, {0.1, -2.0, 20.0}, {0.2, 0.5, -30.0}});
  const fs::path b = series("b", {{0.0, 2.0, 20.5}, {0.1, -4.0, 39.0}, {0.2, 1.0, -60.0}});
  const fs::path z = series("z", {{0.0, 0.0, 0.0}, {0.1, 0.0, 0.0}, {0.2, 0.0, 0.0}});
  const fs::path shifted = series("s", {{0.0, 2.0, 20.0}, {0.15, -4.0, 40.0}, {0.2, 1.0, -60.0}});
  const fs::path shorter = series("short", {{0.0, 2.0, 20.0}});
  struct Case {
    fs::path b;
    int column;
    double factor, diff, scaled;
  };
  // The difference is the largest |b - factor * a|, the scaled value the largest |factor * a|. In
  // column 3 with factor 2, a becomes 20, 40, -60 against 20.5, 39, -60: difference 1, scaled 60.
  // With factor 0 the whole of b remains, 60.
  const std::vector<Case> cases = {
      {b, 2, 2.0, 0.0, 4.0}, {b, 3, 2.0, 1.0, 60.0}, {z, 3, 0.0, 0.0, 0.0}, {b, 3, 0.0, 60.0, 0.0}};
  for (const Case& c : cases) {
    // Neither result can be negative, so -1 exposes an output that was never set.
    double diff = -1, scaled = -1;
    std::string error;
    ASSERT_TRUE(scaled_difference(a, c.b, c.column, c.factor, diff, scaled, error)) << error;
    EXPECT_DOUBLE_EQ(diff, c.diff) << c.b << " " << c.column;
    EXPECT_DOUBLE_EQ(scaled, c.scaled) << c.b << " " << c.column;
  }
  double diff = 0, scaled = 0;
  std::string error;
  // Column 2 of this series is exactly twice that of a; only the time 0.15 against 0.1 in the
  // second record makes it fail.
  EXPECT_FALSE(scaled_difference(a, shifted, 2, 2.0, diff, scaled, error));
  EXPECT_NE(error.find("time of record 2"), std::string::npos) << error;
  EXPECT_FALSE(scaled_difference(a, shorter, 2, 2.0, diff, scaled, error));
  EXPECT_NE(error.find("number of records"), std::string::npos) << error;
  for (const fs::path& p : {a, b, z, shifted, shorter}) fs::remove(p);
}

TEST(HemisphereCheck, DriftFromTheFirstRecord) {
  const fs::path c = series("c", {{0.0, 502.5, 1.0}, {0.1, 502.5, -3.0}, {0.2, 502.5, 2.5}});
  struct Case {
    int column;
    double drift;
  };
  // Drift is the largest distance from the first record, not the spread: column 3 gives |-3 - 1| =
  // 4, whereas its largest minus its smallest value would be 5.5.
  for (const Case k : {Case{2, 0.0}, Case{3, 4.0}}) {
    double drift = -1;
    std::string error;
    ASSERT_TRUE(largest_drift(c, k.column, drift, error)) << error;
    EXPECT_DOUBLE_EQ(drift, k.drift) << k.column;
  }
  // The header is there but no record, so there is no first value to measure from.
  const fs::path e = series("empty", {});
  double drift = 0;
  std::string error;
  EXPECT_FALSE(largest_drift(e, 2, drift, error));
  EXPECT_NE(error.find("no record"), std::string::npos) << error;
  fs::remove(c);
  fs::remove(e);
}

TEST(HemisphereCheck, TriadBandwidthIsMeasured) {
  for (int threads : {1, 3}) {
    const double bw = triad_bandwidth(1 << 20, 3, threads);
    // An infinite rate would pass the lower bound, so finiteness is checked separately.
    EXPECT_TRUE(std::isfinite(bw)) << threads;
    EXPECT_GT(bw, 1e8) << threads;  // any machine streams more than 100 MB/s
  }
}

}  // namespace
}  // namespace kelvo::examples
