#pragma once
// Inside the I/O runtime: the value scanner shared by list-directed and namelist input, and
// the value editing shared by list-directed and namelist output. Only fio_list.cpp and
// fio_namelist.cpp include this header.
#include <complex>
#include <cstddef>
#include <string>
#include <string_view>

#include "platform/fio_detail.hpp"

namespace kelvo::fio::detail {

// The records of one input statement and a position in the current one.
class ListScanner {
 public:
  ListScanner(TextChannel* ch, bool namelist) : ch_(ch), namelist_(namelist) {}

  // Reads the next record and puts the position at its start. Returns the IOSTAT value.
  [[nodiscard]] int next_record();
  // Skips blanks (and, in namelist input, comments), going on over record ends.
  // Returns 0 at a character, -1 at the end of the file.
  [[nodiscard]] int skip_blanks();
  // Skips blanks and comments in the current record only.
  void skip_blanks_in_record();

  [[nodiscard]] bool loaded() const { return loaded_; }
  [[nodiscard]] bool at_end_of_record() const { return pos_ >= rec_.size(); }
  [[nodiscard]] char peek() const { return pos_ < rec_.size() ? rec_[pos_] : '\n'; }
  [[nodiscard]] char peek_at(std::size_t k) const { return k < rec_.size() ? rec_[k] : '\n'; }
  void advance(std::size_t n = 1) { pos_ += n; }
  [[nodiscard]] std::size_t pos() const { return pos_; }
  void set_pos(std::size_t p) { pos_ = p; }
  [[nodiscard]] const std::string& record() const { return rec_; }
  [[nodiscard]] bool namelist() const { return namelist_; }
  [[nodiscard]] TextChannel* channel() const { return ch_; }
  // True where a value ends: a blank, a separator, the record end, or in namelist input a
  // comment.
  [[nodiscard]] bool ends_value(char c) const {
    return c == ' ' || c == '\t' || c == '\r' || c == ',' || c == '/' || c == ';' || c == '\n' ||
           (namelist_ && c == '!');
  }
  // End of the undelimited token that starts at the position.
  [[nodiscard]] std::size_t token_end() const;

 private:
  TextChannel* ch_;
  bool namelist_;
  std::string rec_;
  std::size_t pos_ = 0;
  bool loaded_ = false;
};

// One value of the input as taken for an item of a kind.
struct ListValue {
  Kind kind = Kind::Integer;
  long long i = 0;
  float f = 0;
  double d = 0;
  std::complex<float> z;
  bool l = false;
  std::string s;
};

// The sequence of values of one list-directed statement or one namelist object: separators,
// null values, repeat counts r*v and r*, and the end of the values.
class ValueSequence {
 public:
  enum class Got { Value, Null, End };
  explicit ValueSequence(ListScanner& sc) : sc_(sc) {}

  // The next value for an element of kind k. got: Value (then value()), Null (leave the
  // element unchanged) or End ("/" in list input; in namelist input also the next object
  // name or the group end). Returns 0, -1 at the end of the file, or an error with msg set.
  [[nodiscard]] int next(Kind k, Got& got, std::string& msg);
  [[nodiscard]] const ListValue& value() const { return value_; }
  // List input only: the next value when it is a plain real number of kind k (Real or Double)
  // in the current record after at most one comma, as next would give it; then true with
  // value() set. False, with nothing changed, for anything else (next then reads it).
  [[nodiscard]] bool next_plain_real(Kind k);

  // Namelist input: a new object's values begin after its '='.
  void restart() {
    sep_pending_ = false;
    repeat_left_ = 0;
  }
  // Consumes the separator after the last value (blanks and one comma), if any.
  [[nodiscard]] int end_values();
  // Repeats of the last r*v or r* not yet used.
  [[nodiscard]] long long repeat_left() const { return repeat_left_; }
  [[nodiscard]] bool ended() const { return ended_; }
  long item = 0;  // 1-based number of the element being read, for messages

 private:
  [[nodiscard]] int parse(Kind k, std::string& msg);
  ListScanner& sc_;
  ListValue value_;
  bool sep_pending_ = false; // a value was taken and the separator after it not yet
  bool ended_ = false;
  long long repeat_left_ = 0;
  bool repeat_null_ = false;
};

// Stores a value into element idx of an item (Character: padded or cut to its length).
void store_value(const ListValue& v, const Item& it, std::size_t idx);

// The name of a kind as the messages give it.
const char* kind_name(Kind k);

// Appends a real as list-directed output edits it, without the leading separator:
// 9 significant digits in a field of 16 (single precision) or 17 in 25 (double precision),
// fixed form for magnitudes from 0.1 up to the precision's power of ten, otherwise 1P
// exponent form.
void edit_list_real(std::string& out, double v, Kind kind);
// A complex value: (re,im), both parts trimmed, right-justified in a field of 35.
void edit_list_complex(std::string& out, std::complex<float> v);

}  // namespace kelvo::fio::detail
