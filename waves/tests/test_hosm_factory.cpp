// The factory of the HOSM wave-field objects: which object a header gives, the refusals of the
// header query and of the factory, and the defaults it hands to the constructor.
#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "input/tests/run_helpers.hpp"
#include "waves/hosm_factory.hpp"
#include "waves/tests/hosm_file.hpp"
#include "waves/tests/wave_run.hpp"

namespace w = kelvo::waves;
using hosm_test::HosmFile;
using hosm_test::path_of;
using kelvo::input::testing::run_case;
using wave_run::Line;

namespace {

TEST(HosmFactory, TheHeaderChoosesTheObject) {
  struct Case {
    const char* name;
    int ny, fmt, impl;
    bool two_d;
  };
  // The header's ny decides: 0 gives the one-dimensional class, 1 or more the two-dimensional one.
  // An impl of 0 leaves that choice to the factory.
  const std::vector<Case> cases = {
      {"ny_0", 0, 1, 0, false}, {"ny_1", 1, 1, 0, true}, {"ny_3_impl_0", 3, 1, 0, true}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    HosmFile f;
    f.ny = c.ny, f.fmt = c.fmt;
    const std::string p = path_of(std::string("factory_") + c.name + ".hosm");
    f.write(p);
    std::unique_ptr<w::HOSM_SWD> obj;
    w::HosmAllocateOptions o;
    o.impl_request = c.impl;
    auto r = run_case(std::string("hosm_factory_") + c.name, [&] { w::hosm_swd_allocate(obj, p, 1.0f, 2.0f, 0.5f, 30.0f, o); });
    ASSERT_EQ(r.status, -1) << r.listing;
    ASSERT_TRUE(obj);
    // Both casts are needed: together they show that the object is of one class and not of the
    // other.
    EXPECT_EQ(dynamic_cast<w::HOSM_swd_2d*>(obj.get()) != nullptr, c.two_d);
    EXPECT_EQ(dynamic_cast<w::HOSM_swd_1d*>(obj.get()) != nullptr, !c.two_d);
    // The header query leaves its findings in the shared hosm_swd_f, which must agree with the
    // object built.
    EXPECT_EQ(w::hosm_swd_f.impl_swd, c.two_d ? 2 : 1);
    EXPECT_EQ(w::hosm_swd_f.header.dim_class, c.two_d ? 2 : 1);
    // the factory's defaults: density 1025, every mode
    EXPECT_EQ(obj->rho, 1025.0);
    // Without a request the object uses the mode count of the header, 2 in x for this file.
    EXPECT_EQ(obj->nx_use, f.nx);
    EXPECT_EQ(obj->ny_use, c.two_d ? c.ny : 0);
    EXPECT_EQ(obj->x0, 1.0);
    EXPECT_EQ(obj->t0, 0.5);
  }
  // the arguments given reach the object
  HosmFile f;
  // Four modes in the file and three requested, so the result 3 can be neither the file's own
  // count nor the writer's default of 2.
  f.nx = 4;
  const std::string p = path_of("factory_given.hosm");
  f.write(p);
  std::unique_ptr<w::HOSM_SWD> obj;
  w::HosmAllocateOptions o;
  o.rho = 1000.0f, o.nx_request = 3;
  auto r = run_case("hosm_factory_given", [&] { w::hosm_swd_allocate(obj, p, 0.0f, 0.0f, 0.0f, 0.0f, o); });
  ASSERT_EQ(r.status, -1) << r.listing;
  EXPECT_EQ(obj->rho, 1000.0);
  EXPECT_EQ(obj->nx_use, 3);
}

// The first line of each listing tells which stage refused: the header query, a constructor or the
// factory itself.
TEST(HosmFactory, RefusalsWriteTheirLinesAndStop) {
  const char* query = "ERROR in HOSM_swd_f :: get_swd_data";
  struct Case {
    const char* name;
    std::function<void(HosmFile&)> edit;
    // 44 bytes are the two texts of 20 and the 4-byte flag. 60 bytes go on through the length, the
    // 3 letters of cid, grav and aux (59 in total) and end one byte into nx, so the header query
    // fails there.
    std::size_t keep;  // bytes of the file kept, 0: all
    int impl;
    std::function<std::vector<Line>(const std::string&)> lines;
  };
  const std::vector<Case> cases = {
      // no object reads a long-crested file of fmt 2: refused where the flag is read
      {"fmt_2_long", [](HosmFile& f) { f.fmt = 2; }, 0, 0,
       [&](const std::string&) { return std::vector<Line>{{query}, {"Unknown fmt flag:", "2"}}; }},
      {"fmt_2_short", [](HosmFile& f) { f.fmt = 2, f.ny = 1; }, 0, 0,
       [&](const std::string& p) {
         // The query lets fmt 2 pass when ny is 1, and the two-dimensional constructor is the one
         // to refuse it.
         return std::vector<Line>{{"ERROR in HOSM_swd_2d :: constructor"}, {"Input file: " + p}, {"fmt = 2"}};
       }},
      // refused before nid is read: the file ends right after the flag
      {"fmt_3", [](HosmFile& f) { f.fmt = 3; }, 44, 0,
       [&](const std::string&) { return std::vector<Line>{{query}, {"Unknown fmt flag:", "3"}}; }},
      {"ny_negative", [](HosmFile& f) { f.ny = -1; }, 0, 0,
       [&](const std::string& p) {
         // A negative ny is not 1 or more, so the one-dimensional class is chosen, and its
         // constructor turns the file down.
         return std::vector<Line>{{"ERROR in HOSM_swd_1d :: constructor"},
                                  {"Input file: " + p},
                                  {"Number of spectral components in y-dir SWD file = -1"},
                                  {"This class can only handle long crested seas!"}};
       }},
      {"header_cut", [](HosmFile&) {}, 60, 0,
       [&](const std::string& p) { return std::vector<Line>{{query}, {"Not able to read data from:" + p}}; }},
      {"impl_1", [](HosmFile&) {}, 0, 1,
       [&](const std::string&) {
         // Asking for a class is refused even when it is the one the header would give: here ny is
         // 0 and impl 1, in the next case ny is 2 and impl 2.
         return std::vector<Line>{{"Programming error detected in HOSM_swd_f_def::hosm_swd_allocate"},
                                  {"impl_swd is not automatically assigned!"}};
       }},
      {"impl_2", [](HosmFile& f) { f.ny = 2; }, 0, 2,
       [&](const std::string&) {
         return std::vector<Line>{{"Programming error detected in HOSM_swd_f_def::hosm_swd_allocate"},
                                  {"impl_swd is not automatically assigned!"}};
       }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    HosmFile f;
    c.edit(f);
    const std::string p = path_of(std::string("factory_refuse_") + c.name + ".hosm");
    f.write(p);
    // The complete file is written first and then shortened, so the bytes that remain are those of
    // a valid header.
    if (c.keep > 0) std::filesystem::resize_file(p, c.keep);
    std::unique_ptr<w::HOSM_SWD> obj;
    w::HosmAllocateOptions o;
    o.impl_request = c.impl;
    auto r = run_case(std::string("hosm_factory_refuse_") + c.name,
                      [&] { w::hosm_swd_allocate(obj, p, 0.0f, 0.0f, 0.0f, 0.0f, o); });
    EXPECT_EQ(r.status, 0);
    wave_run::expect_lines(r.listing, c.lines(p));
    // A refusal at any of these stages must leave the caller's pointer empty.
    EXPECT_FALSE(obj);
  }
  // This name is never written; path_of creates just the directory. The call also leaves out the
  // options, which have a default.
  const std::string absent = path_of("factory_absent.hosm");
  std::unique_ptr<w::HOSM_SWD> obj;
  auto r = run_case("hosm_factory_absent", [&] { w::hosm_swd_allocate(obj, absent, 0.0f, 0.0f, 0.0f, 0.0f); });
  EXPECT_EQ(r.status, 0);
  wave_run::expect_lines(r.listing, {{query}, {"Not able to open:"}, {absent}});
}

}  // namespace
