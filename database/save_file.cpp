// The save-file reader: set-up, rewind, block reads, the search for control records and the
// loading of a record's data stream across its data blocks.
#include "database/save_file.hpp"

#include <algorithm>
#include <string>

#include "database/accounts.hpp"
#include "database/detail.hpp"
#include "database/dhs.hpp"
#include "database/dhs_system.hpp"
#include "database/file_layer.hpp"
#include "platform/fio.hpp"

namespace kelvo::database {

SaveReaderState save_reader;

namespace {
using detail::icol;
constexpr int kRow = 19;
constexpr int kEndOfData = -3;   // a read that met the end of the file

SaveReaderState& R = save_reader;

bool good_file(int isfile) { return isfile >= 1 && isfile <= dhs.NSF; }
// Row of save file isfile in the DHS file table.
int row(int isfile) { return kRow * (dhs.NMDF + isfile); }
bool sequential(int isfile) { return W(row(isfile) - 1) < 0; }

void error_lines(const char* routine, int code) {
  dhs_print("");
  dhs_print(std::string(" *** ERROR RETURN FROM ") + routine + " ***");
  dhs_print("     ERROR FLAG =" + icol(code, 3));
}

// The entry line of a file routine, " ENTERING <r> : ISFILE=".
std::string file_entry(const char* routine, int isfile) {
  return std::string("     ENTERING ") + routine + " : ISFILE=" + icol(isfile, 3);
}

// Ends a file routine: a negative status becomes IERR with the error lines.
void file_status(const char* routine, int isfile, int status) {
  if (status < 0) {
    dhs.IERR = status;
    error_lines(routine, status);
    dhs_print(file_entry(routine, isfile));
  }
  if (dhs.IPSWSA >= 4) dhs_print(std::string("     LEAVING ") + routine + " : ISTAT=" + icol(status, 8));
}

bool file_routine_start(const char* routine, int isfile) {
  if (dhs.IERR < 0) return false;
  if (dhs.IPSWSA >= 4) dhs_print(file_entry(routine, isfile));
  if (!good_file(isfile)) {
    file_status(routine, isfile, -1);
    return false;
  }
  return true;
}

int ndwr_of(int which) {
  if (R.NWSR < SAVE_BLOCK_HEADER || R.work.empty()) return 0;
  return R.wk(R.buffer_start(which) + 2);
}

// A data block whose word count stays inside the block.
bool data_count_fits(int start) {
  const int ndwr = R.wk(start + 2);
  return ndwr >= 0 && ndwr <= R.NWSR - R.NWBLKH;
}
}  // namespace

void SAVE_STATE_DUMP(int code) {
  if (dhs.IPSWSA < 4) return;
  dhs_print(icol(code, 3) + " ISFILE:" + icol(R.ISFILE, 3) + " NWSR:" + icol(R.NWSR, 5) + " NWBLKH:" +
            icol(R.NWBLKH, 2) + " IPAID:" + icol(R.IPAID, 5) + " NDBR:" + icol(R.NDBR, 4) + " IPOBUF:" +
            icol(R.IPOBUF, 2) + " IPPBUF:" + icol(R.IPPBUF, 5) + " IPBUF1:" + icol(R.IPBUF1, 6) + " NDWR1:" +
            icol(ndwr_of(1), 5) + " IPBUF2:" + icol(R.IPBUF2, 6) + " NDWR2:" + icol(ndwr_of(2), 5));
}

void SADM04(int& ISFILE) {
  if (dhs.IERR < 0) return;
  const std::string entry = "     ENTERING SADM04 : ISFILE =" + icol(ISFILE, 3);
  if (dhs.IPSWSA >= 3) dhs_print(entry);
  const auto fail = [&](int code) {
    dhs.IERR = code;
    error_lines("SADM04", code);
    dhs_print(entry);
  };
  // a block must hold at least a control block's header and one control word
  const int nwsr = good_file(ISFILE) ? W(row(ISFILE) + CB_SECTOR) : -1;
  if (nwsr < SAVE_BLOCK_HEADER + 2) return fail(-2);
  const long long maxsub2 = static_cast<long long>(dhs.MAXSUB) * dhs.MAXSUB;
  const long long need = 2LL * nwsr + 1 + 2 * maxsub2;
  if (dhs.NWORK < need) return fail(-3);
  if (dhs.NIWORK <= 110) return fail(-4);
  R.ISFILE = ISFILE;
  R.NWSR = nwsr;
  R.IPBUF1 = 1;
  R.IPBUF2 = nwsr + 1;
  R.IPAID = 2 * nwsr + 1;
  R.NWBLKH = SAVE_BLOCK_HEADER;
  R.IPOBUF = 1;
  R.IPPBUF = 4;
  R.NDBR = 0;
  R.NWREM = 0;
  R.last_status = 0;
  R.blocks_read = R.record_block = 0;
  R.NWC = 0;
  R.work.assign(static_cast<std::size_t>(need), 0);
  if (dhs.IPSWSA >= 3) dhs_print("     LEAVING SADM04");
}

void TPRW04(int& ISFILE) {
  if (!file_routine_start("TPRW04", ISFILE)) return;
  int status = 0;
  if (sequential(ISFILE)) {
    status = ITPR00(W(row(ISFILE) + CB_INDF));
  } else {
    W(row(ISFILE) - 1) = 0;
  }
  file_status("TPRW04", ISFILE, status);
}

void TPRD04(int& ISFILE, int buffer) {
  if (!file_routine_start("TPRD04", ISFILE)) return;
  const int J = row(ISFILE);
  const int nwsr = R.NWSR;
  std::span<std::int32_t> block(R.work.data() + (R.buffer_start(buffer) - 1), static_cast<std::size_t>(nwsr));
  int status = 0;
  if (sequential(ISFILE)) {
    status = ITPI00(W(J + CB_INDF), block);
    // the end of a sequential file is the end of its data, as for a direct-access one
    if (status == fio::IOSTAT_END) status = kEndOfData;
  } else {
    const int pos = W(J - 1);
    status = IINP00(W(J + CB_INDF), nwsr, block, pos, W(J + CB_INDF));
    if (status > 0) W(J - 1) = pos + status;
    // a block cut off by the end of the file is no block: its tail would be stale words
    if (status > 0 && status < nwsr) {
      std::fill(block.begin() + status, block.end(), 0);
      status = kEndOfData;
    }
  }
  R.last_status = status;
  if (status >= 0) ++R.blocks_read;
  file_status("TPRD04", ISFILE, status);
}

void ICHK04(int& ISFILE) {
  if (dhs.IERR < 0) return;
  if (dhs.IPSWSA >= 4) dhs_print(file_entry("ICHK04", ISFILE));
  int status = good_file(ISFILE) ? R.last_status : -1;
  if (status < 0) {
    dhs.IERR = status;
    error_lines("ICHK04", status);
    dhs_print(" ISTAT =" + icol(status, 8) + " ISFILE =" + icol(ISFILE, 3));
    return;
  }
  const int J = row(ISFILE);
  const int mark = sequential(ISFILE) ? status : W(J - 1);
  if (mark > W(J + CB_MRC)) W(J + CB_MRC) = mark;
  if (dhs.IPSWSA >= 4) dhs_print("     LEAVING ICHK04 : ISTAT=" + icol(status, 8));
}

namespace {
constexpr int kPacketBack = BUF_BACK, kPacketForward = BUF_FWD, kPacketMark = CB_MRC;

void ichk02_failure(int IFILE, int status, int packet, int pending) {
  dhs.IERR = -1;
  dhs_print(" *** ERROR RETURN FROM ICHK02 ***");
  dhs_print("     ERROR FLAG =" + icol(-1, 3));
  dhs_print("     Error status from chek of asynchronous transfer." + icol(IFILE, 6) + icol(status, 10) +
            icol(packet, 10) + icol(pending, 10));
}
}  // namespace

void ICHK02(int IFILE) {
  if (dhs.IERR < 0) return;
  if (dhs.IPSWMD >= 1) dhs_print("     ENTERING ICHK02 : IFILE=" + icol(IFILE, 4));
  if (IFILE < 1 || IFILE > dhs.NMDF) return ichk02_failure(IFILE, 0, 0, 0);
  const int J = 19 * IFILE;
  // Only a file of direct transfers (negative sector word) has transfers under way: the walk
  // goes from its row along the forward links through the packets of its transfers. The file
  // layer completes each transfer before it returns, so in a run the chain holds none.
  if (W(J + CB_SECTOR) < 0) {
    const int unit = W(J + CB_INDF);
    const int longest = static_cast<int>(dhs.ctl.size()) / 19 + 1;  // more packets than that: a loop
    int p = J;
    for (int steps = 0;; ++steps) {
      if (steps > longest) return ichk02_failure(IFILE, -1, p, 0);
      const int next = W(p + kPacketForward);
      const int pending = W(p + CB_NWTR);
      if (pending > 0) {
        const int status = IERG00(unit, W(p + CB_INDF));
        if (status < 0 || status != pending) return ichk02_failure(IFILE, status, p, pending);
        if (IARL02(p) < 0) return;
      }
      if (next == J || next == 0) break;
      p = next;
    }
  }
  if (dhs.IPSWMD >= 1) dhs_print("     LEAVING ICHK02");
}

int IARL02(int INDX) {
  const int pending = W(INDX + CB_NWTR);
  W(INDX + CB_NWTR) = 0;
  if (INDX <= (dhs.NMDF + dhs.NSF) * 19) return pending;  // a file's own row stays in place
  const int forward = W(INDX + kPacketForward), back = W(INDX + kPacketBack);
  if (forward == INDX) {
    dhs.IERR = -1;
    dhs_print(" *** ERROR RETURN FROM IARL02 *** ERROR FLAG:" + icol(-1, 3));
    dhs_print("     Pointer error in chain of I/O packets." + icol(INDX, 10) + icol(forward, 10) + icol(back, 10));
    return -1;
  }
  W(back + kPacketMark) = std::max(W(back + kPacketMark), W(INDX + kPacketMark));
  W(back + kPacketForward) = forward;
  W(forward + kPacketBack) = back;
  W(INDX + kPacketForward) = W(INDX + kPacketBack) = W(INDX + kPacketMark) = 0;
  return pending;
}

void TPMB04(int& ISFILE) {
  if (!file_routine_start("TPMB04", ISFILE)) return;
  const int J = row(ISFILE);
  int status = 0;
  if (sequential(ISFILE)) {
    status = ITPB00(W(J + CB_INDF));
  } else {
    W(J - 1) = std::max(W(J - 1) - R.NWSR, 0);
    if (W(J + CB_PENDING) != 0) status = ICOM00(W(J + CB_INDF));
  }
  if (status < 0) {
    file_status("TPMB04", ISFILE, status);
    return;
  }
  if (dhs.IPSWSA >= 4) {
    dhs_print("     LEAVING TPMB04 : ISTAT=" + icol(status, 8) + " IPOS=" + icol(W(J - 1), 10) + " MRC=" +
              icol(W(J + CB_MRC), 10));
  }
}

void LCON04(int& ICON, std::array<int, 2>& MARK) {
  if (dhs.IERR < 0) return;
  if (dhs.IPSWSA >= 3) dhs_print("     ENTERING LCON04 : ICON =" + icol(ICON, 3));
  const auto leave = [&] {
    R.NDBR = 1;
    if (dhs.IPSWSA >= 3) {
      dhs_print("     LEAVING LCON04 : ICON =" + icol(ICON, 3) + " MARK =" + icol(MARK[0], 10) + icol(MARK[1], 10));
    }
  };
  if (ICON >= 3 || R.work.empty()) {
    dhs.IERR = -1;
    error_lines("LCON04", -1);
    return leave();
  }
  const auto warn_lines = [](int code) {
    dhs_print("");
    dhs_print(" *** WARNING FROM LCON04 ***");
    dhs_print("     ERROR FLAG =" + icol(code, 3));
  };
  int found = 0;             // the code ICON returns with a control record: the last warning
  bool silent = ICON > 0;    // data blocks of a passed-over record raise no warning
  int empties = 0;
  bool take_current = false;
  if (ICON == 2) {
    const int kind = R.wk(R.buffer_start(R.IPOBUF));
    if (kind == BLOCK_CONTROL) take_current = true;
    if (kind == BLOCK_EMPTY) empties = 1;
  }
  for (;;) {
    if (!take_current) {
      R.IPOBUF = 1;
      SAVE_STATE_DUMP(2);
      TPRD04(R.ISFILE, 1);
      ICHK04(R.ISFILE);
      if (dhs.IERR < 0) {
        if (dhs.IERR >= -2) {
          dhs.IERR = -1;
          error_lines("LCON04", -1);
          return leave();
        }
        warn_lines(-1);
        dhs_print("     ERROR INTERPRETED AS END OF SAVE FILE");
        dhs.IERR = 0;
        ICON = -1;
        return leave();
      }
    }
    take_current = false;
    const int B = R.buffer_start(R.IPOBUF);
    const int kind = R.wk(B);
    if (kind == BLOCK_EMPTY) {
      if (++empties == 2) {
        ICON = 1;
        return leave();
      }
      continue;
    }
    empties = 0;
    if (kind == BLOCK_CONTROL) {
      MARK[0] = R.wk(B + 1);
      MARK[1] = R.wk(B + 2);
      const int nwc = R.wk(B + 3);
      // the control words must lie inside the block
      if (nwc >= 1 && nwc <= std::min(SAVE_MAX_CONTROL, R.NWSR - 4)) {
        R.NWC = nwc;
        R.record_block = R.blocks_read;
        std::copy_n(R.work.begin() + B + 3, nwc, R.control.begin());
        ICON = found;
        return leave();
      }
      warn_lines(-4);
      found = -4;
      silent = true;
    } else if (kind == BLOCK_DATA) {
      if (!silent && R.wk(B + 2) > 0) {
        warn_lines(-2);
        found = -2;
      }
    } else if (kind != BLOCK_SKIP) {
      warn_lines(-3);
      found = -3;
    }
  }
}

namespace {
// Where LOAD04 puts its words.
struct Destination {
  int ISTYP;
  int IF;
  int& IP;
  std::span<std::int32_t> target;
  std::size_t out = 0;   // next word of target
  int ipt = 0;           // running word address in the MD-file
  bool staged = false;
  int staged_words = 0;  // words in the staging area
};

// Moves n words from the work area at from; a failing transfer gives false.
bool move_words(Destination& d, int from, int n) {
  const std::int32_t* src = R.work.data() + (from - 1);
  if (d.ISTYP <= 0) {
    std::copy_n(src, n, d.target.begin() + static_cast<long>(d.out));
    d.out += static_cast<std::size_t>(n);
  } else if (d.ISTYP == 1) {
    NCDW01(d.IF, d.IP, n, src);
  } else if (d.staged) {
    std::copy_n(src, n, R.work.begin() + (R.IPAID - 1 + d.staged_words));
    d.staged_words += n;
  } else {
    MAWS02(d.IF, d.ipt, n, src);
  }
  return dhs.IERR >= 0;
}
}  // namespace

void LOAD04(int NW, int IF, int& IP, std::span<std::int32_t> target, int ISTYP) {
  if (dhs.IERR < 0) return;
  const std::string entry =
      "     ENTERING LOAD04 : NW=" + icol(NW, 8) + " IF=" + icol(IF, 4) + " IP=" + icol(IP, 10) + " ISTYP=" + icol(ISTYP, 3);
  if (dhs.IPSWSA >= 3) dhs_print(entry);
  const auto fail = [&](int code) {
    dhs.IERR = code;
    error_lines("LOAD04", code);
    dhs_print(entry);
    const int keep = dhs.IPSWSA;
    dhs.IPSWSA = std::max(keep, 4);
    SAVE_STATE_DUMP(-1);
    dhs.IPSWSA = keep;
  };
  // a read that met the end of the file cut the record's stream short: the record is damaged
  const auto read_failure = [&] { fail(dhs.IERR < -2 ? -3 : -1); };
  if (NW < 1 || R.work.empty()) {
    if (NW >= 1) fail(-1);
    return;
  }
  Destination d{ISTYP, IF, IP, target};
  long long words = NW;
  if (ISTYP <= 0) {
    if (static_cast<std::size_t>(NW) > target.size()) return fail(-1);
  } else if (ISTYP == 2) {
    // item addresses count in the file's item width, as its allocator hands them out
    const int width = NWSI02(IF);
    const int unit = MDPR02(IF);
    if (dhs.IERR < 0 || width == 0 || unit < 1) return fail(-1);
    words = static_cast<long long>(NW) * unit;
    const long long start = (static_cast<long long>(IP) - 1) * std::abs(width) + 1;
    if (IP < 1 || words > 2147483647LL || start > 2147483647LL) return fail(-1);
    d.ipt = static_cast<int>(start);
    // a file of negative sector size takes its words unbuffered: they are staged and written
    // in one transfer
    if (W(kRow * IF + CB_SECTOR) < 0) {
      const long long maxsub2 = static_cast<long long>(dhs.MAXSUB) * dhs.MAXSUB;
      if (NW > maxsub2 || words > static_cast<long long>(R.work.size()) - (R.IPAID - 1)) return fail(-2);
      d.staged = true;
    }
  } else if (ISTYP > 2) {
    return fail(-3);
  }
  R.NWREM = static_cast<int>(words);
  for (;;) {
    const int B = R.buffer_start(R.IPOBUF);
    const int kind = R.wk(B);
    if (kind <= 0) return fail(-3);
    int available = 0;
    if (kind != BLOCK_CONTROL) {
      if (!data_count_fits(B)) return fail(-3);
      available = B + R.wk(B + 2) + R.NWBLKH - R.IPPBUF;
      if (available < 0 || R.IPPBUF < B + R.NWBLKH) return fail(-1);
    }
    const int other = R.IPOBUF == 1 ? 2 : 1;
    int take = R.NWREM;
    if (R.NWREM > available || kind == BLOCK_CONTROL) {
      SAVE_STATE_DUMP(2);
      TPRD04(R.ISFILE, other);
      if (dhs.IERR < 0) return read_failure();
      take = available;
    }
    if (take > 0 && !move_words(d, R.IPPBUF, take)) {
      dhs.IERR = 0;
      return fail(-1);
    }
    R.IPPBUF += take;
    R.NWREM -= take;
    if (R.NWREM < 0) return fail(-1);
    if (R.NWREM == 0) break;
    ICHK04(R.ISFILE);
    if (dhs.IERR < 0) return read_failure();
    R.IPOBUF = other;
    const int N = R.buffer_start(other);
    R.IPPBUF = N + R.NWBLKH;
    if (R.wk(N) != BLOCK_DATA || !data_count_fits(N)) return fail(-3);
    if (R.wk(N + 1) != R.NDBR) return fail(-4);
    ++R.NDBR;
  }
  if (d.staged) {
    MAWS02(IF, d.ipt, d.staged_words, R.work.data() + (R.IPAID - 1));
    if (dhs.IERR >= 0) ICHK02(IF);
    if (dhs.IERR < 0) {
      dhs.IERR = 0;
      return fail(-1);
    }
  }
  SAVE_STATE_DUMP(0);
  if (dhs.IPSWSA >= 3) dhs_print("     LEAVING LOAD04");
}

}  // namespace kelvo::database
