#pragma once
// Comparison of a run of a shipped example with its stored reference (examples/<case>/reference/).
// The reference keeps what is stable between builds and between mends of message texts:
//   records        per unformatted file, the lengths of its records: "<file> <count>x<bytes> ..."
//   listing_lines  lines that must appear, in this order, in a listing: "<file>: <line>"
//   summary        numbers of a listing: "<file>: <label> = <value>"; the run's value is the first
//                  number after the ':' of the first line of <file> that holds <label>
//   tolerances     "<label> <rtol> <floor>  reason" (label "*" for every other label): a number
//                  passes when |run - reference| <= rtol * |reference| + floor; any NaN fails
// Every file named for comparison must exist in the run and have an entry in the reference.
#include <filesystem>
#include <string>
#include <vector>

namespace kelvo::examples {

struct CompareResult {
  std::vector<std::string> failures;  // one line per difference, naming the file and the item
  bool passed() const { return failures.empty(); }
};

// The lengths of the records of an unformatted sequential file (4-byte record markers; a
// record written in subrecords counts once); false when the file is not such a file.
[[nodiscard]] bool record_lengths(const std::filesystem::path& file, std::vector<long long>& lengths);

// "<count>x<bytes> ..." of a list of record lengths, runs of equal lengths together.
std::string record_runs(const std::vector<long long>& lengths);

CompareResult compare_with_reference(const std::filesystem::path& run, const std::filesystem::path& reference,
                                     const std::vector<std::string>& files);

// Writes the records of every named unformatted file and the run's value of every summary
// label into the reference (listing lines and tolerances are chosen by hand and kept).
[[nodiscard]] int refresh_reference(const std::filesystem::path& run, const std::filesystem::path& reference,
                                    const std::vector<std::string>& files, std::string& error);

}  // namespace kelvo::examples
