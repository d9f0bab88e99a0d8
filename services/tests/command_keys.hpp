#pragma once
// Shared by the program tests: the keys of a command line stored as a program entry stores them.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "services/args.hpp"

namespace kelvo::services::test_support {

// program: the name the entry is run as; keys: the command line after it. The entry's echo on
// stdout is swallowed.
inline void store_command_keys(const std::string& program, const std::vector<std::string>& keys) {
  arg_store = {};
  std::vector<std::string> list{program};
  list.insert(list.end(), keys.begin(), keys.end());
  testing::internal::CaptureStdout();
  (void)ParseCommandLine("", list);
  (void)testing::internal::GetCapturedStdout();
}

}  // namespace kelvo::services::test_support
