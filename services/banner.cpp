// The banner: the family name in block letters, the framed program id and title, and a block
// of facts about the run.
#include "services/banner.hpp"

#include <string>
#include <vector>

#include "platform/fio.hpp"
#include "services/auxlib.hpp"
#include "services/config.hpp"
#include "services/program.hpp"
#include "services/stores.hpp"
#include "services/text.hpp"

namespace kelvo::services {

namespace {

constexpr int PAGE_ROWS = 70;
constexpr std::size_t PAGE_COLS = 131;
constexpr std::size_t OUTPUT_WIDTH = 79;

// "quoma" in lower-case block letters, 10 rows.
const char* const family_letters[10] = {
    "",
    "",
    " ****  **   **     **    *******    *** ****     ******",
    "**   ****   **     **   **     **   **  **  **         **",
    "**     **   **     **   **     **   **  **  **    *******",
    "**     **   **     **   **     **   **  **  **   **    **",
    "**   ****   **    ***   **     **   **  **  **   **   ***",
    " ****  **    ****  **    *******    **  **  **    **** **",
    "       **",
    "       **",
};

class Page {
 public:
  Page() : rows_(PAGE_ROWS, std::string(PAGE_COLS, ' ')) {}
  void put(int row, int col, std::string_view text) {
    if (row < 1 || row > PAGE_ROWS) return;
    place(rows_[row - 1], static_cast<std::size_t>(std::max(col, 1)), text);
  }
  const std::string& row(int r) const { return rows_[r - 1]; }

 private:
  std::vector<std::string> rows_;
};

std::string spaced(std::string_view id) {
  std::string s;
  for (char c : id) {
    s += c;
    s += ' ';
  }
  return s.substr(0, 30);
}

}  // namespace

void BANNER_LINE(int flag, std::string_view text) {
  if (flag == 0) (void)fio::write_line(program_stores.listing_unit, text);
}

void BANNER(int unit, const ProgramTexts& t, std::string_view style) {
  if (trimmed(style) == "NONE") return;
  // Any other style word is laid out as "SHORT".
  std::string date(11, ' '), time(8, ' '), user(20, ' '), account(80, ' ');
  DATE_TEXT(date);
  TIME_TEXT(time);
  bool batch = false;
  USER_ACCOUNT(user, account, batch);
  std::string installation(25, ' '), processor(25, ' '), os(25, ' ');
  int machine = 0;
  bool upper_case = false;
  INSTALLATION_INFO(installation, processor, os, machine, upper_case);
  std::vector<std::string> addresses;
  int n_addresses = 0;
  CONFIG_GET("GET", "LOCAL-ADDRESSES", addresses, 5, n_addresses, 50);

  Page page;
  for (int r = 0; r < 10; ++r) page.put(4 + r, 7, fit(family_letters[r], 100));

  const std::string_view id = trimmed(t.id);
  const int w = static_cast<int>(id.size());
  const std::string_view title = trimmed(std::string_view(t.title).substr(0, std::min<std::size_t>(80, t.title.size())));
  const int d = static_cast<int>(title.size());
  const int right_by_id = 44 + w, right_by_title = 45 + (d - d / 2);
  const int right = std::max(right_by_id, right_by_title);
  const int left = right_by_id >= right_by_title ? 35 - w : 35 - d / 2;
  if (left >= 1) {
    for (int c = left; c <= right; ++c) {
      page.put(16, c, "*");
      page.put(22, c, "*");
    }
    for (int r = 17; r <= 21; ++r) {
      page.put(r, left, "*");
      page.put(r, right, "*");
    }
  }
  page.put(18, 40 - w, spaced(id));
  page.put(20, 40 - d / 2, title);

  int shift = 0;
  if (t.title.size() > 80) {
    const std::string_view tail = trimmed(std::string_view(t.title).substr(80, 20));
    if (!tail.empty()) {
      page.put(24, 40 - static_cast<int>(tail.size()) / 2, tail);
      shift = 2;
    }
  }

  const int b = 26 + shift;
  page.put(b, 3, "Program id   : " + t.version);
  page.put(b, 43, "Computer         : " + processor);
  page.put(b + 1, 3, "Release date : " + t.release);
  page.put(b + 1, 43, "Impl. update     : " + t.update);
  page.put(b + 2, 3, "Access time  : " + date + " " + time);
  page.put(b + 2, 43, "Operating system : " + os);
  if (trimmed_length(user) > 0) page.put(b + 3, 3, "User id      : " + std::string(trimmed(user)));
  page.put(b + 3, 43, "CPU id           : ");
  page.put(b + 3, 62, machine < 0 ? "-" + fio::fstr("(I9.9)", -machine) : fio::fstr("(I10.10)", machine));
  if (trimmed_length(account) > 0) page.put(b + 4, 3, "Account      : " + std::string(trimmed(account)));
  page.put(b + 4, 43, "Installation     : " + installation);

  int r_last = b + 4;
  const std::string_view notes = trimmed(t.notes);
  if (!notes.empty()) {
    page.put(r_last + 2, 3, "Special notes for this program version :");
    int row = r_last + 3;
    for (std::size_t p = 0; p < notes.size(); p += 50) page.put(row++, 6, notes.substr(p, 50));
    r_last = row - 1;
  }
  int last = r_last + 4;
  for (int a = 0; a < n_addresses; ++a) {
    page.put(r_last + 3 + a, 6, addresses[a]);
    last = r_last + 3 + a + 2;
  }

  for (int r = 1; r <= std::min(last, PAGE_ROWS); ++r) {
    std::string line(trimmed(std::string_view(page.row(r)).substr(0, OUTPUT_WIDTH)));
    if (line.empty()) line = " ";
    if (upper_case) UPCASE(line);
    if (unit == program_stores.listing_unit)
      BANNER_LINE(0, line);
    else
      (void)fio::write_line(unit, line);
  }
}

}  // namespace kelvo::services
