#pragma once
// Reading the component files of the linear wave models: list-directed records, each read
// statement starting on a new record. A record that cannot be read (a value that is not a
// number, the end of the file) ends the run with a message naming the file, the line and what
// was expected.
#include <string>
#include <string_view>

#include "platform/fio.hpp"

namespace kelvo::waves::detail {

// A file-name item other than "0" (trailing blanks ignored).
[[nodiscard]] bool wave_file_given(std::string_view item);
[[nodiscard]] std::string trimmed_name(std::string_view item);

struct WaveFileReader {
  int unit;
  int listing;
  std::string name;

  // READ(unit, *) values...; stops the run when the record cannot be read.
  template <class... V>
  void read_record(std::string_view expected, V&... values) {
    fio::Reader r(unit, "*");
    (r >> ... >> values);
    if (r.finish() != 0) fail(expected);
  }
  // The rewind between the passes of a file read twice.
  void rewind();
  void close();
  [[noreturn]] void fail(std::string_view expected);
};

// The one-record wave file of the regular nonlinear waves: period (s), amplitude (m; degrees
// with MODE 4 to 6) and heading (degrees; 90 with MODE >= 1), read list-directed through
// OPEN_INPUT_FILES on the unit, which is closed again. Frequency and amplitude come back in
// solver units for the length scale alength.
struct RegularWaveRecord {
  float period = 0;       // s, as read
  float heading_deg = 0;  // as read, or 90
  float omega = 0;        // 2 pi / period in solver units
  float amplitude = 0;    // solver units (radians with MODE 4 to 6)
};
[[nodiscard]] RegularWaveRecord read_regular_wave_record(int listing, int unit, std::string_view file, int mode,
                                                         float grav, float alength);

}  // namespace kelvo::waves::detail
