#pragma once
// Free-format numbers of the solver's result files, read line by line from a unit: each value
// is parsed with std::from_chars, and a form that this does not take (a D exponent, a repeat
// count) goes through the runtime's list-directed conversion. A record starts on a new line and
// may go on over the following lines; what follows its last value on that line is not read.
// Values that are not wanted are passed over with the same checks, without their conversion.
#include <span>
#include <string>
#include <string_view>

namespace kelvo::fourier {

class ValueReader {
 public:
  explicit ValueReader(int unit) : unit_(unit) {}
  // The next value: 0, fio::IOSTAT_END at the end of the file, or the error of the read.
  int next(float& v);
  // Passes over the next count values: the status next() gives for them, one by one. A value in
  // plain decimal form (sign, digits with a point, a short exponent: it is sure to convert) is
  // only scanned.
  int skip(int count = 1);
  // One record of v.size() values; the rest of its last line is dropped.
  int record(std::span<float> v);
  // One record of n values passed over: the status record() gives for it.
  int skip_record(int n);
  // The next line, whole (a header line); 0 or the read's status.
  int line(std::string& text);
  // After a rewind of the unit: nothing of the old position is kept.
  void restart() {
    line_ = {};
    pos_ = 0;
    lines_ = 0;
  }
  // The number of lines read so far: the line of the value read last, counted from the line
  // the reader started at (1 for the first line after a rewind).
  [[nodiscard]] long lines_read() const { return lines_; }

 private:
  int to_value();           // to the start of the next value, over line ends: 0 or the read's status
  int convert(float& v);    // the value at the position
  int unit_;
  std::string_view line_;  // the line being read, in the unit's buffer or in spill_; a
                           // character that is no digit and no separator follows it
  std::string spill_;
  std::size_t pos_ = 0;
  long lines_ = 0;
};

}  // namespace kelvo::fourier
