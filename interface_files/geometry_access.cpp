// The geometry access layer over the scratch model database.
#include "interface_files/geometry_access.hpp"

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

#include "database/matrix.hpp"
#include "database/records.hpp"
#include "database/superelements.hpp"
#include "interface_files/model_database.hpp"
#include "interface_files/record_dictionary.hpp"
#include "interface_files/superelement_lists.hpp"
#include "platform/fio.hpp"
#include "services/messag.hpp"

namespace kelvo::interface_files {

// Keeps one finite-element model in a scratch database and answers queries on its superelements,
// nodes and elements. GEOKTN opens and fills the database, GEOSET has GEOSRF build the parallel
// lists in geometry_model, GEOCUR makes one occurrence current, and GEONOD and GEOELE then read
// from the selection it leaves. The state shared is geometry_model and the database selection, and
// many helpers move that selection. GEOSEL and GEODAT move it too, so GEOCUR has to come after
// them and before node or element reads.
GeometryModel geometry_model;

namespace {

using services::MSGINT;
using services::MSGPUT;
using services::MSGTXT;

// Callers have no return after this call, so they count on MSGSYS ending the run.
[[noreturn]] void system_error(const char* routine) { services::MSGSYS(routine); }

void line(const std::string& text, int severity = -1) {
  MSGPUT(text);
  services::MSGUSE(severity);
}

// "<text> IERR = <status>" at the default severity.
void error_line(const std::string& text, int status) {
  // The run of $ signs is the field filled by the number that follows.
  MSGPUT(text + " $$$$");
  services::MSGNUM(status);
  services::MSGUSE(-1);
}

// Record words are floats, so integers are rounded, not truncated: 2.9999 gives 3.
int nearest(float v) { return static_cast<int>(std::lround(v)); }

// The scratch database as the input and output of the record layer; its status.
[[nodiscard]] int select_database() {
  // Local copies are passed, so db_file keeps its value whatever the call does to its arguments.
  int in = geometry_model.db_file, out = geometry_model.db_file, st = 0;
  database::SRES73(in, "DAKROL", out, "DAKROL", 0, st);
  return st;
}

// Makes hierarchy index `index` current (0: the first index of the database): 0 (it holds
// records), 7345 (nothing saved under it) or an error.
[[nodiscard]] int make_current(int index) {
  int ref = index, st = 0;
  database::CSEL73(ref, st);
  return st;
}

// The scratch database selected and hierarchy index `index` current; 0 or -1.
[[nodiscard]] int select_index(int index) {
  // The database comes first, because the index is looked up in whatever is selected. An index
  // with nothing saved under it still counts as success: count_records then finds no nodes, which
  // GEOSRF treats as an ordinary case.
  if (select_database() != 0) return -1;
  const int st = make_current(index);
  return st == 0 || st == database::SEL_NOT_FOUND ? 0 : -1;
}

// Words first..first + words.size() - 1 of record `name` with reference `ref`; its status.
int read_words(std::string_view name, int ref, int first, std::span<float> words) {
  // REC_CUT only says that the record goes on beyond the words asked for, which is normal for a
  // partial read. Words count from 1, so first = 3 puts word 3 in words[0].
  const std::array<int, 1> r = {ref};
  int nw = 0, st = 0;
  database::GREM73(name, nw, r, 1, first, words, static_cast<int>(words.size()), st);
  return st == database::REC_CUT ? 0 : st;
}

// The first IDENT record of the current index (4 words); its status.
int read_ident(std::array<float, 4>& id) {
  int nw = 0, st = 0;
  // The rewind makes the read start at the first IDENT record, whatever was read before; the fill
  // makes words missing from a short record read as 0.
  database::DB_REWIND_GROUP("IDENT", 0, st);
  std::string name = "IDENT";
  id.fill(0.0F);
  database::GREC73(name, nw, id, static_cast<int>(id.size()), st);
  return st == database::REC_CUT ? 0 : st;
}

// The superelement number of hierarchy index `index`: word 3 of its HIERARCH record, else of
// IDENT of superelement 1; -1 when neither can be read.
int superelement_number(int index) {
  // Leaves index 0 or 1 selected, so a caller has to select its own index again before reading
  // records.
  std::array<float, 1> w{};
  if (select_index(0) == 0 && read_words("HIERARCH", index, 3, w) == 0) return nearest(w[0]);
  std::array<float, 4> id{};
  if (select_index(1) == 0 && read_ident(id) == 0) return nearest(id[2]);
  return -1;
}

// The hierarchy index whose records occurrence i reads: its data index, else its own (the top
// of a model of one superelement).
int data_index(int i) {
  // IHIERA is 0 for a model without hierarchy records; its data lie under index 1, hence the lower
  // bound.
  const auto& g = geometry_model;
  return g.IDATA1(i) != 0 ? g.IDATA1(i) : std::max(g.IHIERA(i), 1);
}

// Opens the scratch database afresh; 0 or -1.
[[nodiscard]] int open_scratch() {
  auto& g = geometry_model;
  std::string ext;
  KTFEXT("KTN", ext);
  // The string goes in as the kind of file wanted and comes back as the outcome.
  std::string status = "SCRATCH";
  database::OPEN73(g.db_file, "", g.db_name, ext, status);
  return status == "ERROR" ? -1 : 0;
}

// The model's own database is selected first, since CLOS73 is given 0 and not a file number.
void close_scratch() {
  int st = 0;
  (void)select_database();
  database::CLOS73(0, st);
}

// The highest load-case number of the current index.
int load_cases(const char* routine) {
  // KTFNLC is given no index: the caller must have selected the one it means.
  int nlc = 0, st = 0;
  KTFNLC(nlc, st);
  if (st != 0) system_error(routine);
  return nlc;
}

// GEOSRF relies on IDATA1 starting at 0, its mark for an occurrence without a data index yet. The
// two positions are reset because they point into the lists being replaced.
void size_lists(int n) {
  auto& g = geometry_model;
  g.n = n;
  g.IHIERA = FArray<int, 1>(Bounds(0, n));
  g.IDATA1 = FArray<int, 1>(Bounds(1, n));
  g.INDOCC = FArray<int, 1>(Bounds(1, n));
  g.NLC = FArray<int, 1>(Bounds(1, n));
  g.current = 0;
  g.selected = 0;
}

// Keeps a real error (-1) apart from a group that is not there (0), which callers accept.
[[nodiscard]] int count_records(const char* name) {
  int nrec = 0, nref = 0, ierr = 0;
  std::array<int, 3> nsize{};
  database::GNRC73(name, nrec, nsize, nref, ierr);
  if (ierr < 0) return -1;
  return ierr == 0 ? nrec : 0;
}

void cannot_select(int ise, int iocc) {
  MSGPUT("Cannot select superelement with index $$$$$$ and occurrence $$$$$$");
  services::MSGNUM(ise);
  services::MSGNUM(iocc);
  system_error("GEOCUR");
}

}  // namespace

// Clearing the flag makes a second call do nothing. The lists stay as they were until GEOKTN
// replaces the whole model.
void geometry_close() {
  auto& g = geometry_model;
  if (!g.open) return;
  close_scratch();
  g.open = false;
}

void GEOKTN(std::string_view PREFIX, int MODEL, int IFILE, int UNIT, int& ISTAT) {
  auto& g = geometry_model;
  // the earlier database is closed by its own file number (the model files' unit is never
  // left selected: each file is released once read)
  geometry_close();
  // The DATE option is the caller's setting, made through GEOLLC perhaps before any model is read,
  // so it outlives the reset.
  const int date_option = g.date_option;
  g = GeometryModel{};
  g.date_option = date_option;
  g.db_file = IFILE;
  // MODEL 3 gives "R3"; the one-character string keeps this from being integer addition to a char.
  g.db_name = std::string(1, 'R').append(std::to_string(MODEL));
  if (open_scratch() != 0) {
    line("ERROR FROM OPENING SCRATCH KTN FILE");
    ISTAT = -1;
    return;
  }
  // Set before any file is read, so that a failure further down still leaves a database that
  // geometry_close will close.
  g.open = true;
  if (MODEL < 0) return;
  int st = 0;
  KTFHIR(" ", " ", "UPDATE", PREFIX, " ", MODEL, "NONE", IFILE, UNIT, 0, st);
  if (st < 0) {
    error_line("GEOKTN: Error from KTFHIR, IERR =", st);
    ISTAT = -1;
    return;
  }
  // 0 means that KTFHIR has itself read the files below the top and built the hierarchy, so
  // nothing is left to do.
  if (st == 0) return;
  // the top file carried its hierarchy: the files of every superelement below the top, each
  // number once
  std::vector<int> list(MAX_OCCURRENCES, 0);
  int nlist = 0;
  st = select_index(0);
  if (st == 0) KTFGLS(1, "ALL", MAX_OCCURRENCES, list, nlist, st);
  if (st != 0) {
    error_line("GEOKTN: Error from KTFGLS, IERR =", st);
    ISTAT = -1;
    return;
  }
  // The first entry is dropped because KTFHIR has already read the top's file. "ONE" reads each
  // number once, "ALL" still gives each listed index its RSUPTRAN record, and "KEEP" leaves the
  // occurrence numbers as the file had them.
  if (nlist > 1) {
    KTFKTN(std::span<const int>(list).subspan(1), nlist - 1, "ONE", "ALL", "KEEP", PREFIX, "FEM", "NONE", IFILE, UNIT,
           0, st);
    if (st != 0) {
      error_line("GEOKTN: Error from KTFKTN, IERR =", st);
      ISTAT = -1;
    }
  }
}

void GEOSET(std::string_view HEADING, int IFILE_IN, int IFILE_OUT, int& ISTAT) {
  int in = IFILE_IN, out = IFILE_OUT, st = 0;
  database::SRES73(in, "DAKROL", out, "DAKROL", 0, st);
  if (st != 0) {
    error_line("GEOSET: Error from SRES73, IERR =", st);
    ISTAT = -1;
    return;
  }
  GEOSRF(1, st);
  if (st != 0) {
    error_line("GEOSET: Error from GEOSRF, IERR =", st);
    ISTAT = -1;
    return;
  }
  // Must follow GEOSRF: GEODAT decides from n and IHIERA what to list.
  if (geometry_model.date_option == 1) GEODAT(HEADING, 6, 1);
  ISTAT = 0;
}

// Turns the first-level hierarchy indices into the parallel lists. A first pass collects all
// superelement numbers; a second finds where each occurrence's records lie and codes its index and
// occurrence into INDOCC. Index 0 is left selected, or index 1 for a single superelement.
void GEOSRF(int ISTART, int& ISTAT) {
  auto& g = geometry_model;
  ISTAT = 0;
  if (select_index(0) != 0) system_error("GEOSRF");
  std::vector<int> list(MAX_OCCURRENCES, 0);
  int nlist = 0, st = 0;
  GESLST(ISTART, list, nlist, st);
  if (st != 0) system_error("GEOSRF");
  // No list, or only index 1, means a single superelement. IHIERA(1) = 0 records that there is no
  // hierarchy at all, which GEOCUR and GEODAT turn into index 1.
  if (nlist == 0 || (nlist == 1 && list[0] == 1)) {
    size_lists(1);
    g.IHIERA(0) = 1;
    g.IHIERA(1) = nlist == 0 ? 0 : 1;
    g.IDATA1(1) = 0;
    g.INDOCC(1) = 1001;
    if (select_index(1) != 0) system_error("GEOSRF");
    g.NLC(1) = load_cases("GEOSRF");
    return;
  }
  // INDOCC keeps the occurrence in its last three digits, so a count above 999 would run into the
  // superelement index.
  if (nlist > MAX_FIRST_LEVEL) {
    MSGPUT("ERROR: the model has $$$$$$ first-level superelement occurrences, at most $$$$ are read");
    services::MSGNUM(nlist);
    services::MSGNUM(MAX_FIRST_LEVEL);
    system_error("GEOSRF");
  }
  size_lists(nlist);
  // Slot 0 is unused, so numbers shares the 1-based positions of the lists.
  std::vector<int> numbers(static_cast<std::size_t>(nlist) + 1, 0), distinct;
  // All numbers are needed before the second pass, which looks ahead to later occurrences.
  for (int i = 1; i <= nlist; ++i) {
    const int h = list[static_cast<std::size_t>(i - 1)];
    g.IHIERA(i) = h;
    std::array<float, 1> w{};
    if (select_index(0) != 0 || read_words("HIERARCH", h, 3, w) != 0) {
      line("Cannot read hierarchy data");
      system_error("GEOSRF");
    }
    numbers[static_cast<std::size_t>(i)] = nearest(w[0]);
  }
  for (int i = 1; i <= nlist; ++i) {
    const int number = numbers[static_cast<std::size_t>(i)];
    if (g.IDATA1(i) == 0) {
      // the occurrence's own model records serve every later occurrence of its number;
      // without records of its own it takes those of an earlier occurrence
      int nodes = 0;
      // Counting nodes tells whether this index holds model records of its own or only hierarchy
      // data.
      if (select_index(g.IHIERA(i)) != 0 || (nodes = count_records("GNODE")) < 0) system_error("GEOSRF");
      if (nodes > 0) {
        g.IDATA1(i) = g.IHIERA(i);
        g.NLC(i) = load_cases("GEOSRF");
        for (int j = i + 1; j <= nlist; ++j)
          if (numbers[static_cast<std::size_t>(j)] == number) g.IDATA1(j) = g.IDATA1(i), g.NLC(j) = g.NLC(i);
      } else {
        for (int j = 1; j < i; ++j)
          if (numbers[static_cast<std::size_t>(j)] == number && g.IDATA1(j) != 0) {
            g.IDATA1(i) = g.IDATA1(j);
            g.NLC(i) = g.NLC(j);
            break;
          }
      }
    }
    // Superelement indices follow first appearance, and occurrences are counted up to and
    // including i. Numbers 5, 7, 5 give INDOCC 1001, 2001, 1002 and two distinct superelements.
    auto at = std::find(distinct.begin(), distinct.end(), number);
    if (at == distinct.end()) at = distinct.insert(distinct.end(), number);
    const int ise = static_cast<int>(at - distinct.begin()) + 1;
    const int occ = static_cast<int>(std::count(numbers.begin() + 1, numbers.begin() + i + 1, number));
    g.INDOCC(i) = 1000 * ise + occ;
  }
  if (select_index(0) != 0) system_error("GEOSRF");
  g.IHIERA(0) = static_cast<int>(distinct.size());
}

// The test on n keeps IHIERA from being read before GEOSRF has sized it.
void GEONUM(int& NSE) { NSE = geometry_model.n > 0 ? geometry_model.IHIERA(0) : 0; }

// Integer division recovers the superelement index: 2001 / 1000 = 2. The last matching occurrence
// stands for all of them, as they share one number.
void GEOSEL(int ISE, int& NUMBER, int& NOCC, int& NELEM, int& NNODE, int& NLOAD) {
  auto& g = geometry_model;
  NUMBER = NOCC = NELEM = NNODE = NLOAD = 0;
  int last = 0;
  for (int i = 1; i <= g.n; ++i)
    if (g.INDOCC(i) / 1000 == ISE) {
      last = i;
      ++NOCC;
    }
  if (last == 0) {
    NOCC = 0;
    return;
  }
  g.selected = last;
  // This lookup moves the selection, so the data index is selected after it; a failure at any step
  // carries through as -1 to the single report below.
  const int number = superelement_number(g.IDATA1(last) != 0 ? g.IDATA1(last) : g.IHIERA(last));
  const int nodes = number >= 0 && select_index(data_index(last)) == 0 ? count_records("GNODE") : -1;
  const int elements = nodes >= 0 ? count_records("GELMNT1") : -1;
  if (nodes < 0 || elements < 0) {
    MSGPUT("Cannot access information on superelement with index $$$$$$");
    services::MSGNUM(ISE);
    system_error("GEOSEL");
  }
  NUMBER = number;
  NNODE = nodes;
  NELEM = elements;
  NLOAD = g.NLC(last);
}

void GEOCUR(int ISE, int IOCC) {
  auto& g = geometry_model;
  // The key is coded as in GEOSRF: ISE 2, IOCC 3 looks for 2003. The position found counts from 1
  // and indexes all the lists.
  const int pos = g.n > 0 ? GEOIDX(1000 * ISE + IOCC, std::span<const int>(&g.INDOCC(1), static_cast<std::size_t>(g.n)), g.n)
                          : -1;
  if (pos < 0) {
    MSGPUT("Cannot find reference to superelement in INDOCC");
    MSGPUT("Dump of IHIERA, IDATA1 and INDOCC from GEOMOD.INC");
    services::MSGUSE(5);
    for (int i = 1; i <= g.n; ++i) {
      MSGPUT("    $$$$   $$$$$$$$$   $$$$$$$$$   $$$$$$$$$");
      services::MSGNUM(i);
      services::MSGNUM(g.IHIERA(i));
      services::MSGNUM(g.IDATA1(i));
      services::MSGNUM(g.INDOCC(i));
      services::MSGUSE(0);
    }
    cannot_select(ISE, IOCC);
  }
  const int h = g.IHIERA(pos);
  std::array<float, 4> id{};
  if (select_index(std::max(h, 1)) != 0 || read_ident(id) != 0) cannot_select(ISE, IOCC);
  // Word 2 of IDENT is the level. A lone first-level superelement is already in global
  // coordinates, so it gets the unit matrix and needs no RSUPTRAN.
  if (h < 2 && nearest(id[1]) == 1) {
    database::MATUNI(g.t, 4, 4);
  } else {
    std::array<float, 16> rsuptran{};
    // Words 3 to 18 hold the 4 x 4 global-to-local matrix; its inverse takes node coordinates to
    // the global system.
    if (read_words("RSUPTRAN", 1, 3, rsuptran) != 0) cannot_select(ISE, IOCC);
    std::array<float, 24> work{};
    std::array<int, 4> ip{};
    int st = 0;
    database::MATINV(rsuptran, 4, g.t, work, ip, st);
    if (st != 0) {
      MSGPUT("Transformation from global to local coordinates");
      MSGPUT("cannot be inverted.");
      cannot_select(ISE, IOCC);
    }
  }
  // Comes last because the transformation belongs to the occurrence's own index, while nodes and
  // elements may lie under another one. The position is stored only after everything has
  // succeeded.
  if (select_index(data_index(pos)) != 0) cannot_select(ISE, IOCC);
  g.current = pos;
}

// The fourth component of 1 lets the translation take effect. GEOCUR must have run: until then t
// is all zeros.
void GEOTRF(std::span<float, 3> XYZ) {
  const std::array<float, 4> p = {XYZ[0], XYZ[1], XYZ[2], 1.0F};
  std::array<float, 4> q{};
  database::MATMLT(geometry_model.t, p, q, 4, 4, 1);
  std::copy_n(q.begin(), 3, XYZ.begin());
}

void GEONOD(int INODE, int& EXTNO, std::span<float, 3> XYZ) {
  std::array<float, 16> node{}, coord{};
  const std::array<int, 1> ref = {INODE};
  int nw = 0, st = 0, nc = 0, sc = 0;
  database::GRES73("GNODE", nw, ref, 1, node, static_cast<int>(node.size()), st);
  database::GRES73("GCOORD", nc, ref, 1, coord, static_cast<int>(coord.size()), sc);
  // A cut record is accepted because the words needed are at the front: the external number in
  // word 2, the coordinates in words 3 to 5.
  const bool ok = (st == 0 || st == database::REC_CUT) && (sc == 0 || sc == database::REC_CUT) && nw >= 2 && nc >= 5;
  if (!ok) {
    MSGPUT("Cannot access information for node with internal");
    MSGPUT("number $$$$$$$$");
    services::MSGNUM(INODE);
    system_error("GEONOD");
  }
  EXTNO = nearest(node[1]);
  XYZ[0] = coord[2];
  XYZ[1] = coord[3];
  XYZ[2] = coord[4];
  GEOTRF(XYZ);
}

void GEOELE(int IEL, int& EXTNO, int& ITYPE, int& NNODES, std::span<int> NODES) {
  std::vector<float> rec(GELMNT1_WORDS, 0.0F);
  const std::array<int, 1> ref = {IEL};
  int nw = 0, st = 0;
  database::GRES73("GELMNT1", nw, ref, 1, rec, GELMNT1_WORDS, st);
  auto element_line = [&] {
    MSGPUT("element with internal number $$$$$$$$");
    services::MSGNUM(IEL);
  };
  // Unlike in GEONOD a cut record is refused, since the node list runs towards its end.
  if (st != 0 || nw < 4) {
    if (st == database::REC_CUT) {
      MSGPUT("ERROR: the GELMNT1 record has more than $$$$$ words:");
      services::MSGNUM(GELMNT1_WORDS);
    }
    MSGPUT("Cannot access information for");
    element_line();
    system_error("GEOELE");
  }
  EXTNO = nearest(rec[1]);
  ITYPE = nearest(rec[3]);
  int nodes = 0, ts = 0;
  database::ELTYPE_NODES(ITYPE, nodes, ts);
  if (ts != 0 || nodes < 1) {
    MSGPUT("Illegal element type: $$$$$$$$ stored with");
    services::MSGNUM(ITYPE);
    element_line();
    system_error("GEOELE");
  }
  // The node list starts at word 6, so 8 nodes need a record of at least 13 words and a caller's
  // list of at least 8.
  if (nodes > static_cast<int>(NODES.size()) || 5 + nodes > nw) {
    MSGPUT(nodes > static_cast<int>(NODES.size()) ? "ERROR: the node list holds fewer nodes than the"
                                                   : "ERROR: the GELMNT1 record holds fewer nodes than the");
    MSGPUT("$$$$$$ of element type $$$$$$ of");
    services::MSGNUM(nodes);
    services::MSGNUM(ITYPE);
    element_line();
    system_error("GEOELE");
  }
  NNODES = nodes;
  for (int k = 0; k < nodes; ++k) NODES[static_cast<std::size_t>(k)] = nearest(rec[static_cast<std::size_t>(5 + k)]);
}

// The first match wins, and the search stops at the shorter of N and the list.
int GEOIDX(int VALUE, std::span<const int> LIST, int N) {
  for (int i = 0; i < std::min(N, static_cast<int>(LIST.size())); ++i)
    if (LIST[static_cast<std::size_t>(i)] == VALUE) return i + 1;
  return -1;
}

void GEOLLC(std::string_view COPT, int& IVAL) {
  std::string o(COPT);
  while (!o.empty() && o.back() == ' ') o.pop_back();
  if (o == "GET") {
    IVAL = geometry_model.date_option;
  } else if (o == "PUT") {
    geometry_model.date_option = IVAL;
  } else {
    // An unknown option is reported, and neither IVAL nor the stored option changes. The
    // comparison is case-sensitive.
    MSGPUT("GEOLLC called with illegal value of COPT: $$$$$$$$$$");
    services::MSGSTR(COPT);
    services::MSGUSE(5);
  }
}

// Several indices may share a superelement number, so the numbers done are remembered and each is
// listed once.
void GEODAT(std::string_view HEADING, int UNIT, int ISTART) {
  const auto& g = geometry_model;
  std::vector<int> list;
  if (g.n > 0 && g.IHIERA(1) != 0) {
    std::vector<int> buf(MAX_SUPERELEMENT_NUMBERS, 0);
    int nlist = 0, st = select_index(0);
    if (st == 0) KTFGLS(ISTART, "ALL", MAX_SUPERELEMENT_NUMBERS, buf, nlist, st);
    if (st < 0) {
      line("Cannot write DATE information");
      system_error("GEODAT");
    }
    list.assign(buf.begin(), buf.begin() + nlist);
  } else {
    // Without a hierarchy the placeholder 0 becomes index 1 below.
    list = {0};
  }
  std::string ext;
  KTFEXT("FEM", ext);
  std::string head(HEADING);
  while (!head.empty() && head.back() == ' ') head.pop_back();
  std::vector<int> handled;
  auto put = [&](const std::string& text) { (void)fio::write_line(UNIT, " " + text); };
  std::vector<float> r(GELMNT1_WORDS, 0.0F);
  for (int index : list) {
    const int number = superelement_number(std::max(index, 1));
    if (number < 0) {
      line("Cannot write DATE information");
      system_error("GEODAT");
    }
    if (std::find(handled.begin(), handled.end(), number) != handled.end()) continue;
    handled.push_back(number);
    // Selected again because superelement_number has left another index current.
    if (select_index(std::max(index, 1)) != 0) {
      line("Cannot write DATE information");
      system_error("GEODAT");
    }
    int st = 0;
    database::DB_REWIND_GROUP("DATE", 0, st);
    bool first = true;
    for (;;) {
      std::string name = "DATE";
      int nw = 0;
      std::fill(r.begin(), r.end(), 0.0F);
      database::GREC73(name, nw, r, GELMNT1_WORDS, st);
      if (st != 0 && st != database::REC_CUT) break;
      // The heading waits for the first record, so a superelement without DATE records prints
      // nothing. A blank HEADING and number 2 give "T2" plus the extension.
      if (first) {
        put("");
        put(head + "T" + std::to_string(number) + ext);
        put("");
        first = false;
      }
      // Word 4 is the number of text lines. A record may hold fewer than it claims, so the loop
      // also stops at the end of the words read.
      const int nlines = nearest(r[3]);
      std::size_t at = 5;  // word 6
      const std::size_t end = std::min(static_cast<std::size_t>(std::max(nw, 0)), r.size());
      for (int k = 0; k < nlines && at < end; ++k) {
        std::string text(80, ' ');
        int nchar = 0, nwords = 0;
        std::vector<float> block(r.begin() + static_cast<long>(at), r.begin() + static_cast<long>(end));
        database::DB_TEXT_WORDS(text, nchar, block, nwords, 2);
        put(text);
        // Moves on by the words the line took, and by at least one, so a line that used none
        // cannot hold the position still.
        at += static_cast<std::size_t>(std::max(nwords, 1));
      }
      put("");
    }
  }
}

}  // namespace kelvo::interface_files
