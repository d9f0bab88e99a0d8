// The data-handling system's state, its parameters by name, its version texts and its message
// routines.
#include "database/dhs.hpp"

#include <sys/mman.h>

#include <algorithm>
#include <cstring>

#include "database/detail.hpp"
#include "database/file_layer.hpp"
#include "platform/fio.hpp"
#include "services/auxlib.hpp"

namespace kelvo::database {

DhsState dhs;
MessageBinding dhs_messages;

namespace {
constexpr int kByteOrderFiles = 100;

void report_line(bool show, const std::string& line) {
  if (show) dhs_print(line);
}
}  // namespace

void reset_dhs(int entries) {
  if (dhs.ext.base != nullptr) {
    (void)::munmap(dhs.ext.base, static_cast<std::size_t>(dhs.ext.words) * sizeof(std::int32_t));
  }
  if (dhs.ext_words.base != nullptr) {
    (void)::munmap(dhs.ext_words.base, static_cast<std::size_t>(dhs.ext_words.words) * sizeof(std::int64_t));
  }
  for (const int handle : dhs.direct_handles) {
    int errnum = 0, status = 0;
    CIO_CLOSE(handle, errnum, status);
  }
  const std::uint64_t generation = dhs.generation;
  dhs = DhsState{};
  dhs.generation = generation + 1;
  dhs.iwork.resize(Bounds(1, static_cast<long>(std::max(entries, 1)) * dhs.DHS_ENTRY_LENGTH + 7));
  ensure_dhs_arrays();
}

void ensure_dhs_arrays() {
  if (dhs.iwork.empty()) dhs.iwork.resize(Bounds(1, 100L * dhs.DHS_ENTRY_LENGTH + 7));
  if (dhs.byte_order.empty()) {
    dhs.byte_order.resize(Bounds(1, kByteOrderFiles));
    dhs.byte_order.fill(-2);
  }
  if (dhs.ctl.empty()) dhs.ctl.resize(Bounds(0, LENGT_CAPACITY + CONTROL_SLACK - 1));
}

void note_md_change(int IFILE) {
  if (IFILE < 0) return;
  const auto k = static_cast<std::size_t>(IFILE);
  if (dhs.md_changes.size() <= k) dhs.md_changes.resize(k + 1, 0);
  ++dhs.md_changes[k];
}

std::uint64_t md_changes(int IFILE) {
  const auto k = static_cast<std::size_t>(IFILE);
  return IFILE >= 0 && k < dhs.md_changes.size() ? dhs.md_changes[k] : 0;
}

int DHS_PARAM(int value, int ifil) {
  ensure_dhs_arrays();
  const bool kept = ifil >= 1 && ifil <= kByteOrderFiles;
  if (value == 0) return kept ? dhs.byte_order(ifil) : -2;
  if (kept) dhs.byte_order(ifil) = value;
  return value;
}

void IDHS00(std::string_view CPAR, int& IPAR, int IOP) {
  const std::string name = detail::trim_right(CPAR);
  const bool trace = dhs.IPSWAL >= 3;
  const auto args = [&] {
    return " CPAR=" + name + " IPAR=" + detail::icol(IPAR, 10) + " IOP=" + detail::icol(IOP, 4);
  };
  if (trace) {
    dhs_print("");
    dhs_print("     Entering IDHS00:" + args());
  }
  struct Named {
    const char* name;
    int* value;
  };
  const Named plain[] = {{"NWS", &dhs.NWS},     {"NIPRL", &dhs.NIPRL}, {"NBYIN", &dhs.NBYIN}, {"IZERO", &dhs.IZERO},
                         {"FSAVE", &dhs.FSAVE}, {"MEMA", &dhs.MEMA},   {"MEMH", &dhs.MEMH},   {"MEMR", &dhs.MEMR},
                         {"MEMP", &dhs.MEMP},   {"MEMV", &dhs.MEMV}};
  const Named readable[] = {{"IERR", &dhs.IERR},     {"IW", &dhs.IW},         {"MAXSUB", &dhs.MAXSUB},
                            {"NWORK", &dhs.NWORK},   {"NIWORK", &dhs.NIWORK}, {"LENGT", &dhs.LENGT},
                            {"NWR", &dhs.NWR},       {"LENEXT", &dhs.LENEXT}, {"DIRTRA", &dhs.DIRTRA},
                            {"IPSWCD", &dhs.IPSWCD}, {"IPSWMD", &dhs.IPSWMD}, {"IPSWAL", &dhs.IPSWAL},
                            {"IPSWSA", &dhs.IPSWSA}, {"NMDF", &dhs.NMDF},     {"NSF", &dhs.NSF},
                            {"NCDF", &dhs.NCDF},     {"NCDA", &dhs.NCDA}};
  const auto switch_of = [&](const std::string& n) -> int* {
    if (n.size() == 6 && n.compare(0, 4, "IPSW") == 0) {
      if (n == "IPSWCD") return &dhs.IPSWCD;
      if (n == "IPSWMD") return &dhs.IPSWMD;
      if (n == "IPSWAL") return &dhs.IPSWAL;
      if (n == "IPSWSA") return &dhs.IPSWSA;
      if (n[4] == '0' && n[5] >= '1' && n[5] <= '9') return &dhs.IPSW[n[5] - '1'];
    }
    return nullptr;
  };

  if (IOP == 1) {
    bool known = true;
    if (name == "IERR") {
      dhs.IERR = IPAR;
      dhs_print("     Error Flag:        IERR =" + detail::icol(IPAR, 3));
    } else if (name == "IW") {
      dhs.IW = IPAR;
      dhs_print("     Print unit:        IW     =" + detail::icol(IPAR, 6));
    } else if (name == "MAXSUB") {
      dhs.MAXSUB = IPAR;
      dhs_print("     Submatrix size:    MAXSUB =" + detail::icol(IPAR, 6));
    } else if (name == "NWORK") {
      dhs.NWORK = IPAR;
      dhs_print("     Real work area:    NWORK  =" + detail::icol(IPAR, 8));
    } else if (name == "NIWORK") {
      dhs.NIWORK = IPAR;
      dhs_print("     Integer work area: NIWORK =" + detail::icol(IPAR, 8));
    } else if (name == "LENGT") {
      // the control array has a fixed capacity: LENGT never reaches beyond it
      dhs.LENGT = static_cast<int>(std::clamp<long>(IPAR, 0, LENGT_CAPACITY));
      dhs_print("     Buffer area:       LENGT  =" + detail::icol(dhs.LENGT, 12));
    } else if (int* sw = switch_of(name)) {
      *sw = IPAR;
    } else if (name == "NWR") {
      dhs.NWR = IPAR;
      report_line(trace, "     Buffer size:       NWR    =" + detail::icol(IPAR, 6));
    } else if (name == "LENEXT") {
      dhs.LENEXT = IPAR;
      dhs.LENEXT_GB = static_cast<double>(IPAR) / 134217728.0;
      report_line(trace, "     Extended buffer:   LENEXT =" + detail::icol(IPAR, 12) + " Numbers" +
                             fio::fstr("(F8.2)", static_cast<float>(dhs.LENEXT_GB)) + " GB");
    } else if (name == "LMASY" || name == "LASY") {
      bool& flag = name == "LMASY" ? dhs.LMASY : dhs.LASY;
      if (IPAR == 0 || IPAR == 1) flag = IPAR == 1;
    } else if (name == "LZERO") {
      if (IPAR == 0) {
        dhs.LZERO = false;
        dhs_print("     Files Not cleared: LZERO  =" + detail::icol(IPAR, 6));
      } else if (IPAR == 1) {
        dhs.LZERO = true;
        dhs_print("     Zeroing of files:  IZERO  =" + detail::icol(dhs.IZERO, 6));
      }
    } else if (name == "DIRTRA") {
      dhs.DIRTRA = IPAR;
      dhs_print("     Direct transfer:   IDRTRA =" + detail::icol(IPAR, 6));
    } else {
      known = false;
      for (const Named& p : plain) {
        if (name == p.name) {
          *p.value = IPAR;
          known = true;
        }
      }
    }
    if (!known) {
      dhs_print("");
      dhs_print("     Not allowed to change parameter: " + name);
      dhs_print("");
      dhs_print("");
      dhs_print(" *** ERROR return from IDHS00 ***");
    }
  } else if (IOP == 2) {
    bool known = false;
    for (const Named& p : readable) {
      if (name == p.name) {
        IPAR = *p.value;
        known = true;
      }
    }
    for (const Named& p : plain) {
      if (name == p.name) {
        IPAR = *p.value;
        known = true;
      }
    }
    if (int* sw = switch_of(name); sw != nullptr && !known) {
      IPAR = *sw;
      known = true;
    }
    if (name == "LMASY" || name == "LASY" || name == "LZERO") {
      IPAR = (name == "LMASY" ? dhs.LMASY : name == "LASY" ? dhs.LASY : dhs.LZERO) ? 1 : 0;
      known = true;
    }
    if (!known) {
      dhs_print("     Parameter name not recognized :" + name);
      dhs_print(" *** ERROR return from IDHS00 ***");
    }
  } else {
    dhs_print("     Option value not recognized :" + detail::icol(IOP, 10));
  }
  if (trace) dhs_print("     Leaving IDHS00:" + args());
}

void DHS_VERSION(std::string& ID, std::string& TITLE, std::string& VERSION, std::string& TEXT4,
                 std::string& TEXT5, std::string& DATE) {
  ID = detail::fit("DAKROLD", ID.size());
  TITLE = detail::fit("General Finite Element Library", TITLE.size());
  VERSION = detail::fit("3.2-01", VERSION.size());
  TEXT4 = detail::fit("", TEXT4.size());
  TEXT5 = detail::fit("", TEXT5.size());
  DATE = detail::fit("13-AUG-2020", DATE.size());
}

void DHS_VERSION_TEXT(std::string& TEXT) {
  std::string id(7, ' '), title(100, ' '), version(7, ' '), t4(50, ' '), t5(100, ' '), date(11, ' ');
  DHS_VERSION(id, title, version, t4, t5, date);
  TEXT = detail::fit("DAKROL " + version + "/" + date + (id == "DAKROLS" ? "/SP" : "/DP"), TEXT.size());
}

void dhs_print(std::string_view line) {
  if (dhs_messages.line_printer != nullptr) {
    std::string text(line);
    dhs_messages.line_printer(text);
    return;
  }
  (void)fio::write_line(dhs.IW, line);
}

void dhs_error_report(std::string_view routine, int code, int width) {
  dhs_print("");
  dhs_print("");
  dhs_print("");
  dhs_print(" *** ERROR RETURN FROM " + std::string(routine) + " ***");
  dhs_print("     ERROR FLAG =" + detail::icol(code, width));
}

void CMSG00(std::string_view line, int length) {
  dhs_print(" ROUTINE CMSG00 CALLED:");
  std::string text(1, ' ');
  text += detail::fit(line, static_cast<std::size_t>(std::max(length, 0)));
  dhs_print(text);
}

void MSGA00(std::string_view text) {
  std::string line(1, ' ');
  line += detail::fit(text, 120);
  dhs_print(line);
  dhs_print(" ROUTINE MSGA00 CALLED:");
}

void CMSG00_WORDS(int N, const std::int32_t* words) {
  // four characters a word, at most 15 words into a line of 120 characters
  std::string text(120, ' ');
  const int chars = std::clamp(N, 0, 60);
  for (int k = 0; k < chars; ++k) {
    char c4[4];
    std::memcpy(c4, &words[k / 4], 4);
    text[static_cast<std::size_t>(k)] = c4[k % 4];
  }
  CMSG00(text, 120);
}

void MSGW00() { dhs_print(" DUMMY ROUTINE MSGW00 CALLED:"); }

void DHS_WALKBACK() { services::WALK(); }

}  // namespace kelvo::database
