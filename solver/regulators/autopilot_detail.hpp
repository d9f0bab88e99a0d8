#pragma once
// Helpers of the auto-pilot, the manoeuvring stations and the rudder log, used only inside the
// solver folder: list-directed records on debug.log and on the listing, and the error stop.
#include <cstddef>
#include <initializer_list>
#include <string_view>

#include "platform/fio.hpp"
#include "platform/lapack.hpp"
#include "platform/rounded_pi.hpp"
#include "platform/stop.hpp"
#include "solver/core/run_units.hpp"

namespace kelvo::solver::pilot_detail {

inline constexpr int kDebugUnit = DEBUG_UNIT;  // debug.log
inline constexpr float kDeg = 57.295776f;  // degrees per radian
inline constexpr float kPi = rounded_pi::kPi;
// A record of the navigation log: the experiment index and its seven states.
inline constexpr std::string_view kNavRecordFormat = "(I5,1P,7E12.4)";

// "ERROR: Not able to write into debug.log." on the listing and the stop (status 0).
[[noreturn]] void debug_write_failed(int lis);

// One list-directed record on debug.log; a failed write stops the run.
template <class... T>
void trace(int lis, const T&... v) {
  fio::Writer w(kDebugUnit, "*");
  (w << ... << v);
  if (w.finish() != 0) debug_write_failed(lis);
}

// One list-directed record per text on the unit (the listing: its status is not looked at).
void lines(int unit, std::initializer_list<std::string_view> texts);
// The lines on the listing, then the stop (status 0).
[[noreturn]] void stop_with(int lis, std::initializer_list<std::string_view> texts);

}  // namespace kelvo::solver::pilot_detail
