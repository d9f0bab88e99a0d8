// Comparison of a run of a shipped example with its stored reference.
#include "examples/reference_compare.hpp"

#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <fstream>
#include <map>
#include <sstream>

namespace kelvo::examples {

namespace fs = std::filesystem;

namespace {

// The carriage return is among the trimmed characters, so lines ending in CR LF compare equal to
// those ending in LF.
std::string trim(const std::string& s) {
  const std::size_t b = s.find_first_not_of(" \t\r");
  if (b == std::string::npos) return {};
  const std::size_t e = s.find_last_not_of(" \t\r");
  return s.substr(b, e - b + 1);
}

// A file that cannot be opened gives an empty list, the same as an empty file.
std::vector<std::string> lines_of(const fs::path& p) {
  std::ifstream in(p);
  std::vector<std::string> v;
  for (std::string l; std::getline(in, l);) v.push_back(l);
  return v;
}

// "<file>: <rest>" lines of a reference file (blank lines and lines starting with '#' skipped).
std::vector<std::pair<std::string, std::string>> entries(const fs::path& p) {
  std::vector<std::pair<std::string, std::string>> v;
  for (const std::string& l : lines_of(p)) {
    const std::string t = trim(l);
    if (t.empty() || t[0] == '#') continue;
    // The split is at the first colon, so the rest may hold further colons.
    const std::size_t c = l.find(':');
    if (c == std::string::npos) continue;
    std::string rest = l.substr(c + 1);
    // Just one blank is removed here; further indentation stays until the caller trims it.
    if (!rest.empty() && rest[0] == ' ') rest.erase(0, 1);
    v.emplace_back(trim(l.substr(0, c)), rest);
  }
  return v;
}

struct Tolerance {
  double rtol = 0, floor = 0;
};

// Maps a label to its relative tolerance and absolute floor. A later line with the same label
// replaces the earlier one.
std::map<std::string, Tolerance> tolerances(const fs::path& p) {
  std::map<std::string, Tolerance> t;
  for (const std::string& l : lines_of(p)) {
    const std::string s = trim(l);
    if (s.empty() || s[0] == '#') continue;
    // the label runs up to the first of the two numbers at the end of the line's first part
    std::istringstream words(s);
    std::vector<std::string> w;
    for (std::string x; words >> x;) w.push_back(x);
    // Looks for the first two neighbouring words that are numbers throughout; whatever follows
    // them is ignored. "Mean force 0.01 1e-6 note" gives the label "Mean force" with rtol 0.01 and
    // floor 1e-6.
    for (std::size_t k = 0; k + 2 <= w.size(); ++k) {
      char* e1 = nullptr;
      char* e2 = nullptr;
      const double r = std::strtod(w[k].c_str(), &e1);
      const double f = std::strtod(w[k + 1].c_str(), &e2);
      // At least one word must come before the pair, so a line of numbers alone defines no
      // tolerance.
      if (k > 0 && *e1 == '\0' && *e2 == '\0') {
        std::string label;
        for (std::size_t j = 0; j < k; ++j) {
          // The words are joined again with single blanks, so a summary label must be spaced the
          // same way to find its tolerance.
          if (j > 0) label += ' ';
          label += w[j];
        }
        t[label] = {r, f};
        break;
      }
    }
  }
  return t;
}

// The first number after the ':' of the first line of `listing` holding `label`.
bool summary_value(const std::vector<std::string>& listing, const std::string& label, double& value) {
  for (const std::string& l : listing) {
    const std::size_t at = l.find(label);
    if (at == std::string::npos) continue;
    const std::size_t c = l.find(':', at + label.size());
    // A line holding the label but no colon after it does not end the search.
    if (c == std::string::npos) continue;
    const std::string rest = l.substr(c + 1);
    char* end = nullptr;
    value = std::strtod(rest.c_str(), &end);
    // The first line with both label and colon decides, even if no number follows the colon.
    return end != rest.c_str();
  }
  return false;
}

// "<label> = <value>" of a summary entry.
bool split_summary(const std::string& rest, std::string& label, double& value) {
  // Splitting at the last equals sign lets the label itself contain one.
  const std::size_t eq = rest.rfind('=');
  if (eq == std::string::npos) return false;
  label = trim(rest.substr(0, eq));
  const std::string v = trim(rest.substr(eq + 1));
  char* end = nullptr;
  value = std::strtod(v.c_str(), &end);
  // The whole text after the sign must be a number, so a trailing unit makes the entry invalid.
  return !label.empty() && end != v.c_str() && *end == '\0';
}

std::string number(double v) {
  std::ostringstream o;
  o.precision(9);
  o << v;
  return o.str();
}

}  // namespace

// Walks the file from marker to marker without reading the data between them. Each piece is framed
// by a 4-byte length on either side, so 8 bytes of data take up 16 bytes of file. On false,
// lengths may already hold the records found so far.
bool record_lengths(const fs::path& file, std::vector<long long>& lengths) {
  lengths.clear();
  std::ifstream in(file, std::ios::binary);
  if (!in) return false;
  in.seekg(0, std::ios::end);
  const long long size = in.tellg();
  in.seekg(0);
  long long at = 0, logical = 0;
  while (at < size) {
    std::int32_t head = 0, tail = 0;
    if (size - at < 8 || !in.read(reinterpret_cast<char*>(&head), 4)) return false;
    // Widened before the sign is changed, because the most negative 32-bit value has no positive
    // counterpart in 32 bits.
    const long long n = head < 0 ? -static_cast<long long>(head) : head;
    // Checked before the seek, so a damaged length cannot move the position past the end of the
    // file.
    if (at + 8 + n > size) return false;
    in.seekg(n, std::ios::cur);
    if (!in.read(reinterpret_cast<char*>(&tail), 4)) return false;
    // gfortran marks every subrecord but the last with a negative leading length
    if (std::llabs(tail) != n) return false;
    // Subrecords are summed until one with a non-negative head closes the record: heads of -100
    // and 20 make one record of 120 bytes.
    logical += n;
    if (head >= 0) {
      lengths.push_back(logical);
      logical = 0;
    }
    at += 8 + n;
  }
  // A remainder means that the last subrecord announced a continuation that never came. An empty
  // file passes with no lengths.
  return logical == 0;
}

// Neighbouring equal lengths are merged without changing the order: 8 8 8 24 becomes "3x8 1x24",
// and a later 8 would start a new run.
std::string record_runs(const std::vector<long long>& lengths) {
  std::string s;
  for (std::size_t k = 0; k < lengths.size();) {
    std::size_t j = k;
    while (j < lengths.size() && lengths[j] == lengths[k]) ++j;
    if (!s.empty()) s += ' ';
    s += std::to_string(j - k);
    s += 'x';
    s += std::to_string(lengths[k]);
    k = j;
  }
  return s;
}

// Collects failures instead of stopping at the first, so one call reports on each of the given
// files. An empty failures list means agreement.
CompareResult compare_with_reference(const fs::path& run, const fs::path& reference,
                                     const std::vector<std::string>& files) {
  CompareResult r;
  auto fail = [&](const std::string& s) { r.failures.push_back(s); };
  const auto records = entries(reference / "records");
  const auto wanted_lines = entries(reference / "listing_lines");
  const auto summary = entries(reference / "summary");
  const auto tol = tolerances(reference / "tolerances");
  for (const std::string& f : files) {
    if (!fs::exists(run / f)) {
      fail(f + ": not written by the run");
      continue;
    }
    // Set by any reference entry naming this file, even one that fails; a file without an entry
    // counts as a failure below.
    bool covered = false;
    for (const auto& [file, runs] : records) {
      if (file != f) continue;
      covered = true;
      std::vector<long long> lengths;
      if (!record_lengths(run / f, lengths))
        fail(f + ": not an unformatted sequential file (record markers do not match)");
      else if (record_runs(lengths) != trim(runs))
        fail(f + ": records " + record_runs(lengths) + ", the reference " + trim(runs));
    }
    const std::vector<std::string> listing = lines_of(run / f);
    // Index just past the last matched line. The wanted lines must therefore appear in the
    // reference's order, though other lines may stand between them. A line that is not found
    // leaves it unchanged, so the following ones are still searched for from the same place.
    std::size_t next = 0;
    for (const auto& [file, line] : wanted_lines) {
      if (file != f) continue;
      covered = true;
      std::size_t k = next;
      while (k < listing.size() && trim(listing[k]) != trim(line)) ++k;
      if (k == listing.size()) {
        fail(f + ": no line \"" + trim(line) + "\" after line " + std::to_string(next));
      } else {
        next = k + 1;
      }
    }
    for (const auto& [file, rest] : summary) {
      if (file != f) continue;
      covered = true;
      std::string label;
      double ref = 0, value = 0;
      if (!split_summary(rest, label, ref)) {
        fail(f + ": the reference summary entry \"" + rest + "\" is not \"<label> = <value>\"");
        continue;
      }
      if (!summary_value(listing, label, value)) {
        fail(f + ": no number for \"" + label + "\"");
        continue;
      }
      // The label's own tolerance comes first, then the "*" entry; with neither, the value must
      // equal the reference exactly.
      const auto t = tol.count(label) ? tol.at(label) : (tol.count("*") ? tol.at("*") : Tolerance{});
      // For a reference of 200, rtol 0.01 and floor 0.5 the allowance is 2.5. The floor keeps some
      // room when the reference is 0.
      const double allowed = t.rtol * std::fabs(ref) + t.floor;
      // Written as a negation so that a NaN, for which the comparison is false, is reported as a
      // failure.
      if (!(std::fabs(value - ref) <= allowed))
        fail(f + ": " + label + " = " + number(value) + ", the reference " + number(ref) + " (allowed " +
             number(allowed) + ")");
    }
    if (!covered) fail(f + ": the reference holds nothing for it");
  }
  return r;
}

// Rebuilds records and summary from a run, and leaves listing_lines and tolerances alone. Returns
// 0, or -1 with a message in error.
int refresh_reference(const fs::path& run, const fs::path& reference, const std::vector<std::string>& files,
                      std::string& error) {
  std::ostringstream records;
  records << "# Record lengths of the unformatted files: <count>x<bytes>, in file order.\n";
  for (const std::string& f : files) {
    std::vector<long long> lengths;
    // Files that are absent or not framed as unformatted records, such as text listings, get no
    // entry.
    if (fs::exists(run / f) && record_lengths(run / f, lengths)) records << f << ": " << record_runs(lengths) << "\n";
  }
  std::ostringstream summary;
  for (const std::string& l : lines_of(reference / "summary")) {
    const std::size_t c = l.find(':');
    std::string label;
    double ref = 0, value = 0;
    // Blank lines, comments and lines that are no valid entry are copied unchanged, so the summary
    // keeps its layout and its choice of labels.
    if (trim(l).empty() || trim(l)[0] == '#' || c == std::string::npos || !split_summary(l.substr(c + 1), label, ref)) {
      summary << l << "\n";
      continue;
    }
    const std::string f = trim(l.substr(0, c));
    if (!summary_value(lines_of(run / f), label, value)) {
      error = f + ": no number for \"" + label + "\"";
      return -1;
    }
    summary << f << ": " << label << " = " << number(value) << "\n";
  }
  // Both texts are complete before either file is opened for writing, so a missing summary value
  // returns above with the old reference intact.
  std::ofstream(reference / "records") << records.str();
  std::ofstream(reference / "summary") << summary.str();
  return 0;
}

}  // namespace kelvo::examples
