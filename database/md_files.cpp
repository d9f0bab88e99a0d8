// Database files (MD-files): open with the control area at the front of the file (MAOP02), the
// ALLOCATE record of the file's account (ALMD03), flush (FLSH02) and close (MACL02), and the
// text words of a file in the other byte order (DHS_SWAP_TEXT_WORDS).
//
// Control area: from word 1 a chain of records, each the 8-character name as text words (3
// words, header 2051), the length L of the body including the length word, and L - 1 body
// words. The walk ends at IEND, at an unknown name, at an address met before or after 1000
// records (a damaged IEXT chain cannot hang the open).
#include <algorithm>
#include <bit>
#include <cstring>
#include <set>
#include <string>
#include <vector>

#include "database/accounts.hpp"
#include "database/areas.hpp"
#include "database/detail.hpp"
#include "database/dhs.hpp"
#include "database/dhs_system.hpp"
#include "database/file_layer.hpp"
#include "database/md_files.hpp"
#include "database/records.hpp"
#include "services/messag.hpp"

namespace kelvo::database {

namespace {
using detail::icol;
using Words = std::vector<std::int32_t>;
constexpr int kFileFlag = 1073741824;
constexpr int kSequentialLimit = 1000000000;
constexpr int kMaxRecords = 1000;
constexpr int kAccount = 10;

int open_code(const std::string& keyword) {
  if (keyword == "NEW") return ST_NEW;
  if (keyword == "OLD" || keyword == "RESTART" || keyword == "EXTEND") return ST_OLD;
  if (keyword == "ANY" || keyword == "UNKNOWN" || keyword == "EMPTY") return ST_UNKNOWN;
  if (keyword == "SCRATCH") return ST_SCRATCH;
  if (keyword == "READ") return ST_READ;
  return 0;
}

void write_at(int IFILE, int& ip, const Words& w) { MAWS02(IFILE, ip, static_cast<int>(w.size()), w.data()); }

Words read_at(int IFILE, int ip, int n) {
  Words w(static_cast<std::size_t>(n), 0);
  MARS02(IFILE, ip, n, w.data());
  return w;
}

// The text held by the text words at the front of w (put into reading order first), in a field
// of `length` characters.
std::string decode_name(int IFILE, Words& w, std::size_t length = 8) {
  (void)DHS_SWAP_TEXT_WORDS(IFILE, w.data());
  std::vector<float> f(w.size());
  for (std::size_t k = 0; k < w.size(); ++k) f[k] = std::bit_cast<float>(w[k]);
  std::string name(length, ' ');
  int nchar = 0, nwords = 0;
  DB_TEXT_WORDS(name, nchar, f, nwords, 2);
  return detail::trim_right(name);
}

struct Record {
  std::string name;
  int start = 0;    // address of the name's header word
  int n = 0;        // words of the name
  int L = 0;        // body length including the length word
  int body = 0;     // address of the first body word after the length word
};

Record read_record(int IFILE, int address) {
  Record r;
  r.start = address;
  Words w = read_at(IFILE, address, 6);
  if (dhs.IERR < 0) return r;
  r.n = w[0] % 256;
  if (r.n < 1 || r.n > 5) return r;
  r.name = decode_name(IFILE, w);
  r.L = w[static_cast<std::size_t>(r.n)];
  r.body = address + r.n + 1;
  return r;
}

// The ten account words of file IFILE.
Words account_words(int IFILE) {
  Words w(10, 0);
  int ip = IFILE * 10 + 1;
  NCDR01(kAccount, ip, 10, w.data());
  return w;
}
void put_account(int IFILE, const Words& w) {
  int ip = IFILE * 10 + 1;
  NCDW01(kAccount, ip, 10, w.data());
}
bool keeps_accounts() { return dhs.NCDA >= kAccount && dhs.cdfile_index > 0; }

// The saved chain of free areas. A file whose account is kept on the file (state 2) carries
// the areas of its chain in blocks of BS words laid out as the account's free-area blocks
// (link, count, then START/END pairs), the link being the file address of the next block and
// the saved IPRFI the file address of the first one (0: none). The flush writes the blocks one
// behind the other into one area taken at the file's top; the area stays booked as allocated
// while the file is open and is written over at the next flush, or given back and taken
// afresh once the chain has outgrown it. The open reads the blocks back along their links into
// new blocks of the account array; a link met before or outside the file's allocated words, a
// count that does not fit a block, or more than 1000 blocks end the reading with the areas
// read so far (areas that are not read back stay booked: they are lost, never handed out twice).
constexpr int kMaxChainBlocks = 1000;

struct FreeArea {
  int start, end;
};

// The areas of the chain of file IFILE in the account array, in chain order.
std::vector<FreeArea> chain_areas(int IFILE) {
  std::vector<FreeArea> found;
  const int per = (account_word(2) - 2) / 2;
  std::set<int> met;
  for (int block = account_word(IFILE * 10 + 8); block > 0 && dhs.IERR >= 0 && met.insert(block).second;) {
    Words head(2, 0);
    database::account_words(block, head);
    const int count = std::clamp(head[1], 0, per);
    Words e(static_cast<std::size_t>(2 * count), 0);
    database::account_words(block + 2, e);
    for (std::size_t j = 0; j + 1 < e.size(); j += 2) {
      if (e[j] > 0 && e[j + 1] - e[j] >= 1) found.push_back({e[j], e[j + 1]});
    }
    block = head[0];
  }
  return found;
}

// Words of the area that holds n areas in blocks of BS words, on the grid of g words.
int saved_chain_words(std::size_t n, int BS, int g) {
  const std::size_t per = static_cast<std::size_t>((BS - 2) / 2);
  const int blocks = static_cast<int>((n + per - 1) / per);
  return (blocks * BS + g - 1) / g * g;
}

// Writes the chain of free areas of file IFILE into the file; the file address of its first
// block, 0 when none is saved (no area, or no room at the top for the blocks).
int save_chain(int IFILE) {
  const int BS = account_word(2);
  if (BS < 4 || dhs.IERR < 0) return 0;
  const int g = std::max(1, W(19 * IFILE + CB_NIPREA) % 1000);
  DhsState::SavedChain& saved = dhs.saved_chain[static_cast<std::size_t>(IFILE)];
  std::vector<FreeArea> found = chain_areas(IFILE);
  if (saved_chain_words(found.size(), BS, g) > saved.words) {
    if (saved.words > 0) {
      REMS03(IFILE, saved.first, saved.words);  // the old blocks' area joins the free areas
      if (dhs.IERR < 0) return 0;
      dhs.IERR = 0;
      saved = {};
      found = chain_areas(IFILE);
    }
    const int need = saved_chain_words(found.size(), BS, g);
    const int top = account_word(IFILE * 10 + 5);
    if (need == 0 || top < account_word(IFILE * 10 + 7) ||
        static_cast<long long>(top) + need > account_word(IFILE * 10 + 6)) {
      return 0;
    }
    set_account_words(IFILE * 10 + 5, {top + need});
    saved = {top, need};
  }
  if (saved.words == 0) return 0;
  const std::size_t per = static_cast<std::size_t>((BS - 2) / 2);
  const int blocks = std::max(1, static_cast<int>((found.size() + per - 1) / per));
  Words block(static_cast<std::size_t>(BS), 0);
  std::size_t next = 0;
  for (int b = 0; b < blocks; ++b) {
    std::fill(block.begin(), block.end(), 0);
    const int at = saved.first + b * BS;
    block[0] = b + 1 < blocks ? at + BS : 0;
    const std::size_t count = std::min(per, found.size() - next);
    block[1] = static_cast<std::int32_t>(count);
    for (std::size_t j = 0; j < count; ++j, ++next) {
      block[2 + 2 * j] = found[next].start;
      block[3 + 2 * j] = found[next].end;
    }
    int ip = at;
    MAWS02(IFILE, ip, BS, block.data());
  }
  return dhs.IERR < 0 ? 0 : saved.first;
}

// Reads the saved chain of file IFILE from file address `first` into the account's chain,
// whose head block `head` is empty; c: the file's control words. Returns the area of the
// blocks read when they lay one behind the other as the flush writes them.
DhsState::SavedChain load_chain(int IFILE, int first, int head, const Words& c) {
  const int BS = account_word(2);
  const int per = (BS - 2) / 2;
  const int g = std::max(1, W(19 * IFILE + CB_NIPREA) % 1000);
  const int lowest = c[6], top = c[4];
  const int end = std::min(top, W(19 * IFILE + CB_MRC) + 1);  // blocks lie below the top and were written
  int block = head, count = 0;
  const auto append = [&](int s, int e) {
    if (count == per) {
      const int fresh = IACD03(kAccount, BS);
      if (dhs.IERR < 0) return false;
      set_account_words(fresh, {0, 0});
      set_account_words(block, {fresh});
      block = fresh;
      count = 0;
    }
    ++count;
    set_account_words(block + 2 * count, {s, e});
    set_account_words(block + 1, {count});
    return dhs.IERR >= 0;
  };
  std::set<int> met;
  int blocks = 0;
  bool in_line = true;
  for (int at = first; at > 0 && blocks < kMaxChainBlocks;) {
    if (at < lowest || static_cast<long long>(at) + BS > end || !met.insert(at).second) break;
    const Words w = read_at(IFILE, at, BS);
    if (dhs.IERR < 0) {
      dhs.IERR = 0;
      break;
    }
    if (w[1] < 0 || w[1] > per) break;
    in_line = in_line && at == first + blocks * BS;
    ++blocks;
    for (int j = 1; j <= w[1]; ++j) {
      const int s = w[static_cast<std::size_t>(2 * j)], e = w[static_cast<std::size_t>(2 * j + 1)];
      if (s >= lowest && e > s && e <= top && !append(s, e)) return {};
    }
    at = w[0];
  }
  if (!in_line || blocks == 0) return {};
  return {first, (blocks * BS + g - 1) / g * g};
}

void maop02_failure(int code) {
  dhs.IERR = code;
  dhs_error_report("MAOP02", code, 8);
}
}  // namespace

int DHS_SWAP_TEXT_WORDS(int IFILE, std::int32_t* WORDS) {
  if (DHS_PARAM(0, IFILE % kFileFlag) < 1) return 0;
  const int n = WORDS[0] % 256;
  for (int k = 1; k < n; ++k) WORDS[k] = static_cast<std::int32_t>(__builtin_bswap32(static_cast<std::uint32_t>(WORDS[k])));
  return n;
}

void ALMD03(int IFILE, int NWR, int IUNIT, int KMAX, std::string_view STATUS, int& IP) {
  if (dhs.IERR < 0 || IUNIT <= 0 || !keeps_accounts()) return;
  const std::string keyword = detail::trim_right(STATUS);
  const auto failure = [](int code) {
    dhs.IERR = code;
    dhs_error_report("ALMD03", code);
  };
  const auto new_block = [&] {
    const int BS = NWR - 3;
    const int block = IACD03(kAccount, BS);
    int ip = block;
    CDAC01(kAccount, ip, 2, 0);
    return block;
  };
  if (keyword == "SCRATCH" || keyword == "UNKNOWN" || keyword == "ANY" || keyword == "NEW" || keyword == "EMPTY") {
    const bool on_file = keyword == "NEW" || keyword == "EMPTY";
    Words record = name_words("ALLOCATE");
    record.push_back(11);
    const int isav = on_file ? IP + static_cast<int>(record.size()) : 0;
    const Words control = {on_file ? 2 : 1, isav, 0, 0, NWR + 1, KMAX + 1, NWR + 1, new_block(), 0, 0};
    record.insert(record.end(), control.begin(), control.end());
    write_at(IFILE, IP, record);
    put_account(IFILE, control);
    if (dhs.IERR < 0) return failure(-1);
    if (dhs.IPSWAL >= 0) dhs_print("     MD-FILE" + icol(IFILE, 5) + " ALLOCATION ACCOUNT OPENED");
    return;
  }
  if (keyword == "OLD" || keyword == "READ" || keyword == "RESTART" || keyword == "EXTEND") {
    const Record r = read_record(IFILE, IP);
    if (dhs.IERR < 0) return failure(-1);
    Words control(10, 0);
    if (r.name == "ALLOCATE") {
      control = read_at(IFILE, r.body, 10);
      if (control[0] == 1 || control[0] == 2) {
        // a state-2 file keeps its chain of free areas on the file: read back into a new chain
        const int first = control[0] == 2 ? control[7] : 0;
        control[7] = new_block();
        if (control[0] == 2) control[1] = r.body;
        if (keyword == "READ") control[0] = 3;
        put_account(IFILE, control);
        if (first > 0 && dhs.IERR >= 0) {
          const DhsState::SavedChain area = load_chain(IFILE, first, control[7], control);
          if (keyword != "READ") dhs.saved_chain[static_cast<std::size_t>(IFILE)] = area;
        }
      } else {
        control.assign(10, 0);
        put_account(IFILE, control);
      }
      IP = r.body + r.L - 1;
    } else {
      put_account(IFILE, control);
    }
    if (dhs.IERR < 0) return failure(-1);
    if (dhs.IPSWAL >= 0) dhs_print("     MD-FILE" + icol(IFILE, 5) + " ALLOCATION ACCOUNT MODIFIED");
    return;
  }
  dhs_print("     UNKNOWN FILE STATUS KEYWORD:" + keyword);
  failure(-2);
}

void MAOP02(int IFILE, int& NWS, int IUNIT, std::string_view NAME, std::string& STATUS) {
  if (dhs.IERR < 0) return;
  IFILE %= kFileFlag;
  note_md_change(IFILE);
  if (IFILE < 1 || IFILE > dhs.NMDF) {
    dhs_print("");
    dhs_print(" *** FILE NUMBER IS WRONG" + icol(IFILE, 8) + " MAXIMUM" + icol(dhs.NMDF, 8));
    return maop02_failure(-202);
  }
  const std::string keyword = detail::trim_right(STATUS);
  const std::string name = detail::trim_right(NAME);
  int code = open_code(keyword);
  if (code == 0) {
    dhs_print("     UNKNOWN FILE STATUS KEYWORD:" + keyword);
    return maop02_failure(-2);
  }
  const int J = 19 * IFILE;
  if (W(J + CB_MRC) != 0 && W(J + CB_KMAX) != 0) {
    dhs_print("");
    dhs_print(" *** File is open, IFILE:" + icol(IFILE, 8));
    return maop02_failure(-208);
  }
  if (NWS == 0) {
    dhs_print("     *** NWS=0 I=" + icol(IFILE, 8) + " ILLEGAL FOR STANDARD VERSION ***");
    return maop02_failure(-206);
  }
  const int NWR = W(3);
  const int s = NWS < 0 ? -NWS : (NWS == 1 ? NWR : NWS);
  const int unit = std::abs(IUNIT);
  if (code == ST_NEW && DAOP00(name, ST_NEW) < 0) {
    std::string line = "     RENAME failed, IER = " + icol(-205, 10);
    IMSG00(line, static_cast<int>(line.size()));
    STATUS = detail::fit("ERROR", STATUS.size());
    return maop02_failure(-205);
  }
  int limit = 0;
  int istat = code;
  const int rc = ICAT00(J - 18, s, limit, unit, name, istat, ORG_DIRECT);
  if (rc < 0) {
    if (dhs.IPSWMD != -1) {
      dhs_print(" *** MD-FILE" + icol(IFILE, 5) + " NOT OPENED. UNIT" + icol(unit, 4) + " INDEX" + icol(J, 4) + " STATUS:" +
                icol(rc, 8));
      dhs_print(std::string(17, ' ') + " NAME   " + name);
      dhs_print(std::string(17, ' ') + " STATUS " + keyword);
      const char* lines[] = {"     File space not available.",   nullptr, nullptr,
                             "     File locked by another user.", "     File not found.",
                             "     File already exist.",         "     File could not be created.",
                             "     File name in error.", "     File protection violation.",
                             "     File rename failed.",         "     File name too long.",
                             "     File is protected or read only."};
      const int k = rc == -7 ? 0 : -rc - 7;
      if (k >= 0 && k < 12 && lines[k] != nullptr) dhs_print(lines[k]);
    }
    STATUS = detail::fit("ERROR", STATUS.size());
    for (int k = 2; k <= 8; ++k) W(J + k) = 0;
    return maop02_failure(rc);
  }
  const bool read_only = code == ST_READ || istat == 6;
  if (dhs.IPSWMD >= 0) {
    dhs_print("     MD-FILE" + icol(IFILE, 5) + " OPENED ON UNIT" + icol(unit, 4) + " WITH INDEX" + icol(J, 4) +
              " MAX LENGTH=" + icol(limit, 15) + " WORDS AND BLOCKSIZE=" + icol(s, 6));
    dhs_print(std::string(17, ' ') + " NAME   " + name);
    dhs_print(std::string(17, ' ') + " STATUS " + keyword);
  }
  NWS = NWS < 0 ? -s : s;
  dhs.saved_chain[static_cast<std::size_t>(IFILE)] = {};
  W(J) = -1;
  if (W(J + CB_NIPREA) == 0) W(J + CB_NIPREA) = dhs.NIPRL;
  W(J + CB_SECTOR) = NWS < 0 ? -s : s;
  W(J + CB_KMAX) = read_only ? -limit : limit;
  W(J + CB_INDF) = J - 18;
  W(J + BUF_BACK) = W(J + BUF_FWD) = J;
  W(J + CB_MRC) = 0;
  if (limit == kSequentialLimit) {
    dhs_print("");
    dhs_print(" *** ADDRESSABLE FILE ON MAGNETIC TAPE ILLEGAL FOR STANDARD VERSION ***");
    return maop02_failure(-203);
  }
  if (istat == 6 && (keyword == "OLD" || keyword == "RESTART" || keyword == "EXTEND")) {
    services::MSGPUT("Only Reading is allowed from existing file ");
    services::MSGUSE(2);
  }
  if (NWS < 0) return;

  const int g = W(J + CB_NIPREA) % 1000;
  bool results = false;
  int ip = 1;
  if (keyword == "OLD" || keyword == "EXTEND" || keyword == "READ" || keyword == "RESTART") {
    W(J + CB_MRC) = NWR;
    std::set<int> met;
    for (int records = 0; records < kMaxRecords && dhs.IERR >= 0; ++records) {
      if (!met.insert(ip).second) break;  // a chain that comes back ends the walk
      const Record r = read_record(IFILE, ip);
      if (dhs.IERR < 0) {
        dhs.IERR = 0;  // a control area cut short ends the walk
        break;
      }
      if (r.name == "DAKROL") {
        const Words body = read_at(IFILE, r.body, std::clamp(r.L - 1, 0, 9));
        const int type = r.L >= 4 ? body[2] : 1;
        if (r.L < 3 || r.L > 10 || (type != 1 && !(keyword == "RESTART" && type == 2))) {
          STATUS = detail::fit("ERROR", STATUS.size());
          maop02_failure(-204);
          dhs_print(" *** Integer data type in file:" + icol(IFILE, 8) + " cannot be processed by this library version.");
          return;
        }
        W(J + CB_MRC) = type == 2 && r.L >= 5 ? body[1] : body[0];
        W(J + CB_NIPREA) = body[1] % 1000 + 1000 * type;
        if (keyword == "OLD" && (W(J + CB_MRC) <= ip || W(J + CB_MRC) <= NWR)) STATUS = detail::fit("EMPTY", STATUS.size());
      } else if (r.name == "SCRATCH" || r.name == "UNKNOWN" || r.name == "EMPTY") {
        const Words body = read_at(IFILE, r.body, 2);
        W(J + CB_MRC) = body[0];
        if (keyword == "OLD" && (W(J + CB_MRC) <= ip || W(J + CB_MRC) <= NWR)) STATUS = detail::fit("EMPTY", STATUS.size());
      } else if (r.name == "FILENAME") {
      } else if (r.name == "ALLOCATE") {
        if (IUNIT > 0) {
          int at = r.start;
          ALMD03(IFILE, NWR, IUNIT, std::abs(W(J + CB_KMAX)), keyword, at);
        }
      } else if (r.name == "RESULTS" && keyword != "RESTART") {
        if (dhs.IPSWMD > 0) dhs_print("     MD-FILE" + icol(IFILE, 5) + " Is Dakrol direct access Results file.");
        results = true;
      } else if (r.name == "EXTEND" && keyword != "RESTART") {
        // the data continue in the extension file named in the record, on the block reserved
        // for it (the extension link holds minus its index)
        Words body = read_at(IFILE, r.body, std::clamp(r.L - 1, 5, 26));
        const int kmax = body[0];
        Words text(body.begin() + 4, body.end());
        const std::string extension = detail::trim_right(decode_name(IFILE, text, 80));
        W(J + CB_KMAX) = read_only ? -std::abs(kmax) : kmax;
        const int link = W(J + CB_EXTENSION);
        if (link >= 0 || -link % 19 != 0 || -link / 19 > dhs.NMDF) {
          dhs_print("     Extension file control packet not defined.");
          dhs_print("     Unable to open Extension file:" + extension);
          STATUS = detail::fit("ERROR", STATUS.size());
          return maop02_failure(-7);
        }
        const int Jx = -link;
        W(J + CB_EXTENSION) = Jx;
        if (W(Jx + CB_MRC) != 0) {
          dhs_print("");
          dhs_print(" *** File is open, IFILE:" + icol(Jx / 19, 8));
          return maop02_failure(-208);
        }
        int nws = NWS;
        std::string status = detail::fit(read_only ? "READ" : "EXTEND", 8);
        MAOP02(Jx / 19, nws, -std::abs(W(Jx + CB_INDF)), extension, status);
        break;
      } else if (r.name == "IEXT" && keyword != "RESTART") {
        const Words body = read_at(IFILE, r.body, 2);
        ip = W(J + CB_NIPREA) / 1000 == 2 ? body[0] : body[1];
        continue;
      } else {
        break;
      }
      ip = r.body + r.L - 1;
    }
    if (dhs.IERR < 0) return;
  } else if (keyword == "NEW" || keyword == "SCRATCH" || keyword == "UNKNOWN" || keyword == "EMPTY") {
    W(J + CB_NIPREA) = 1000 + g;
    Words area;
    if (keyword == "NEW") {
      area = name_words("DAKROL");
      area.insert(area.end(), {5, 0, g, 1, 0});
      const Words file = name_words("FILENAME");
      area.insert(area.end(), file.begin(), file.end());
      std::string text = detail::fit(NAME, std::min<std::size_t>(std::max<std::size_t>(NAME.size(), 1), 80));
      int nchar = 0, nwords = 0;
      std::vector<float> f(21, 0.0F);
      DB_TEXT_WORDS(text, nchar, f, nwords, 1);
      area.push_back(nwords + 1);
      for (int k = 0; k < nwords; ++k) area.push_back(std::bit_cast<std::int32_t>(f[static_cast<std::size_t>(k)]));
    } else {
      area = name_words(keyword);
      area.insert(area.end(), {3, 0, g});
    }
    write_at(IFILE, ip, area);
    ALMD03(IFILE, NWR, IUNIT, std::abs(W(J + CB_KMAX)), keyword, ip);
    Words iend = name_words("IEND");
    iend.insert(iend.end(), {5, 0, 0, 0, 0});
    write_at(IFILE, ip, iend);
    if (dhs.IERR < 0) return maop02_failure(dhs.IERR);
    STATUS = detail::fit("EMPTY", STATUS.size());
  }
  if (results) STATUS = detail::fit("RESULTS", STATUS.size());
}

namespace {
// MRC into the first control record and the account words into the ALLOCATE record.
void update_control_area(int IFILE) {
  const int J = 19 * IFILE;
  if (W(J + CB_KMAX) <= 0 || W(J + CB_SECTOR) < 0 || W(J + CB_MRC) < 1) return;
  const int type = W(J + CB_NIPREA) / 1000;
  // the chain's blocks first: taking their area may raise MRC
  const bool on_file = keeps_accounts() && account_word(IFILE * 10 + 1) == 2;
  const int first_block = on_file ? save_chain(IFILE) : 0;
  std::set<int> met;
  int ip = 1;
  for (int records = 0; records < kMaxRecords && met.insert(ip).second; ++records) {
    const Record r = read_record(IFILE, ip);
    if (dhs.IERR < 0 || r.n == 0) return;
    if (r.name == "DAKROL" || r.name == "SCRATCH" || r.name == "UNKNOWN" || r.name == "EMPTY") {
      int at = r.body + (type == 2 ? 3 : 0);
      write_at(IFILE, at, {W(J + CB_MRC)});
    } else if (r.name == "ALLOCATE") {
      if (keeps_accounts()) {
        Words words = account_words(IFILE);
        if (words[0] > 1) {
          if (on_file) words[7] = first_block;
          int at = r.body;
          write_at(IFILE, at, words);
        }
      }
    } else if (r.name != "FILENAME") {
      return;
    }
    ip = r.body + r.L - 1;
  }
}

// The first buffer of owner J's chain that the hashing table does not hold (reported), or 0.
int unhashed_buffer(int J) {
  int steps = 0;
  for (int x = W(J + BUF_FWD); x != J && ++steps <= W(4); x = W(x + BUF_FWD)) {
    int h = 0;
    if (pool_hash_holds(x, h)) continue;
    dhs_print(" MACL02 Undetected error in hashing table.");
    dhs_print("        Hash value        " + icol(h, 10));
    dhs_print("        Hash table index  " + icol(W(2) + 11 + h, 10));
    dhs_print("        Hash table entry L" + icol(pool_hash_slot(h), 10));
    dhs_print("        Buffer index   LAD" + icol(x, 10));
    dhs_print("        NRBUF=" + icol(pool_buffer_number(x), 10));
    dhs_print("        Record address" + icol(W(x + BUF_ADDR), 12));
    return x;
  }
  return 0;
}

// Writes the modified buffers of owner J back; 0 or the failing count.
int write_back(int J) {
  const int NWR = W(3);
  int steps = 0;
  for (int x = W(J + BUF_FWD); x != J; x = W(x + BUF_FWD)) {
    if (++steps > W(4)) return -204;
    if (W(x + BUF_OWNER) > 0) {
      const int rc = IOUT00(J - 18, NWR, std::span<std::int32_t>(words_at(x + BUF_DATA), static_cast<std::size_t>(NWR)),
                            W(x + BUF_ADDR), J - 18);
      if (rc != NWR) return rc == 0 ? -1 : rc;
      pool_set_owner(x, -J);
    }
  }
  return 0;
}

// Releases the buffers of owner J to the free chain.
void release_buffers(int J) {
  for (int x = W(J + BUF_FWD); x != J; x = W(J + BUF_FWD)) {
    if (IBGT02(W(2), 0, x) < 0) return;  // out of the hashing table, cleared, into the free chain
  }
}

// Closes the unit of file J in the file layer and marks the file closed.
int close_file(int IFILE) {
  const int J = 19 * IFILE;
  const int length = W(J + CB_KMAX) < 0 ? -1 : (W(J + CB_SECTOR) < 0 ? 0 : W(J + CB_MRC));
  (void)ICOM00(J - 18);
  (void)ICLS00(J - 18);
  W(J + CB_KMAX) = 0;
  W(J + CB_MRC) = 0;
  dhs.saved_chain[static_cast<std::size_t>(IFILE)] = {};
  return length;
}
}  // namespace

void FLSH02(int IFILE) {
  if (dhs.IERR < 0) return;
  if (dhs.IPSWCD > 0 || dhs.IPSWMD > 0) {
    dhs_print("");
    dhs_print("     ENTERING FLSH02");
  }
  IFILE %= kFileFlag;
  if (IFILE < 1 || IFILE > dhs.NMDF) {
    dhs.IERR = -1;
    return dhs_error_report("FLSH02", -1);
  }
  std::set<int> met;
  for (int f = IFILE; f >= 1 && f <= dhs.NMDF && met.insert(f).second;) {
    const int J = 19 * f;
    if (W(J + CB_KMAX) != 0 && W(J + CB_SECTOR) > 0) {
      update_control_area(f);
      if (const int rc = write_back(J); rc != 0) {
        dhs.IERR = -2;
        dhs_print("     ERROR RETURN FROM FLSH02 ERROR FLAG:" + icol(-2, 4));
        DHS_WALKBACK();
        return dhs_error_report("FLSH02", -2);
      }
      (void)ICOM00(J - 18);
    }
    const int next = W(J + CB_EXTENSION);
    f = next > 0 ? next / 19 : 0;
  }
  if (dhs.IPSWCD >= 1 || dhs.IPSWMD >= 1) dhs_print("     LEAVING FLSH02");
}

void MACL02(int IFIL) {
  if (dhs.IERR < 0) return;
  if (dhs.IPSWMD > 2) {
    dhs_print("");
    dhs_print("     ENTERING MACL02 : IFIL=" + icol(IFIL, 5));
  }
  IFIL %= kFileFlag;
  note_md_change(IFIL);
  const auto failure = [](int code) {
    dhs.IERR = code;
    dhs_print("");
    dhs_print("");
    dhs_print("");
    dhs_print(" *** ERROR RETURN FROM MACL02 ***");
    dhs_print("");
    dhs_print("     ERROR FLAG =" + icol(code, 5));
  };
  if (IFIL < 0 || IFIL > dhs.NMDF) {
    dhs_print(" *** FILE NUMBER IS WRONG" + icol(IFIL, 8) + " MAXIMUM" + icol(dhs.NMDF, 8));
    return failure(-201);
  }
  int length = 0;
  if (IFIL >= 1) {
    std::set<int> met;
    for (int f = IFIL; f >= 1 && f <= dhs.NMDF && met.insert(f).second;) {
      const int J = 19 * f;
      if (W(J + CB_KMAX) == 0) {
        if (f != IFIL) break;
        dhs.IERR = 209;
        if (dhs.IPSWMD >= 0) {
          dhs_print(" *** MD-FILE" + icol(f, 5) + " IS NOT OPEN.     NIPREA" + icol(W(J + CB_NIPREA), 4) + " MRC" +
                    icol(W(J + CB_MRC), 12) + " KMAX" + icol(0, 12));
        }
        return;
      }
      if (W(J + CB_KMAX) > 0 && W(J + CB_SECTOR) > 0) {
        const int rc = write_back(J);
        if (rc == -204) {
          dhs_print("     CHAIN OF BUFFERS IS LINKED IN LOOP. N:" + icol(W(4), 8));
          return failure(-204);
        }
        if (rc != 0) {
          dhs_print(" *** Error writing buffer to disk. IST:" + icol(rc, 6));
          return failure(-2);
        }
        if (unhashed_buffer(J) != 0) return failure(-255);
        update_control_area(f);
        if (const int rc2 = write_back(J); rc2 != 0) return failure(-2);
      }
      release_buffers(J);
      length = close_file(f);
      const int next = W(J + CB_EXTENSION);
      f = next > 0 ? next / 19 : 0;
    }
  } else {
    for (int f = 1; f <= dhs.NMDF; ++f) {
      if (W(19 * f + CB_KMAX) > 0) update_control_area(f);
    }
    CLOS02();
    if (dhs.IERR < 0) return failure(dhs.IERR);
    for (int f = 1; f <= dhs.NMDF; ++f) {
      if (W(19 * f + CB_KMAX) != 0) length = close_file(f);
    }
    if (dhs.NCDF == 2) {
      for (int J : {dhs.master_index, dhs.cdfile_index}) {
        (void)ICLS00(J - 18);
        W(J + CB_KMAX) = 0;
      }
      dhs.NCDF = 0;
    }
  }
  if (dhs.IPSWMD > 0) dhs_print("     LEAVING MACL02 : NW=" + icol(length, 8));
}

}  // namespace kelvo::database
