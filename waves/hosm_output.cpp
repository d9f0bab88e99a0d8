// The state dumps of the HOSM wave-field objects: the current amplitudes as a list-directed
// text file in the value order of one stored step, and as fixed-point records (19F13.8) on a
// unit the caller has open. Modes above the counts in use hold no interpolated values; they
// are written as zero.
#include <string>
#include <vector>

#include "platform/file_helpers.hpp"
#include "platform/fio.hpp"
#include "platform/stop.hpp"
#include "waves/hosm_swd.hpp"
#include "waves/iwave_messages.hpp"
#include "waves/wave_files.hpp"

namespace kelvo::waves {

namespace {

using Cd = std::complex<double>;

constexpr const char* kModeRecord = "(19F13.8)";
constexpr const char* kFirstRecord = "(2I12,3ES25.16E3)";  // one line

// A complex value of a list-directed record: (re,im), each with 17 significant digits.
std::string complex_item(const Cd& v) {
  auto part = [](double x) {
    const std::string s = fio::fstr("(ES25.16E3)", x);
    return s.substr(s.find_first_not_of(' '));
  };
  return " (" + part(v.real()) + "," + part(v.imag()) + ")";
}

void write_values(int unit, const std::vector<double>& v) { (void)(fio::Writer(unit, kModeRecord) << v).finish(); }

}  // namespace

// Record 1: nx, ny, dkx, dky, t_file; then c_cur, ct_cur, h_cur, ht_cur one value per line:
// long-crested mode 0 (zero) to nx, short-crested for x index i = 0 .. nx the y indices
// -ny .. ny (half 2 of entry (-m, i) for m < 0, half 1 of entry (m, i) otherwise).
void HOSM_SWD::state2init(const std::string& file_name) const {
  const std::string name = detail::trimmed_name(file_name);
  const int u = GET_FREE_UNIT();
  fio::OpenSpec spec;
  spec.file = name, spec.status = "REPLACE", spec.action = "WRITE";
  if (fio::OPEN(u, spec) != 0) {
    detail::list_line(msg_unit, "ERROR in HOSM_swd_1d :: state2init");
    detail::list_line(msg_unit, "Not able to open output file:");
    detail::list_line(msg_unit, name);
    STOP_PROGRAM(0);
  }
  (void)(fio::Writer(u, kFirstRecord) << nx << ny << dkx << dky << t_file).finish();
  for (int q = 0; q < 4; ++q) {
    const Cd* c = current_data(q);
    if (!two_d_) {
      detail::text_line(u, complex_item(Cd(0.0, 0.0)));
      for (int j = 0; j < nx; ++j) detail::text_line(u, complex_item(c[j]));
      continue;
    }
    for (int i = 0; i <= nx; ++i)
      for (int m = -ny; m <= ny; ++m) {
        const int k = m < 0 ? -m : m;
        detail::text_line(u, complex_item(c[(m < 0 ? 1 : 0) + 2 * (k + (ny + 1) * i)]));
      }
  }
  (void)fio::CLOSE(u);
}

void HOSM_swd_1d::write_state(int out_unit) const {
  std::vector<double> v{t_file};
  for (int q = 0; q < 4; ++q)
    for (int j = 0; j < nx; ++j) v.push_back(current_data(q)[j].real()), v.push_back(current_data(q)[j].imag());
  write_values(out_unit, v);
}

void HOSM_swd_1d::write_mode(int j, int out_unit) const {
  std::vector<double> v{t_file};
  for (int q = 0; q < 4; ++q) v.push_back(current_data(q)[j - 1].real()), v.push_back(current_data(q)[j - 1].imag());
  write_values(out_unit, v);
}

void HOSM_swd_2d::write_mode(int i, int m, int out_unit) const {
  std::vector<double> v{t_file};
  const int at = 2 * (m + (ny + 1) * i);
  for (int q = 0; q < 4; ++q)
    for (int half = 0; half < 2; ++half)
      v.push_back(current_data(q)[at + half].real()), v.push_back(current_data(q)[at + half].imag());
  write_values(out_unit, v);
}

}  // namespace kelvo::waves
