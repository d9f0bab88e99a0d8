#pragma once
// Allocation accounts of the data-handling system, kept in CD-array 10: the account array, the
// MD-files' slot and chain of free areas, the stack allocation of CD-array areas, and the
// queries on the MD-file table.
#include <cstdint>
#include <initializer_list>
#include <span>
#include <string_view>
#include <vector>

namespace kelvo::database {

// Builds the account array (fresh start); MMDFU: the MD-files' units (a positive unit makes an
// allocation file), LIMITS their limits in words.
void ALOP03(int NWR, std::span<const int> MMDFU, std::span<const int> LIMITS);
// Adjusts the limits of a restored account array.
void ALRE03(int NWR, std::span<const int> MMDFU, std::span<const int> LIMITS);
// Writes the SCRATCH, ALLOCATE and IEND records into block 1 of every open buffered MD-file.
void DHS_WRITE_HEADERS();
void DHS_ACCOUNT_FREE(int IFILE, int START, int END);
void DHS_ACCOUNT_REFILL(int IFILE);
void DHS_ACCOUNT_DUMP(int IFILE);
// Words still free in CD-array IA from word address IP on.
[[nodiscard]] int CD_CHAIN_FREE_WORDS(int IA, int IP);
[[nodiscard]] int IACD03(int IARR, int NW);
void RECD03(int IARR, int IP, int NW);
[[nodiscard]] int NWSI02(int IFILE);
[[nodiscard]] int MDPR02(int IFILE);
[[nodiscard]] int MDIP02(int IFILE);

// Word `address` of the account array, words read from `address` on in one transfer, and words
// written there from `address` on.
[[nodiscard]] int account_word(int address);
void account_words(int address, std::span<std::int32_t> words);
void set_account_words(int address, std::span<const std::int32_t> words);
inline void set_account_words(int address, std::initializer_list<std::int32_t> words) {
  set_account_words(address, std::span<const std::int32_t>(words.begin(), words.size()));
}

// The text words of a name of at least 8 characters, blank-padded (header NCHAR x 256 +
// NWORDS, then four characters a word).
[[nodiscard]] std::vector<std::int32_t> name_words(std::string_view name);

}  // namespace kelvo::database
