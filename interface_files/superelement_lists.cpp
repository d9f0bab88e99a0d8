// Depth-first lists of the superelement hierarchy and the integer stack of their walks.
#include "interface_files/superelement_lists.hpp"

#include <cmath>
#include <functional>
#include <string>
#include <vector>

#include "database/records.hpp"
#include "services/auxlib.hpp"
#include "services/messag.hpp"

namespace kelvo::interface_files {

// Collects superelement indices by walking the HIERARCH records depth first, a parent ahead of its
// children. KTFGLS and GESLST first ask the database how many records it holds, then hand
// list_from one test for the start, one for what lies below it, and an add callback that fills the
// caller's span. list_from reads the start itself and leaves the rest to walk_below, which keeps
// its way back up on this shared stack. A walk clears the stack when it begins, so a visit
// callback must not start another walk.
IntegerStack integer_stack;

namespace {

// MSGSYS comes last because it ends the run, so the array access that follows a call of this in
// IPUSH or IPOP is reached only with a count in range.
void stack_error(const char* routine, const char* text, int flag) {
  services::MSGPUT(text);
  services::MSGNUM(flag);
  services::MSGUSE(2);
  services::MSGSYS(routine);
}

// The HIERARCH record of one hierarchy index.
struct HierRecord {
  // Keeps its full size from read to read. Words past nw may be left from an earlier record, which
  // is why word() gives 0 for them.
  std::vector<float> w = std::vector<float>(HIERARCH_WORDS, 0.0F);
  int nw = 0;
  [[nodiscard]] int word(int k) const {
    return k <= nw ? static_cast<int>(std::lround(w[static_cast<std::size_t>(k - 1)])) : 0;
  }
  [[nodiscard]] int level() const { return word(5); }
  // Limits the stored count to the child words really present: with nw = 10 and word 8 = 5 the
  // result is 2, for words 9 and 10.
  [[nodiscard]] int children() const { return std::min(word(8), std::max(nw - 8, 0)); }
  [[nodiscard]] int child(int k) const { return word(8 + k); }
};

[[nodiscard]] int read_hierarch(int index, HierRecord& rec) {
  int ierr = 0;
  const std::array<int, 1> ref = {index};
  database::GRES73("HIERARCH", rec.nw, ref, 1, rec.w, HIERARCH_WORDS, ierr);
  // A record cut at the buffer's length still counts as read; children() then keeps the walk
  // within nw.
  return ierr == database::REC_CUT ? 0 : ierr;
}

void read_failure(const char* line, int index) {
  services::MSGPUT(line);
  services::MSGNUM(index);
  services::MSGUSE(2);
}

// Walks the hierarchy below `start` depth first and calls `visit(index, record)` for every
// superelement reached after the start; a visit returning false ends the walk (status 1).
// Returns 0, 1, or on a read failure the record layer's status with `failed_index` the index
// being read (0 otherwise).
[[nodiscard]] int walk_below(int start, HierRecord& rec, const std::function<bool(int, const HierRecord&)>& visit,
                             int& failed_index) {
  ISTCLR();
  failed_index = 0;
  // k is the number of the last child of cur already taken, so 0 means none yet.
  int cur = start, k = 0;
  for (;;) {
    if (k < rec.children()) {
      ++k;
      const int child = rec.child(k);
      if (child == 0) continue;
      // k goes in below cur, so the pops below must take cur first. Each step down costs two
      // entries, which lets 200 places hold a path of 100 steps.
      IPUSH(k);
      IPUSH(cur);
      if (const int st = read_hierarch(child, rec); st != 0) {
        failed_index = child;
        return st;
      }
      if (!visit(child, rec)) return 1;
      cur = child;
      k = 0;
      continue;
    }
    // ISTEMP gives -1 when empty, so a nonzero answer means the walk is back at the start with no
    // children left.
    if (ISTEMP() != 0) return 0;
    IPOP(cur);
    IPOP(k);
    // rec was overwritten by the child, so the parent is read again before its next child is
    // looked up.
    if (const int st = read_hierarch(cur, rec); st != 0) {
      failed_index = cur;
      return st;
    }
  }
}

// Lists the start when start_due says so and every superelement below it that due names,
// through add (false: the list is full, status 1). A read failure prints `line` with the index
// being read, empties the list and gives the record layer's status.
void list_from(int start, const std::function<bool(const HierRecord&)>& start_due,
               const std::function<bool(const HierRecord&)>& due, const std::function<bool(int)>& add,
               const char* line, int& NLIST, int& ISTAT) {
  // Preset to the start so that a failure of the first read is reported with that index;
  // walk_below resets it to 0.
  int failed = start;
  HierRecord rec;
  int ierr = read_hierarch(start, rec);
  if (ierr == 0) {
    if (start_due(rec) && !add(start)) {
      ISTAT = 1;
      return;
    }
    // Leaves ISTAT as it is, so callers must have set it to 0 beforehand.
    if (rec.children() == 0) return;
    ierr = walk_below(start, rec, [&](int index, const HierRecord& r) { return !due(r) || add(index); }, failed);
    // No failed index means ierr is the walk's own 0 or 1, not a read status, and the list
    // collected so far is kept.
    if (failed == 0) {
      ISTAT = ierr;
      return;
    }
  }
  read_failure(line, failed);
  NLIST = 0;
  ISTAT = ierr;
}

}  // namespace

void ISTCLR() { integer_stack.count = 0; }

void IPUSH(int value) {
  auto& s = integer_stack;
  // The flag printed is -1 for a negative count and -2 for a full stack; IPOP uses -1 for an empty
  // stack and -2 for a count above the capacity.
  if (s.count >= STACK_CAPACITY || s.count < 0)
    stack_error("IPUSH", "ERROR RETURN FROM IPUSH, ERROR FLAG= $$$$$", s.count < 0 ? -1 : -2);
  s.entries[static_cast<std::size_t>(s.count++)] = value;
}

void IPOP(int& value) {
  auto& s = integer_stack;
  if (s.count <= 0 || s.count > STACK_CAPACITY)
    stack_error("IPOP", "ERROR RETURN FROM IPOP, ERROR FLAG= $$$$$ ", s.count > STACK_CAPACITY ? -2 : -1);
  value = s.entries[static_cast<std::size_t>(--s.count)];
}

int ISTEMP() { return integer_stack.count <= 0 ? -1 : 0; }

void KTFGLS(int ISTART, std::string_view SELECT, int MAXLST, std::span<int> LIST, int& NLIST, int& ISTAT) {
  NLIST = 0;
  ISTAT = 0;
  static const std::vector<std::string> kSelections = {"FIRST-LEVEL", "HIGHER-LEVEL", "ALL"};
  const int sel = services::KEY_MATCH(SELECT, kSelections, 3);
  if (sel <= 0) {
    services::MSGPUT("ERROR: KTFGLS: unknown superelement selection $$$$$$$$$$$$$$$$");
    services::MSGSTR(SELECT);
    services::MSGPUT("expected FIRST-LEVEL, HIGHER-LEVEL or ALL");
    services::MSGUSE(2);
    ISTAT = -1;
    return;
  }
  // The smaller of the two limits holds, so status 1 can also come from a span shorter than
  // MAXLST.
  const int capacity = std::min(MAXLST, static_cast<int>(LIST.size()));
  int nrec = 0, nref = 0, ierr = 0;
  std::array<int, 1> nsize{};
  database::GNRC73("HIERARCH", nrec, nsize, nref, ierr);
  // A positive status is treated like a count of zero: empty list, status 0. Only a negative one
  // is an error.
  if (ierr > 0 || (ierr == 0 && nrec == 0)) return;
  if (ierr < 0) {
    read_failure("ERROR RETURN FROM KTFGLS, IHA = $$$$$$$ ", ISTART);
    ISTAT = ierr;
    return;
  }
  auto add = [&](int index) {
    if (NLIST >= capacity) return false;
    LIST[static_cast<std::size_t>(NLIST++)] = index;
    return true;
  };
  // The start is judged by its children and not by its level: FIRST-LEVEL lists it when it has
  // none, HIGHER-LEVEL when it has some. Below the start the level word decides, so a level of 0
  // there is listed under ALL only.
  list_from(
      ISTART, [&](const HierRecord& r) { return sel == 3 || (sel == 2) == (r.children() > 0); },
      [&](const HierRecord& r) { return sel == 3 || (sel == 1 && r.level() == 1) || (sel == 2 && r.level() > 1); }, add,
      "ERROR RETURN FROM KTFGLS, IHA = $$$$$$$ ", NLIST, ISTAT);
}

void GESLST(int ISTART, std::span<int> LIST, int& NLIST, int& ISTAT) {
  NLIST = 0;
  ISTAT = 0;
  int nrec = 0, nref = 0, ierr = 0;
  std::array<int, 1> nsize{};
  database::GNRC73("HIERARCH", nrec, nsize, nref, ierr);
  // Unlike KTFGLS, a negative status also ends here with an empty list and status 0.
  if (ierr != 0) return;
  const int capacity = static_cast<int>(LIST.size());
  auto add = [&](int index) {
    if (NLIST >= capacity) {
      services::MSGPUT("ERROR: GESLST: more first-level superelements than the list holds ($$$$$$$)");
      services::MSGNUM(capacity);
      services::MSGUSE(2);
      return false;
    }
    LIST[static_cast<std::size_t>(NLIST++)] = index;
    return true;
  };
  // Index 1 is listed without reading the record, whatever ISTART is; an empty span gives the
  // message and status 1.
  if (nrec <= 1) {
    if (nrec == 1 && !add(1)) ISTAT = 1;
    return;
  }
  auto first_level = [](const HierRecord& r) { return r.level() == 1; };
  list_from(ISTART, first_level, first_level, add, "ERROR RETURN FROM GESLST, IHA = $$$$$$$ ", NLIST, ISTAT);
}

}  // namespace kelvo::interface_files
