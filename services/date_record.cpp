// The DATE record of the interface files.
#include "services/date_record.hpp"

#include <cmath>
#include <string>
#include <vector>

#include "platform/fio.hpp"
#include "services/auxlib.hpp"
#include "services/config.hpp"
#include "services/text.hpp"

namespace kelvo::services {

namespace {

constexpr int kLineChars = 72;

// The value placed in its column range, cut or blank padded.
void put_field(std::string& line, std::size_t col, std::size_t width, std::string_view value) {
  // Columns count from 1. The replacement is exactly width characters, so the line keeps its
  // length; replace throws if the line does not reach column col - 1.
  line.replace(col - 1, width, fit(value, width));
}

// The text without trailing blanks, one blank (none when the text fills its field) and more.
std::string joined(std::string_view first, std::string_view then) {
  const std::string_view t = trimmed(first);
  // A trimmed text shorter than its field shows there was room: "ABC" in a field of 16 gets one
  // blank before the second text, while 16 full characters are followed by it directly.
  return std::string(t) + (t.size() < first.size() ? " " : "") + std::string(then);
}

}  // namespace

void DATE_LINES(std::string_view program, std::string_view version, std::string_view release, int nlines,
                std::vector<std::string>& lines) {
  const std::size_t len = lines.empty() ? 0 : lines.front().size();
  // Blanking precedes the size checks, so an early return still leaves blank lines. These lines
  // all take the length of the first; lines beyond nlines stay untouched.
  for (int k = 0; k < nlines && k < static_cast<int>(lines.size()); ++k) lines[k].assign(len, ' ');
  if (nlines < 4 || static_cast<int>(lines.size()) < 4 || len < kLineChars) return;
  std::string date(11, ' '), time(8, ' '), user(20, ' '), account(20, ' ');
  std::string installation(50, ' '), processor(50, ' '), os(50, ' ');
  DATE_TEXT(date);
  TIME_TEXT(time);
  bool batch = false;
  USER_ACCOUNT(user, account, batch);
  int machine = 0;
  bool upper = false;
  INSTALLATION_INFO(installation, processor, os, machine, upper);
  // The joined pair can reach 32 characters and is cut to 20 below: a processor name of 16 leaves
  // 4 characters for the system name, one of 7 leaves 12.
  const std::string proc16 = fit(processor, 16), os16 = fit(os, 16);
  const struct {
    const char* label1;
    std::string value1;
    const char* label2;
    std::string value2;
  } rows[4] = {
      {"DATE:", date, "TIME:", time},
      {"PROGRAM:", "QUOMA " + std::string(program), "VERSION:", joined(version, release)},
      {"COMPUTER:", joined(proc16, os16), "INSTALLATION:", fit(installation, 16)},
      {"USER:", user, "ACCOUNT:", account},
  };
  // The four fields adjoin, 9 to 18, 19 to 38, 39 to 52 and 53 to 72, which is why shorter lines
  // were refused above.
  for (int k = 0; k < 4; ++k) {
    std::string& l = lines[k];
    put_field(l, 9, 10, rows[k].label1);
    put_field(l, 19, 20, rows[k].value1);
    put_field(l, 39, 14, rows[k].label2);
    put_field(l, 53, 20, rows[k].value2);
    UPCASE(l);
  }
}

void PUT_TEXT_RECORD(int unit, int formatted, std::string_view name, std::span<const float> words, int nwords,
                     const std::vector<std::string>& lines, int& nrec, int& ierr) {
  const bool text_file = (formatted & 1) != 0;
  const std::string name8 = fit(name, 8);
  float head[4] = {0.0F, 0.0F, 0.0F, 0.0F};
  // Words not supplied stay zero, so with fewer than three words the line count in head[2] is 0
  // and the header is the only record.
  for (int k = 0; k < 4 && k < nwords && k < static_cast<int>(words.size()); ++k) head[k] = words[k];
  if (text_file) {
    fio::Writer w(unit, "(A8,1P,4E16.8)");
    w << name8 << std::span<const float>(head, 4);
    ierr = w.finish();
  } else {
    fio::UWriter u(unit);
    u << name8 << std::span<const float>(head, 4);
    ierr = u.finish();
  }
  // The record counts even when its write failed. nrec is added to and not reset here, so its
  // starting value is the caller's.
  ++nrec;
  const long n = std::lround(head[2]);
  for (long k = 0; k < n && ierr == 0; ++k) {
    // the last line holds header word 4 characters, padded to the 72 of every line
    std::string line = k < static_cast<long>(lines.size()) ? lines[k] : std::string();
    if (k == n - 1) line = fit(line, static_cast<std::size_t>(std::max(0L, std::lround(head[3]))));
    line = fit(line, kLineChars);
    if (text_file) {
      fio::Writer w(unit, "(A72)");
      w << line;
      ierr = w.finish();
    } else {
      fio::UWriter u(unit);
      u << line;
      ierr = u.finish();
    }
    ++nrec;
  }
  if (ierr == 0) ierr = fio::FLUSH(unit);  // a full disk shows here, not after the caller's run
}

void PUT_DATE_RECORD(int unit, int formatted, std::string_view program, std::string_view version,
                     std::string_view release, int& nrec, int& ierr) {
  std::vector<std::string> lines(4, std::string(kLineChars, ' '));
  DATE_LINES(program, version, release, 4, lines);
  // The last line keeps all 72 characters, and with the header nrec grows by 5 when every write
  // succeeds.
  const float words[4] = {1.0F, 0.0F, 4.0F, 72.0F};
  PUT_TEXT_RECORD(unit, formatted, "DATE", words, 4, lines, nrec, ierr);
}

}  // namespace kelvo::services
