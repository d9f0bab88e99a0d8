#pragma once
// Reading the data groups of the result database selected as input, for the result readers of
// this folder: the record count, the walk over a group's records, and record numbers checked
// against the arrays they index.
#include <array>
#include <functional>
#include <string>
#include <string_view>

namespace kelvo::stru::result_records {

// One record: words 1 to 100.
struct Words {
  std::array<float, 100> w{};
  [[nodiscard]] float operator()(int k) const { return w[static_cast<std::size_t>(k - 1)]; }
};

// The number of records of the group (0 when it has none or no table); status of GNRC73 in ierr.
[[nodiscard]] int count(std::string_view group, int& ierr);

// Positions the group and hands each record to f until the end of the group. Returns the
// status that ended the walk: the positioning's status when it is not 0 (negative, 7303 or
// 7309), the record layer's end status (1 to 7303, 7309), a negative read status, or the first
// non-zero status f returned.
[[nodiscard]] int walk(std::string_view group, const std::function<int(const Words&)>& f);

// The record number of word k of r, taken by truncation toward zero, checked to lie in 1..hi.
// Outside: a line on the listing naming the group, the word and the value, and the status
// HYDRO_RECORD_NUMBER.
[[nodiscard]] int number(std::string_view group, const Words& r, int k, int hi, int& value);

// One line on the listing (unit 6).
void listing_line(const std::string& text);

// Opens an existing file for reading on unit; false when it cannot be opened.
[[nodiscard]] bool open_for_reading(int unit, const std::string& file);

}  // namespace kelvo::stru::result_records
