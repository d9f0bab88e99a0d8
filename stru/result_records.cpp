// Data groups of the result database: counts, walks and checked record numbers.
#include "stru/result_records.hpp"

#include <cmath>
#include <string>
#include <vector>

#include "database/records.hpp"
#include "platform/fio.hpp"
#include "stru/hydro_results.hpp"
#include "stru/stru_input.hpp"

namespace kelvo::stru::result_records {

namespace db = kelvo::database;

int count(std::string_view group, int& ierr) {
  int nrec = 0, nref = 0;
  std::vector<int> nsize(3, 0);
  ierr = 0;
  db::GNRC73(group, nrec, nsize, nref, ierr);
  // Only a negative status forces 0; with a positive one the count is still returned, and the
  // caller sees both.
  return ierr < 0 ? 0 : std::max(nrec, 0);
}

int walk(std::string_view group, const std::function<int(const Words&)>& f) {
  int ierr = 0;
  db::DB_REWIND_GROUP(group, 0, ierr);
  if (ierr != 0) return ierr;
  Words r;
  for (;;) {
    std::string name(group);
    int nw = 0;
    // Cleared before the read so that words a short record does not fill cannot keep values of the
    // record before.
    r.w.fill(0.0f);
    db::GREC73(name, nw, r.w, static_cast<int>(r.w.size()), ierr);
    // Cut and chained records are passed to f as well, one call per read.
    const bool delivered = ierr == 0 || ierr == db::REC_CUT || ierr == db::REC_CHAIN_MORE || ierr == db::REC_CHAIN_LAST;
    if (!delivered) return ierr;
    if (const int st = f(r); st != 0) return st;
  }
}

int number(std::string_view group, const Words& r, int k, int hi, int& value) {
  const float w = r(k);
  // a value beyond the integers (or not a number) is out of range as well
  const bool integral = std::fabs(w) < 2.0e9f;
  // Truncation lets 3.7 pass as 3, while 0.9 becomes 0 and is refused. The range test comes before
  // the cast because converting a float that does not fit an int is undefined. After a refusal
  // value may still hold the bad number, so callers must test the status before indexing with it.
  value = integral ? static_cast<int>(w) : 0;
  if (integral && value >= 1 && value <= hi) return 0;
  fio::Writer out(STRU_LISTING_UNIT, "*");
  out << "ERROR: Record " + std::string(group) + " of the result file: word " + std::to_string(k) + " = " +
             std::to_string(w) + " is not a number from 1 to " + std::to_string(hi);
  (void)out.finish();
  return HYDRO_RECORD_NUMBER;
}

void listing_line(const std::string& text) {
  fio::Writer w(STRU_LISTING_UNIT, "*");
  w << text;
  (void)w.finish();
}

bool open_for_reading(int unit, const std::string& file) {
  fio::OpenSpec spec;
  spec.file = file;
  spec.status = "OLD";
  spec.action = "READ";
  return fio::OPEN(unit, spec) == 0;
}

}  // namespace kelvo::stru::result_records
