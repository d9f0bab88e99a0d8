/*
 * Reads values one at a time for the >> operators, each of which goes through value(). A plain
 * number is converted straight from the line buffer; other text is cut out as a token, which
 * convert() handles and which stays available for repeats. Once ended_ is set by a slash, the end
 * of the file or an error, further calls leave their items unchanged.
 */
#include "snapshots/list_read.hpp"

#include <charconv>

#include "platform/fio.hpp"

namespace kelvo::snapshots {

// All ListRead objects of a thread share this buffer, so one statement must take its values before
// another starts there.
thread_local std::string ListRead::line_;

namespace {
bool blank(char c) { return c == ' ' || c == '\t' || c == '\r'; }
bool separator(char c) { return blank(c) || c == ',' || c == '/'; }
}  // namespace

bool ListRead::fill_line() {
  const int ios = fio::read_line(unit_, line_);
  if (ios != 0) {
    iostat_ = ios;
    ended_ = true;
    return false;
  }
  started_ = true;
  pos_ = 0;
  return true;
}

bool ListRead::next_value_start() {
  if (!started_ && !fill_line()) return false;
  for (;;) {
    while (pos_ < line_.size() && blank(line_[pos_])) ++pos_;
    if (pos_ >= line_.size()) {
      if (!fill_line()) return false;
      continue;
    }
    const char c = line_[pos_];
    if (c == '/') {
      ended_ = true;
      return false;
    }
    if (c == ',') {
      ++pos_;
      if (after_value_) {  // the comma after a value only separates
        after_value_ = false;
        continue;
      }
      return false;  // a null value
    }
    return true;
  }
}

bool ListRead::next_token() {
  const std::size_t b = pos_;
  while (pos_ < line_.size() && !separator(line_[pos_])) ++pos_;
  token_.assign(line_, b, pos_ - b);
  after_value_ = true;
  // For 3*1.5 the token becomes 1.5 and repeat_ 2, so the next two items are converted from it
  // again; for 3* this item and the next two stay unchanged.
  const std::size_t star = token_.find('*');
  if (star == std::string::npos) return true;
  int r = 0;
  const auto [p, ec] = std::from_chars(token_.data(), token_.data() + star, r);
  if (ec != std::errc() || p != token_.data() + star || r < 1) {
    iostat_ = fio::ERR_LIST_SYNTAX;
    ended_ = true;
    return false;
  }
  token_.erase(0, star + 1);
  repeat_null_ = token_.empty();
  repeat_ = r - 1;
  return !repeat_null_;
}

template <class T>
ListRead& ListRead::value(T& v) {
  if (ended_) return *this;
  if (repeat_ > 0) {  // the rest of r*c
    --repeat_;
    if (!repeat_null_) convert(v);
    return *this;
  }
  if (!next_value_start()) return *this;
  // A plain number that ends at a separator or at the end of the line: converted in place.
  const char* b = line_.data() + pos_;
  const char* e = line_.data() + line_.size();
  T x{};
  const auto [p, ec] = std::from_chars(b, e, x);
  // In 3*1.5 or 1.5D3 from_chars stops at the * or the D, which is no separator, so pos_ stays put
  // and next_token() takes the whole text.
  if (ec == std::errc() && p != b && (p == e || separator(*p))) {
    v = x;
    pos_ = static_cast<std::size_t>(p - line_.data());
    after_value_ = true;
    return *this;
  }
  if (next_token()) convert(v);
  return *this;
}

template <class T>
void ListRead::convert(T& v) {
  const char* b = token_.data();
  const char* e = b + token_.size();
  if (b != e && *b == '+') ++b;
  T x{};
  const auto [p, ec] = std::from_chars(b, e, x);
  if (ec == std::errc() && p == e && b != e) {
    v = x;
    return;
  }
  fio::Reader r(token_, "*");
  r >> x;
  if (const int ios = r.finish(); ios != 0) {
    iostat_ = ios;
    ended_ = true;
    return;
  }
  v = x;
}

ListRead& ListRead::operator>>(float& v) { return value(v); }
ListRead& ListRead::operator>>(int& v) { return value(v); }

ListRead& ListRead::operator>>(std::span<float> v) {
  for (float& x : v) {
    if (ended_) break;
    value(x);
  }
  return *this;
}

}  // namespace kelvo::snapshots
