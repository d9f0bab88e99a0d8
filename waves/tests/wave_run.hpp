#pragma once
// Shared by the wave-object tests: wave input items with no wave file named, the input
// components' derived arrays, the arguments of GET_WAVES over them, and the listing's lines.
#include <gtest/gtest.h>

#include <memory>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

#include "waves/get_waves.hpp"
#include "waves/wave_inputs.hpp"

namespace wave_run {

struct Run {
  std::unique_ptr<kelvo::waves::WaveInputs> in = std::make_unique<kelvo::waves::WaveInputs>();
  kelvo::FArray<float, 1> omega{1000}, omega_e{1000}, k{1000};
  int npts = 0, nhalf = 0, noff = 0, noff_alloc = 0, nstep = 0, motion_unit = 0;
  Run() {
    for (std::string* f : {&in->IWAVE_FILE, &in->IWAVELEV_FILE, &in->IWAVELEVTAVI_FILE, &in->IVANTORSEA_FILE,
                           &in->FILE_TAVIWAVEHEADING})
      f->assign(1, '0');
    in->GRAV = 9.81f;
    in->ALENGTH = 100.0f;
    in->DENSITY = 1025.0f;
    in->SEA_DEPTH = -1.0f;
    in->WAVE_Z = true;
    kelvo::waves::sea_module = {in->SEA_DEPTH, in->WAVE_Z};  // for the routines called without GET_WAVES
  }
  // Component j of the input lists (solver units, deep water: k = omega^2).
  void component(int j, float om, float amp, float beta, float phase) {
    in->NOMEGA = std::max(in->NOMEGA, j);
    omega(j) = om, omega_e(j) = om, k(j) = om * om;
    in->AMPLTD(j) = amp, in->BETA(j) = beta, in->PHASE(j) = phase;
  }
  [[nodiscard]] kelvo::waves::GetWavesArgs args() {
    kelvo::waves::GetWavesArgs a{74, 6, 91, motion_unit, *in, omega, omega_e, k};
    a.npts = npts, a.nhalf = nhalf, a.noff = noff, a.noff_alloc = noff_alloc, a.nstep = nstep;
    return a;
  }
};

inline std::vector<std::string> lines(const std::string& text) {
  std::vector<std::string> v;
  std::istringstream s(text);
  for (std::string l; std::getline(s, l);) v.push_back(l);
  return v;
}

// The numbers of a text line, read until the first text that is not one.
inline std::vector<double> numbers(const std::string& line) {
  std::istringstream s(line);
  std::vector<double> v;
  for (double x; s >> x;) v.push_back(x);
  return v;
}

inline std::string trim(const std::string& s) {
  const auto b = s.find_first_not_of(' ');
  if (b == std::string::npos) return "";
  return s.substr(b, s.find_last_not_of(' ') - b + 1);
}

// An expected listing line: the text as written (after the leading blank of a list-directed
// record) and, when given, the value that follows it on the line.
struct Line {
  std::string text;
  std::optional<std::string> value = std::nullopt;
};

// The listing holds the lines in this order, one after the other from the first one found.
inline void expect_lines(const std::string& listing, const std::vector<Line>& want) {
  const auto got = lines(listing);
  std::size_t at = 0;
  while (at < got.size() && got[at].rfind(" " + want.front().text, 0) != 0) ++at;
  ASSERT_LT(at, got.size()) << "no line \"" << want.front().text << "\" in\n" << listing;
  for (const Line& w : want) {
    ASSERT_LT(at, got.size()) << "missing \"" << w.text << "\" in\n" << listing;
    const std::string& g = got[at++];
    ASSERT_EQ(g.rfind(" " + w.text, 0), 0u) << "line \"" << g << "\", expected \"" << w.text << "\"";
    const std::string rest = g.substr(1 + w.text.size());
    if (w.value) {
      EXPECT_EQ(trim(rest), *w.value) << g;
    } else {
      EXPECT_EQ(trim(rest), "") << g;
    }
  }
}

}  // namespace wave_run
