#pragma once
// The differential tests run twice: as they are, and with floating-point halting on
// (KELVO_TEST_HALTING set, as CTest's second registration does), where every conversion
// must give the same answers without a trap.
#include <bit>
#include <cstdint>
#include <cstdlib>

#include "platform/fpe.hpp"

namespace kelvo::fio::testing_halting {
inline const bool halting_on = [] {
  const char* h = std::getenv("KELVO_TEST_HALTING");
  if (h == nullptr || *h == '\0') return false;
  kelvo::set_my_ieee_modes(true, true, true);
  return true;
}();

// Classifies bit patterns by their bits alone: a test that makes values from random bits must
// not touch a signalling NaN with floating-point instructions, which would trap under halting.
inline bool finite_bits(std::uint32_t b) { return (b & 0x7F800000u) != 0x7F800000u; }
inline bool finite_bits(std::uint64_t b) { return (b & 0x7FF0000000000000ULL) != 0x7FF0000000000000ULL; }
inline bool nan_bits(std::uint32_t b) { return !finite_bits(b) && (b & 0x007FFFFFu) != 0; }
inline bool nan_bits(std::uint64_t b) { return !finite_bits(b) && (b & 0x000FFFFFFFFFFFFFULL) != 0; }
inline bool finite_value(float x) { return finite_bits(std::bit_cast<std::uint32_t>(x)); }
inline bool finite_value(double x) { return finite_bits(std::bit_cast<std::uint64_t>(x)); }
}  // namespace kelvo::fio::testing_halting
