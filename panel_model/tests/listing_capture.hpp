#pragma once
// Runs a call with a listing unit opened on a file of the test's scratch folder and hands back
// what was written there, and whether (and with which status) the call stopped the run.
#include <gtest/gtest.h>

#include <fstream>
#include <functional>
#include <sstream>
#include <string>

#include "platform/fio.hpp"
#include "platform/stop.hpp"

namespace listing_capture {

inline constexpr int LIS = 61;

struct Outcome {
  bool stopped = false;
  int status = -1;
  std::string text;  // the listing lines, '\n'-terminated
};

inline Outcome run(const std::function<void(int lis)>& call, const std::string& file = "capture.lis") {
  kelvo::fio::OpenSpec spec;
  spec.file = file;
  spec.status = "REPLACE";
  EXPECT_EQ(kelvo::fio::OPEN(LIS, spec), 0);
  Outcome o;
  try {
    call(LIS);
  } catch (const kelvo::ProgramStop& s) {
    o.stopped = true;
    o.status = s.status;
  }
  EXPECT_EQ(kelvo::fio::CLOSE(LIS), 0);
  std::ifstream in(file);
  std::stringstream ss;
  ss << in.rdbuf();
  o.text = ss.str();
  return o;
}

inline bool has(const Outcome& o, const std::string& s) { return o.text.find(s) != std::string::npos; }

}  // namespace listing_capture
