// The buffer pool of the data-handling system: set-up (BUOP01), lookup through the hashing
// table (IBTS02), getting a buffer by LRU steal (IBGT02), flush (CLOS02) and check (HCHK02); and
// the buffered transfer (IBWT02, IBRD02) that moves words through it or, for large aligned
// requests, directly to the file. The file layer is synchronous: a LASY write-behind finishes
// at once and no owner ever has a write-back pending.
#include <algorithm>
#include <cmath>
#include <string>
#include <utility>
#include <vector>

#include "database/detail.hpp"
#include "database/dhs.hpp"
#include "database/dhs_system.hpp"
#include "database/file_layer.hpp"
#include "platform/fio.hpp"
#include "services/config.hpp"

namespace kelvo::database {

namespace {
using detail::icol;

// Control words of the pool: W(1) is the index of the first buffer, W(2) the header node of the
// hashing table, W(3) the words in a block and W(4) the number of buffers. The header node also
// heads the ring of free buffers; the table size sits 9 words behind it and the slots begin 11
// words behind it.
int ixhash() { return W(2); }
int nwhash() { return W(ixhash() + 9); }
int nwr() { return W(3); }
int first_buffer() { return W(1); }
// A slot of 0 means that no buffer hashes there, and a positive value is the index of the one
// buffer that does. A value of -k says that k buffers share the slot without naming them, so -1 is
// the single buffer left of a former collision.
std::int32_t& slot(int h) { return W(static_cast<long>(ixhash()) + 11 + h); }
// The sign of the owner is dropped, so marking a buffer modified or unmodified leaves it in its
// slot. With 37 slots, address 256 of owner 19 gives 275 % 37 = 16.
int hash_of(int block_address, int owner) {
  return static_cast<int>((static_cast<long long>(block_address) + std::abs(owner)) % nwhash());
}

// The key of a block of an owner in the pool's index.
std::uint64_t index_key(int block_address, int owner) {
  // Owner in the high 32 bits, address in the low 32. As in hash_of the sign of the owner does not
  // count, so a change of state needs no new entry.
  return (static_cast<std::uint64_t>(static_cast<std::uint32_t>(std::abs(owner))) << 32) |
         static_cast<std::uint32_t>(block_address);
}
// Address and owner are read from the buffer's header, so both must be set before a buffer is
// entered and still be unchanged when it is removed.
void index_enter(int t) { dhs.pool_index[index_key(W(t + BUF_ADDR), W(t + BUF_OWNER))] = t; }
void index_remove(int t) {
  // The entry goes only if it still names t; an entry that has since been given to another buffer
  // under the same key stays.
  const auto it = dhs.pool_index.find(index_key(W(t + BUF_ADDR), W(t + BUF_OWNER)));
  if (it != dhs.pool_index.end() && it->second == t) dhs.pool_index.erase(it);
}
// Whether t is the header of one of the pool's buffers.
bool is_buffer(int t) {
  // A buffer index must lie a whole number of steps from the start of its area. With NWR 128 the
  // step is 133, so for a first buffer at 1000 index 1266 is valid (266 / 133 = 2), while 1267 is
  // not. In the extended area the first header word, t + BUF_BACK, lies on the step and not t
  // itself.
  const long step = nwr() + 5;
  const long a = static_cast<long>(t) - first_buffer();
  if (a >= 0 && a % step == 0 && a / step < dhs.buffers_in_array) return true;
  const long e = static_cast<long>(t) + BUF_BACK - dhs.ext.first;
  return dhs.buffers_extended > 0 && e >= 0 && e % step == 0 && e / step < dhs.buffers_extended;
}

// Takes x out of whichever ring it is in. The links of x itself keep their old values, so a
// link_front or link_back must follow before the ring of x is walked or x is unlinked again.
void unlink(int x) {
  const int b = W(x + BUF_BACK), f = W(x + BUF_FWD);
  W(b + BUF_FWD) = f;
  W(f + BUF_BACK) = b;
}
// The head is a node of its own ring, so an empty ring needs no special case: f is then the head
// itself and both its links end up at x. The front is the most recently used end.
void link_front(int head, int x) {
  const int f = W(head + BUF_FWD);
  W(x + BUF_BACK) = head;
  W(x + BUF_FWD) = f;
  W(f + BUF_BACK) = x;
  W(head + BUF_FWD) = x;
}
// Mirror of link_front. The free ring is filled from this end and emptied from the front, so free
// buffers are handed out in the order in which they came in.
void link_back(int head, int x) {
  const int b = W(head + BUF_BACK);
  W(x + BUF_FWD) = head;
  W(x + BUF_BACK) = b;
  W(b + BUF_FWD) = x;
  W(head + BUF_BACK) = x;
}

template <class F>
void for_each_buffer(F&& f);

// Buffers with stamp 0 are left out and keep it. Stamps 5, 900 and 2147483646 become 1, 2 and 3,
// and the counter goes on at 4, so the next stamp is again the largest.
[[gnu::noinline, gnu::cold]] void renumber_stamps() {
  std::vector<std::pair<int, int>> used;
  for_each_buffer([&](int b) {
    if (W(b + BUF_STAMP) > 0) used.emplace_back(W(b + BUF_STAMP), b);
  });
  std::sort(used.begin(), used.end());
  for (std::size_t k = 0; k < used.size(); ++k) W(used[k].second + BUF_STAMP) = static_cast<std::int32_t>(k + 1);
  dhs.use_counter = static_cast<long long>(used.size()) + 1;
}
// Copies the use counter into the buffer's stamp. Before the counter outgrows a word the stamps
// in use are renumbered 1, 2, ... in their order, so that the least recently used buffer stays
// the one with the smallest stamp.
void stamp(int t) {
  if (dhs.use_counter >= 2147483647LL) renumber_stamps();
  W(t + BUF_STAMP) = static_cast<std::int32_t>(dhs.use_counter++);
}

// The file-layer identifier of an owner's file: a CD-array's pages live on the CD-file.
int owner_indf(int owner) {
  // The CD-arrays have owner indices above the CD-file's own, at cdfile_index + 4 * ia, which is
  // why a plain comparison tells them apart.
  const int o = std::abs(owner);
  if (dhs.cdfile_index > 0 && o > dhs.cdfile_index) return W(dhs.cdfile_index + CB_INDF);
  return W(o + CB_INDF);
}

// The result is a count of words or a negative code. Callers that move a whole buffer take
// anything but NWR as a failure; the direct transfers go on after a short count.
int write_block(int owner, int address, std::int32_t* data, int n) {
  const int indf = owner_indf(owner);
  return IOUT00(indf, n, std::span<std::int32_t>(data, static_cast<std::size_t>(n)), address, indf);
}
int read_block(int owner, int address, std::int32_t* data, int n) {
  const int indf = owner_indf(owner);
  return IINP00(indf, n, std::span<std::int32_t>(data, static_cast<std::size_t>(n)), address, indf);
}

// The file-size line of a failed write, through the file layer's message line.
void file_size_line(int owner, long long address, long long length) {
  // Address and length count words and NBYIN is the bytes in a word, so the product is in
  // kilobytes. With 4-byte words an end at 268435456 gives (262144 + 1) * 4 / 1048576, printed as
  // 1.000.
  const double gb = static_cast<double>(((address + length) / 1024 + 1) * dhs.NBYIN) / 1048576.0;
  std::string line = "*** Error writing to file" + icol(std::abs(owner) / 19, 4) + " at pointer" + icol(address, 12) +
                     " length" + icol(length, 10) + " file size" + fio::fstr("(F10.3)", static_cast<float>(gb)) + "GB";
  IMSG00(line, static_cast<int>(line.size()));
}

// Removes buffer t from the hashing table: 0 or -255 when its slot disagrees.
int hash_remove(int t, const char* who) {
  // The slot is recomputed from the header, so this must run before clear_buffer wipes address and
  // owner.
  const int h = hash_of(W(t + BUF_ADDR), W(t + BUF_OWNER));
  std::int32_t& s = slot(h);
  if (s == t) {
    s = 0;
    index_remove(t);
  } else if (s < 0) {
    // One buffer fewer shares the slot: -2 becomes -1, and -1 becomes 0, an empty slot. The index
    // of a remaining buffer is not known here; a later lookup puts it back in place of the -1.
    s += 1;
    index_remove(t);
  } else {
    dhs_print(std::string(" ") + who + " Undetected error in hashing table." + icol(s, 10) + icol(t, 10) + icol(h, 10) +
              icol(ixhash(), 10));
    DHS_WALKBACK();
    HCHK02();
    return -255;
  }
  return 0;
}

// Leaves the buffer without owner, address and use stamp. Its links and data are not touched, and
// its slot in the hashing table must have been given up already or be wiped by the caller.
void clear_buffer(int t) {
  W(t + BUF_ADDR) = 0;
  pool_set_owner(t, 0);
  W(t + BUF_STAMP) = 0;
}

// The buffers of the pool: control-array buffers by position, then those of the extended area.
template <class F>
void for_each_buffer(F&& f) {
  // Goes by position and not by ring, so f may relink the buffer it is handed without disturbing
  // the walk.
  const int step = nwr() + 5;
  for (int j = 0; j < dhs.buffers_in_array; ++j) f(first_buffer() + j * step);
  for (int j = 0; j < dhs.buffers_extended; ++j) f(static_cast<int>(dhs.ext.first) + j * step - BUF_BACK);
}

bool is_prime_candidate(int n) {
  // Tests odd divisors only, so n must be odd. The extra 1 on the rounded square root keeps the
  // root itself in range: for 121 the limit is 12 and the divisor 11 is found.
  const int top = static_cast<int>(std::lround(std::sqrt(static_cast<double>(n)))) + 1;
  for (int d = 3; d <= top && d < n; d += 2) {
    if (n % d == 0) return false;
  }
  return true;
}
}  // namespace

// V and pos count from 0. The trace keeps V as it is but shows the position in the caller's array
// from 1.
void trace_step(int op, int kind, int INDX, long long N, long long V, long long pos, int LAD, int IST) {
  if (dhs.IPSWMD == 0) return;
  PoolTrace& t = dhs.trace;
  t.OP = op;
  t.INDX = INDX;
  t.N = static_cast<int>(N);
  t.IP = static_cast<int>(V);
  t.IA = static_cast<int>(pos + 1);
  t.LAD = LAD;
  t.IST = IST;
  dhs_trace(kind);
}

// The kind of the last recorded step is kept, so the error line shows at which step the transfer
// stopped.
void trace_failure(int code) {
  dhs.trace.OP = OP_IERR;
  dhs.trace.IST = code;
  dhs_trace(dhs.trace.KIND);
}

// The sign of the owner word carries the state of a buffer: positive is modified and must be
// written back before reuse, negative matches the file, 0 is free. Changes after set-up go through
// here so that the count of buffers held by the CD-file stays right; IBGT02 relies on that count.
void pool_set_owner(int t, int owner) {
  std::int32_t& word = W(t + BUF_OWNER);
  if (dhs.cdfile_index > 0) {
    dhs.cd_file_buffers += static_cast<int>(std::abs(owner) == dhs.cdfile_index) -
                           static_cast<int>(std::abs(word) == dhs.cdfile_index);
  }
  if (dhs.IPSWMD != 0 && word != owner) {
    const auto count = [](int o, int by) {
      if (o == 0) return;
      // Per owner, the first count is of modified buffers and the second of unmodified ones.
      auto& h = dhs.trace.held[std::abs(o)];
      (o > 0 ? h.first : h.second) += by;
    };
    count(word, -1);
    count(owner, 1);
  }
  word = owner;
}

namespace {
const char* const kTraceNames[10] = {"????", "IBWT", "IBRD", "IERR", "MAWT", "MARD", "FLSH", "IAWT", "IARD", "ICHK"};

// The heading before the first trace line, after every 25 lines and where the other kind of
// line (buffer steps or page steps) takes over.
void trace_heading(bool page_fields) {
  const int heading = page_fields ? 2 : 1;
  if (dhs.trace.heading != heading) {
    // Setting the line count to 0 makes the test below print a new heading at once when the kind
    // of line changes.
    dhs.trace.heading = heading;
    dhs.trace.lines = 0;
  }
  if (dhs.trace.lines % 25 == 0) {
    if (page_fields) {
      dhs_print(std::string(" TEXT OP UNIT INDX    N      IP   IA    INDI    IST ") + "      " +
                "MRC     INDE    IPF    IPB     IPOS NWTR      NWSI");
    } else {
      dhs_print(std::string(" TEXT OP UNIT INDX    N      IP   IA    LAD     IST ") + "      " +
                "MRC     L       IRD    ISKR    IBUF NBUF" + "   IACCL LADASY");
    }
  }
  ++dhs.trace.lines;
}

// The nodes of the owner's chain, one line each: links, block address, owner and use stamp.
void trace_chain(int owner) {
  if (owner < 1) return;
  int steps = 0;
  for (int x = W(owner + BUF_FWD); x != owner && x > 0; x = W(x + BUF_FWD)) {
    dhs_print("      CHAIN" + icol(x, 10) + " BACK" + icol(W(x + BUF_BACK), 10) + " FWD" + icol(W(x + BUF_FWD), 10) +
              " ADDRESS" + icol(W(x + BUF_ADDR), 12) + " OWNER" + icol(W(x + BUF_OWNER), 8) + " STAMP" +
              icol(W(x + BUF_STAMP), 12));
    // A sound ring has at most W(4) buffers, so a ring linked in a loop ends the listing instead
    // of printing forever.
    if (++steps > W(4)) break;
  }
}
}  // namespace

namespace {
// The word counts (level 2) and lines (level 3 and 4) of a step, kept out of the counting path
// that runs on every step.
[[gnu::noinline]] void trace_words_and_lines(int kind, int op, int level) {
  PoolTrace& t = dhs.trace;
  const int owner = t.INDX;
  // Keeps the reads of the control packet inside the control array when a step is recorded with a
  // bad owner index; the columns then show 0.
  const bool valid_owner = owner > 0 && owner + CB_MRC < dhs.LENGT;
  const int unit = valid_owner ? owner_indf(owner) : 0;
  const int MRC = valid_owner ? W(owner + CB_MRC) : 0;
  // The line is built only where it is printed: the counts of level 1 and 2 run on every step.
  const auto head = [&] {
    return std::string(" ") + kTraceNames[op] + icol(kind, 3) + icol(unit, 5) + icol(owner, 5) + icol(t.N, 8) +
           icol(t.IP, 10) + icol(t.IA, 6);
  };
  if (op >= OP_IAWT) {
    if (level < 3) return;
    trace_heading(true);
    dhs_print(head() + icol(t.LAD, 8) + icol(t.IST, 7) + icol(MRC, 11) +
              icol(valid_owner ? W(owner + CB_EXTENSION) : 0, 9) + icol(valid_owner ? W(owner + BUF_FWD) : 0, 7) +
              icol(valid_owner ? W(owner + BUF_BACK) : 0, 7) + icol(t.IP + 1, 9) +
              icol(valid_owner ? W(owner + CB_NWTR) : 0, 5) + icol(valid_owner ? W(owner + CB_SECTOR) : 0, 10));
    if (level >= 4) trace_chain(owner);
    return;
  }
  const int NWR = nwr();
  if (op != OP_IERR && level >= 2) {
    long long words = t.N;
    if (kind == STEP_PART) {
      // A step on part of a block counts the words up to the block's end at most. For N = 200 at
      // IP = 300 with NWR 128 that is min(200, 128 - 44) = 84.
      words = std::min<long long>(t.N, NWR > 0 ? NWR - t.IP % NWR : t.N);
    } else if (kind == STEP_BLOCK || kind == STEP_GAP || kind == STEP_FILL || kind == STEP_WRITEBACK) {
      words = NWR;
    }
    t.words[kind] += words;
  }
  if (op != OP_IERR && level < 3) return;
  const bool buffer = t.LAD > 0 && is_buffer(t.LAD);
  trace_heading(false);
  dhs_print(head() + icol(t.LAD, 8) + icol(t.IST, 7) + icol(MRC, 11) + icol(buffer ? W(t.LAD + BUF_ADDR) : 0, 10) +
            icol(t.calls[kind], 8) + icol(t.words[kind], 10) + icol(buffer ? W(t.LAD + BUF_STAMP) : 0, 8) +
            icol(W(4), 5) + icol(dhs.use_counter, 8) + icol(valid_owner ? W(owner + CB_PENDING) : 0, 7));
  if (op == OP_IERR || level >= 4) trace_chain(owner);
}
}  // namespace

void dhs_trace(int kind) {
  PoolTrace& t = dhs.trace;
  kind = std::clamp(kind, 0, 9);
  t.KIND = kind;
  const int op = t.OP >= 1 && t.OP <= 9 ? t.OP : 0;
  const int level = std::max(std::abs(dhs.IPSWMD), std::abs(dhs.IPSWCD));
  // Error steps are not counted, and they pass the level test below, so their line and the owner's
  // chain are printed at low trace levels too.
  if (op != OP_IERR) ++t.calls[kind];
  if (op != OP_IERR && level < 2) return;  // level 1 counts the steps only
  trace_words_and_lines(kind, op, level);
}

// A negative slot cannot say which buffers it stands for, so it is accepted for t; only an empty
// slot or one naming another buffer is a mismatch. The slot number goes back through h.
bool pool_hash_holds(int t, int& h) {
  h = hash_of(W(t + BUF_ADDR), W(t + BUF_OWNER));
  const int s = slot(h);
  return s == t || s < 0;
}

int pool_hash_slot(int h) { return slot(h); }

// Numbers run from 1 through the control array and then on through the extended area. The result
// means something only for a t that is the header of a buffer, since the second part makes no
// check.
int pool_buffer_number(int t) {
  const long step = nwr() + 5;
  const long a = static_cast<long>(t) - first_buffer();
  if (a >= 0 && a % step == 0 && a / step < dhs.buffers_in_array) return static_cast<int>(a / step) + 1;
  const long e = static_cast<long>(t) + BUF_BACK - dhs.ext.first;
  return dhs.buffers_in_array + static_cast<int>(e / step) + 1;
}

void pool_stamp(int t) { stamp(t); }

// Reorders the ring only. The use stamp stays, so a caller that counts this as a use must call
// pool_stamp as well.
void pool_move_front(int head, int t) {
  unlink(t);
  link_front(head, t);
}

// Address and owner must be in the header first. The slot goes from 0 to t, then to -2 for a
// second buffer, because the first one's index is given up at the collision, and down by 1 for
// each further one. From then on the pool's index finds the buffers.
void hash_enter(int t) {
  index_enter(t);
  std::int32_t& s = slot(hash_of(W(t + BUF_ADDR), W(t + BUF_OWNER)));
  if (s == 0) {
    s = t;
  } else if (s > 0) {
    s = -2;
  } else {
    s -= 1;
  }
}

void BUOP01() {
  if (dhs.IPSWAL > 1) dhs_print("ENTERING BUOP01");
  dhs.use_counter = 1;
  const int NWR = W(3);
  const int step = NWR + 5;
  // The extended area is requested at the first call only; later calls lay out whatever that call
  // obtained.
  if (!dhs.ext.looked_up) {
    dhs.ext.looked_up = true;
    int bytes = 0;
    services::MEMORY_SIZE("DHSBUF", bytes);
    long long words = bytes > 0 ? bytes / std::max(dhs.NBYIN, 1) : dhs.LENEXT;
    if (bytes > 0 && dhs.LENEXT > 0) words = std::max<long long>(words, dhs.LENEXT);
    if (words > NWR) {
      long long offset = -1;
      DHS_VM_ALLOCATE(words * 4, offset);
      if (offset < 0) {
        DHS_VM_FREE(offset);
        dhs_print("   * WARNING FROM BUOP01 * EXTENDED BUFFER AREA NOT ALLOCATED.");
        dhs_print("     OFFSET IS NEGATIVE.");
      } else if (dhs.ext.words < step) {
        dhs_print("   * WARNING FROM BUOP01 * EXTENDED BUFFER AREA NOT ALLOCATED.");
        dhs_print("     REQUESTED BYTES:" + icol(words * 4, 14) + "  GRANTED BYTES:" + icol(dhs.ext.words * 4LL, 14));
        DHS_VM_FREE(offset);
      }
    }
  }
  // ctl(0) to ctl(8) are left as they are, among them values read before this point.
  if (W(1) <= 0) {
    // no table was placed before the pool: the header node must not overlay the header
    for (long i = 9; i < dhs.LENGT; ++i) dhs.ctl(i) = 0;
    W(1) = 1;
  }
  const int next = W(1);
  const int IXHASH = next + 2;
  W(2) = IXHASH;
  // A header node linked to itself is an empty ring, the state that link_back expects before the
  // first buffer is added.
  W(IXHASH + BUF_BACK) = IXHASH;
  W(IXHASH + BUF_FWD) = IXHASH;
  const int E = dhs.ext.base != nullptr ? static_cast<int>(dhs.ext.words / step) : 0;
  // A buffer in the control array costs NWR + 5 words and about 3 slots, hence NWR + 8. An
  // extended buffer takes only its 3 slots from the array.
  const long long B = (static_cast<long long>(dhs.LENGT) - next - 3LL * E - 202) / (NWR + 8);
  if (B <= 2) {
    dhs.IERR = -5;
    W(4) = static_cast<int>(B);
    dhs_print(" *** ERROR RETURN FROM BUOP01 *** ERROR FLAG =" + icol(-5, 4));
    dhs_print("Insufficient buffer area: LENGTH=" + icol(dhs.LENGT, 10) + " NEXT=" + icol(next + 3, 10) +
              " LNGTBF=" + icol(step, 8));
    dhs_print(" BUFFER AREA=" + icol(dhs.LENGT - next, 10) + " BUFFER SIZE=" + icol(NWR, 6) + " NUMBER OF BUFFERS=" +
              icol(B, 6));
    dhs_print("LEAVING BUOP01");
    return;
  }
  // Block addresses are multiples of NWR, so a table size sharing a factor with NWR would leave
  // slots that an owner can never reach. For 10 buffers 3 * 10 + 2 = 32 becomes 33, then 35, and
  // ends at 37.
  int n = static_cast<int>(3 * (E + B) + 2);
  if (n % 2 == 0) ++n;
  while (!is_prime_candidate(n)) n += 2;
  W(IXHASH + 9) = n;
  W(IXHASH + 8) = E >= 3 ? static_cast<int>(dhs.ext.first) : 0;
  for (int h = 0; h < n; ++h) slot(h) = 0;
  dhs.pool_index.clear();
  dhs.pool_index.reserve(static_cast<std::size_t>(n));
  if (dhs.IPSWAL >= 0) {
    dhs_print(" HASHING TABLE WITH " + icol(n, 8) + " ENTRIES AT INDEX" + icol(IXHASH, 8));
  }
  const int first = next + n + 7;
  const int count = (dhs.LENGT - (next + n + 5) - 199) / step;
  // Zeroes header and data and appends the buffer to the free ring. The owner word is written
  // directly, without pool_set_owner, which is right only because the CD-file's count is set to 0
  // before the first call.
  const auto lay_out = [&](int x) {
    for (int k = BUF_BACK; k < BUF_DATA + NWR; ++k) W(static_cast<long>(x) + k) = 0;
    link_back(IXHASH, x);
  };
  W(1) = first;
  dhs.cd_file_buffers = 0;
  dhs.buffers_in_array = count;
  dhs.buffers_extended = 0;
  for (int j = 0; j < count; ++j) lay_out(first + j * step);
  W(4) = count;
  if (dhs.IPSWAL >= 0) {
    dhs_print(" BUFFER AREA=" + icol(dhs.LENGT - first, 10) + " BUFFER SIZE=" + icol(NWR, 6) + " NUMBER OF BUFFERS=" +
              icol(count, 6));
  }
  // An extended area with room for fewer than 3 buffers is not used. The indices are shifted by
  // BUF_BACK so that the first header word falls on the first word of the area.
  if (E >= 3) {
    dhs.buffers_extended = E;
    for (int j = 0; j < E; ++j) lay_out(static_cast<int>(dhs.ext.first) + j * step - BUF_BACK);
    W(4) = count + E;
    if (dhs.IPSWAL >= 0) {
      dhs_print(" EXTENDED BUFFER AREA=" + icol(dhs.ext.words, 12) + " BUFFER SIZE=" + icol(NWR, 6) +
                " NUMBER OF BUFFERS=" + icol(E, 8));
    }
  }
  if (dhs.IPSWAL >= 2) dhs_print("LEAVING BUOP01");
}

// Looks for the block that holds word IP, counted from 0. A positive result is its buffer, moved
// to the front of the owner's ring, with NWREQ = 0. A negative result is the buffer of the next
// resident block inside the request, with NWREQ cut to the words before it. 0 means neither, with
// NWREQ unchanged. The use stamp is left to the caller.
int IBTS02(int INDX, int IP, int& NWREQ) {
  const int NWR = nwr();
  if (ixhash() < 1 || nwhash() < 1) {
    dhs_print("*** ERROR Hashing table is corrupted. IXHASH:" + icol(ixhash(), 10) + " NWHASH:" + icol(nwhash(), 10));
    DHS_WALKBACK();
    return 0;
  }
  if (NWR < 1) {
    dhs_print("*** ERROR NWR is wrong: " + icol(NWR, 10));
    DHS_WALKBACK();
    return 0;
  }
  // IP = 300 with NWR 128 gives offset 44 in the block at 256.
  const int o = IP % NWR;
  const int block = IP - o;
  const auto hit = [&](int t) {
    unlink(t);
    link_front(INDX, t);
    NWREQ = 0;
    return t;
  };
  const auto matches = [&](int t, int address) { return W(t + BUF_ADDR) == address && std::abs(W(t + BUF_OWNER)) == INDX; };
  // The buffer holding the block at `address`, or 0. A slot with a collision is resolved
  // through the pool's index; a lone -1 left by a collision becomes the buffer found. Without
  // an index (a hashing table not laid out by BUOP01) the owner's buffers are searched.
  bool chain_search = false;
  const auto resident = [&](long long address) {
    std::int32_t& s = slot(hash_of(static_cast<int>(address), INDX));
    // A positive slot stands for one buffer only, so if that one does not match, the block is not
    // in the pool and no further search is needed.
    if (s > 0) return matches(s, static_cast<int>(address)) ? static_cast<int>(s) : 0;
    if (s == 0) return 0;
    if (dhs.pool_index.empty()) {
      chain_search = true;
      return 0;
    }
    const auto it = dhs.pool_index.find(index_key(static_cast<int>(address), INDX));
    if (it == dhs.pool_index.end()) return 0;
    const int t = it->second;
    // The entry is checked against the buffer's header before it is used, so an index that
    // disagrees with the pool gives a miss and not the wrong block.
    if (!is_buffer(t) || !matches(t, static_cast<int>(address))) return 0;
    if (s == -1) s = t;
    return t;
  };
  if (const int t = resident(block); t > 0) return hit(t);
  if (!chain_search) {
    // Goes through the later blocks that begin inside the request. With IP = 300 and NWREQ = 200
    // only 384 qualifies, since 128 < 244 but 256 is not; if it is resident, NWREQ becomes 84.
    for (long long k = 1; k * NWR < static_cast<long long>(o) + NWREQ; ++k) {
      const long long address = block + k * NWR;
      if (address > 2147483647LL) break;
      const int t = resident(address);
      if (chain_search) break;
      if (t > 0) {
        NWREQ = static_cast<int>(address - IP);
        return -t;
      }
    }
    if (!chain_search) return 0;
  }
  // chain search: the owner's buffers from the most recently used on
  int later = 0;
  // Starting from the length of the request leaves out blocks that begin at or beyond its end.
  int nearest = NWREQ;
  int steps = 0;
  for (int x = W(INDX + BUF_FWD); x != INDX; x = W(x + BUF_FWD)) {
    // Buffers lie behind the control packets, so a smaller index means a damaged link. The caller
    // gets 0, as for a miss, and IERR tells the difference.
    if (x < INDX) {
      dhs.IERR = -1;
      dhs_print("     ERROR RETURN FROM IBTS02 ERROR FLAG:" + icol(-1, 4));
      dhs_print("     A buffer in front of control packet. INDX:" + icol(INDX, 10) + " LAD:" + icol(x, 10));
      DHS_WALKBACK();
      dhs.IPSWMD = 4;
      dhs.trace.INDX = INDX;
      dhs.trace.LAD = x;
      trace_failure(-1);
      return 0;
    }
    // No ring can hold more buffers than the pool has, so a higher count proves a loop.
    if (++steps > W(4)) {
      dhs.IERR = -2;
      dhs_print("     ERROR RETURN FROM IBTS02 ERROR FLAG:" + icol(-2, 4));
      dhs_print("     Chain of buffers is linked in loop. N:" + icol(steps, 10));
      DHS_WALKBACK();
      return 0;
    }
    // Distance from the wanted word to the start of the block. For IP = 300 the block at 256 gives
    // -44 and holds the word, while the one at 384 gives 84 and is a candidate for the next
    // resident block.
    const long long d = static_cast<long long>(W(x + BUF_ADDR)) - IP;
    if (d > -NWR && d <= 0) {
      std::int32_t& s = slot(hash_of(W(x + BUF_ADDR), INDX));
      if (s == 0) {
        s = x;
        DHS_WALKBACK();
      } else if (s == -1) {
        s = x;
      }
      index_enter(x);
      return hit(x);
    }
    if (d > 0 && d < nearest) {
      nearest = static_cast<int>(d);
      later = x;
    }
  }
  if (later == 0) return 0;
  NWREQ = nearest;
  return -later;
}

// Hands out a buffer at the front of INDX's ring, with address, owner and stamp cleared but the
// old data still in it. The caller must set address and owner, call hash_enter and fill the data.
// A positive LAD asks for that particular buffer; a negative result is an error.
int IBGT02(int INDX, int block_address, int LAD) {
  (void)block_address;
  const int IXHASH = ixhash();
  int t = LAD;
  if (t <= 0) {
    // In an empty free ring both links point to the header node itself, so links beyond it mean
    // that a free buffer is at hand.
    if (W(IXHASH + BUF_FWD) > IXHASH && W(IXHASH + BUF_BACK) > IXHASH) {
      t = W(IXHASH + BUF_FWD);
    } else {
      // steal the least recently used buffer among the owners' least recently used ones
      t = first_buffer();
      // The back of a ring is its owner's least recently used buffer, so comparing one stamp per
      // owner is enough. An index below the first buffer, such as the packet an empty ring points
      // back to, is passed over.
      const auto consider = [&](int owner) {
        const int lru = W(owner + BUF_BACK);
        if (lru >= first_buffer() && W(lru + BUF_STAMP) < W(t + BUF_STAMP)) t = lru;
      };
      for (int i = 1; i <= dhs.NMDF; ++i) {
        if (W(19 * i + CB_SECTOR) >= 0) consider(19 * i);
      }
      if (dhs.master_index > 0) consider(dhs.master_index);
      // the CD-arrays' chains hold pages only while the CD-file owns buffers
      if (dhs.cdfile_index > 0 && dhs.cd_file_buffers != 0) {
        for (int ia = 1; ia <= dhs.NCDA; ++ia) consider(dhs.cdfile_index + 4 * ia);
      }
    }
  }
  const int owner = W(t + BUF_OWNER);
  // A positive owner marks words that the file does not have yet. They are written before the
  // buffer changes hands, or they would be lost.
  if (owner > 0) {
    const int NWR = nwr();
    const int address = W(t + BUF_ADDR);
    const int rc = write_block(owner, address, words_at(t + BUF_DATA), NWR);
    if (dhs.IPSWMD != 0) {
      dhs.trace.LAD = t;
      dhs.trace.IP = address;
      dhs.trace.IST = rc;
      dhs_trace(STEP_WRITEBACK);
    }
    // After a failed or short write the buffer keeps owner, address and slot, so its modified
    // words stay in the pool. A short count is turned into -1 to give the caller a negative
    // result.
    if (rc != NWR) {
      dhs_print(" *** ERROR FROM IBGT02 *** ERROR WRITING BUFFER TO FILE" + icol(rc, 8) + icol(address, 12) + icol(NWR, 8));
      if (std::max(std::abs(dhs.IPSWMD), std::abs(dhs.IPSWCD)) >= 3) {
        dhs.trace.LAD = t;
        trace_failure(rc);
      }
      dhs.IPSWMD = 0;
      DHS_WALKBACK();
      if (rc == -7) dhs.IERR = -7;
      file_size_line(owner, address, NWR);
      return rc < 0 ? rc : -1;
    }
  }
  if (owner != 0) {
    // Must come before clear_buffer, since slot and index entry are found from the old address and
    // owner.
    if (const int rc = hash_remove(t, "IBGT02"); rc != 0) return rc;
  }
  clear_buffer(t);
  unlink(t);
  link_front(INDX, t);
  return t;
}

// Writes back the modified buffers and returns the buffers to the free ring, zeroed. The first
// failed write sets IERR to -1 and leaves the remaining buffers as they are.
void CLOS02() {
  if (dhs.IPSWCD > 0 || dhs.IPSWMD > 0) dhs_print("     ENTERING CLOS02");
  if (W(2) < 1) return;
  const int NWR = nwr();
  bool stopped = false;
  for_each_buffer([&](int t) {
    if (stopped) return;
    const int owner = W(t + BUF_OWNER);
    if (owner > 0 && write_block(owner, W(t + BUF_ADDR), words_at(t + BUF_DATA), NWR) != NWR) {
      dhs.IERR = -1;
      stopped = true;
      return;
    }
    unlink(t);
    link_back(ixhash(), t);
    clear_buffer(t);
    std::fill_n(words_at(t + BUF_DATA), NWR, 0);
  });
  if (stopped) {
    dhs_print(" *** ERROR RETURN FROM CLOS02 ***");
    dhs_print("     ERROR FLAG =" + icol(dhs.IERR, 3));
  } else {
    // No buffer holds a block any more, so the slots and the index are wiped in one go instead of
    // buffer by buffer, and the stamps can start again from 1.
    dhs.use_counter = 1;
    for (int h = 0; h < nwhash(); ++h) slot(h) = 0;
    dhs.pool_index.clear();
  }
  if (dhs.IPSWCD > 0 || dhs.IPSWMD > 0) dhs_print("     LEAVING CLOS02");
}

// First goes through the slots and tallies how many buffers they account for, then walks the
// owners' rings and compares each buffer with its slot. Problems are printed, and those found in
// the rings also set IERR.
void HCHK02() {
  const int n = nwhash();
  int active = 0, previous = 0, collisions = 0, unused = 0, accounted = 0;
  for (int h = 0; h < n; ++h) {
    const int s = slot(h);
    if (s > 0) {
      // A positive slot must be the one that its buffer's own address and owner lead to.
      const int ih = hash_of(W(s + BUF_ADDR), W(s + BUF_OWNER));
      if (ih != h) {
        dhs_print(" ERROR  HCHK02 Hash table entry is wrong. IC =" + icol(h, 8) + " is not equal to  IH =" + icol(ih, 8) +
                  " LAD=" + icol(s, 10));
      } else {
        ++active;
      }
      ++accounted;
    } else if (s == -1) {
      ++previous;
      ++accounted;
    } else if (s < 0) {
      collisions += -s;
      accounted += -s;
    } else {
      ++unused;
    }
  }
  // A slot of -k accounts for k buffers, so the tally cannot exceed the size of the pool unless
  // the table is damaged.
  const int free_buffers = W(4) - accounted;
  if (free_buffers < 0) dhs_print(" ERROR  HCHK02 Number of Entries exceed Buffers.");
  if (dhs.IPSWMD > 2) {
    dhs_print("     Hashing table size" + icol(n, 10));
    dhs_print("     Active entries    " + icol(active, 10));
    dhs_print("     Previous collision" + icol(previous, 10));
    dhs_print("     Collision entries " + icol(collisions, 10));
    dhs_print("     Unused entries    " + icol(unused, 10));
    dhs_print("     Free Buffers      " + icol(free_buffers, 10));
  }
  bool failed = false;
  const auto check_owner = [&](int owner) {
    int steps = 0;
    for (int x = W(owner + BUF_FWD); x != owner; x = W(x + BUF_FWD)) {
      // A loop ends the walk of this owner with -204, as the ring has no way back to its head; a
      // wrong slot is noted with -255 and the walk goes on.
      if (++steps > W(4)) {
        dhs_print("CHAIN OF BUFFERS IS LINKED IN LOOP. N:" + icol(steps, 10));
        dhs.IERR = -204;
        failed = true;
        return;
      }
      const int h = hash_of(W(x + BUF_ADDR), W(x + BUF_OWNER));
      std::int32_t& s = slot(h);
      // The check also repairs: the one buffer left of a former collision is found here through
      // its ring, so the slot can name it again.
      if (s == -1) {
        s = x;
      } else if (s > 0 && s != x) {
        dhs_print(" HCHK02 Undetected error in hashing table.");
        dhs_print("     Hash value" + icol(h, 10) + " Hash table index" + icol(ixhash() + 11 + h, 10) +
                  " Hash table entry L" + icol(s, 10) + " Buffer index   LAD" + icol(x, 10));
        dhs.trace.INDX = owner;
        dhs.trace.LAD = x;
        trace_failure(-255);
        DHS_WALKBACK();
        dhs.IERR = -255;
        failed = true;
      }
    }
  };
  for (int i = 1; i <= dhs.NMDF; ++i) {
    const int J = 19 * i;
    if (W(J + CB_SECTOR) > 0 && (W(J + CB_MRC) != 0 || W(J + CB_KMAX) != 0)) check_owner(J);
  }
  if (dhs.master_index > 0) check_owner(dhs.master_index);
  if (dhs.cdfile_index > 0) {
    for (int ia = 1; ia <= dhs.NCDA; ++ia) check_owner(dhs.cdfile_index + 4 * ia);
  }
  if (failed) {
    dhs_print("*** ERROR RETURN FROM HCHK02 ***");
    dhs_print("ERROR FLAG =" + icol(dhs.IERR, 6));
  }
}

// ---- buffered transfer ------------------------------------------------------------------------

namespace {
// The arguments as the call received them, kept for error messages because the transfer loops
// advance their own copies.
struct Transfer {
  int INDX;
  int NW;
  int IP;
  const char* routine;
};

void report_transfer(const Transfer& t, int code, const std::string& line) {
  if (dhs.IPSWMD != 0) trace_failure(code);
  dhs_print("");
  dhs_print("");
  dhs_print("");
  dhs_print(std::string(" *** ERROR RETURN FROM ") + t.routine + " ***");
  dhs_print("     ERROR FLAG =" + icol(code, 5));
  if (!line.empty()) dhs_print("     " + line);
  dhs_print("     Input arguments: INDX=" + icol(t.INDX, 8) + " NW=" + icol(t.NW, 10) + " IP=" + icol(t.IP, 12));
  DHS_WALKBACK();
}

// Direct transfers go on block (or sector) boundaries.
bool aligned(int INDX, long long V) {
  // A file with a sector size below 2 must start direct transfers on a block boundary, others on a
  // sector boundary, which may lie inside a block.
  const int S = W(INDX + CB_SECTOR);
  return S < 2 ? V % nwr() == 0 : V % S == 0;
}

// MRC is the highest word number written so far. It only rises, so rewriting earlier words does
// not shorten the file.
void raise_mrc(int INDX, long long V) {
  if (V > W(INDX + CB_MRC)) W(INDX + CB_MRC) = static_cast<std::int32_t>(V);
}

// Drops (without writing back) every buffer of INDX inside [V, V + L); false on a slot that
// disagrees.
bool drop_range(int INDX, int V, int L) {
  // IBTS02 gives the block at V or the next one inside the range, so each round removes one buffer
  // and the loop ends when none is left. The length is set anew each time because IBTS02 changes
  // it.
  for (;;) {
    int req = L;
    const int r = IBTS02(INDX, V, req);
    if (r == 0) return true;
    const int t = std::abs(r);
    if (hash_remove(t, "IBWT02") != 0) return false;
    clear_buffer(t);
    std::fill_n(words_at(t + BUF_DATA), nwr(), 0);
    unlink(t);
    link_back(ixhash(), t);
  }
}

// The LASY write-behind: the least recently used modified buffer of an MD-file is written back
// at once (the file layer finishes every transfer before it returns).
int write_behind(int INDX) {
  // Only the packets of MD-files, at multiples of 19 up to 19 * NMDF, are written behind; for
  // other owners this does nothing and reports success.
  if (!dhs.LASY || INDX % 19 != 0 || INDX / 19 > dhs.NMDF) return 0;
  const int K = W(INDX + BUF_BACK);
  // Nothing is done for an empty ring, for a ring of one buffer, which is the one just used, or
  // for a last buffer that already matches the file.
  if (K == INDX || W(INDX + BUF_FWD) == K || W(K + BUF_OWNER) <= 0) return 0;
  const int NWR = nwr();
  const int rc = write_block(INDX, W(K + BUF_ADDR), words_at(K + BUF_DATA), NWR);
  trace_step(dhs.trace.OP, STEP_WRITEBACK, INDX, NWR, W(K + BUF_ADDR), 0, K, rc);
  if (rc != NWR) {
    file_size_line(INDX, W(K + BUF_ADDR), NWR);
    return -12;
  }
  // The buffer stays in the pool with its contents; the negative owner says that it can be reused
  // later without another write.
  pool_set_owner(K, -INDX);
  return 0;
}
}  // namespace

// Short cut for records written one after the other. It returns NW with IP advanced, a negative
// code on failure, or 0 with nothing changed when the request does not fit the front buffer and
// must go through IBWT02.
int pool_write_front(int INDX, int NW, const std::int32_t* A, int& IP) {
  const int NWR = nwr();
  const long long V = static_cast<long long>(IP) - 1;
  const int o = static_cast<int>(V % NWR);
  const int t = W(INDX + BUF_FWD);
  // The request must lie within one block: at offset 100 with NWR 128, 28 words fit and 29 do not.
  // An empty ring is ruled out before the header is read, since t would then be the control
  // packet.
  if (NW < 1 || o + static_cast<long long>(NW) > NWR || t == INDX || W(t + BUF_ADDR) != V - o ||
      std::abs(W(t + BUF_OWNER)) != INDX) {
    return 0;
  }
  // IBWT02's steps for a request within the block of the owner's most recently used buffer
  trace_step(OP_IBWT, STEP_REQUEST, INDX, NW, V, 0, 0);
  trace_step(OP_IBWT, NW == NWR ? STEP_BLOCK : STEP_PART, INDX, NW, V, 0, t);
  std::copy_n(A, NW, words_at(t + BUF_DATA) + o);
  pool_set_owner(t, INDX);
  stamp(t);
  raise_mrc(INDX, V + NW);
  if (write_behind(INDX) != 0) {
    report_transfer(Transfer{INDX, NW, IP, "IBWT02"}, -12, "");
    return -12;
  }
  trace_step(OP_IBWT, STEP_DONE, INDX, NW, V + NW, NW, 0);
  IP = static_cast<int>(V + NW + 1);
  return NW;
}

// Writes NW words from A to the file position IP, which counts from 1. Each round of the loop
// handles either one block through a buffer or a run of whole blocks directly. IP is advanced only
// on success; after an error words may already be written and MRC raised.
int IBWT02(int INDX, int NW, const std::int32_t* A, int& IP) {
  const Transfer tr{INDX, NW, IP, "IBWT02"};
  trace_step(OP_IBWT, STEP_REQUEST, INDX, NW, static_cast<long long>(IP) - 1, 0, 0);
  if (NW < 0) {
    report_transfer(tr, -4, "");
    return -4;
  }
  const int NWR = nwr();
  long long V = static_cast<long long>(IP) - 1;
  long long pos = 0;
  long long remaining = NW;
  while (remaining > 0) {
    const int o = static_cast<int>(V % NWR);
    int req = static_cast<int>(remaining);
    // records written one after the other land in the owner's most recently used buffer: found
    // there, it needs no lookup (it is at the front of the ring already)
    const int front = W(INDX + BUF_FWD);
    int t = front != INDX && W(front + BUF_ADDR) == V - o && std::abs(W(front + BUF_OWNER)) == INDX
                ? front
                : IBTS02(INDX, static_cast<int>(V), req);
    if (t <= 0) {
      const int MRC = W(INDX + CB_MRC);
      if (MRC < 0) {
        report_transfer(tr, -9, "");
        return -9;
      }
      // First block boundary at or after the end of the data; blocks below it have been written at
      // least in part. MRC = 300 with NWR 128 gives 384, and MRC = 256 gives 256.
      const long long X = MRC == 0 ? 0 : static_cast<long long>(NWR) * ((MRC - 1) / NWR + 1);
      const long long block = V - o;
      // With LZERO a request beyond X takes the buffered way first, because the blocks between
      // must be filled before anything is written behind them.
      if (!(dhs.LZERO && block > X) && remaining >= dhs.DIRTRA && remaining >= NWR && aligned(INDX, V)) {
        // The direct part ends on a block boundary. V = 320 has offset 64, so with 500 words left
        // L is 128 * 4 - 64 = 448, up to 768, and the last 52 words go through a buffer.
        const long long L = static_cast<long long>(NWR) * ((o + remaining) / NWR) - o;
        trace_step(OP_IBWT, STEP_DROP, INDX, L, V, pos, 0);
        // Buffers in the range hold outdated words: a later read would find them, and a modified
        // one would be written back over the new data. No words in front of V are lost, since V's
        // own block was just found not to be resident.
        if (!drop_range(INDX, static_cast<int>(V), static_cast<int>(L))) {
          report_transfer(tr, -255, "Undetected error in hashing table.");
          return -255;
        }
        long long done = 0;
        while (done < L) {
          const int n = static_cast<int>(std::min<long long>(L - done, CIO_MAX_WORDS));
          const int rc = write_block(INDX, static_cast<int>(V + done), const_cast<std::int32_t*>(A + pos + done), n);
          trace_step(OP_IBWT, STEP_DIRECT, INDX, n, V + done, pos + done, 0, rc);
          if (rc < 1) {
            const int code = rc == -7 ? -7 : -1;
            report_transfer(tr, code, (code == -7 ? "Unable to extend file. IST=" : "Error from direct transfer. IST=") +
                                          icol(rc, 6) + " INDF=" + icol(owner_indf(INDX), 6) + " IP=" + icol(V + done, 12) +
                                          " NO=" + icol(n, 10));
            file_size_line(INDX, V + done, n);
            return code;
          }
          done += rc;
          // Raised after each piece, so if a later one fails MRC still covers what has reached the
          // file.
          raise_mrc(INDX, V + done);
        }
        V += L;
        pos += L;
        remaining -= L;
        continue;
      }
      t = IBGT02(INDX, static_cast<int>(block), 0);
      if (t < 0) {
        report_transfer(tr, -6, "");
        return -6;
      }
      // Address and owner come before hash_enter, which derives slot and index key from them.
      W(t + BUF_ADDR) = static_cast<std::int32_t>(block);
      pool_set_owner(t, INDX);
      hash_enter(t);
      std::int32_t* data = words_at(t + BUF_DATA);
      int filled = 0;
      // The old contents are read only where some of them survive: the block exists on the file
      // and is not replaced as a whole. With offset 0 and at least NWR words left the read is
      // saved.
      if (block < X && (o > 0 || remaining < NWR)) {
        const int rc = read_block(INDX, static_cast<int>(block), data, NWR);
        // -3 is accepted as no words read, and a short count is accepted too; the rest of the
        // block is then filled with IZERO.
        if (rc > NWR || (rc < 0 && rc != -3)) {
          report_transfer(tr, -3, "");
          return -3;
        }
        filled = std::max(rc, 0);
        trace_step(OP_IBWT, STEP_FILL, INDX, remaining, block, pos, t, rc);
      }
      std::fill(data + filled, data + NWR, dhs.IZERO);
      // Beyond X nothing was read, so the buffer holds nothing but IZERO and serves as the pattern
      // for the gap. This must happen before the caller's words are copied in. With X = 384 and a
      // block at 768, the blocks at 384, 512 and 640 are written.
      if (dhs.LZERO && block > X) {
        for (long long a = X; a < block; a += NWR) {
          const int rc = write_block(INDX, static_cast<int>(a), data, NWR);
          trace_step(OP_IBWT, STEP_GAP, INDX, remaining, a, pos, t, rc);
          if (rc != NWR) {
            report_transfer(tr, -2, "Error clearing a block on file. IST=" + icol(rc, 6) + " INDF=" +
                                        icol(owner_indf(INDX), 6) + " L=" + icol(a, 12) + " NWR=" + icol(NWR, 6));
            file_size_line(INDX, a, NWR);
            return -2;
          }
        }
      }
    }
    // Up to the end of the block at most, so a request that starts at offset 44 puts 84 words in
    // the first buffer and goes on at offset 0 of the next.
    const int n = static_cast<int>(std::min<long long>(NWR - o, remaining));
    trace_step(OP_IBWT, n == NWR ? STEP_BLOCK : STEP_PART, INDX, remaining, V, pos, t);
    std::copy_n(A + pos, n, words_at(t + BUF_DATA) + o);
    pool_set_owner(t, INDX);
    stamp(t);
    V += n;
    pos += n;
    remaining -= n;
    raise_mrc(INDX, V);
  }
  // Runs once per request and not per block, so a long write brings at most one write-behind.
  if (write_behind(INDX) != 0) {
    report_transfer(tr, -12, "");
    return -12;
  }
  trace_step(OP_IBWT, STEP_DONE, INDX, NW, V, pos, 0);
  IP = static_cast<int>(V + 1);
  return NW;
}

// Counterpart of IBWT02, with IP counted from 1 and advanced only on success. Large aligned parts
// are read straight into A and then corrected from modified buffers; the rest is copied out of
// buffers that are filled from the file when needed.
int IBRD02(int INDX, int NW, std::int32_t* A, int& IP) {
  const Transfer tr{INDX, NW, IP, "IBRD02"};
  trace_step(OP_IBRD, STEP_REQUEST, INDX, NW, static_cast<long long>(IP) - 1, 0, 0);
  // The last word asked for may lie at most one beyond MRC: with MRC = 300, a request from IP = 1
  // may have 301 words, and 302 gives -20 before anything is read.
  if (static_cast<long long>(IP) - 1 + NW > static_cast<long long>(W(INDX + CB_MRC)) + 1) {
    dhs_print(" *** ERROR RETURN FROM IBRD02 ***");
    if (dhs.IPSWMD != 0) trace_failure(-20);
    DHS_WALKBACK();
    return -20;
  }
  const int NWR = nwr();
  long long V = static_cast<long long>(IP) - 1;
  long long pos = 0;
  long long remaining = NW;
  while (remaining > 0) {
    const int o = static_cast<int>(V % NWR);
    int req = static_cast<int>(remaining);
    int t = IBTS02(INDX, static_cast<int>(V), req);
    if (t <= 0) {
      // The first block is not resident at this point, but later ones may be; unlike a write, the
      // read leaves them in the pool.
      if (remaining >= dhs.DIRTRA && dhs.DIRTRA >= 0 && remaining >= NWR && aligned(INDX, V)) {
        const long long L = static_cast<long long>(NWR) * ((o + remaining) / NWR) - o;
        long long done = 0;
        bool end_of_data = false;
        while (done < L) {
          const int n = static_cast<int>(std::min<long long>(L - done, CIO_MAX_WORDS));
          const int rc = read_block(INDX, static_cast<int>(V + done), A + pos + done, n);
          trace_step(OP_IBRD, STEP_DIRECT, INDX, n, V + done, pos + done, 0, rc);
          if (rc == -3) {
            end_of_data = true;
            break;
          }
          if (rc < 1) {
            dhs_print(" *** ERROR RETURN FROM IBRD02 ***");
            if (dhs.IPSWMD != 0) trace_failure(-1);
            DHS_WALKBACK();
            return -1;
          }
          done += rc;
          // A short count is taken as the end of the data, so no further direct read is tried and
          // the remainder goes through a buffer, which pads with IZERO.
          if (rc < n) {
            end_of_data = true;
            break;
          }
        }
        // modified buffers inside the range read hold newer words than the file
        for (long long v = V; v < V + done;) {
          // The length is passed in a copy because IBTS02 changes it. A negative result is as good
          // as a hit here, since it names the next resident block in the range.
          int span = static_cast<int>(V + done - v);
          const int r = IBTS02(INDX, static_cast<int>(v), span);
          if (r == 0) break;
          const int b = std::abs(r);
          const long long start = W(b + BUF_ADDR);
          // The part of the buffer inside the range read. For V = 256 and a buffer at 384 with NWR
          // 128, words 384 to 511 replace those at offset 128 of this part of A. Unmodified
          // buffers equal the file and are passed over.
          const long long lo = std::max(start, v), hi = std::min(start + NWR, V + done);
          if (W(b + BUF_OWNER) > 0) {
            trace_step(OP_IBRD, STEP_OVERLAY, INDX, hi - lo, lo, pos + (lo - V), b);
            std::copy_n(words_at(b + BUF_DATA) + (lo - start), hi - lo, A + pos + (lo - V));
            stamp(b);
          }
          v = start + NWR;
        }
        V += done;
        pos += done;
        remaining -= done;
        if (!end_of_data) continue;
        if (remaining <= 0) break;
        req = static_cast<int>(remaining);
        // V has moved, so the earlier miss says nothing about the block needed now.
        t = IBTS02(INDX, static_cast<int>(V), req);
      }
    }
    // Computed again, because after a direct read that ended early V may stand anywhere in a
    // block.
    const int oo = static_cast<int>(V % NWR);
    if (t <= 0) {
      t = IBGT02(INDX, static_cast<int>(V - oo), 0);
      if (t < 0) {
        dhs_print(" *** ERROR RETURN FROM IBRD02 ***");
        if (dhs.IPSWMD != 0) trace_failure(-6);
        DHS_WALKBACK();
        return -6;
      }
      W(t + BUF_ADDR) = static_cast<std::int32_t>(V - oo);
      // The negative owner marks the buffer as equal to the file, so it can be reused without
      // being written back.
      pool_set_owner(t, -INDX);
      hash_enter(t);
      std::int32_t* data = words_at(t + BUF_DATA);
      const int rc = read_block(INDX, static_cast<int>(V - oo), data, NWR);
      if (rc > NWR || (rc < 0 && rc != -3)) {
        dhs_print(" *** ERROR RETURN FROM IBRD02 ***");
        if (dhs.IPSWMD != 0) trace_failure(-3);
        DHS_WALKBACK();
        return -3;
      }
      // Words that the file did not deliver read as IZERO and not as what the buffer's previous
      // owner left there.
      std::fill(data + std::max(rc, 0), data + NWR, dhs.IZERO);
      trace_step(OP_IBRD, STEP_FILL, INDX, remaining, V - oo, pos, t, rc);
    }
    const int n = static_cast<int>(std::min<long long>(NWR - oo, remaining));
    trace_step(OP_IBRD, n == NWR ? STEP_BLOCK : STEP_PART, INDX, remaining, V, pos, t);
    std::copy_n(words_at(t + BUF_DATA) + oo, n, A + pos);
    stamp(t);
    V += n;
    pos += n;
    remaining -= n;
  }
  // Reads also push out an old modified buffer. If that fails the result is -12 and IP stays,
  // although the words asked for are already in A.
  if (write_behind(INDX) != 0) {
    report_transfer(tr, -12, "");
    return -12;
  }
  trace_step(OP_IBRD, STEP_DONE, INDX, NW, V, pos, 0);
  IP = static_cast<int>(V + 1);
  return NW;
}

}  // namespace kelvo::database
