/*
 * Fills the input items in a fixed order: defaults, the namelist group read over them, count
 * checks, derived items, and an echo named after the log file. One item table supplies both the
 * defaults and the group, and the group's variables point into the KelvoInp object. When the read
 * fails, growing prefixes of the input are tried to find the line to report, and the run ends.
 */
#include "input/get_namelist.hpp"

#include "input/detail.hpp"

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <limits>
#include <memory>
#include <string_view>

#include "platform/file_helpers.hpp"
#include "platform/stop.hpp"

namespace kelvo::input {

using detail::free_line;

using detail::trim_right;
using detail::assign_text;
using detail::line;

namespace {

constexpr int kListing = 6;
// Sentinel as well as bound: REFSPEEDX at -kM and box entries at kM count as not given, and a box
// side at -kM or kM is open.
constexpr float kM = std::numeric_limits<float>::max();
constexpr std::size_t kNameBuffer = 260;


bool is_zero_name(const std::string& s) { return !detail::given(s); }

// A text padded with blanks or cut to its item's length.



std::size_t element_count(const fio::NmlVar& v) {
  // Starting from 1 makes a variable without bounds count as one element.
  std::size_t n = 1;
  for (const auto& b : v.bounds) n *= static_cast<std::size_t>(b.extent());
  return n;
}

void apply_default(const ItemRow& row) {
  const auto& d = row.dflt;
  if (d.how == ItemDefault::How::None) return;
  const fio::NmlVar& v = row.var;
  const std::size_t n = element_count(v);
  // With How::All the first value serves every element; otherwise the list is used up first and
  // the remainder gets rest. Values 1, 2 with rest 0 on four elements give 1, 2, 0, 0.
  auto value_at = [&](std::size_t i) {
    if (d.how == ItemDefault::How::All) return d.values.at(0);
    return i < d.values.size() ? d.values[i] : d.rest;
  };
  for (std::size_t i = 0; i < n; ++i) {
    switch (v.kind) {
      case fio::Kind::Integer: static_cast<int*>(v.data)[i] = static_cast<int>(value_at(i)); break;
      case fio::Kind::Real: static_cast<float*>(v.data)[i] = static_cast<float>(value_at(i)); break;
      case fio::Kind::Double: static_cast<double*>(v.data)[i] = value_at(i); break;
      case fio::Kind::Logical: static_cast<bool*>(v.data)[i] = value_at(i) != 0.0; break;
      case fio::Kind::Character: {
        std::string& s = static_cast<std::string*>(v.data)[i];
        // Sizing must come first: assign_text keeps the length it finds, so a string still empty
        // would take no text.
        s.resize(v.char_len, ' ');
        assign_text(s, d.text);
        break;
      }
      default: break;
    }
  }
}

// Counts beyond the arrays they index. The first table is the group's own set of limits; the
// rest hold every count to the size of its arrays so that no later step indexes past them.
void check_limits(const KelvoInp& inp) {
  struct Limit {
    int value;
    int limit;
    const char* text;
  };
  const Limit counts[] = {
      {inp.NOMEGA, 1000, "ERROR: The total number of wave components is beyond the limit of "},
      {inp.NREL, 100, "ERROR: The total number of relative motion points is beyond the limit of "},
      {inp.NPRESS, 1000, "ERROR: The total number of selected pressure panels is beyond the limit of "},
      {inp.NWEL, 100, "ERROR: The total number of wave elevation points is beyond the limit of "},
      {inp.NAUXI, 100, "ERROR: The total number of auxiliary forces is beyond the limit of "},
  };
  for (const auto& c : counts) {
    if (c.value > c.limit) {
      free_line(kListing, c.text, c.limit);
      STOP_PROGRAM(0);
    }
  }
  if (inp.NORDER > 23) {
    line(kListing, "ERROR: The order of stream function is beyond the limit of 23.");
    STOP_PROGRAM(0);
  }
  if (inp.ITRANSFORM != 0 && inp.ITRANSFORM != 3) {
    line(kListing, "ERROR: Invalid option for itransform,");
    free_line(kListing, "       itransform = ", inp.ITRANSFORM);
    STOP_PROGRAM(0);
  }
  if (inp.IRESTYP != 1 && inp.IRESTYP != 3) {
    line(kListing, "ERROR: Invalid input value for IRESTYP,");
    free_line(kListing, "       IRESTYP = ", inp.IRESTYP);
    STOP_PROGRAM(0);
  }
  if (inp.NPOSDLL > 10) {
    free_line(kListing, "ERROR: The total number of locations for user defined dll is beyond the limit of ", 10);
    STOP_PROGRAM(0);
  }
  struct Held {
    const char* name;
    int value;
    int limit;
  };
  // IRUD and IJET are also tested as a sum because derive_items adds them later: 60 and 60 pass
  // singly, but 120 stops the run.
  const Held held[] = {
      {"NLOAD", inp.NLOAD, 99},           {"NLOAD1", inp.NLOAD1, 99},         {"NLOAD2", inp.NLOAD2, 99},
      {"NLOAD3", inp.NLOAD3, 99},         {"NPROP", inp.NPROP, 6},            {"IRUD", inp.IRUD, 100},
      {"IJET", inp.IJET, 100},            {"IRUD + IJET", inp.IRUD + inp.IJET, 100},
      {"NACCEL", inp.NACCEL, 100},        {"ANC_NELEM", inp.ANC_NELEM, 100},  {"TLP_NELEM", inp.TLP_NELEM, 100},
      {"M2D_NSECT", inp.M2D_NSECT, 200},  {"PAE_NELEM", inp.PAE_NELEM, 5000},
  };
  for (const auto& h : held) {
    if (h.value < 0 || h.value > h.limit) {
      line(kListing, "ERROR: Error detected in get_namelist");
      free_line(kListing, std::string("       ") + h.name + " = ", h.value);
      free_line(kListing, "       allowed range is 0 to", h.limit);
      STOP_PROGRAM(0);
    }
  }
}

// Needs counts that check_limits has passed, since they bound the loops here. The cut points are
// settled first because the shear heights and boxes are taken from them.
void derive_items(KelvoInp& inp) {
  if (inp.REFSPEEDX == -kM) inp.REFSPEEDX = inp.SPEEDX;
  if (inp.UVRSLAM < 0.0f) inp.UVRSLAM = inp.SPEEDX;

  int* counts[3] = {&inp.NLOAD1, &inp.NLOAD2, &inp.NLOAD3};
  FArray<float, 2>* cuts[3] = {&inp.XLOAD1, &inp.XLOAD2, &inp.XLOAD3};
  FArray<float, 1>* zshear[3] = {&inp.ZSHEAR1, &inp.ZSHEAR2, &inp.ZSHEAR3};
  FArray<float, 2>* boxes[3] = {&inp.BOXLOAD1, &inp.BOXLOAD2, &inp.BOXLOAD3};
  // General cuts replace the count and points of each direction whose ICOMP is 1. NLOAD = 2 with
  // ICOMP = 1, 0, 1 sets NLOAD1 and NLOAD3 to 2 and leaves NLOAD2 as read.
  if (inp.NLOAD >= 1) {
    for (int k = 0; k < 3; ++k) {
      if (inp.ICOMP(k + 1) != 1) continue;
      *counts[k] = inp.NLOAD;
      for (int i = 1; i <= inp.NLOAD; ++i)
        for (int c = 1; c <= 3; ++c) (*cuts[k])(c, i) = inp.XLOAD(c, i);
    }
  }
  // Without SHEARCENTER the height is the z of the cut point, whatever ZSHEAR held.
  if (!inp.SHEARCENTER) {
    for (int k = 0; k < 3; ++k)
      for (int i = 1; i <= *counts[k]; ++i) (*zshear[k])(i) = (*cuts[k])(3, i);
  }
  for (int k = 0; k < 3; ++k) {
    FArray<float, 2>& box = *boxes[k];
    // The default applies to a direction as a whole: one entry other than kM in its boxes keeps
    // all of them as read.
    bool untouched = true;
    for (int i = 1; i <= *counts[k] && untouched; ++i)
      for (int e = 1; e <= 6; ++e)
        if (box(e, i) != kM) untouched = false;
    if (!untouched) continue;
    for (int i = 1; i <= *counts[k]; ++i) {
      const float lo[3] = {-kM, -kM, -kM};
      for (int a = 0; a < 3; ++a) {
        box(2 * a + 1, i) = lo[a];
        box(2 * a + 2, i) = kM;
      }
      // Only the lower side along the cut's own axis is closed, which leaves the half space beyond
      // the cut. For the second direction (k = 1) and a cut at y = 5 the box is -kM, kM, 5, kM,
      // -kM, kM.
      box(2 * k + 1, i) = (*cuts[k])(k + 1, i);
    }
  }

  // No file clears the flags. With a file, one positive flag sets them all, so 0, 1, 0 becomes 1,
  // 1, 1; with none positive they stay as read.
  auto all_or_none = [](const std::string& file, FArray<int, 1>& flags) {
    if (is_zero_name(file)) {
      flags.fill(0);
    } else if (std::any_of(flags.begin(), flags.end(), [](int f) { return f > 0; })) {
      flags.fill(1);
    }
  };
  all_or_none(inp.FILLD, inp.ILOUT);
  all_or_none(inp.DETFRC, inp.IFOUT);

  // The x value alone decides; above 10000 all three coordinates are replaced together.
  if (inp.XMTN_RUD > 10000.0f) {
    inp.XMTN_RUD = inp.XMTN;
    inp.YMTN_RUD = inp.YMTN;
    inp.ZMTN_RUD = inp.ZMTN;
  }
  // DETFRC "run1" gives "run1_total.frc", cut to the length of FILEFRC if needed.
  if (!is_zero_name(inp.DETFRC) && is_zero_name(inp.FILEFRC))
    assign_text(inp.FILEFRC, std::string(trim_right(inp.DETFRC)) + "_total.frc");
  if (inp.ILIN == 0) {
    inp.GEOPRESS = false;
    if (inp.IBERNOULLI != 3) inp.IBERNOULLI = 0;
    inp.ILIN_SURF = 0;
  }
  // These three fall back on the first wave component, and the NOMEGA test avoids using an element
  // when there is none. HS is twice the amplitude: 1.5 gives 3.
  if (inp.MAINHEADING == -1.0f && inp.NOMEGA > 0) inp.MAINHEADING = inp.BETA(1);
  if (inp.TZ == 0.0f && inp.NOMEGA > 0) inp.TZ = inp.PERIOD(1);
  if (inp.HS == 0.0f && inp.NOMEGA > 0) inp.HS = 2.0f * inp.AMPLTD(1);
  // IRUD becomes the total while IJET keeps its own count (2 and 3 give 5), so a second call on
  // the same items would add IJET again.
  if (inp.IJET != 0) inp.IRUD = inp.IRUD + inp.IJET;
}

void write_echo(int log_unit, const fio::NmlGroup& group) {
  std::string name(trim_right(fio::INQUIRE_UNIT(log_unit).name));
  if (name.size() > kNameBuffer) name.resize(kNameBuffer);
  const std::size_t n = name.size();
  // Longer names are cut to 260 before this test, so a name of 300 characters is reported as 261
  // and gets no echo.
  if (n > 258) {
    free_line(kListing, "INFO: Too long file name of .log_nml2", static_cast<int>(n + 1));
    line(kListing, "      The detailed info of namelist will not be printed ");
    return;
  }
  const int unit = GET_FREE_UNIT();
  fio::OpenSpec spec;
  spec.file = name + "2";
  spec.status = "REPLACE";
  spec.action = "WRITE";
  if (fio::OPEN(unit, spec) != 0) return;  // an echo that cannot be written is no failure
  (void)fio::write_namelist(unit, group);
  (void)fio::CLOSE(unit);
}

// Finds the first line at which the group stops reading: the first i lines of the input,
// closed by a slash, are read as a group from "scratch.nml" until one fails.
[[noreturn]] void bad_line_search(int inp_unit, int log_unit, KelvoInp& inp) {
  const int scratch = GET_FREE_UNIT();
  const std::string scratch_name = "scratch.nml";
  // The trial reads must not disturb the values read so far.
  auto probe = std::make_unique<KelvoInp>();
  // Put back after the loop, so whatever the trials change in the module state is dropped.
  NamelistModule saved_module = namelist_module;
  const fio::NmlGroup group = kelvo_inp_group(*probe);
  std::string text;
  long bad = 0;
  std::string last_text;
  for (long i = 1;; ++i) {
    fio::OpenSpec spec;
    spec.file = scratch_name;
    spec.status = "REPLACE";
    if (fio::OPEN(scratch, spec) != 0) break;
    (void)fio::REWIND(inp_unit);
    long copied = 0;
    for (; copied < i; ++copied) {
      if (fio::read_line(inp_unit, text) != 0) break;
      if (text.size() > kNameBuffer) text.resize(kNameBuffer);
      last_text = text;
      (void)fio::write_line(scratch, trim_right(text));
    }
    (void)fio::write_line(scratch, "/");
    (void)fio::REWIND(scratch);
    const int ios = fio::read_namelist(scratch, group);
    if (ios != 0 || copied < i) {
      // copied < i: every prefix of the file reads; the last line stands for the fault.
      bad = copied < i ? copied : i;
      break;
    }
    (void)fio::CLOSE(scratch, "KEEP");
  }
  (void)fio::CLOSE(scratch, "KEEP");
  // The error_code form keeps a failed removal from throwing before the message is written.
  std::error_code ec;
  std::filesystem::remove(scratch_name, ec);
  namelist_module = std::move(saved_module);
  (void)inp;

  const std::string shown(trim_right(last_text));
  for (int unit : {log_unit, kListing}) {
    line(unit, "[get_namelist]");
    free_line(unit, "ERROR: An error condition occured during reading line ", static_cast<int>(bad));
    line(unit, shown);
  }
  STOP_PROGRAM(0);
}

}  // namespace

// Reading through the group writes straight into inp, which must therefore outlive it.
fio::NmlGroup kelvo_inp_group(KelvoInp& inp) {
  fio::NmlGroup g;
  g.name = "KELVO_INP";
  for (auto& row : kelvo_inp_table(inp)) g.vars.push_back(std::move(row.var));
  return g;
}

void set_kelvo_inp_defaults(KelvoInp& inp) {
  for (const auto& row : kelvo_inp_table(inp)) apply_default(row);
}

void get_namelist(int inp_unit, int log_unit, KelvoInp& inp, FArray<float, 1>& extra) {
  // Must precede the read, because a namelist read changes only the items the input names.
  set_kelvo_inp_defaults(inp);
  extra.fill(3.0f);

  std::string name(trim_right(fio::INQUIRE_UNIT(inp_unit).name));
  if (name.size() > kNameBuffer) name.resize(kNameBuffer);
  line(log_unit, "Reading namelist data from: " + name);
  if (!fio::INQUIRE_FILE(name).exists) {
    line(log_unit, "[get_namelist]");
    line(log_unit, "ERROR: The input file " + name + " does not exist!!!");
    STOP_PROGRAM(0);
  }

  const fio::NmlGroup group = kelvo_inp_group(inp);
  const int ios = fio::read_namelist(inp_unit, group);
  // After a failed read the unit stays open, since bad_line_search rewinds and rereads it.
  if (ios == 0) (void)fio::CLOSE(inp_unit);
  // Runs even after a failed read, so a count already out of range ends the run with its own
  // message before the line search starts.
  check_limits(inp);
  if (ios != 0) bad_line_search(inp_unit, log_unit, inp);

  derive_items(inp);
  // The group still points into inp, so the echo shows the derived values rather than the ones
  // read.
  write_echo(log_unit, group);
}

}  // namespace kelvo::input
