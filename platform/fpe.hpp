#pragma once
// Floating-point halting: the first invalid operation, overflow or division by zero ends the
// run at the instruction that raised it, with a message instead of a silent result.
#include <fenv.h>

namespace kelvo {

// The whole floating-point status of the calling thread: halting modes, exception flags and
// rounding. A computation that must run without halting saves it, switches halting off and
// puts it back afterwards, whatever happened in between.
struct FpStatus {
  fenv_t env;
};
[[nodiscard]] FpStatus save_fp_status();
void restore_fp_status(const FpStatus& s);
// Halting off for invalid operation, overflow and division by zero, and their flags cleared.
void halting_off_and_flags_cleared();

// Saves the status on construction, switches halting off, and restores the status when it
// goes out of scope (also when a stop unwinds through it).
class FpHaltingOff {
 public:
  FpHaltingOff() : saved_(save_fp_status()) { halting_off_and_flags_cleared(); }
  ~FpHaltingOff() { restore_fp_status(saved_); }
  FpHaltingOff(const FpHaltingOff&) = delete;
  FpHaltingOff& operator=(const FpHaltingOff&) = delete;

 private:
  FpStatus saved_;
};

// Switches halting on or off for invalid operation, overflow and division by zero, in that
// order. A request for halting that the platform cannot honour writes
//   Error detected in set_my_ieee_modes
//   Compiler does not support halt_<kind>=.true.
// to standard output and stops the run with status 0; the kinds after it are left as they
// are. Underflow and inexact results are never touched.
void set_my_ieee_modes(bool halt_invalid, bool halt_overflow, bool halt_divzero);

// The unit of the listing, which receives the trap's message too; -1: none (the default).
void set_fpe_listing_unit(int unit);

namespace fpe_detail {
// Exceptions as the platform's <fenv.h> numbers them (FE_INVALID, FE_OVERFLOW, FE_DIVBYZERO).
using SupportQuery = bool (*)(int except);
// Replaces the query "can the platform halt on this exception" (tests only); nullptr
// restores the platform's own answer.
void set_support_query(SupportQuery q);
}  // namespace fpe_detail

}  // namespace kelvo
