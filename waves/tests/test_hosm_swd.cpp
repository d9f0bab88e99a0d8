// The HOSM wave-field objects: construction and its refusals, hosm_get_info and close, and the
// time window of update_time over files written here, with amplitudes cubic in time (which the
// seventh-degree interpolation reproduces exactly).
#include <gtest/gtest.h>

#include <cmath>
#include <complex>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "input/tests/run_helpers.hpp"
#include "waves/hosm_swd.hpp"
#include "waves/tests/hosm_file.hpp"
#include "waves/tests/wave_run.hpp"

namespace w = kelvo::waves;
namespace fs = std::filesystem;
using kelvo::input::testing::run_case;
using wave_run::Line;
using Cf = std::complex<float>;
using Cd = std::complex<double>;

namespace {

using hosm_test::HosmFile;
using hosm_test::path_of;

// Amplitudes cubic in time, exact in single precision at the steps of dt = 0.5: value index v,
// potential (q 0, 1) or elevation (q 2, 3); q odd is the time derivative.
Cd cubic(int v, int q, double t) {
  // q = 1 goes back to 0 and q = 3 to 2, so a derivative uses the same coefficients as its
  // quantity.
  const int base = q - q % 2;  // the quantity whose derivative q is
  // The coefficients are all multiples of 1/16, so at times that are multiples of 0.5 the sums
  // have short binary fractions that a float holds without rounding.
  const double a = 0.25 * (v + 1), b = -0.5 + 0.125 * v, c = base == 2 ? 0.375 : -0.125, d = 0.0625 * (base + 1);
  // For v = 1 and t = 1 the potential is 0.0625 + 0.5625i and its derivative -0.4375 - 0.375i. The
  // even and odd branches have to stay exact derivatives of each other, because the interpolation
  // uses both.
  const double re = q % 2 == 0 ? a + b * t + c * t * t + d * t * t * t : b + 2 * c * t + 3 * d * t * t;
  const double im = q % 2 == 0 ? 1.0 - a * t + d * t * t : -a + 2 * d * t;
  return {re, im};
}

HosmFile cubic_file(int nx, int ny, int steps) {
  HosmFile f;
  f.nx = nx, f.ny = ny, f.nsteps = steps, f.steps_written = steps;
  // Steps are numbered from 1, so step k lies at file time (k - 1) * 0.5. The amplitudes fit the
  // cubic only while the file keeps its step of 0.5.
  f.value = [](int k, int q, int v) {
    const Cd c = cubic(v, q, (k - 1) * 0.5);
    return Cf(static_cast<float>(c.real()), static_cast<float>(c.imag()));
  };
  return f;
}

TEST(HosmConstruction, RefusalsWriteTheirLinesAndStop) {
  struct Case {
    const char* name;
    // Changes the default file before it is written, so each case spells out only what makes it
    // fail.
    std::function<void(HosmFile&)> edit;
    bool short_crested;
    float t0;
    w::HosmOptions options;
    std::size_t drop;
    // A function of the path, because most of the messages name the input file.
    std::function<std::vector<Line>(const std::string&)> lines;
  };
  const char* c1 = "ERROR in HOSM_swd_1d :: constructor";
  const char* c2 = "ERROR in HOSM_swd_2d :: constructor";
  const auto none = [](HosmFile&) {};
  w::HosmOptions nx3, ny2;
  // Each request is one above what the files of these cases hold, 2 in x and 1 in y, the smallest
  // value that must be refused.
  nx3.nx_request = 3, ny2.ny_request = 2;
  const std::vector<Case> cases = {
      {"negative_t0", none, false, -0.5f, {}, 0,
       [&](const std::string&) {
         return std::vector<Line>{{c1}, {"The temporal seed t0 should be zero or positive"}, {"t0 = -0.500000000"}};
       }},
      {"fmt_2", [](HosmFile& f) { f.fmt = 2; }, false, 0.0f, {}, 0,
       [&](const std::string& p) { return std::vector<Line>{{c1}, {"Input file: " + p}, {"fmt = 2"}}; }},
      {"fmt_2_short", [](HosmFile& f) { f.fmt = 2, f.ny = 1; }, true, 0.0f, {}, 0,
       [&](const std::string& p) { return std::vector<Line>{{c2}, {"Input file: " + p}, {"fmt = 2"}}; }},
      {"x_request_above", none, false, 0.0f, nx3, 0,
       [&](const std::string& p) {
         return std::vector<Line>{{c1}, {"Input file: " + p}, {"Number of spectral components in SWD file = 2"},
                                  {"Number of requested spectral components   = 3"}};
       }},
      {"long_crested_negative_ny", [](HosmFile& f) { f.ny = -1; }, false, 0.0f, {}, 0,
       [&](const std::string& p) {
         return std::vector<Line>{{c1}, {"Input file: " + p}, {"Number of spectral components in y-dir SWD file = -1"},
                                  {"This class can only handle long crested seas!"}};
       }},
      {"short_x_request_above", [](HosmFile& f) { f.ny = 1; }, true, 0.0f, nx3, 0,
       [&](const std::string& p) {
         return std::vector<Line>{{c2}, {"Input file: " + p}, {"Number of spectral components in SWD file (x-dir) = 2"},
                                  {"Number of requested spectral components (x-dir)   = 3"}};
       }},
      {"short_y_request_above", [](HosmFile& f) { f.ny = 1; }, true, 0.0f, ny2, 0,
       [&](const std::string& p) {
         return std::vector<Line>{{c2}, {"Input file: " + p}, {"Number of spectral components in SWD file (y-dir) = 1"},
                                  {"Number of requested spectral components (y-dir)   = 2"}};
       }},
      // the end of the file inside the header or inside the first three steps
      {"ends_in_header", [](HosmFile& f) { f.steps_written = 0; }, false, 0.0f, {}, 10,
       [&](const std::string& p) { return std::vector<Line>{{c1}, {"Not able to read data from:" + p}}; }},
      {"ends_in_step_3", [](HosmFile& f) { f.steps_written = 3; }, false, 0.0f, {}, 4,
       [&](const std::string& p) { return std::vector<Line>{{c1}, {"Not able to read data from:" + p}}; }},
      {"negative_nx", [](HosmFile& f) { f.nx = -1; }, false, 0.0f, {}, 0,
       [&](const std::string& p) {
         return std::vector<Line>{{c1}, {"Input file: " + p}, {"Number of spectral components in SWD file = -1"},
                                  {"A negative number of spectral components cannot be read."}};
       }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const std::string p = path_of(std::string(c.name) + ".hosm");
    HosmFile f;
    c.edit(f);
    f.write(p, c.drop);
    // The constructor itself has to stop the run. The object is local to its branch, so nothing is
    // left over from one case to the next.
    auto r = run_case(std::string("hosm_refuse_") + c.name, [&] {
      if (c.short_crested)
        w::HOSM_swd_2d o(p, 0.0f, 0.0f, c.t0, 0.0f, c.options);
      else
        w::HOSM_swd_1d o(p, 0.0f, 0.0f, c.t0, 0.0f, c.options);
    });
    EXPECT_EQ(r.status, 0);
    wave_run::expect_lines(r.listing, c.lines(p));
  }
  for (const bool two : {false, true}) {
    // This path is not written before the calls, so the failure comes from opening the file and
    // not from reading it.
    const std::string p = path_of("absent.hosm");
    auto r = run_case("hosm_refuse_absent", [&] {
      if (two)
        w::HOSM_swd_2d o(p, 0.0f, 0.0f, 0.0f, 0.0f);
      else
        w::HOSM_swd_1d o(p, 0.0f, 0.0f, 0.0f, 0.0f);
    });
    EXPECT_EQ(r.status, 0);
    // The short-crested class reports a missing file under a different routine name than its other
    // refusals, so the expected first line depends on the class.
    wave_run::expect_lines(r.listing, {{two ? "ERROR in HOSM_self :: constructor" : c1}, {"Not able to open:"}, {p}});
  }
}

TEST(HosmConstruction, AcceptedFilesAndTheirFields) {
  struct Case {
    const char* name;
    std::string cid;
    int nx, ny, nx_request, ny_request;
    int nx_use, ny_use;
  };
  // A request of -1 takes the file's count, 0 takes none and a positive one takes that many. The
  // row short_ny_1 asks for no y modes of a file that has them, and the object must still be the
  // short-crested one.
  const std::vector<Case> cases = {
      {"nid_0", "", 2, 0, -1, -1, 2, 0},     {"nid_1", "x", 2, 0, 2, -1, 2, 0},
      {"nid_5", "swell", 3, 0, 0, -1, 0, 0}, {"nx_0", "ab", 0, 0, -1, -1, 0, 0},
      {"short_ny_1", "ab", 2, 1, 2, 0, 2, 0}, {"short_all", "ab", 1, 2, -1, -1, 1, 2},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const std::string p = path_of(std::string(c.name) + ".hosm");
    HosmFile f = cubic_file(c.nx, c.ny, 5);
    f.cid = c.cid;
    f.write(p);
    w::HosmOptions o;
    o.nx_request = c.nx_request, o.ny_request = c.ny_request;
    std::unique_ptr<w::HOSM_SWD> obj;
    // Construction goes through run_case so that an unexpected refusal shows up as a status with
    // its listing. Status -1 means that the body ran to its end, and only then may obj be used.
    auto r = run_case(std::string("hosm_accept_") + c.name, [&] {
      if (c.ny >= 1)
        obj = std::make_unique<w::HOSM_swd_2d>(p, 1.0f, 2.0f, 0.0f, 90.0f, o);
      else
        obj = std::make_unique<w::HOSM_swd_1d>(p, 1.0f, 2.0f, 0.0f, 90.0f, o);
    });
    ASSERT_EQ(r.status, -1) << r.listing;
    // The last character of the identifier is dropped: "swell" is kept as "swel", while an
    // identifier of one character or none gives an empty string.
    EXPECT_EQ(obj->cid, c.cid.size() >= 2 ? c.cid.substr(0, c.cid.size() - 1) : "");
    EXPECT_EQ(obj->nx_use, c.nx_use);
    EXPECT_EQ(obj->ny_use, c.ny_use);
    EXPECT_EQ(obj->value_bytes, 8);
    // The constructor has already read the first three steps, which is why a file ending inside
    // step 3 is refused there and not in update_time.
    EXPECT_EQ(obj->newest_step, 3);
    EXPECT_EQ(obj->ring_head, 1);
    EXPECT_NEAR(obj->sin_beta, 1.0, 1e-15);
    // slot 1: the parabola through steps 1 to 3 one step back; slots 2 to 4: steps 1 to 3
    const int first = c.ny >= 1 ? 0 : 1;
    for (int q = 0; q < 4; ++q)
      for (int v = 0; v < obj->stored_values(); ++v) {
        for (int slot = 2; slot <= 4; ++slot) EXPECT_EQ(obj->stored(q, v, slot), f.value(slot - 1, q, v + first));
        const Cf x2 = obj->stored(q, v, 2), x3 = obj->stored(q, v, 3), x4 = obj->stored(q, v, 4);
        // The parabola through three equally spaced values f1, f2, f3 has f3 + 3 (f1 - f2) one
        // step before f1. For 1, 4, 9 this is 9 + 3 (1 - 4) = 0. It fills the slot before the
        // first step, for which the file has no data.
        EXPECT_EQ(obj->stored(q, v, 1), Cf(x4.real() + 3.0f * (x2.real() - x3.real()),
                                           x4.imag() + 3.0f * (x2.imag() - x3.imag())));
      }
  }
}

TEST(HosmConstruction, InfoAndClose) {
  const std::string p = path_of("info.hosm");
  HosmFile f = cubic_file(4, 2, 3);
  f.dt = 2.0f, f.dkx = 0.5f, f.dky = 0.25f, f.depth = 80.0f, f.prog = "hosm 3.1";
  f.write(p);
  struct Case {
    int ny_request;
    float shortest, longest;
  };
  // The shortest wave belongs to the largest wave number in use, the longest to the smallest
  // spacing in use. With all modes these are hypot(2, 0.5) and 0.25, giving about 3.05 and 25.1;
  // without y modes they are 2 and 0.5, giving about 3.14 and 12.6.
  for (const Case& c : {Case{-1, static_cast<float>(2 * M_PI / std::hypot(4 * 0.5, 2 * 0.25)),
                             static_cast<float>(2 * M_PI / 0.25)},
                        Case{0, static_cast<float>(2 * M_PI / 2.0), static_cast<float>(2 * M_PI / 0.5)}}) {
    SCOPED_TRACE(c.ny_request);
    w::HosmOptions o;
    o.ny_request = c.ny_request;
    w::HOSM_swd_2d obj(p, 0.0f, 0.0f, 0.0f, 0.0f, o);
    w::HosmInfo info;
    obj.hosm_get_info(info);
    // Three steps of 2 s end at 4 s, and the reported end lies a little inside that.
    EXPECT_FLOAT_EQ(info.tmax, 3.999998f);
    EXPECT_EQ(info.prog, "hosm 3.1");
    EXPECT_EQ(info.nx, 4);
    // The info gives the counts of the file: ny stays 2 even when no y modes are in use.
    EXPECT_EQ(info.ny, 2);
    EXPECT_EQ(info.nsteps, 3);
    EXPECT_EQ(info.depth, 80.0f);
    EXPECT_FLOAT_EQ(info.shortest, c.shortest);
    EXPECT_FLOAT_EQ(info.longest, c.longest);
    EXPECT_EQ(info.order, 3);
    obj.close();
    EXPECT_EQ(obj.file, "0");
    EXPECT_EQ(obj.nx, 0);
    EXPECT_EQ(obj.ny_use, 0);
  }
}

// The current amplitudes of a long-crested object against the cubic: value index j - 1 of the
// current arrays holds file value j.
void expect_cubic_1d(const w::HOSM_SWD& o, double tf, int nx_use) {
  for (int q = 0; q < 4; ++q)
    for (int j = 1; j <= nx_use; ++j) {
      // The long-crested object leaves out file value 0, hence the index j - 1 against value j of
      // the cubic.
      const Cd want = cubic(j, q, tf), got = o.current(q, j - 1);
      // So tight a bound is possible because the stored floats are exact at the steps and the
      // current amplitudes are held in double.
      EXPECT_NEAR(got.real(), want.real(), 1e-11) << "q " << q << " j " << j << " t " << tf;
      EXPECT_NEAR(got.imag(), want.imag(), 1e-11) << "q " << q << " j " << j << " t " << tf;
    }
}

TEST(HosmWindow, CubicAmplitudesThroughTheWholeFile) {
  const std::string p = path_of("window.hosm");
  cubic_file(3, 0, 8).write(p);  // file times 0 .. 3.5 s
  // The offset t0 is added to each simulation time, so the request -0.25 is file time 0 and not a
  // time before the file.
  w::HOSM_swd_1d o(p, 0.0f, 0.0f, 0.25f, 0.0f);
  struct Step {
    float t;           // simulation time (t0 = 0.25)
    int newest, read;  // newest step and steps read afterwards
  };
  // t = 0 at file time 0.25; on the steps; a repeat; jumps; the end found in the last call
  for (const Step& s : std::vector<Step>{{-0.25f, 3, 3}, {-0.1f, 3, 3}, {0.25f, 3, 3}, {0.25f, 3, 3},
                                         {0.7f, 4, 4}, {1.9f, 7, 7}, {2.75f, 8, 8}, {3.25f, 9, 8}}) {
    SCOPED_TRACE(s.t);
    o.update_time(s.t);
    // The window reaches two steps beyond the interval's lower step, counted as file time / 0.5
    // rounded up, plus 2. File time 2.15 is 4.3 steps, so 5 + 2 = 7. A time exactly on a step
    // belongs to the interval that ends there: 3.0 is 6 steps and gives 8.
    EXPECT_EQ(o.newest_step, s.newest);
    // The last request, at file time 3.5, calls for step 9 of a file with 8. The window still
    // advances, the count of steps read stays at 8, and eof_reached is set.
    EXPECT_EQ(o.steps_read, s.read);
    EXPECT_DOUBLE_EQ(o.t_file, s.t + 0.25);
    expect_cubic_1d(o, s.t + 0.25, 3);
  }
  EXPECT_TRUE(o.eof_reached);
}

TEST(HosmWindow, StartValuesEqualTheFirstStoredStep) {
  const std::string p = path_of("start.hosm");
  const HosmFile f = cubic_file(2, 0, 6);
  f.write(p);
  {  // a file time in (-dt, 0): the first interval's polynomial continued below a = 0
    w::HOSM_swd_1d early(p, 0.0f, 0.0f, 0.0f, 0.0f);
    early.update_time(-0.2f);
    EXPECT_EQ(early.newest_step, 3);
    // The object's own file time is used, since -0.2 as a float is not exactly -0.2 and the cubic
    // has to be taken at the same time.
    expect_cubic_1d(early, early.t_file, 2);
  }
  w::HOSM_swd_1d o(p, 0.0f, 0.0f, 0.0f, 0.0f);
  // The first step must come back bit for bit. Steps 2 and 3 lie at the upper end of their
  // intervals, where the polynomial is summed from several terms, so a small rounding is allowed.
  for (const int k : {0, 1, 2}) {  // t = k dt: step k + 1
    o.update_time(0.5f * k);
    for (int q = 0; q < 4; ++q)
      for (int j = 1; j <= 2; ++j)
        EXPECT_NEAR(std::abs(o.current(q, j - 1) - Cd(f.value(k + 1, q, j))), 0.0, k == 0 ? 0.0 : 1e-12) << k << " " << q;
  }
}

TEST(HosmWindow, ShortCrestedHalvesAndComponentsInUse) {
  const std::string p = path_of("short.hosm");
  cubic_file(2, 1, 6).write(p);
  for (const int ny_request : {-1, 0}) {
    SCOPED_TRACE(ny_request);
    w::HosmOptions opt;
    // One of the two x modes is in use, with all y modes or none, so that the entries left out can
    // be checked in both directions.
    opt.ny_request = ny_request, opt.nx_request = 1;
    w::HOSM_swd_2d o(p, 0.0f, 0.0f, 0.0f, 0.0f, opt);
    o.update_time(1.3f);
    const int w3 = 3;  // 2 ny + 1
    for (int q = 0; q < 4; ++q)
      for (int jx = 0; jx <= 2; ++jx)
        for (int k = 0; k <= 1; ++k) {
          // The object keeps two values per entry, for +k and -k, with k = 0 .. ny running
          // fastest.
          const int c1 = 2 * (k + 2 * jx);
          const bool used = jx <= 1 && k <= o.ny_use;
          if (!used) {
            // The arrays keep the size of the file's counts, and the part not in use must read as
            // zero.
            EXPECT_EQ(o.current(q, c1), Cd(0.0)) << "entry beyond the counts in use";
            continue;
          }
          // In the file y index m is at place m + 1 of a row of three. For jx = 1, k = 1 the two
          // halves are file values 5 and 3.
          const Cd plus = cubic((k + 1) + w3 * jx, q, o.t_file), minus = cubic((-k + 1) + w3 * jx, q, o.t_file);
          EXPECT_NEAR(std::abs(o.current(q, c1) - plus), 0.0, 1e-11) << q << " " << jx << " " << k;
          // For k = 0 both halves would be the same mode, so the second one stays zero and the
          // mode is not counted twice.
          if (k == 0)
            EXPECT_EQ(o.current(q, c1 + 1), Cd(0.0));
          else
            EXPECT_NEAR(std::abs(o.current(q, c1 + 1) - minus), 0.0, 1e-11) << q << " " << jx << " " << k;
        }
  }
}

TEST(HosmWindow, RefusedTimes) {
  struct Case {
    const char* name;
    int steps;  // in the file
    // The last time is the one to be refused; those before it must be accepted.
    std::vector<float> times;
    std::vector<Line> lines;
  };
  const char* c1 = "ERROR in HOSM_swd_1d :: update_time";
  // With a step of 0.5, time 1.2 lies in the interval from 1.0 to 1.5, so 0.9 is too early. A
  // request at -0.5 is refused, while times between that and 0 are accepted. Eight steps end at
  // 3.5, which is still served, and six at 2.5.
  const std::vector<Case> cases = {
      {"back_into_previous_interval", 8, {1.2f, 0.9f},
       {{c1}, {"Time sequence is decreasing!"}, {"Requested time is before current time window in memory."}}},
      {"at_minus_dt_on_the_first_call", 8, {-0.5f}, {{c1}, {"Time sequence is decreasing!"}}},
      {"beyond_the_last_step", 8, {3.5f, 3.51f}, {{c1}, {"Not enough time steps in swd-file:"}}},
      {"file_ends_before_a_jump", 6, {4.0f}, {{c1}, {"Not enough time steps in swd-file:"}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const std::string p = path_of(std::string(c.name) + ".hosm");
    cubic_file(2, 0, c.steps).write(p);
    // Declared outside the body, so the count is still there after update_time has stopped the
    // run.
    std::vector<double> served;
    auto r = run_case(std::string("hosm_time_") + c.name, [&] {
      w::HOSM_swd_1d o(p, 0.0f, 0.0f, 0.0f, 0.0f);
      for (const float t : c.times) {
        o.update_time(t);
        served.push_back(t);
      }
    });
    EXPECT_EQ(r.status, 0);
    // All times but the last were served, so the stop came at the intended call and not sooner.
    EXPECT_EQ(served.size(), c.times.size() - 1);
    wave_run::expect_lines(r.listing, c.lines);
  }
  // the window's bounds in the decreasing message, on the requested time's axis
  const std::string p = path_of("bounds.hosm");
  cubic_file(2, 0, 8).write(p);
  auto r = run_case("hosm_time_bounds", [&] {
    w::HOSM_swd_1d o(p, 0.0f, 0.0f, 0.5f, 0.0f);
    o.update_time(1.2f);
    o.update_time(0.6f);
  });
  // Request 1.2 is file time 1.7, inside the file interval from 1.5 to 2.0. Less t0 = 0.5 this is
  // the printed 1.0 to 1.5, and 0.6 lies before it.
  EXPECT_NE(r.listing.find(" Time window in memory = [1.000,1.500]"), std::string::npos) << r.listing;
}

// Two objects on one file keep their own windows: one advanced to the end leaves the other
// at its start.
TEST(HosmWindow, EachObjectKeepsItsOwnWindow) {
  const std::string p = path_of("two.hosm");
  cubic_file(2, 0, 6).write(p);
  w::HOSM_swd_1d a(p, 0.0f, 0.0f, 0.0f, 0.0f);
  w::HOSM_swd_1d b(p, 0.0f, 0.0f, 0.0f, 0.0f);
  // Time 2.4 is 4.8 steps, so the window wants step 7 of a file with six and finds the end.
  a.update_time(2.4f);
  EXPECT_TRUE(a.eof_reached);
  b.update_time(0.3f);
  EXPECT_FALSE(b.eof_reached);
  EXPECT_EQ(b.steps_read, 3);
  expect_cubic_1d(b, b.t_file, 2);
  // The second object still reads its way to the last step, although the first one has been at the
  // end of the same file.
  b.update_time(2.5f);
  expect_cubic_1d(b, b.t_file, 2);
}

}  // namespace

namespace {

// A jump of ten steps: the window moves by position over the steps it does not need and reads
// the last four; the values come out of the right steps.
TEST(HosmWindow, LongJumpPassesOverTheStepsItDoesNotNeed) {
  const std::string p = path_of("jump.hosm");
  for (const bool two : {false, true}) {
    SCOPED_TRACE(two);
    cubic_file(2, two ? 1 : 0, 20).write(p);
    std::unique_ptr<w::HOSM_SWD> o;
    if (two)
      o = std::make_unique<w::HOSM_swd_2d>(p, 0.0f, 0.0f, 0.0f, 0.0f);
    else
      o = std::make_unique<w::HOSM_swd_1d>(p, 0.0f, 0.0f, 0.0f, 0.0f);
    o->update_time(0.2f);
    o->update_time(5.1f);  // s = 10.2: steps 10 to 13 needed
    EXPECT_EQ(o->newest_step, 13);
    // The steps passed over count as read: the number is the position in the file, not how many
    // records were loaded.
    EXPECT_EQ(o->steps_read, 13);
    // The ring has four slots, so ten advances from slot 1 give (1 - 1 + 10) % 4 + 1 = 3.
    EXPECT_EQ(o->ring_head, 3);  // ten advances from 1
    if (!two) {
      expect_cubic_1d(*o, o->t_file, 2);
    } else {
      // Entry jx = 1, k = 1: index 6 in the current array is file value 5.
      const Cd got = o->current(0, 2 * (1 + 2 * 1)), want = cubic((1 + 1) + 3 * 1, 0, o->t_file);
      EXPECT_NEAR(std::abs(got - want), 0.0, 1e-11);
    }
    // Step 20 is at 19 * 0.5 = 9.5, the latest time this file can serve.
    o->update_time(9.5f);  // the last stored step, through a second jump
    EXPECT_EQ(o->steps_read, 20);
    EXPECT_TRUE(o->eof_reached);
  }
}

}  // namespace
