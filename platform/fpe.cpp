// Floating-point halting on Linux: the exceptions are unmasked with feenableexcept and a
// SIGFPE handler ends the run.
//
// The handler runs on the faulting thread at the faulting instruction, inside computing code
// and never inside the I/O runtime (which does no floating-point arithmetic), so the units'
// buffers are in a consistent state. It still keeps to write(2)/pwrite(2): it writes out what
// every unit holds in its buffer, appends the message line to the listing after that output,
// writes the message to stderr and ends the process with _exit(1). Neither destructors nor
// exit handlers run: the process cannot be trusted to continue after the trap.
#include "platform/fpe.hpp"

#include <fenv.h>
#include <signal.h>
#include <unistd.h>

#include <cstring>

#include "platform/fio.hpp"
#include "platform/fio_unit.hpp"
#include "platform/stop.hpp"

namespace kelvo {

namespace {

struct FpeState {
  int listing_unit = -1;
  fpe_detail::SupportQuery query = nullptr;
  bool handler_installed = false;
};
FpeState fpe_state;

bool platform_supports(int except) {
  const int old = fegetexcept();
  if (old < 0) return false;
  const bool ok = feenableexcept(except) != -1 && (fegetexcept() & except) == except;
  fedisableexcept(FE_ALL_EXCEPT);
  feenableexcept(old);
  return ok;
}

void write_all(int fd, const char* s, std::size_t n) {
  while (n > 0) {
    const ssize_t r = ::write(fd, s, n);
    if (r <= 0) return;
    s += r;
    n -= static_cast<std::size_t>(r);
  }
}

void on_sigfpe(int, siginfo_t* info, void*) {
  const char* kind = "arithmetic exception";
  switch (info != nullptr ? info->si_code : 0) {
    case FPE_FLTINV: kind = "invalid operation"; break;
    case FPE_FLTOVF: kind = "overflow"; break;
    case FPE_FLTDIV: kind = "division by zero"; break;
    case FPE_INTDIV: kind = "integer division by zero"; break;
    case FPE_INTOVF: kind = "integer overflow"; break;
    default: break;
  }
  char line[128];
  const char* head = "ERROR: floating-point exception: ";
  std::size_t n = 0;
  for (const char* p = head; *p != '\0' && n < sizeof line - 2; ++p) line[n++] = *p;
  for (const char* p = kind; *p != '\0' && n < sizeof line - 2; ++p) line[n++] = *p;
  line[n++] = '\n';
  fio::detail::emergency_flush_units(fpe_state.listing_unit, line, n);
  if (fpe_state.listing_unit != 0) write_all(STDERR_FILENO, line, n);
  ::_exit(1);
}

void install_handler() {
  if (fpe_state.handler_installed) return;
  struct sigaction sa {};
  sa.sa_sigaction = on_sigfpe;
  sa.sa_flags = SA_SIGINFO;
  sigemptyset(&sa.sa_mask);
  sigaction(SIGFPE, &sa, nullptr);
  fpe_state.handler_installed = true;
}

}  // namespace

void set_my_ieee_modes(bool halt_invalid, bool halt_overflow, bool halt_divzero) {
  struct Request {
    int except;
    bool halt;
    const char* name;
  };
  const Request requests[] = {{FE_INVALID, halt_invalid, "halt_invalid"},
                              {FE_OVERFLOW, halt_overflow, "halt_overflow"},
                              {FE_DIVBYZERO, halt_divzero, "halt_divzero"}};
  for (const Request& r : requests) {
    const bool supported = fpe_state.query != nullptr ? fpe_state.query(r.except) : platform_supports(r.except);
    if (!supported) {
      if (!r.halt) continue;
      (void)fio::write_line(6, "Error detected in set_my_ieee_modes");
      (void)fio::write_line(6, std::string("Compiler does not support ") + r.name + "=.true.");
      STOP_PROGRAM(0);
    }
    if (r.halt) {
      install_handler();
      // A flag raised earlier must not trap at the next instruction.
      feclearexcept(r.except);
      feenableexcept(r.except);
    } else {
      fedisableexcept(r.except);
    }
  }
}

FpStatus save_fp_status() {
  FpStatus s{};
  fegetenv(&s.env);
  return s;
}

void restore_fp_status(const FpStatus& s) { fesetenv(&s.env); }

void halting_off_and_flags_cleared() {
  constexpr int kinds = FE_INVALID | FE_OVERFLOW | FE_DIVBYZERO;
  fedisableexcept(kinds);
  feclearexcept(kinds);
}

void set_fpe_listing_unit(int unit) { fpe_state.listing_unit = unit; }

namespace fpe_detail {
void set_support_query(SupportQuery q) { fpe_state.query = q; }
}  // namespace fpe_detail

}  // namespace kelvo
