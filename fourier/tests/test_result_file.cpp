// The result interface file: the interpolation at the output frequencies, the bracketing of
// an output frequency and the records written for a heading group.
#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

#include "database/records.hpp"
#include "fourier/result_arrays.hpp"
#include "fourier/result_file.hpp"
#include "fourier/result_kinds.hpp"
#include "fourier/staged_files.hpp"
#include "fourier/tests/fourier_fixture.hpp"

namespace kelvo::fourier::test {
namespace {

struct ReadRecord {
  std::string name;
  std::vector<float> words;
};

// Every record of a result file as the record layer reads it back, up to its end record; ierr:
// the status of the last call.
std::vector<ReadRecord> read_back(const std::string& file, int& ierr) {
  std::vector<ReadRecord> all;
  fio::OpenSpec spec;
  spec.file = file;
  spec.status = "OLD";
  EXPECT_EQ(fio::OPEN(RESULT_FILE_UNIT, spec), 0);
  database::records = {};
  int in = RESULT_FILE_UNIT, out = 0, st = 0;
  database::SRES73(in, "FORMATTED", out, "NONE", 0, st);
  std::vector<float> r(4000);
  std::string name(8, ' ');
  for (int call = 0; call < 100000; ++call) {
    int nw = 0;
    database::GREC73(name, nw, r, 4000, ierr);
    if (ierr != 0 && ierr != 7354) break;
    all.push_back({name, std::vector<float>(r.begin(), r.begin() + std::max(nw, 0))});
  }
  (void)fio::CLOSE(RESULT_FILE_UNIT);
  database::records = {};
  return all;
}

TEST(InterpAmpphase, AmplitudeAndUnwrappedPhase) {
  const float d = 3.1415925f / 180.0f;
  const cfloat a = std::polar(2.0f, 170.0f * d), b = std::polar(2.0f, -170.0f * d);
  const cfloat m = interp_ampphase(a, b, 0.5f, 0.5f);
  EXPECT_NEAR(std::abs(m), 2.0, 1e-5);
  EXPECT_NEAR(std::abs(std::arg(m)), 3.1415925, 1e-5);  // 180 degrees, not 0
  const cfloat q = interp_ampphase(std::polar(1.0f, 0.0f), std::polar(3.0f, 60.0f * d), 0.75f, 0.25f);
  EXPECT_NEAR(std::abs(q), 1.5, 1e-5);
  EXPECT_NEAR(std::arg(q), 15.0 * d, 1e-5);
  EXPECT_EQ(interp_ampphase(a, a, 0.5f, 0.5f), a);
}

class ResultFile : public InScratchDir {
 protected:
  // A heading group of three analysed frequencies 0.4, 0.6, 0.8 of a free run; the heave of
  // column c is c + i c.
  void group(int nout, const std::vector<float>& outfreqs) {
    datasets_module.NDATASETS = 1;
    datasets_module.datasets.resize(1);
    Dataset& d = datasets_module.datasets(1);
    d.run_kind = 3;
    d.GRAV = 9.81f;
    d.DENSITY = 1025.0f;
    groups_module.NSPEEDS = groups_module.NHEADINGS = 1;
    groups_module.speed_groups.resize(1);
    groups_module.headings.resize(1);
    groups_module.outfreqs.resize(nout);
    for (int i = 1; i <= nout; ++i) groups_module.outfreqs(i) = outfreqs[static_cast<std::size_t>(i - 1)];
    fourier_parameters.NFREQS = nout;
    fourier_parameters.INTER = 0;
    FourierMainModule& m = fourier_main_state;
    m.NFREQ = 3;
    m.group_freq.resize(3);
    m.group_slot.resize(3);
    for (int i = 1; i <= 3; ++i) {
      m.group_freq(i) = 0.2f + 0.2f * static_cast<float>(i);
      m.group_slot(i) = i;
    }
    result_kinds = {};
    result_arrays = {};
    result_arrays.rao_motion.resize(6, 3);
    for (int c = 1; c <= 3; ++c) result_arrays.rao_motion(3, c) = {static_cast<float>(c), static_cast<float>(c)};
    result_file = {};
    database::records = {};
  }
  // The heave (re, im) of every W1MOTION record of the file.
  std::vector<std::pair<double, double>> heaves(int nout) {
    std::vector<std::pair<double, double>> out;
    run_with_listing([&] {
      result_file.result_name = "r.KTF";
      int ios = -1;
      open_result_file(RESULT_FILE_UNIT, "r.KTF", ios);  // the file takes its name when the run is complete
      ASSERT_EQ(ios, 0);
      int refcount = 0;
      write_ktf(1, refcount, 3, 3, {});
      EXPECT_EQ(refcount, nout);
      int failure = -1;
      EXPECT_TRUE(end_result_file(RESULT_FILE_UNIT, failure));
      EXPECT_TRUE(fs::exists(partial_name("r.KTF")));
      std::string message;
      EXPECT_EQ(commit_result_files(message), 0) << message;
    });
    const auto l = lines_of("r.KTF");
    for (std::size_t i = 0; i + 2 < l.size(); ++i)
      if (l[i].rfind("W1MOTION", 0) == 0) {
        // words 9 and 10 (heave re, im) are the 1st and 2nd of the third line
        out.emplace_back(std::stod(l[i + 2].substr(8, 16)), std::stod(l[i + 2].substr(24, 16)));
      }
    return out;
  }
};

TEST_F(ResultFile, OutputFrequenciesAreBracketedByTheAnalysedOnes) {
  group(4, {0.1f, 0.6f, 0.7f, 0.95f});
  const auto h = heaves(4);
  ASSERT_EQ(h.size(), 4u);
  EXPECT_DOUBLE_EQ(h[0].first, 1.0);  // the first output frequency takes the first analysed value
  EXPECT_NEAR(h[1].first, 2.0, 1e-6);  // equal to an analysed frequency: that value
  EXPECT_NEAR(h[2].first, 2.5, 1e-5);  // half way between 0.6 and 0.8
  EXPECT_DOUBLE_EQ(h[3].first, 3.0);  // the last takes the last
  EXPECT_NEAR(h[2].second, 2.5, 1e-5);
  const auto l = lines_of("r.KTF");
  EXPECT_EQ(l.back().rfind("IEND", 0), 0u);
  EXPECT_FALSE(fs::exists(partial_name("r.KTF")));
}

// The record layer reads the file back record by record: every W1MOTION record with the heave
// its lines show, the file ending with IEND.
TEST_F(ResultFile, TheRecordLayerReadsTheFileBack) {
  group(4, {0.1f, 0.6f, 0.7f, 0.95f});
  const auto h = heaves(4);
  ASSERT_EQ(h.size(), 4u);
  int ierr = 0;
  std::vector<ReadRecord> back;
  ASSERT_EQ(run_with_listing([&] { back = read_back("r.KTF", ierr); }), -1);
  std::vector<std::pair<double, double>> read;
  for (const ReadRecord& r : back)
    if (r.name == "W1MOTION") read.emplace_back(r.words[8], r.words[9]);
  const int records_read = static_cast<int>(back.size());
  EXPECT_EQ(ierr, database::REC_END_OF_DATA);
  EXPECT_EQ(records_read, static_cast<int>(read.size())) << "a free run of one heading: motion records only";
  ASSERT_EQ(read.size(), h.size());
  for (std::size_t k = 0; k < h.size(); ++k) {
    EXPECT_DOUBLE_EQ(read[k].first, static_cast<double>(static_cast<float>(h[k].first))) << k;
    EXPECT_DOUBLE_EQ(read[k].second, static_cast<double>(static_cast<float>(h[k].second))) << k;
  }
}

TEST_F(ResultFile, DriftForcesOfTheLowerNeighbour) {
  group(3, {0.4f, 0.7f, 0.8f});
  datasets_module.INFWADD = 1;
  result_arrays.drift_force.resize(3, 6);
  for (int c = 1; c <= 3; ++c) result_arrays.drift_force(c, 1) = 10.0f * static_cast<float>(c);
  (void)heaves(3);
  std::vector<double> surge;
  const auto l = lines_of("r.KTF");
  for (std::size_t i = 0; i + 1 < l.size(); ++i)
    if (l[i].rfind("W2HDRIFT", 0) == 0) surge.push_back(std::stod(l[i].substr(56, 16)));  // word 4
  ASSERT_EQ(surge.size(), 3u);
  EXPECT_EQ(surge[1], 20.0);  // 0.7 lies between columns 2 and 3: the lower one, not a mean
}

TEST_F(ResultFile, LoadTransferFileAtFullScale) {
  group(2, {0.4f, 0.8f});
  fourier_parameters.NFREQS_LOAD = 2;
  groups_module.outfreqs_load = groups_module.outfreqs;
  fourier_parameters.LENGTH_SCALE = 2.0f;
  fourier_parameters.MASS_SCALE = 8.0f;
  Dataset& d = datasets_module.datasets(1);
  d.FILEPR = name_field("run1");
  d.tvg_dz = 1.0f;  // the placement moves the rudder point, not the beam points
  d.pf_points.resize(3, 3);
  d.pf_points(1, 1) = 5.0f;
  d.pf_points(2, 2) = 4.0f;
  d.pf_points(2, 3) = -4.0f;
  result_kinds.NPF = 3;
  result_arrays.tf_ltpres.resize(2, 3);
  result_arrays.tf_ptfor.resize(9, 3);
  for (int c = 1; c <= 3; ++c) {
    result_arrays.tf_ltpres(2, c) = {1.0f, 0.0f};
    result_arrays.tf_ptfor(1, c) = {1.0f, 0.0f};
    result_arrays.rao_motion(4, c) = {1.0f, 0.0f};  // one degree of roll
  }
  std::string geo = " 2\n";
  for (int p = 0; p < 2; ++p) geo += " 0 0 0\n 1 0 0\n 1 1 0\n 0 1 0\n 0.5 0.5 0\n 0 0 -1\n 1.0\n";
  spit("run1_geo", geo);
  int nlt = 0, status = -1;
  ASSERT_EQ(run_with_listing([&] {
              grfinit_lt("run_load", nlt, status);
              int refcount = 1;
              write_ktf_lt(1, refcount, 3, 3, nlt);
              int failure = 0;
              EXPECT_TRUE(end_result_file(LOAD_RESULT_FILE_UNIT, failure));
              std::string message;
              EXPECT_EQ(commit_result_files(message), 0) << message;
            }),
            -1);
  EXPECT_EQ(status, 0);
  EXPECT_EQ(nlt, 2);
  const auto l = lines_of("run_loadG1.KTF");
  auto first_of = [&](const std::string& name, int skip = 0) {
    for (std::size_t i = 0; i < l.size(); ++i)
      if (l[i].rfind(name, 0) == 0 && std::stod(l[i].substr(8, 16)) > 0 && skip-- == 0) return i;  // not a table
    return l.size();
  };
  // W1PANPRE of panel 2 at K = 2 (counter 1 on entry): record number (K - 1) NLT + 2 = 4, value x M / L^2
  const std::size_t pp = first_of("W1PANPRE", 1);
  ASSERT_LT(pp + 1, l.size());
  EXPECT_EQ(std::stod(l[pp].substr(24, 16)), 4.0);
  EXPECT_EQ(std::stod(l[pp + 1].substr(40, 16)), 2.0);
  const std::size_t pf = first_of("W1POIFOR");
  EXPECT_EQ(std::stod(l[pf + 1].substr(40, 16)), 8.0);
  const std::size_t mo = first_of("W1MOTION");
  EXPECT_NEAR(std::stod(l[mo + 2].substr(40, 16)), 3.1415925 / 180.0 / 2.0, 1e-7);
  // the rudder point moved by the placement, the beam points as stored
  const std::size_t p1 = first_of("W1POINT"), p2 = first_of("W1POINT", 1);
  EXPECT_EQ(std::stod(l[p1 + 1].substr(40, 16)), -1.0);  // z of point 1: 0 - 1
  EXPECT_EQ(std::stod(l[p2 + 1].substr(24, 16)), 4.0);   // y of the beam point as stored
  EXPECT_EQ(l.back().rfind("IEND", 0), 0u);

  // the record layer reads the same numbers back
  int ierr = 0;
  std::vector<ReadRecord> back;
  ASSERT_EQ(run_with_listing([&] { back = read_back("run_loadG1.KTF", ierr); }), -1);
  EXPECT_EQ(ierr, database::REC_END_OF_DATA);
  auto record = [&](const std::string& name, int skip = 0) -> std::vector<float> {
    for (const ReadRecord& r : back)
      if (r.name.rfind(name, 0) == 0 && !r.words.empty() && r.words[0] > 0 && skip-- == 0) return r.words;
    ADD_FAILURE() << name << " not read back";
    return std::vector<float>(16, 0.0f);
  };
  EXPECT_EQ(record("W1PANPRE", 1)[1], 4.0f);
  EXPECT_EQ(record("W1PANPRE", 1)[6], 2.0f);
  EXPECT_EQ(record("W1POIFOR")[6], 8.0f);
  EXPECT_NEAR(record("W1MOTION")[10], 3.1415925 / 180.0 / 2.0, 1e-7);
  EXPECT_EQ(record("W1POINT")[6], -1.0f);
  EXPECT_EQ(record("W1POINT", 1)[5], 4.0f);

  // without the geometry file: both messages, no panels and no point-force table
  fs::remove("run1_geo");
  result_file = {};
  database::records = {};
  ASSERT_EQ(run_with_listing([&] { grfinit_lt("run_load", nlt, status); }), -1);
  EXPECT_NE(status, 0);
  fio::close_all_units();
  const auto lis = lines_of("listing.txt");
  EXPECT_TRUE(has_line(lis, " ERROR: Error opening geometry file in grfinit"));
  EXPECT_TRUE(has_line(lis, " ERROR: Error writing to load output file"));
  // the failed file is gone; the complete one of the first run was kept as a backup when the
  // second was created
  EXPECT_FALSE(fs::exists(partial_name("run_loadG1.KTF")));
  EXPECT_FALSE(fs::exists("run_loadG1.KTF"));
  EXPECT_TRUE(fs::exists("run_loadG1.KTF.bak"));
  EXPECT_TRUE(result_file.failed);
}

}  // namespace
}  // namespace kelvo::fourier::test
