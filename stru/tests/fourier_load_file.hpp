#pragma once
// Shared by the tests on frequency-domain results: the load-transfer file of a kelvo_fourier run
// written by kelvo_fourier's own routines from module data set up here.
#include <gtest/gtest.h>

#include <complex>
#include <functional>
#include <string>

#include "database/records.hpp"
#include "fourier/datasets.hpp"
#include "fourier/fourier_main.hpp"
#include "fourier/groups.hpp"
#include "fourier/parameters.hpp"
#include "fourier/result_arrays.hpp"
#include "fourier/result_file.hpp"
#include "fourier/staged_files.hpp"
#include "fourier/result_kinds.hpp"
#include "snapshots/tests/snap_fixture.hpp"
#include "stru/tests/stru_fixture.hpp"

namespace kelvo::stru::test {

inline void reset_fourier_modules() {
  namespace fr = kelvo::fourier;
  fr::datasets_module = {};
  fr::groups_module = {};
  fr::fourier_parameters = {};
  fr::fourier_main_state = {};
  fr::result_kinds = {};
  fr::result_arrays = {};
  fr::result_file = {};
  database::records = {};
}

// One heading group of a free run analysed at 0.4, 0.6 and 0.8 rad/s, written at the output
// frequencies 0.4 and 0.8 as <prefix>_load...; the panels of `geometry` (the solver's geometry
// file run1_geo); `fill` sets the transfer functions of the three analysed frequencies
// (result_arrays: rao_motion(6, 3), tf_ltpres(npanel, 3), tf_ptfor(9, 3)).
struct FourierLoadFile {
  float heel = 0, trim = 0;  // degrees
  float length_scale = 1, mass_scale = 1;
  float heading = 0;         // radians
  float speed = 0;           // the speed group's (the file holds -speed)
  float ship_length = 0;
  int npanel = 2;
  std::string geometry;
  std::function<void(fourier::ResultArrays&)> fill;

  void write(const std::string& prefix) const {
    namespace fr = kelvo::fourier;
    fr::datasets_module.NDATASETS = 1;
    fr::datasets_module.datasets.resize(1);
    fr::Dataset& d = fr::datasets_module.datasets(1);
    d.run_kind = 3;
    d.GRAV = 9.81f;
    d.DENSITY = 1025.0f;
    d.FILEPR = fr::name_field("run1");
    d.tvg_heel = heel;
    d.tvg_trim = trim;
    d.wllen = ship_length;
    fr::GroupsModule& g = fr::groups_module;
    g.NSPEEDS = g.NHEADINGS = 1;
    g.speed_groups.resize(1);
    g.speed_groups(1).speed = speed;
    g.headings.resize(1);
    g.headings(1) = heading;
    g.outfreqs.resize(2);
    g.outfreqs(1) = 0.4f;
    g.outfreqs(2) = 0.8f;
    g.outfreqs_load = g.outfreqs;
    fr::FourierParameters& p = fr::fourier_parameters;
    p.NFREQS = p.NFREQS_LOAD = 2;
    p.INTER = 0;
    p.LENGTH_SCALE = length_scale;
    p.MASS_SCALE = mass_scale;
    fr::FourierMainModule& m = fr::fourier_main_state;
    m.NFREQ = 3;
    m.group_freq.resize(3);
    m.group_slot.resize(3);
    for (int i = 1; i <= 3; ++i) {
      m.group_freq(i) = 0.2f + 0.2f * static_cast<float>(i);
      m.group_slot(i) = i;
    }
    d.pf_points.resize(3, 3);
    fr::result_kinds.NPF = 3;
    fr::ResultArrays& r = fr::result_arrays;
    r.rao_motion.resize(6, 3);
    r.tf_ltpres.resize(npanel, 3);
    r.tf_ptfor.resize(9, 3);
    if (fill) fill(r);
    snapshots::test::spit("run1_geo", geometry);
    int nlt = 0, status = -1;
    fr::staged_files = {};
    ASSERT_EQ(run_with_listing([&] {
                fr::grfinit_lt(prefix + "_load", nlt, status);
                int refcount = 0;
                fr::write_ktf_lt(1, refcount, 3, 3, nlt);
                int failure = 0;
                EXPECT_TRUE(fr::end_result_file(fr::LOAD_RESULT_FILE_UNIT, failure));
                // the file takes its name as at the end of a complete run
                std::string message;
                EXPECT_EQ(fr::commit_result_files(message), 0) << message;
              }),
              -1);
    ASSERT_EQ(status, 0);
    database::records = {};
  }
};

}  // namespace kelvo::stru::test
