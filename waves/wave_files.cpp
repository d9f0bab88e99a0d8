/*
 * Reads wave files record by record and ends the run at a record that cannot be read.
 * read_regular_wave_record opens the unit, reads its one record, closes the unit and only then
 * converts the values.
 */
#include "waves/wave_files.hpp"

#include <cmath>

#include "platform/rounded_pi.hpp"
#include "platform/stop.hpp"
#include "services/open_input.hpp"
#include "waves/iwave_messages.hpp"

namespace kelvo::waves::detail {

std::string trimmed_name(std::string_view item) {
  const auto end = item.find_last_not_of(' ');
  return end == std::string_view::npos ? std::string() : std::string(item.substr(0, end + 1));
}

// A blank item trims to an empty string, which differs from "0" and so counts as a given file.
bool wave_file_given(std::string_view item) { return trimmed_name(item) != "0"; }

void WaveFileReader::rewind() {
  if (fio::REWIND(unit) != 0) fail("a file that can be rewound");
}

void WaveFileReader::close() { (void)fio::CLOSE(unit); }

void WaveFileReader::fail(std::string_view expected) {
  // The message is fetched before the listing lines and the close, which are I/O of their own.
  const std::string why = fio::last_iomsg();
  text_line(listing, "ERROR: The wave component file " + name + " cannot be read:");
  text_line(listing, "       expected " + std::string(expected) + "; " + why);
  (void)fio::CLOSE(unit);
  STOP_PROGRAM(0);
}

RegularWaveRecord read_regular_wave_record(int listing, int unit, std::string_view file, int mode, float grav,
                                           float alength) {
  services::OPEN_INPUT_FILES(listing, unit, file, "formatted");
  WaveFileReader in{unit, listing, trimmed_name(file)};
  float period = 0, amp = 0, heading = 0;
  in.read_record("period, amplitude and heading", period, amp, heading);
  in.close();
  RegularWaveRecord r;
  r.period = period;
  r.heading_deg = mode >= 1 ? 90.0f : heading;
  // seconds and metres into solver units
  r.omega = rounded_pi::kTwoPi / (period * std::sqrt(grav)) * std::sqrt(alength);
  // An amp of 2 becomes about 0.0349 with mode 4, and 0.02 with mode 0 and alength 100.
  r.amplitude = (mode == 4 || mode == 5 || mode == 6) ? amp * rounded_pi::kPi / 180.0f : amp / alength;
  return r;
}

}  // namespace kelvo::waves::detail
