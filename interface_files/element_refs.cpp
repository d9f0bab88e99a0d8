// KTFGF1: one reference of an element's GELREF1 record.
#include "interface_files/element_refs.hpp"

#include <array>
#include <cmath>
#include <string>

#include "database/matrix.hpp"
#include "database/records.hpp"
#include "services/auxlib.hpp"
#include "services/messag.hpp"

namespace kelvo::interface_files {

ElementRefs element_refs;

namespace {

constexpr int kFirstListOption = 7;  // STREPONO
constexpr int kListStart = 14;       // first word of the per-node lists
constexpr int kGelmnt1Words = 5;     // words of GELMNT1 read for the element type

const std::vector<std::string>& option_table() {
  static const std::vector<std::string> t = {"MATNO",    "ADDNO", "INTNO", "MINTNO", "STRANO", "STRENO",
                                             "STREPONO", "GEONO", "FIXNO", "ECCNO",  "TRANSNO"};
  return t;
}

int nearest(float v) { return static_cast<int>(std::lround(v)); }

[[nodiscard]] bool capacity_ok(int mxval, int& istat) {
  if (mxval > 0) return true;
  services::MSGPUT("KTFGF1 called with illegal value of MXVAL: $$$$$$$");
  services::MSGNUM(mxval);
  services::MSGPUT(". The value must be positive.");
  services::MSGUSE(5);
  istat = -6;
  return false;
}

// Node count of the retained element from its GELMNT1 record; 0 with istat set on failure.
[[nodiscard]] int element_nodes(int& istat) {
  auto& s = element_refs;
  if (s.nodes > 0) return s.nodes;
  std::array<float, kGelmnt1Words> rec{};
  const std::array<int, 1> ref = {s.element};
  int nw = 0, ierr = 0;
  database::GRES73("GELMNT1", nw, ref, 1, rec, kGelmnt1Words, ierr);
  if ((ierr != 0 && ierr != database::REC_CUT) || nw < 4) {
    istat = -4;
    return 0;
  }
  int nodes = 0, st = 0;
  database::ELTYPE_NODES(nearest(rec[3]), nodes, st);
  if (st != 0 || nodes < 1) {
    services::MSGPUT("ERROR: KTFGF1: element type $$$$$$$ of element $$$$$$$ has no node count");
    services::MSGNUM(nearest(rec[3]));
    services::MSGNUM(s.element);
    services::MSGUSE(5);
    istat = -5;
    return 0;
  }
  s.nodes = nodes;
  return nodes;
}

}  // namespace

void KTFGF1(std::string_view OPTION, int IELNO, int MXVAL, int& NVAL, std::span<int> IVAL, int& ISTAT) {
  auto& s = element_refs;
  NVAL = 0;
  ISTAT = 0;
  if (IELNO > 0) {
    s.record.assign(GELREF1_WORDS, 0.0F);
    const std::array<int, 1> ref = {IELNO};
    int ierr = 0;
    database::GRES73("GELREF1", s.nwords, ref, 1, s.record, GELREF1_WORDS, ierr);
    if (ierr == database::REC_CUT) {
      services::MSGPUT("ERROR: KTFGF1: the GELREF1 record of element $$$$$$$ has more than $$$$ words");
      services::MSGNUM(IELNO);
      services::MSGNUM(GELREF1_WORDS);
      services::MSGUSE(5);
    }
    if (ierr != 0) {
      // a failed read leaves nothing to answer from
      s = {};
      ISTAT = -1;
      return;
    }
    s.element = IELNO;
    s.nodes = 0;
  } else if (s.element == 0) {
    services::MSGPUT("KTFGF1 called with IELNO = 0, but no data has");
    services::MSGPUT("been read. Call KTFGF1 with a positive element");
    services::MSGPUT("number first.");
    services::MSGUSE(5);
    ISTAT = -3;
    return;
  }
  const int opt = services::KEY_MATCH(OPTION, option_table(), static_cast<int>(option_table().size()));
  if (opt <= 0) {
    services::MSGPUT("KTFGF1 called with illegal OPTION: $$$$$$$$$$$$$$$$$$$$");
    services::MSGSTR(OPTION);
    services::MSGUSE(5);
    ISTAT = -2;
    return;
  }
  auto word = [&](int k) { return k <= s.nwords ? s.record[static_cast<std::size_t>(k - 1)] : 0.0F; };
  const int capacity = std::min(MXVAL, static_cast<int>(IVAL.size()));
  const int own = nearest(word(opt + 2));
  if (opt < kFirstListOption || own > 0) {
    if (!capacity_ok(capacity, ISTAT)) return;
    IVAL[0] = own;
    NVAL = 1;
    return;
  }
  if (own == 0) return;
  const int nodes = element_nodes(ISTAT);
  if (nodes == 0) return;
  if (!capacity_ok(capacity, ISTAT)) return;
  int earlier = 0;
  for (int k = kFirstListOption; k < opt; ++k)
    if (nearest(word(k + 2)) < 0) ++earlier;
  const int first = kListStart + nodes * earlier;
  if (first + nodes - 1 > s.nwords) {
    services::MSGPUT("ERROR: KTFGF1: the GELREF1 record of element $$$$$$$ ends before its node list of");
    services::MSGNUM(s.element);
    services::MSGPUT(option_table()[static_cast<std::size_t>(opt - 1)]);
    services::MSGUSE(5);
    ISTAT = -1;
    return;
  }
  NVAL = std::min(nodes, capacity);
  for (int k = 0; k < NVAL; ++k) IVAL[static_cast<std::size_t>(k)] = nearest(word(first + k));
  if (NVAL < nodes) ISTAT = 1;
}

}  // namespace kelvo::interface_files
