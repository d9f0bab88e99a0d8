// Start-up of the data-handling system: OPEN00 lays out the control array with the MD-file,
// SAVE-file and CD-file control blocks (MDOP00, SAOP00, CDOP00) and builds the buffer pool
// (BUOP01); the extended buffer area and the memory status of the machine.
#include <sys/mman.h>
#include <sys/sysinfo.h>

#include <algorithm>
#include <string>
#include <vector>

#include "database/accounts.hpp"
#include "database/detail.hpp"
#include "database/dhs.hpp"
#include "database/dhs_system.hpp"
#include "database/file_layer.hpp"
#include "platform/fio.hpp"

namespace kelvo::database {

namespace {
using detail::icol;
// The limit that open_scratch reports for a sequential file: MDOP00 and CDOP00 refuse such a file,
// while SAOP00 accepts it.
constexpr int kSequentialLimit = 1000000000;
// Stride of the control blocks. A block uses the words J - 2 to J + 8, so with J = 19 it takes 17
// to 27 and the next one starts at 36.
constexpr int kBlock = 19;

void separator() {
  if (dhs.IPSWAL >= 0) dhs_print("     ");
}

// "     " + label, then the values 20 a line in six columns.
void dump_values(const char* label, std::span<const int> v) {
  if (v.empty()) return;
  dhs_print(std::string("     ") + label);
  std::string line;
  for (std::size_t k = 0; k < v.size(); ++k) {
    line += icol(v[k], 6);
    // A line goes out after 20 values and after the last one, so 25 values give lines of 20 and 5.
    if ((k + 1) % 20 == 0 || k + 1 == v.size()) {
      dhs_print(line);
      line.clear();
    }
  }
}

// The spans only view the caller's arrays; the numbers are copies taken when the struct is built.
struct Open00Args {
  int NCDA, NMDF, NSF, NWR;
  std::span<const int> MNWSR, MNWS, MCDFU, MMDFU, MSFU;
};

void entry_report(const Open00Args& a) {
  dhs_print("     ENTERING OPEN00 : NCDA=" + icol(a.NCDA, 4) + " NMDF=" + icol(a.NMDF, 4) + " NSF=" + icol(a.NSF, 4) +
            " NWR=" + icol(a.NWR, 5));
  // A negative n would turn into a huge size_t and select the whole span, so the calls for NSF and
  // NMDF are guarded by a test for > 0. This matters because the report also runs for arguments
  // that check_open00 has refused.
  const auto part = [](std::span<const int> s, int n) { return s.first(std::clamp<std::size_t>(n, 0, s.size())); };
  if (a.NSF > 0) dump_values(" MNWSR=", part(a.MNWSR, a.NSF));
  if (a.NMDF > 0) dump_values(" MNWS=", part(a.MNWS, a.NMDF));
  dump_values(" MCDFU=", part(a.MCDFU, 2));
  if (a.NMDF > 0) dump_values(" MMDFU=", part(a.MMDFU, a.NMDF));
  if (a.NSF > 0) dump_values(" MSFU=", part(a.MSFU, a.NSF));
}

// The argument checks of OPEN00: 0 or the first code that fails.
int check_open00(const Open00Args& a) {
  // The counts are checked before the arrays: the code below converts NMDF to size_t and relies on
  // it not being negative.
  if (a.NCDA < 0 || a.NCDA > 200) return -2;
  if (a.NMDF < 0 || a.NMDF > 25) return -3;
  if (a.NSF < 0 || a.NSF > 25) return -4;
  const bool some_sector = std::any_of(a.MNWS.begin(), a.MNWS.begin() + std::min<std::size_t>(a.MNWS.size(), a.NMDF),
                                       [](int w) { return w > 0; });
  // A buffer size is needed as soon as there is a CD-array or an MD-file with a positive sector
  // word; it must then lie between 1 and LENGT - 1.
  if ((a.NCDA >= 1 || some_sector) && (a.NWR <= 0 || a.NWR >= dhs.LENGT)) return -5;
  // The scan ends at the first entry below 1. A block size of 1000 needs 2 * 1000 + 111 = 2111
  // words of NIWORK; the product is formed in 64 bits so that a large entry cannot overflow.
  for (int i = 0; i < a.NSF && i < static_cast<int>(a.MNWSR.size()) && a.MNWSR[i] >= 1; ++i) {
    if (2LL * a.MNWSR[i] + 111 > dhs.NIWORK) return -6;
  }
  if (a.NCDA >= 1 && std::any_of(a.MCDFU.begin(), a.MCDFU.end(), [](int u) { return u < 0; })) return -8;
  for (int i = 0; i < a.NMDF && i < static_cast<int>(a.MMDFU.size()); ++i) {
    // An MD-file on a positive unit requires CD-array 10, where OPEN00 sets up the accounts. Units
    // of 0 and below pass this test.
    if (a.MMDFU[i] >= 1 && a.NCDA < 10) return -2;
  }
  return 0;
}

// The first set-up step: the array cleared from index 9 on, NEXT = 1.
void first_setup_step() {
  // Indexes 0 to 8 are the header, which OPEN00 has already filled by now, so clearing starts
  // behind it.
  for (long i = 9; i < dhs.LENGT; ++i) dhs.ctl(i) = 0;
  W(1) = 1;
}

// An empty chain is a ring of one node: both links name the node itself, so inserting and removing
// need no test for a null link.
void self_chain(int x) {
  W(x + BUF_BACK) = x;
  W(x + BUF_FWD) = x;
}

// Opens a scratch direct-access file for the block at J (catalogue entry J - 18).
int open_scratch(int J, int unit, int sector, int& limit) {
  // Set just before the file is opened, so that the catalogue entry matches the INDF word that the
  // callers store: J = 19 gives entry 1, J = 38 gives entry 20.
  dhs.DHS_NEXT_INDU = J - 18;
  int u = unit;
  return ISCR00(u, sector, limit);
}
}  // namespace

void MDOP00(int NMDF, int& NWR, std::span<const int> MNWS, std::span<const int> MMDFU, std::span<int> LIMITS) {
  if (dhs.IERR < 0) return;
  // This clears the blocks behind the header, so MDOP00 has to run before SAOP00 and CDOP00, which
  // add their blocks to the same array.
  first_setup_step();
  W(3) = NWR;
  const auto fail = [](int code) {
    dhs.IERR = code;
    dhs_error_report("MDOP00", code);
  };
  for (int i = 1; i <= NMDF; ++i) {
    const int J = kBlock * i;
    const int u = std::abs(MMDFU[i - 1]);
    const int w = MNWS[i - 1];
    if (u == 0) {
      // A reserved block has no file: its KMAX of 0 makes the word transfer refuse writes and
      // reads, and INDF 0 names no catalogue entry.
      W(J) = -1;
      W(J + CB_NIPREA) = dhs.NIPRL;
      W(J + CB_SECTOR) = w;
      W(J + CB_KMAX) = 0;
      W(J + CB_INDF) = 0;
      self_chain(J);
      W(J + CB_MRC) = 0;
      if (dhs.IPSWMD >= 0) dhs_print("     MD-FILE" + icol(i, 5) + " RESERVED IO PACKET WITH INDEX" + icol(W(1), 4));
    } else {
      if (w == 0) {
        dhs_print("     *** MNWS(I)=0 I=" + icol(i, 8) + " ILLEGAL FOR STANDARD VERSION ***");
        return fail(-6);
      }
      // The sign of MNWS selects the transfer: -512 opens the file with sectors of 512 and is
      // stored as -512, which the word transfer takes as direct. 1 stands for the buffer size NWR;
      // other positive values are used as they are.
      const int s = w < 0 ? -w : (w == 1 ? NWR : w);
      int limit = 0;
      const int rc = open_scratch(J, u, s, limit);
      if (rc < 0) {
        dhs_print("     *** FILE NOT ESTABLISHED. STATUS:" + icol(rc, 8) + " WORDS ***");
        return fail(-1);
      }
      if (limit == kSequentialLimit) {
        dhs_print("     *** ADDRESSABLE FILE ON MAGNETIC TAPE ILLEGAL FOR STANDARD VERSION ***");
        return fail(-3);
      }
      W(J) = 0;
      W(J + CB_PENDING) = 0;
      // The word transfer takes this word modulo 1000 as the number of words in an item: with
      // NIPRL = 2 it holds 1002 and an item has 2 words.
      W(J + CB_NIPREA) = 1000 + dhs.NIPRL % 1000;
      W(J + CB_SECTOR) = w < 0 ? -s : s;
      W(J + CB_KMAX) = limit;
      W(J + CB_INDF) = J - 18;
      self_chain(J);
      W(J + CB_MRC) = 0;
      if (static_cast<int>(LIMITS.size()) >= i) LIMITS[i - 1] = limit;
      if (dhs.IPSWMD >= 0) {
        dhs_print("     MD-FILE" + icol(i, 5) + " OPENED ON UNIT" + icol(u, 4) + " WITH INDEX" + icol(J, 4) +
                  " MAX LENGTH=" + icol(limit, 12) + " WORDS AND BLOCKSIZE=" + icol(s, 6));
      }
    }
    // Reserved blocks take their place too, so the index of a file depends on its number alone.
    // After three files W(1) is 58.
    W(1) += kBlock;
  }
  // A buffer costs NWR data words plus five node words. With LENGT = 10000, W(1) = 58 and NWR =
  // 512 there is room for 9943 / 517 = 19 buffers; fewer than three is an error.
  W(4) = (dhs.LENGT - W(1) + 1) / (NWR + 5);
  if (W(4) < 3) {
    dhs_print("     *** BUFFER AREA" + icol(dhs.LENGT - W(1) + 1, 8) + " WORDS TOO SMALL FOR BUFFER SIZE" + icol(NWR, 5) +
              " WORDS ***");
    fail(-2);
  }
}

void SAOP00(int NSF, std::span<int> MNWSR, std::span<const int> MSFU) {
  if (dhs.IERR < 0) return;
  W(6) = NSF;
  const auto fail = [](int code) {
    dhs.IERR = code;
    dhs_error_report("SAOP00", code);
  };
  if (W(1) < 0) return fail(-4);
  // W(1) is still 0 when there were no MD-files, so the clearing that MDOP00 would have done is
  // made up here.
  if (W(1) == 0) first_setup_step();
  for (int i = 1; i <= NSF; ++i) {
    // SAVE-file blocks follow the MD-file blocks, which is why dhs.NMDF must be set before this
    // call: with three MD-files the first SAVE-file has J = 76.
    const int J = kBlock * (dhs.NMDF + i);
    const int unit = MSFU[i - 1];
    int limit = 0;
    int indf = 0;
    if (unit == 0) {
      W(J - 1) = -1;
      if (dhs.IPSWSA >= 0) dhs_print("     SAVE-FILE" + icol(i, 3) + " RESERVED IO PACKET WITH INDEX" + icol(W(1), 4));
    } else {
      // a positive unit is a sequential file, a negative one an addressable file
      const int rc = open_scratch(J, -unit, MNWSR[i - 1], limit);
      if (rc < 0) return fail(-1);
      indf = J - 18;
      // Word J - 1 tells the two sorts of file apart: 0 for an addressable file, -1 for a
      // sequential one and also for a reserved block.
      W(J - 1) = limit == kSequentialLimit ? -1 : 0;
      if (dhs.IPSWSA >= 0) {
        const std::string head = "     SAVE-FILE" + icol(i, 3) + " OPENED ON UNIT" + icol(std::abs(unit), 4) +
                                 " WITH INDEX" + icol(J, 4);
        dhs_print(limit == kSequentialLimit
                      ? head + " ON MAGNETIC TAPE WITH BLOCKSIZE=" + icol(MNWSR[i - 1], 6) + " WORDS"
                      : head + " MAX LENGTH=" + icol(limit, 10) + " WORDS AND BLOCKSIZE=" + icol(MNWSR[i - 1], 6) +
                            " WORDS");
      }
      (void)IERC00(indf);
    }
    // For a reserved block limit and indf are still 0 here; only the block size comes from the
    // caller.
    W(J + CB_SECTOR) = MNWSR[i - 1];
    W(J + CB_KMAX) = limit;
    W(J + CB_INDF) = indf;
    W(1) += kBlock;
  }
}

void CDOP00(int NCDA, int& NWR, std::span<const int> MCDFU) {
  if (dhs.IERR < 0) return;
  // A negative NCDA asks for a restart, in which the blocks of the master file are left as they
  // are.
  const bool restart = NCDA < 0;
  NCDA = std::abs(NCDA);
  W(3) = NWR;
  const auto fail = [&](int code) {
    dhs.IERR = code;
    dhs_error_report("CDOP00", code);
    dhs_print("     MASTER-FILE AND CD-FILE OPENED ON UNITS" + icol(MCDFU[0], 4) + " AND" + icol(MCDFU[1], 4) + " FOR" +
              icol(NCDA, 5) + " CD-ARRAYS WITH BLOCKSIZE " + icol(NWR, 6));
  };
  if (W(1) < 0) {
    dhs.NCDF = 2;
    return fail(-1);
  }
  // Recomputed from the counts instead of continued, giving the first index behind the MD-file and
  // SAVE-file blocks: three and two files give 5 * 19 + 1 = 96.
  if (W(1) > 0) {
    W(1) = (dhs.NMDF + dhs.NSF) * kBlock + 1;
  } else {
    first_setup_step();
  }
  const int JM = kBlock * (dhs.NMDF + dhs.NSF + 1);
  const int JC = kBlock * (dhs.NMDF + dhs.NSF + 2);
  // Without both units there is no CD-file and this is no error: W(7) is 0, and W(1) moves up by 4
  // * NCDA + 2 words, 42 for ten arrays.
  if (MCDFU[0] == 0 || MCDFU[1] == 0) {
    dhs.NCDF = 0;
    W(7) = 0;
    W(1) += 4 * NCDA + 2;
    return;
  }
  dhs.NCDF = 2;
  W(7) = 2;
  int limits[2] = {0, 0};
  const int blocks[2] = {JM, JC};
  for (int k = 0; k < 2; ++k) {
    const int J = blocks[k];
    if (open_scratch(J, MCDFU[k], NWR, limits[k]) < 0) return fail(-1);
    // Blocks of both files are addressed by offset, so a sequential file cannot serve.
    if (limits[k] == kSequentialLimit) return fail(-4);
    W(J) = 0;
    W(J + CB_PENDING) = 0;
    W(J + CB_NIPREA) = 1001;
    W(J + CB_SECTOR) = NWR;
    W(J + CB_KMAX) = limits[k];
    W(J + CB_INDF) = J - 18;
    self_chain(J);
    W(J + CB_MRC) = 0;
  }
  dhs.master_index = JM;
  dhs.cdfile_index = JC;
  for (int ia = 1; ia <= NCDA; ++ia) {
    // Descriptors are 4 words apart and use x + 6 to x + 9. The first therefore starts at JC + 10,
    // just clear of the CD-file's MRC word at JC + 8, and neighbours do not overlap.
    const int x = JC + 4 * ia;
    self_chain(x);
    W(x + 8) = 0;
    W(x + 9) = 0;
    if (dhs.IPSWCD >= 1) dhs_print("     CD-ARRAY INDX=" + icol(x, 8));
  }
  // The master file needs one block of NWR words for each CD-array: ten arrays of 512 need 5120
  // words. The test comes before the writes below, and it also bounds the int product ia * NWR
  // there.
  if (static_cast<long long>(NWR) * NCDA > limits[0]) return fail(-3);
  if (!restart) {
    // A new start writes a zero block for each array; a restart must skip this or the stored
    // contents would be lost.
    std::vector<std::int32_t> zeros(static_cast<std::size_t>(NWR), 0);
    for (int ia = 0; ia < NCDA; ++ia) {
      if (IOUT00(JM - 18, NWR, zeros, ia * NWR, JM - 18) < 1) return fail(-7);
    }
  }
  W(JM + CB_MRC) = NCDA * NWR;
  dhs.master_blocks_taken = NCDA;
  dhs.cd_pages_taken = 0;
  // One entry more than NCDA, so that index NCDA itself is valid.
  dhs.cd_pages.assign(static_cast<std::size_t>(NCDA) + 1, 0);
  // The last descriptor ends at JC + 4 * NCDA + 9, so this is the first free word. The buffer
  // count has to be computed anew because it moved.
  W(1) = JC + 4 * NCDA + 10;
  W(4) = (dhs.LENGT - W(1) + 1) / (NWR + 5);
  if (W(4) <= 2) return fail(-2);
  if (dhs.IPSWCD >= 0) {
    dhs_print("     MASTER-FILE AND CD-FILE OPENED ON UNITS" + icol(MCDFU[0], 4) + " AND" + icol(MCDFU[1], 4) + " FOR" +
              icol(NCDA, 5) + " CD-ARRAYS WITH BLOCKSIZE " + icol(NWR, 6));
    dhs_print("");
  }
}

void OPEN00(int NCDA, int NMDF, int NSF, int& NWR, std::span<int> MNWSR, std::span<const int> MNWS,
            std::span<const int> MCDFU, std::span<const int> MMDFU, std::span<const int> MSFU) {
  ensure_dhs_arrays();
  dhs.IERR = 0;
  std::string version(30, ' ');
  DHS_VERSION_TEXT(version);
  // The sign of NSF carries the restart request, so a call with NSF = 0 is always a new start.
  dhs.restart = NSF < 0;
  NSF = std::abs(NSF);
  if (dhs.IPSWAL >= 0) {
    dhs_print("1    CONTROL INFORMATION FROM DAKROL DATA HANDLING SYSTEM.");
    dhs_print("     " + std::string(53, '*'));
    dhs_print("");
    dhs_print("     Subroutine library version : " + version);
  }
  // Built anew at each use, so a report after a failure shows NWR as it stands then, including a
  // value filled in below.
  const auto args = [&] {
    return Open00Args{NCDA, NMDF, NSF, NWR, MNWSR, MNWS, MCDFU, MMDFU, MSFU};
  };
  if (dhs.IPSWAL > 2) entry_report(args());

  // The block indexes in SAOP00 and CDOP00 are computed from these counts, so they must be stored
  // before those steps run.
  dhs.NCDA = NCDA;
  dhs.NMDF = NMDF;
  dhs.NSF = NSF;
  // NMDF is not checked yet; the clamp keeps the copied range inside MMDFU for a negative or too
  // large count.
  dhs.MMDFU.assign(MMDFU.begin(), MMDFU.begin() + std::clamp<long>(NMDF, 0, static_cast<long>(MMDFU.size())));
  dhs.master_index = dhs.cdfile_index = 0;
  W(0) = dhs.LENGT;
  // W(1) = 0 marks an array that is not laid out yet; the first set-up step to run sees it or
  // clears the array itself.
  W(1) = W(5) = W(6) = W(7) = 0;
  W(8) = kBlock;
  // An NWR below 2 asks for the size held in dhs.NWR, and the caller gets that size back through
  // the reference.
  if (NWR < 2) {
    NWR = dhs.NWR;
  } else {
    dhs.NWR = NWR;
  }
  W(3) = NWR;
  separator();

  // Replaces the code of the step that failed: the caller sees -1 for any failed step, and the
  // step's own code stands in the report printed before.
  const auto failure = [&](int code) {
    dhs.IERR = code;
    dhs_error_report("OPEN00", code);
    entry_report(args());
    if (dhs.IPSWAL > 2) dhs_print("     LEAVING OPEN00");
  };
  if (const int code = check_open00(args()); code != 0) return failure(code);

  W(5) = NMDF;
  // NMDF is now known to lie in 0 to 25. MDOP00 fills in the file limits, and the account steps
  // receive them.
  std::vector<int> limits(static_cast<std::size_t>(NMDF), 0);
  if (NMDF >= 1) {
    MDOP00(NMDF, NWR, MNWS, MMDFU, limits);
    if (dhs.IERR < 0) return failure(-1);
  }
  separator();
  dhs.NWR = NWR;
  if (NSF >= 1) {
    SAOP00(NSF, MNWSR, MSFU);
    if (dhs.IERR < 0) return failure(-1);
    separator();
  }
  if (NCDA >= 1) {
    CDOP00(dhs.restart ? -NCDA : NCDA, NWR, MCDFU);
    if (dhs.IERR < 0) return failure(-1);
  }
  // W(1) is final only after the last control block is laid out, so the pool is built here and the
  // accounts and headers follow it.
  BUOP01();
  if (dhs.IERR < 0) return failure(-1);
  // the accounts live in CD-array 10
  if (NCDA >= 10 && MCDFU[0] > 0 && MCDFU[1] > 0) {
    if (dhs.restart) {
      ALRE03(NWR, MMDFU, limits);
    } else {
      ALOP03(NWR, MMDFU, limits);
    }
    if (dhs.IERR < 0) return failure(-1);
    separator();
  }
  if (NCDA >= 1 && !dhs.restart) {
    DHS_WRITE_HEADERS();
    if (dhs.IERR < 0) return failure(-1);
  }
  if (dhs.IPSWAL > 2) dhs_print("     LEAVING OPEN00");
}

void DHS_VM_ALLOCATE(long long NBYTES, long long& OFFSET) {
  // Set first, so that each early return reports failure. A second request while the area is held
  // also ends with -1.
  OFFSET = -1;
  // Rounds down to whole words: 10 bytes give 2 words, and fewer than 4 bytes are refused.
  const long long words = NBYTES / static_cast<long long>(sizeof(std::int32_t));
  // the area's indexes continue the control array and stay within the 32-bit index range
  if (words <= 0 || words > 2147483647LL - dhs.ext.first || dhs.ext.base != nullptr) return;
  void* p = ::mmap(nullptr, static_cast<std::size_t>(words) * sizeof(std::int32_t), PROT_READ | PROT_WRITE,
                   MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
  if (p == MAP_FAILED) return;
  dhs.ext.base = static_cast<std::int32_t*>(p);
  dhs.ext.words = static_cast<long>(words);
  OFFSET = static_cast<long long>(dhs.ext.first) * static_cast<long long>(sizeof(std::int32_t));
}

void DHS_VM_ALLOCATE_WORDS(long long NWORDS, long long& OFFSET) {
  // Set before the test, since a repeated call must return the existing block.
  OFFSET = VM_WORDS_OFFSET;
  if (dhs.ext_words.base != nullptr) return;
  OFFSET = -1;
  // Half of what size_t could count in 8-byte words, so the byte size passed to mmap cannot
  // overflow.
  const long long limit = static_cast<long long>(SIZE_MAX / sizeof(std::int64_t)) / 2;
  if (NWORDS <= 0 || NWORDS > limit) return;
  void* p = ::mmap(nullptr, static_cast<std::size_t>(NWORDS) * sizeof(std::int64_t), PROT_READ | PROT_WRITE,
                   MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
  if (p == MAP_FAILED) return;
  dhs.ext_words.base = static_cast<std::int64_t*>(p);
  dhs.ext_words.words = NWORDS;
  OFFSET = VM_WORDS_OFFSET;
}

std::span<std::int64_t> dhs_vm_words(long long OFFSET) {
  // OFFSET counts 8-byte words here, whereas DHS_VM_FREE takes bytes. The span is invalid once the
  // block has been released.
  if (OFFSET != VM_WORDS_OFFSET || dhs.ext_words.base == nullptr) return {};
  return {dhs.ext_words.base, static_cast<std::size_t>(dhs.ext_words.words)};
}

void DHS_VM_FREE(long long OFFSET) {
  // In bytes this offset is 2^33. The extended area's offset stays below that, because its indexes
  // stay within 32 bits, so the two cases cannot be confused.
  if (OFFSET == VM_WORDS_OFFSET * static_cast<long long>(sizeof(std::int64_t)) && dhs.ext_words.base != nullptr) {
    (void)::munmap(dhs.ext_words.base, static_cast<std::size_t>(dhs.ext_words.words) * sizeof(std::int64_t));
    dhs.ext_words = {};
    return;
  }
  if (dhs.ext.base == nullptr || OFFSET != static_cast<long long>(dhs.ext.first) * 4) return;
  (void)::munmap(dhs.ext.base, static_cast<std::size_t>(dhs.ext.words) * sizeof(std::int32_t));
  // ext.first is kept, so a later allocation gets the same offset again.
  dhs.ext.base = nullptr;
  dhs.ext.words = 0;
}

void DHS_MEMORY_STATUS(long long& PHYS_AVAIL, long long& PHYS_TOTAL, long long& PAGEFILE, long long& VIRTUAL_AVAIL,
                       int& ISTAT) {
  struct sysinfo si {};
  // NBYIN is a divisor below, so 0 must be caught here. On this path the four sizes are left as
  // the caller had them.
  if (::sysinfo(&si) != 0 || dhs.NBYIN <= 0) {
    dhs_print(" *** ERROR GlobalMemoryStatus failed ***");
    ISTAT = -1;
    return;
  }
  ISTAT = 0;
  const auto words = [&](unsigned long long v) {
    // sysinfo counts in units of mem_unit bytes, so the product comes first: 16 GB with NBYIN = 8
    // gives 2147483648 words.
    return static_cast<long long>(v * si.mem_unit / static_cast<unsigned long long>(dhs.NBYIN));
  };
  PHYS_TOTAL = words(si.totalram);
  PHYS_AVAIL = words(si.freeram);
  PAGEFILE = words(si.totalswap);
  // the address space of a 64-bit process: 2^47 bytes of user space
  VIRTUAL_AVAIL = static_cast<long long>((1ULL << 47) / static_cast<unsigned long long>(dhs.NBYIN));
  if (dhs.IPSWCD < 0) return;
  // The divisor is 2^27, the number of 8-byte words in a GB: v = 2147483647 gives 2^31 / 2^27 =
  // 16.00.
  const auto gb = [](long long v) { return fio::fstr("(F8.2)", static_cast<float>((v + 1) / 134217728.0)); };
  const std::string ditto = "    \"   ";
  dhs_print("     Total physical memory     =" + icol(PHYS_TOTAL, 12) + " Numbers" + gb(PHYS_TOTAL) + " GB");
  dhs_print("     Physical memory available =" + icol(PHYS_AVAIL, 12) + ditto + gb(PHYS_AVAIL) + " GB");
  dhs_print("     Pagefile size             =" + icol(PAGEFILE, 12) + ditto + gb(PAGEFILE) + " GB");
  // Two columns wider than the lines above: with NBYIN = 8 the value 17592186044416 has 14 digits.
  dhs_print("     Address space available =" + icol(VIRTUAL_AVAIL, 14) + ditto + gb(VIRTUAL_AVAIL) + " GB");
}

}  // namespace kelvo::database
