#pragma once
// Helpers of the record layer used only inside database/.
#include <bit>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>

namespace kelvo::database {

// The record name as compared: its first 8 characters without trailing blanks.
std::string_view group_key(std::string_view name);
// A text-block header NCHAR x 256 + NWORDS that a block may carry.
bool text_header_valid(int nchar, int nwords);
// The bit pattern of a record word, and the word of a bit pattern.
std::int32_t word_bits(float w);
float bits_word(std::int32_t b);
// The text of the block at words(1): text keeps its length (blank padded or cut); returns
// NCHAR, 0 (and blanks) for a header no block carries.
int decode_text_block(std::span<const float> words, std::string& text);

}  // namespace kelvo::database
