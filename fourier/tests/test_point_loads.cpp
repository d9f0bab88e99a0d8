// The point-result analyses of both layouts, the sectional loads and the analysis driver on
// small files whose samples show which records the fit used.
#include <algorithm>
#include <cmath>

#include "fourier/analysis_driver.hpp"
#include "fourier/global_loads.hpp"
#include "fourier/harmonic_fit.hpp"
#include "fourier/output_files.hpp"
#include "fourier/point_analysis.hpp"
#include "fourier/result_arrays.hpp"
#include "fourier/result_kinds.hpp"
#include "fourier/run_notes.hpp"
#include "fourier/tests/fourier_fixture.hpp"

namespace kelvo::fourier::test {
namespace {

constexpr double kW = 0.5;

// A dataset with one component at kW, amplitude 1, phase 0, analysed at (kW, 1.5 kW).
Dataset dataset() {
  Dataset d;
  d.NOMEGA = 1;
  for (FArray<float, 1>* a :
       {&d.omega_sign, &d.PERIOD, &d.BETA, &d.AMPLTD, &d.PHASE, &d.phase_rad, &d.omega, &d.omega_e})
    a->resize(1);
  d.omega_e(1) = d.omega(1) = static_cast<float>(kW);
  d.omega_sign(1) = 1.0f;
  d.AMPLTD(1) = 1.0f;
  d.nfreq_analysis = 2;
  d.freq_analysis.resize(2);
  d.freq_analysis(1) = static_cast<float>(kW);
  d.freq_analysis(2) = static_cast<float>(1.5 * kW);
  return d;
}

void use(Dataset d) {
  datasets_module.NDATASETS = 1;
  datasets_module.datasets.resize(1);
  datasets_module.datasets(1) = std::move(d);
}

// Layout 0: steps of npoint lines (time, x, y, z, nval values); value of point i, value v at
// record r: f(i, v, r). A last step of `partial` lines may follow.
void layout0(const std::string& name, int steps, int npoint, int nval,
             const std::function<double(int, int, int)>& f, int partial = 0) {
  std::string t = " a\n b\n c\n";
  for (int r = 1; r <= steps + (partial > 0 ? 1 : 0); ++r)
    for (int i = 1; i <= (r > steps ? partial : npoint); ++i) {
      t += fio::fstr("(F10.3,3F8.2)", static_cast<float>(0.2 * r), 1.0f, 2.0f, 3.0f);
      for (int v = 1; v <= nval; ++v) t += fio::fstr("(1PE16.8)", static_cast<float>(f(i, v, r)));
      t += "\n";
    }
  spit(name, t);
}

// Layout 1: one record per step, the time and ncol values, split over lines of four values.
void layout1(const std::string& name, int records, int ncol, const std::function<double(int, int)>& f,
             int nheader = 1) {
  std::string t;
  for (int h = 0; h < nheader; ++h) t += " header\n";
  for (int r = 1; r <= records; ++r) {
    t += fio::fstr("(F10.3)", static_cast<float>(0.2 * r));
    for (int p = 1; p <= ncol; ++p) {
      t += fio::fstr("(1PE16.8)", static_cast<float>(f(p, r)));
      if (p % 4 == 0 && p < ncol) t += "\n";
    }
    t += "\n";
  }
  spit(name, t);
}

double wave(int r) { return std::cos(kW * 0.2 * r); }

class PointLoads : public InScratchDir {
 protected:
  std::vector<std::string> listing() {
    fio::close_all_units();
    return lines_of("listing.txt");
  }
};

TEST_F(PointLoads, LineLayoutWindowSeriesOrderAndCalmMeans) {
  // point forces: 4 points of 3 values; series (i-1) 3 + v carries (10 i + v) cos + (i + v)
  auto value = [](int i, int v, int r) { return (10.0 * i + v) * wave(r) + (i + v); };
  layout0("pf.dat", 160, 4, 3, value, 2);
  use(dataset());
  harmonic_fit.nstep_required = 159;
  FArray<float, 1> mean(12);
  FArray<cfloat, 2> tf(12, 3);
  int status = -1;
  ASSERT_EQ(run_with_listing([&] { analysis(20, name_field("pf.dat"), 3, 3, 4, mean, tf, 1, 1, false, status); }), -1);
  EXPECT_EQ(status, 0);
  for (int i = 1; i <= 4; ++i)
    for (int v = 1; v <= 3; ++v) {
      const int p = (i - 1) * 3 + v;
      EXPECT_NEAR(tf(p, 2).real(), 10.0 * i + v, 0.05 * (10.0 * i + v)) << p;
      EXPECT_EQ(tf(p, 1), cfloat{});  // column offset + 1 only
    }
  // calm: the given means stay and are taken as the series means
  FArray<float, 1> given(12);
  for (int p = 1; p <= 12; ++p) given(p) = 100.0f + p;
  ASSERT_EQ(run_with_listing([&] { analysis(20, name_field("pf.dat"), 3, 3, 4, given, tf, 0, 1, true, status); }), -1);
  for (int p = 1; p <= 12; ++p) EXPECT_EQ(given(p), 100.0f + p);
  // 160 complete steps (the partial one is not counted): a window of 160 stops
  harmonic_fit.nstep_required = 160;
  EXPECT_EQ(run_with_listing([&] { analysis(20, name_field("pf.dat"), 3, 3, 4, mean, tf, 0, 1, false, status); }), 1);
  EXPECT_TRUE(has_line(listing(), " ERROR: Time record too short!"));
}

TEST_F(PointLoads, RecordLayoutKeepsEveryFilterthRecordEndingWithTheLast) {
  // the value is the record number: the plain mean of the kept records shows which they were;
  // a record cut short at the end of the file is not counted, and the partial values read from
  // it change none of the kept records (the first of them the oldest one kept while reading)
  use(dataset());
  struct Case {
    int nreq, filter;
    int status;
    double mean;  // of the kept records
  };
  for (bool cut : {false, true}) {
    layout1("rec.dat", 100, 5, [](int, int r) { return static_cast<double>(r); });
    if (cut) {
      std::ofstream out("rec.dat", std::ios::app);
      out << "    20.200  -7.0E+03  -7.0E+03\n";
    }
    for (const Case& c :
         std::vector<Case>{{45, 10, 0, 75.0}, {40, 1, 0, 80.0}, {99, 10, 1, 0.0}, {99, 1, 0, 50.5}, {33, 3, 0, 83.5}}) {
      SCOPED_TRACE(std::string(cut ? "cut last record, " : "") + std::to_string(c.nreq) + "/" +
                   std::to_string(c.filter));
      harmonic_fit.nstep_required = c.nreq;
      fourier_parameters.NFILTER = c.filter;
      FArray<float, 1> mean(5);
      FArray<cfloat, 2> tf(5, 1);
      int status = -1;
      ASSERT_EQ(
          run_with_listing([&] { analysis_ld(20, name_field("rec.dat"), 5, 1, mean, tf, 0, 1, false, status); }),
          -1);
      EXPECT_EQ(status, c.status);
      if (c.status == 0) {
        for (int p = 1; p <= 5; ++p) EXPECT_NEAR(mean(p), c.mean, 1e-3) << p;
      } else {
        bool reported = false;
        for (const std::string& l : listing()) reported = reported || l.rfind(" Error reading:rec.dat", 0) == 0;
        EXPECT_TRUE(reported);
      }
    }
  }
}

TEST_F(PointLoads, BothLayoutsOfTheSamePointDataGiveTheSameTransferFunctions) {
  // three points, their values (i + 1) cos(w t + i) + i
  auto value = [](int i, int r) { return (i + 1) * std::cos(kW * 0.2 * r + i) + i; };
  layout0("line.dat", 400, 3, 1, [&](int i, int, int r) { return value(i, r); });
  layout1("record.dat", 400, 3, [&](int p, int r) { return value(p, r); });
  use(dataset());
  harmonic_fit.nstep_required = 314;
  FArray<float, 1> m0(3), m1(3);
  FArray<cfloat, 2> t0(3, 1), t1(3, 1);
  int s0 = -1, s1 = -1;
  ASSERT_EQ(run_with_listing([&] {
              analysis(20, name_field("line.dat"), 1, 3, 3, m0, t0, 0, 1, false, s0);
              analysis_ld(20, name_field("record.dat"), 3, 1, m1, t1, 0, 1, false, s1);
            }),
            -1);
  ASSERT_EQ(s0, 0);
  ASSERT_EQ(s1, 0);
  for (int p = 1; p <= 3; ++p) {
    EXPECT_NEAR(t0(p, 1).real(), t1(p, 1).real(), 1e-5) << p;
    EXPECT_NEAR(t0(p, 1).imag(), t1(p, 1).imag(), 1e-5) << p;
    EXPECT_NEAR(m0(p), m1(p), 1e-5) << p;
  }
}

TEST_F(PointLoads, SectionalLoadsOfOneDirection) {
  // sections only in y: 2 sections; component c of section j: (j + c) cos + 10 j
  Dataset d = dataset();
  d.NLOAD2 = 2;
  d.FILLD = name_field("run");
  d.IFORM = 0;
  use(d);
  layout0("run_y_total.ld", 400, 2, 6, [](int j, int c, int r) { return (j + c) * wave(r) + 10.0 * j; }, 1);
  result_kinds = {};
  result_kinds.NSEC = 2;
  result_arrays = {};
  alloc_global_loads({}, 2, 1, 1, false);
  harmonic_fit.nstep_required = 314;  // five periods
  int status = -1;
  ASSERT_EQ(run_with_listing([&] {
              open_outfiles("out");
              global_loads(1, 0, false, status);
              std::string message;
              EXPECT_EQ(commit_result_files(message), 0) << message;
            }),
            -1);
  EXPECT_EQ(status, 0);
  const GlobalLoadPair& g = result_arrays.gl_total;
  EXPECT_NEAR(g.tf(2, 3, 2, 1).real(), 5.0, 0.05);
  EXPECT_NEAR(g.mean(2, 1, 2), 20.0, 0.5);
  EXPECT_EQ(g.mean(1, 1, 1), 0.0f);  // no x cuts: untouched
  const auto mean = lines_of("out.mean");
  ASSERT_EQ(mean.size(), 12u);
  EXPECT_EQ(mean[7].substr(0, 45), "Cut: 2  Section:   2   Component: 2  Mean loa");
  EXPECT_TRUE(has_line(listing(), " Analysis of total global loads in direction           2  completed"));
  // a record too short stops the run as the other analyses do
  harmonic_fit.nstep_required = 400;
  EXPECT_EQ(run_with_listing([&] { global_loads(1, 0, false, status); }), 1);
  EXPECT_TRUE(has_line(listing(), " ERROR: Time record too short."));
  // a missing file stops the run
  d.NLOAD2 = 0;
  d.NLOAD3 = 1;
  use(d);
  EXPECT_EQ(run_with_listing([&] { global_loads(1, 0, false, status); }), 1);
}

TEST_F(PointLoads, DriverSwitchesFailedKindsOffAndTheCalmRunWarns) {
  Dataset d = dataset();
  d.FILEREL = name_field("rel.dat");
  d.NREL = 2;
  d.FILEWEL = name_field("wel.dat");
  d.NWEL = 1;
  d.FILEPR = name_field("all.dat");
  d.IFORM = 1;
  use(d);
  groups_module.NSPEEDS = groups_module.NHEADINGS = 1;
  groups_module.speed_groups.resize(1);
  groups_module.speed_groups(1).calm_set = 1;
  layout1("wel.dat", 400, 2, [](int, int r) { return wave(r); });
  result_kinds = {};
  result_kinds.FORCES_ON = result_kinds.MOTIONS_ON = false;
  result_kinds.NRM = 2;
  result_kinds.NWE = 1;
  result_arrays = {};
  alloc_results(1, 1, 1, false, 3);
  harmonic_fit.nstep_required = 314;  // five periods
  // the calm run: relative motions and the load transfer are missing
  ASSERT_EQ(run_with_listing([] { calm_sea(1, 0, false); }), -1);
  EXPECT_EQ(groups_module.speed_groups(1).calm_set, 0);
  auto lis = listing();
  EXPECT_TRUE(has_line(lis, " WARNING: Analysis of calm sea run failed"));
  EXPECT_TRUE(has_line(lis, " for relative motions"));
  EXPECT_TRUE(has_line(lis, " for load transfer"));
  EXPECT_EQ(result_kinds.NRM, 2);  // nothing switched off
  // a wave run: the failed kinds go for the rest of the run, the others stay
  ASSERT_EQ(run_with_listing([] { analyse_all(1, 1, 0, false); }), -1);
  EXPECT_EQ(result_kinds.NRM, 0);
  EXPECT_EQ(result_arrays.tf_relmot.size(), 0u);
  EXPECT_EQ(result_arrays.nlt, 0);
  EXPECT_EQ(trimmed_copy(datasets_module.datasets(1).FILEPR), "0");
  EXPECT_EQ(result_kinds.NWE, 1);
  EXPECT_NEAR(result_arrays.tf_wel(2, 1).real(), 1.0, 0.02);
  lis = listing();
  EXPECT_TRUE(has_line(lis, " Analysis of wel. motions completed"));
  EXPECT_FALSE(has_line(lis, " Analysis of rel. motions completed"));
}

TEST_F(PointLoads, LineLayoutWaveElevationsFillTheSecondColumnOfEachPair) {
  Dataset d = dataset();
  d.FILEWEL = name_field("wel.dat");
  d.NWEL = 2;
  d.IFORM = 0;
  use(d);
  // point i: (i + 1) cos + 3 i
  layout0("wel.dat", 400, 2, 1, [](int i, int, int r) { return (i + 1) * wave(r) + 3.0 * i; });
  result_kinds = {};
  result_kinds.FORCES_ON = result_kinds.MOTIONS_ON = false;
  result_kinds.NWE = 2;
  groups_module.NSPEEDS = groups_module.NHEADINGS = 1;
  groups_module.speed_groups.resize(1);
  result_arrays = {};
  alloc_results(1, 1, 1, false, 0);
  harmonic_fit.nstep_required = 314;
  ASSERT_EQ(run_with_listing([] { analyse_all(1, 1, 0, false); }), -1);
  const ResultArrays& r = result_arrays;
  EXPECT_NEAR(r.tf_wel(2, 1).real(), 2.0, 0.03);
  EXPECT_NEAR(r.tf_wel(4, 1).real(), 3.0, 0.04);
  EXPECT_EQ(r.tf_wel(1, 1), cfloat{});
  EXPECT_EQ(r.tf_wel(3, 1), cfloat{});
  EXPECT_NEAR(r.mean_wel(4), 6.0, 0.2);
}

TEST_F(PointLoads, ADroppedCalmRunLeavesNoMeans) {
  Dataset d = dataset();
  d.FILEWEL = name_field("wel.dat");
  d.NWEL = 1;
  d.FILEREL = name_field("none.dat");
  d.NREL = 1;
  d.IFORM = 1;
  use(d);
  layout1("wel.dat", 400, 2, [](int, int r) { return wave(r) + 5.0; });
  groups_module.NSPEEDS = groups_module.NHEADINGS = 1;
  groups_module.speed_groups.resize(1);
  groups_module.speed_groups(1).calm_set = 1;
  result_kinds = {};
  result_kinds.FORCES_ON = result_kinds.MOTIONS_ON = false;
  result_kinds.NRM = 1;
  result_kinds.NWE = 1;
  result_arrays = {};
  alloc_results(1, 1, 1, false, 0);
  harmonic_fit.nstep_required = 314;
  // the relative motions come after the wave elevations? no: before them, and fail; the wave
  // elevations succeed and store their means, which must not stay once the run is dropped
  ASSERT_EQ(run_with_listing([] { calm_sea(1, 0, false); }), -1);
  EXPECT_EQ(groups_module.speed_groups(1).calm_set, 0);
  EXPECT_EQ(result_arrays.mean_wel(2), 0.0f);
}

}  // namespace
}  // namespace kelvo::fourier::test

namespace kelvo::fourier::test {
namespace {

// A NaN or Inf in the fitting window of a record-layout file or of a sectional-load file fails
// the analysis with a line naming the file and the line of the sample; one before the window is
// not used and changes nothing.
TEST_F(PointLoads, ANonFiniteSampleInTheWindowFailsNamingItsLine) {
  struct Case {
    std::string name;
    bool sections;
    int record;  // the record (the step) whose sample is damaged
    std::string value;
    int status;
    std::string where;  // the file and line named
  };
  const std::vector<Case> cases = {
      {"record layout, NaN in the window", false, 150, "NaN", 1, "record.dat, line 151"},
      {"record layout, Inf in the window", false, 200, "-Inf", 1, "record.dat, line 201"},
      {"record layout, NaN before the window", false, 20, "NaN", 0, ""},
      {"sectional loads, NaN in the window", true, 300, "NaN", 1, "run_y_total.ld, line 603"},
      {"sectional loads, NaN before the window", true, 10, "NaN", 0, ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    run_notes = {};
    int status = -1;
    if (!c.sections) {
      use(dataset());
      layout1("record.dat", 200, 3, [](int p, int r) { return p * wave(r); });
      // the damaged value: the second of the record's line
      std::vector<std::string> l = lines_of("record.dat");
      l[static_cast<std::size_t>(c.record)].replace(26, 16, fio::fstr("(A16)", c.value));
      std::string text;
      for (const std::string& x : l) text += x + "\n";
      spit("record.dat", text);
      harmonic_fit.nstep_required = 100;
      FArray<float, 1> mean(3);
      FArray<cfloat, 2> tf(3, 1);
      ASSERT_EQ(run_with_listing([&] { analysis_ld(20, name_field("record.dat"), 3, 1, mean, tf, 0, 1, false, status); }),
                -1);
    } else {
      Dataset d = dataset();
      d.NLOAD2 = 2;
      d.FILLD = name_field("run");
      d.IFORM = 0;
      use(d);
      const int damaged = c.record;
      layout0("run_y_total.ld", 400, 2, 6, [&](int j, int k, int r) {
        return r == damaged && j == 2 && k == 4 ? std::nan("") : (j + k) * wave(r) + 10.0 * j;
      });
      result_kinds = {};
      result_kinds.NSEC = 2;
      result_arrays = {};
      alloc_global_loads({}, 2, 1, 1, false);
      harmonic_fit.nstep_required = 314;
      ASSERT_EQ(run_with_listing([&] { global_loads(1, 0, false, status); }), -1);
    }
    EXPECT_EQ(status, c.status);
    const auto lis = listing();
    const bool named = std::any_of(lis.begin(), lis.end(), [&](const std::string& l) {
      return l.rfind(" ERROR: A value in " + c.where + ", is not finite (NaN or Inf); dataset", 0) == 0;
    });
    EXPECT_EQ(named, c.status != 0) << slurp("listing.txt");
    if (c.status != 0) {
      EXPECT_EQ(run_notes.reason, "a value in " + c.where + ", is not finite");
    }
  }
}

}  // namespace
}  // namespace kelvo::fourier::test
