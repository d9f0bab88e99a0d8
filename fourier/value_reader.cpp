#include "fourier/value_reader.hpp"

#include <charconv>
#include <string_view>

#include "platform/fio.hpp"

namespace kelvo::fourier {

namespace {
bool separator(char c) { return c == ' ' || c == ',' || c == '\t' || c == '\r'; }
}  // namespace

int ValueReader::next(float& v) {
  while (true) {
    while (pos_ < line_.size() && separator(line_[pos_])) ++pos_;
    if (pos_ < line_.size()) break;
    const int s = fio::read_line(unit_, line_);
    if (s != 0) {
      line_.clear();
      pos_ = 0;
      return s;
    }
    pos_ = 0;
  }
  const char* first = line_.data() + pos_;
  const char* last = line_.data() + line_.size();
  const auto r = std::from_chars(*first == '+' ? first + 1 : first, last, v);
  if (r.ec == std::errc() && (r.ptr == last || separator(*r.ptr))) {
    pos_ = static_cast<std::size_t>(r.ptr - line_.data());
    return 0;
  }
  std::size_t end = pos_;
  while (end < line_.size() && !separator(line_[end])) ++end;
  fio::Reader in(std::string_view(line_).substr(pos_, end - pos_), "*");
  in >> v;
  const int s = in.finish();
  pos_ = end;
  return s == 0 ? 0 : (s == fio::IOSTAT_END ? 1 : s);  // a token that is no number is an error
}

int ValueReader::record(std::span<float> v) {
  line_.clear();  // a record starts on a new line
  pos_ = 0;
  for (float& x : v) {
    const int s = next(x);
    if (s != 0) return s;
  }
  return 0;
}

int ValueReader::line(std::string& text) {
  line_.clear();
  pos_ = 0;
  return fio::read_line(unit_, text);
}

}  // namespace kelvo::fourier
