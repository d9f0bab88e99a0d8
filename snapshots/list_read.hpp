#pragma once
// A list-directed READ of real and integer values from a formatted sequential unit, for the
// long records of the solver's time series: the values are taken from as many lines as they
// need and the rest of the last line is skipped, as READ(unit, *) does. Values are separated
// by blanks or a comma; r*v repeats a value, a null value (two commas, r*) leaves its item
// unchanged, and a slash ends the statement with the remaining items unchanged. Plain decimal
// numbers are converted with std::from_chars; any other form (a D exponent, a sign without
// digits after it, 1.5-3) goes through the runtime's own list-directed reader.
#include <cstddef>
#include <span>
#include <string>

namespace kelvo::snapshots {

class ListRead {
 public:
  explicit ListRead(int unit) : unit_(unit) {}
  ListRead& operator>>(float& v);
  ListRead& operator>>(int& v);
  ListRead& operator>>(std::span<float> v);
  // 0, -1 at the end of the file before the last value, or the runtime's error number.
  [[nodiscard]] int finish() const { return iostat_; }

 private:
  // Positions at the next value (false: a null value, or the statement has ended).
  bool next_value_start();
  // The value's text from the position into token_, with a repeat count taken off (false:
  // a null value r*, or an error).
  bool next_token();
  [[nodiscard]] bool fill_line();
  template <class T>
  ListRead& value(T& v);
  template <class T>
  void convert(T& v);  // token_ into v

  int unit_;
  int iostat_ = 0;
  bool started_ = false;     // a line of this statement has been read
  bool ended_ = false;       // a slash, or an error
  bool after_value_ = false; // the last item was a value (a following comma only separates)
  int repeat_ = 0;           // values still to be repeated from token_
  bool repeat_null_ = false;
  std::size_t pos_ = 0;
  std::string token_;
  static thread_local std::string line_;
};

}  // namespace kelvo::snapshots
