#pragma once
// Shared by the tests: a scratch folder per test case and whole-file reads and writes.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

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

// The folder of the running test case below $KELVO_TEST_WORKDIR (or the working folder), made
// fresh; the '/' of a parameterised case's name becomes '_'.
inline std::filesystem::path fresh_case_dir() {
  const auto* info = ::testing::UnitTest::GetInstance()->current_test_info();
  const char* w = std::getenv("KELVO_TEST_WORKDIR");
  std::string name = std::string(info->test_suite_name()) + "_" + info->name();
  for (char& c : name)
    if (c == '/') c = '_';
  const std::filesystem::path d = std::filesystem::absolute(std::filesystem::path(w ? w : ".")) / name;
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

}  // namespace kelvo::fio::test_support
