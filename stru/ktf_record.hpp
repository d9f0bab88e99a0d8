#pragma once
// The record writer of the load interface files: a record name and its values as lines of
// (A8, 4E16.8) on a formatted unit, or as sequential unformatted records of 8 characters and
// 4 reals each.
#include <span>
#include <string_view>

namespace kelvo::stru {

// Module state of the record writer: unit -1 switches the writing off until unit -2.
struct KtfRecordState {
  bool muted = false;
};
extern KtfRecordState ktf_record_state;

// The first line of a record: the name in 8 characters and 4 values; further lines start with
// 8 blanks. The scale factor stays 0P (mantissa below 1).
inline constexpr const char* kKtfLineFormat = "(A8,4E16.8)";

// Writes values(1:count) of record `name` on unit: count is padded with zeros to a multiple of
// 4 in values itself (values must have room), then one line (or unformatted record) per 4
// values. lines grows by one per line written; status is the I/O status of the last write (0
// on success), the first failing write ends the record. unit -1 / -2: see KtfRecordState;
// neither writes, and a muted writer writes nothing.
void PUT_KTF_RECORD(int unit, bool formatted, std::string_view name, std::span<float> values, int count,
                    int& lines, int& status);

}  // namespace kelvo::stru
