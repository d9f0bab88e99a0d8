#pragma once
// Shared by the tests: a scratch folder per test case, whole-file reads and writes, and a body
// run with its text units open until it returns or stops.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <initializer_list>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include "platform/fio.hpp"
#include "platform/stop.hpp"
#include "platform/tests/scratch_root.hpp"

namespace kelvo::fio::test_support {

// A folder of the test's own: ctest may run the cases of one program one after the other in
// the same working folder, and a case must not see the files of another.
inline std::filesystem::path test_dir() {
  const auto* info = ::testing::UnitTest::GetInstance()->current_test_info();
  std::filesystem::path d =
      std::filesystem::current_path() / (std::string(info->test_suite_name()) + "_" + info->name());
  std::filesystem::remove_all(d);
  std::filesystem::create_directories(d);
  return d;
}

// The folder of the running test case below work_root(), made fresh; the '/' of a
// parameterised case's name becomes '_'.
inline std::filesystem::path fresh_case_dir() {
  const auto* info = ::testing::UnitTest::GetInstance()->current_test_info();
  std::string name = std::string(info->test_suite_name()) + "_" + info->name();
  for (char& c : name)
    if (c == '/') c = '_';
  const std::filesystem::path d = work_root() / name;
  std::filesystem::remove_all(d);
  std::filesystem::create_directories(d);
  return d;
}

// Each case runs in its fresh folder as the working directory and goes back after; fixtures
// with module state clear it in enter() and leave().
class InCaseDir : public ::testing::Test {
 protected:
  void SetUp() override {
    dir_ = fresh_case_dir();
    old_ = std::filesystem::current_path();
    std::filesystem::current_path(dir_);
    enter();
  }
  void TearDown() override {
    leave();
    std::filesystem::current_path(old_);
  }
  virtual void enter() {}
  virtual void leave() {}
  std::filesystem::path dir_, old_;
};

inline std::string slurp(const std::filesystem::path& p) {
  std::ifstream f(p, std::ios::binary);
  std::stringstream s;
  s << f.rdbuf();
  return s.str();
}

inline void spit(const std::filesystem::path& p, const std::string& bytes) {
  std::ofstream f(p, std::ios::binary);
  f << bytes;
}

inline std::vector<std::string> lines_of(const std::filesystem::path& p) {
  std::ifstream in(p);
  std::vector<std::string> v;
  for (std::string l; std::getline(in, l);) v.push_back(l);
  return v;
}

// Runs body with each unit open on a new text file of the working folder (unit, file name); the
// stop status of body, or -1 when it returned.
inline int run_with_text_units(std::initializer_list<std::pair<int, const char*>> files,
                               const std::function<void()>& body) {
  bool returned = false;
  const int s = run_until_stop([&] {
    for (const auto& [unit, file] : files) {
      fio::OpenSpec spec;
      spec.status = "REPLACE";
      spec.file = file;
      ASSERT_EQ(fio::OPEN(unit, spec), 0) << file;
    }
    body();
    returned = true;
  });
  return returned ? -1 : s;
}

}  // namespace kelvo::fio::test_support
