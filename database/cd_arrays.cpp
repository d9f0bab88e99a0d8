// CD-arrays: numbered word arrays held in pages of the buffer pool backed by the CD-file, found
// through an index on the master file. IWRB01 brings a page in (or creates it); NCDR01,
// NCDW01, ICDR00 and CDAC01 read, write and fill words.
//
// A page's block: word 1 IP0 (the array word held in the first data word), word 2 the CD-file
// address of the page before, word 3 the address of the page after, words 4 to NWR the words
// IP0 to IP0 + NWR - 4. Page k holds the words k (NWR - 3) + 1 to (k + 1)(NWR - 3).
#include <algorithm>
#include <string>
#include <vector>

#include "database/detail.hpp"
#include "database/dhs.hpp"
#include "database/dhs_system.hpp"

namespace kelvo::database {

namespace {
using detail::icol;

int nwr() { return W(3); }
int descriptor(int IA) { return dhs.cdfile_index + 4 * IA; }
int ip0_of(int page) { return W(page + BUF_DATA); }
bool holds(int page, long long jj) { return jj >= ip0_of(page) && jj <= ip0_of(page) + nwr() - 4; }

// Moves the ring of pages from node `from` to node `to` (from is left empty).
void move_ring(int from, int to) {
  const int first = W(from + BUF_FWD), last = W(from + BUF_BACK);
  if (first == from) {
    W(to + BUF_FWD) = W(to + BUF_BACK) = to;
    return;
  }
  W(to + BUF_FWD) = first;
  W(to + BUF_BACK) = last;
  W(first + BUF_BACK) = to;
  W(last + BUF_FWD) = to;
  W(from + BUF_FWD) = W(from + BUF_BACK) = from;
}

// One word of an owner's file through the pool: 0 or the transfer's negative result.
int read_word(int owner, int address, int& value) {
  int ip = address;
  const int rc = IBRD02(owner, 1, &value, ip);
  return rc < 0 ? rc : 0;
}
int write_words(int owner, int address, const std::vector<std::int32_t>& w) {
  int ip = address;
  const int rc = IBWT02(owner, static_cast<int>(w.size()), w.data(), ip);
  return rc < 0 ? rc : 0;
}

struct PageIn {
  int IA, JJ, INDI;
};

int page_in_failure(const PageIn& p, int code, const std::string& line) {
  if (!line.empty()) dhs_print(line);
  dhs_error_report("IWRB01", code);
  dhs_print("INPUT ARGUMENTS : IA=" + icol(p.IA, 6) + " JJ=" + icol(p.JJ, 10) + " INDI=" + icol(p.INDI, 8));
  return code;
}

// The master-file address of the index entry of page L of CD-array IA, creating missing index
// blocks at the end of the master file; 0 after a failure (status in rc).
int index_entry(int IA, int L, int& rc) {
  const int NWR = nwr();
  const int JM = dhs.master_index;
  int block = NWR * (IA - 1) + 1;
  for (int k = L / (NWR - 3); k > 0; --k) {
    int next = 0;
    if ((rc = read_word(JM, block + 2, next)) != 0) return 0;
    if (next == 0) {
      next = dhs.master_blocks_taken * NWR + 1;
      ++dhs.master_blocks_taken;
      // the whole block is written (words 1 to 3: 0, the block before, 0; no entries yet) so
      // that its entries lie within the master file's written data
      std::vector<std::int32_t> fresh(static_cast<std::size_t>(NWR), 0);
      fresh[1] = block;
      if ((rc = write_words(JM, next, fresh)) != 0) return 0;
      if ((rc = write_words(JM, block + 2, {next})) != 0) return 0;
    }
    block = next;
  }
  rc = 0;
  return block + 3 + L % (NWR - 3);
}
}  // namespace

int IWRB01(int IA, int JJ, int INDI) {
  const PageIn p{IA, JJ, INDI};
  const int V = dhs.cdfile_index;
  const int NWR = nwr();
  if (W(INDI + BUF_BACK) < INDI || W(INDI + BUF_FWD) < INDI) {
    dhs_print("     A buffer pointer has an impossible value. INDX=" + icol(V, 8) + " INDI=" + icol(INDI, 8) +
              " LAD =" + icol(dhs.LAD, 8) + icol(W(INDI + BUF_BACK), 8) + icol(W(INDI + BUF_FWD), 8) + icol(V, 8));
    DHS_WALKBACK();
    return page_in_failure(p, -1, "");
  }
  move_ring(INDI, V);
  int address = 0;
  for (int x = W(V + BUF_FWD); x != V; x = W(x + BUF_FWD)) {
    const long long ip0 = ip0_of(x);
    if (holds(x, JJ)) {
      dhs.LAD = x;
      move_ring(V, INDI);
      return static_cast<int>(JJ - ip0);
    }
    if (JJ < ip0 && JJ >= ip0 - (NWR - 3)) {
      address = W(x + BUF_DATA + 1);
      if (address < 1) return page_in_failure(p, -2, "     Error reading from CD-file. ISTUS=" + icol(address, 8));
      break;
    }
    if (JJ >= ip0 + NWR - 3 && JJ < ip0 + 2LL * (NWR - 3)) {
      address = W(x + BUF_DATA + 2);
      if (address < 0) return page_in_failure(p, -2, "     Error reading from CD-file. ISTUS=" + icol(address, 8));
      if (address > 0) break;
    }
  }
  // a page address past the CD-file's written data is looked up again in the index; the flag of
  // the warning falls by 20 at each such event and ends the retries below -1000
  int flag = -20;
  for (;;) {
    if (address == 0) {
      // the master-file index
      const int L = (JJ - 1) / (NWR - 3);
      int rc = 0;
      const int entry_address = index_entry(IA, L, rc);
      const auto master_failure = [&] {
        return page_in_failure(p, -3, "     Error reading from Master-file. ISTUS=" + icol(rc, 8));
      };
      if (entry_address == 0) return master_failure();
      if ((rc = read_word(dhs.master_index, entry_address, address)) != 0) return master_failure();
      if (address == 0) {
        // create the pages from the array's last existing page up to page L
        int& made = dhs.cd_pages[static_cast<std::size_t>(IA)];
        int previous = 0;
        if (made > 0) {
          const int e = index_entry(IA, made - 1, rc);
          if (e == 0 || (rc = read_word(dhs.master_index, e, previous)) != 0) return master_failure();
        }
        for (int k = made; k <= L; ++k) {
          const long long fresh = static_cast<long long>(dhs.cd_pages_taken) * NWR + 1;
          if (fresh + NWR - 1 > W(V + CB_KMAX)) return page_in_failure(p, -4, "");
          ++dhs.cd_pages_taken;
          const int page_address = static_cast<int>(fresh);
          if ((rc = write_words(V, page_address, {k * (NWR - 3) + 1, previous, 0})) != 0) return master_failure();
          if (previous > 0 && (rc = write_words(V, previous + 2, {page_address})) != 0) return master_failure();
          const int e = index_entry(IA, k, rc);
          if (e == 0 || (rc = write_words(dhs.master_index, e, {page_address})) != 0) return master_failure();
          previous = page_address;
          made = k + 1;
        }
        address = previous;
      }
    }
    int word = 0;
    const int rc = read_word(V, address, word);
    if (rc == -20 && flag >= -1000) {
      dhs.IERR = 0;
      dhs_print("*** WARNING FROM IWRB01 ***");
      dhs_print("FLAG =" + icol(flag, 6));
      dhs_print("INPUT ARGUMENTS : IA=" + icol(IA, 6) + " JJ=" + icol(JJ, 10) + " INDI=" + icol(INDI, 8));
      flag -= 20;
      address = 0;
      continue;
    }
    if (rc != 0) return page_in_failure(p, -2, "     Error reading from CD-file. ISTUS=" + icol(rc, 8));
    break;
  }
  const int page = W(V + BUF_FWD);  // the read left the page's buffer at the front of the ring
  dhs.LAD = page;
  move_ring(V, INDI);
  return JJ - ip0_of(page);
}

namespace {
// Stamps a page unless it holds the latest stamp already.
void use_page(int page) {
  if (W(page + BUF_STAMP) != static_cast<std::int32_t>(dhs.use_counter - 1)) pool_stamp(page);
}

std::string entering(const char* routine, int IA, int IP, int NW, int wip, int wnw) {
  return std::string("     ENTERING ") + routine + " : IA=" + icol(IA, 4) + " IP=" + icol(IP, wip) + " NW=" + icol(NW, wnw);
}

// The page of CD-array IA holding IP and the offset of IP in it; false after an error.
bool find_page(int IA, int IP, int INDI, int& page, int& offset) {
  for (int x = W(INDI + BUF_FWD); x != INDI; x = W(x + BUF_FWD)) {
    if (holds(x, IP)) {
      page = x;
      offset = IP - ip0_of(x);
      return true;
    }
  }
  offset = IWRB01(IA, IP, INDI);
  if (offset < 0) return false;
  page = dhs.LAD;
  return true;
}

void cd_transfer(int IA, int& IP, int NW, std::int32_t* IARRAY, bool write) {
  const int entry_flag = dhs.IERR;
  if (dhs.IPSWCD > 1 || entry_flag > 0) {
    dhs_print("");
    dhs_print(entering("NCDR01", IA, IP, NW, 8, 20));
  }
  const auto failure = [&](int code, const char* line) {
    dhs.IERR = code;
    if (line != nullptr) {
      dhs_print("");
      dhs_print(line);
    }
    dhs_print(" *** ERROR RETURN FROM NCDR01 ***");
    dhs_print("     ERROR FLAG =" + icol(code, 3));
    dhs_print(entering("NCDR01", IA, IP, NW, 8, 20));
    DHS_WALKBACK();
  };
  if (IA < 1 || IA > dhs.NCDA || IP < 1 || NW < 0 || dhs.cdfile_index == 0) {
    return failure(-2, " *** Input argument in error.");
  }
  if (NW == 0) return;
  const int INDI = descriptor(IA);
  if (!write && static_cast<long long>(IP) + NW - 1 > W(INDI + CB_MRC)) {
    return failure(-3, " *** Attempt to read outside written data.");
  }
  const int data_words = nwr() - 3;
  long long ip = IP;
  long long pos = 0;
  long long remaining = NW;
  while (remaining > 0) {
    int page = 0, offset = 0;
    if (!find_page(IA, static_cast<int>(ip), INDI, page, offset)) {
      const int code = dhs.IERR == -4 || offset == -4 ? -4 : -1;
      return failure(code, code == -4 ? " *** Attempt to write outside file limit." : nullptr);
    }
    const int n = static_cast<int>(std::min<long long>(remaining, data_words - offset));
    std::int32_t* words = words_at(page + BUF_DATA + 3 + offset);
    // single words (pointer-table slots, allocation accounts) are the usual request
    if (write) {
      if (n == 1) *words = IARRAY[pos];
      else std::copy_n(IARRAY + pos, n, words);
      pool_set_owner(page, dhs.cdfile_index);
    } else if (n == 1) {
      IARRAY[pos] = *words;
    } else {
      std::copy_n(words, n, IARRAY + pos);
    }
    ip += n;
    pos += n;
    remaining -= n;
    if (W(INDI + BUF_FWD) != page) pool_move_front(INDI, page);
    use_page(page);
  }
  IP = static_cast<int>(ip);
  if (ip - 1 > W(INDI + CB_MRC)) W(INDI + CB_MRC) = static_cast<std::int32_t>(ip - 1);
  if (dhs.IPSWCD > 1) {
    dhs_print("");
    dhs_print("     LEAVING NCDR01 : IP=" + icol(IP, 8));
    if (dhs.IPSWCD > 2 && NW < 50) {
      for (int k = 0; k < NW; k += 10) {
        std::string line(25, ' ');
        for (int m = k; m < std::min(NW, k + 10); ++m) line += icol(IARRAY[m], 8);
        dhs_print(line);
      }
    }
  }
}
}  // namespace

std::int32_t* cd_words_in_place(int IA, int IP, int NW, bool write) {
  // where NCDR01 and NCDW01 would print a line or report a failure they do the transfer
  if (dhs.IERR != 0 || dhs.IPSWCD > 1 || dhs.cd_write_mode) return nullptr;
  if (IA < 1 || IA > dhs.NCDA || IP < 1 || NW < 1 || dhs.cdfile_index == 0) return nullptr;
  const int INDI = descriptor(IA);
  const long long last = static_cast<long long>(IP) + NW - 1;
  if (!write && last > W(INDI + CB_MRC)) return nullptr;
  const int data_words = nwr() - 3;
  for (int x = W(INDI + BUF_FWD); x != INDI; x = W(x + BUF_FWD)) {
    const int offset = IP - ip0_of(x);
    if (offset < 0 || offset >= data_words) continue;
    if (offset + NW > data_words) return nullptr;  // the words go on in the next page
    if (write) pool_set_owner(x, dhs.cdfile_index);
    if (W(INDI + BUF_FWD) != x) pool_move_front(INDI, x);
    use_page(x);
    if (write && last > W(INDI + CB_MRC)) W(INDI + CB_MRC) = static_cast<std::int32_t>(last);
    return words_at(x + BUF_DATA + 3 + offset);
  }
  return nullptr;
}

void cd_page_changed(int IA) { pool_set_owner(W(descriptor(IA) + BUF_FWD), dhs.cdfile_index); }

void NCDR01(int IA, int& IP, int NW, std::int32_t* IARRAY) {
  if (dhs.IERR < 0) return;
  // most requests (pointer-table slots, allocation accounts) lie in a page already in the pool
  if (const std::int32_t* w = cd_words_in_place(IA, IP, NW, false)) {
    std::copy_n(w, NW, IARRAY);
    IP += NW;
    return;
  }
  cd_transfer(IA, IP, NW, IARRAY, dhs.cd_write_mode);
  dhs.cd_write_mode = false;
}

void NCDW01(int IA, int& IP, int NW, const std::int32_t* IARRAY) {
  if (dhs.IERR < 0) return;
  if (std::int32_t* w = cd_words_in_place(IA, IP, NW, true)) {
    std::copy_n(IARRAY, NW, w);
    IP += NW;
    return;
  }
  if (dhs.IPSWCD > 1) {
    dhs_print("");
    dhs_print(entering("NCDW01", IA, IP, NW, 7, 6));
  }
  dhs.cd_write_mode = true;
  NCDR01(IA, IP, NW, const_cast<std::int32_t*>(IARRAY));
  if (dhs.IERR < 0) {
    dhs_print("");
    dhs_print("");
    dhs_print("");
    dhs_print(" *** ERROR RETURN FROM NCDW01 ***");
  }
  if (dhs.IPSWCD > 1 || dhs.IERR > 0) {
    dhs_print("");
    dhs_print("     LEAVING NCDW01 : IP=" + icol(IP, 7));
  }
}

int ICDR00(int IA, int IP) {
  if (dhs.IERR < 0) return 0;
  const auto entry_line = [&] { return "     ENTERING ICDR00 : IA=" + icol(IA, 4) + " IP=" + icol(IP, 15); };
  if (dhs.IPSWCD > 0) {
    dhs_print("");
    dhs_print(entry_line());
  }
  const auto failure = [&](int code) {
    dhs.IERR = code;
    dhs_error_report("ICDR00", code);
    dhs_print(entry_line());
    return 0;
  };
  if (IA < 1 || IA > dhs.NCDA || IP < 1 || dhs.cdfile_index == 0) return failure(-2);
  const int INDI = descriptor(IA);
  if (IP > W(INDI + CB_MRC)) return failure(-3);
  int result = 0;
  const int first = W(INDI + BUF_FWD);
  if (first != INDI && holds(first, IP)) {
    use_page(first);
    result = W(first + BUF_DATA + 3 + (IP - ip0_of(first)));
  } else {
    int page = 0, offset = 0;
    if (!find_page(IA, IP, INDI, page, offset)) return failure(-1);
    pool_move_front(INDI, page);
    pool_stamp(page);
    result = W(page + BUF_DATA + 3 + offset);
  }
  if (dhs.IPSWCD > 0) {
    dhs_print("");
    dhs_print("     LEAVING ICDR00 : ICDR00=" + icol(result, 8));
  }
  return result;
}

void CDAC01(int IARR, int& IP, int NW, int ICD) {
  if (dhs.IERR < 0) return;
  const auto entry_line = [&] {
    return "     ENTERING CDAC01 : IARR=" + icol(IARR, 6) + " IP=" + icol(IP, 6) + " NW=" + icol(NW, 6) + " ICD=" +
           icol(ICD, 6);
  };
  if (dhs.IPSWCD >= 1) {
    dhs_print("");
    dhs_print(entry_line());
  }
  const std::vector<std::int32_t> fill(300, ICD);
  const std::string entered = entry_line();
  if (NW <= 300) {
    NCDW01(IARR, IP, NW, fill.data());
  } else {
    for (int k = 0; k < NW / 300 && dhs.IERR >= 0; ++k) NCDW01(IARR, IP, 300, fill.data());
    if (NW % 300 != 0) NCDW01(IARR, IP, NW % 300, fill.data());
  }
  if (dhs.IERR < 0) {
    dhs.IERR = -1;
    dhs_error_report("CDAC01", -1);
    dhs_print(entered);
  }
  if (dhs.IPSWCD >= 1) {
    dhs_print("");
    dhs_print("     LEAVING CDAC01 : IP=" + icol(IP, 6));
  }
}

}  // namespace kelvo::database
