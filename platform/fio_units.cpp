// The unit table of the I/O runtime: OPEN, CLOSE, INQUIRE and the positioning statements,
// the buffered files behind the units, and the record channels of formatted units and of
// internal files.
//
// Every unit reads and writes through its own 64 KiB buffer over a POSIX file descriptor.
// Regular files are accessed with pread/pwrite at the unit's own position, so that no
// descriptor offset has to be kept in step; the preconnected standard streams (units 5, 6
// and 0) use plain read/write, since they may be pipes or shared with other writers.
//
// IOSTAT values of failed system calls (iostat_of_errno):
//   ENOENT            602 (29 for STATUS='OLD', where the file itself is missing)
//   EEXIST            601
//   EACCES, EPERM     600
//   EMFILE, ENFILE    603
//   EROFS, ETXTBSY    607
//   ENOSPC, EDQUOT    608
//   ENAMETOOLONG      43
//   ENOMEM            41
//   anything else     the caller's fallback: 30 on OPEN, 38 on a write, 39 on a read
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <mutex>
#include <thread>
#include <unordered_map>

#include "platform/fio.hpp"
#include "platform/fio_detail.hpp"
#include "platform/fio_unit.hpp"
#include "platform/stop.hpp"

namespace kelvo::fio {
namespace detail {

namespace {

// Connects unit numbers to files and moves text records and raw bytes between them and the caller.
// OPEN builds a Unit and puts it in the table. A formatted transfer then goes through
// unit_text_channel and transfer_unit, which find or open the unit and run begin_read or
// begin_write before its channel passes records to the unit's buffer. One buffer serves both
// directions, so mode_ tells whether it holds file data or pending output, and buf_off_ plus pos_
// is the unit's place in the file. Errors travel as nonzero IOSTAT values, with their text left in
// the table by set_error.
constexpr std::size_t kBufferSize = 64 * 1024;
// Largest amount moved by one read or write call. A large record (a whole system matrix of
// the set-up journals) goes to the file in pieces of this size: the kernel copies a piece
// that fits the core's cache several times faster than one transfer of hundreds of megabytes.
constexpr std::size_t kTransferChunk = 512 * 1024;

// Normalises a keyword value: " old " becomes "OLD". Only ASCII letters are changed, so the result
// does not depend on the locale. A value of blanks alone becomes an empty string.
std::string upper_trimmed(std::string_view s) {
  std::string r;
  const auto b = s.find_first_not_of(' ');
  if (b == std::string_view::npos) return r;
  const auto e = s.find_last_not_of(' ');
  for (char c : s.substr(b, e - b + 1))
    r += (c >= 'a' && c <= 'z') ? static_cast<char>(c - 'a' + 'A') : c;
  return r;
}

// Drops only the padding at the end. Leading blanks stay, because they can be part of a file name.
std::string trimmed_name(std::string_view s) {
  const auto e = s.find_last_not_of(' ');
  if (e == std::string_view::npos) return {};
  return std::string(s.substr(0, e + 1));
}

}  // namespace

// ---------------------------------------------------------------------------------------------
// The formatted record channel of a unit, set up anew for every statement.
class UnitChannel final : public TextChannel {
 public:
  explicit UnitChannel(Unit& u) : u_(u) {}
  // Called by unit_text_channel before a statement's first record. rec is the 1-based record
  // number of a direct unit and 0 for other units; the record methods count rec_ up, so a
  // statement that spans several records takes consecutive ones.
  void begin(bool input, long long rec) {
    input_ = input;
    rec_ = rec;
  }
  int read_record(std::string& rec) override;
  int write_record(std::string_view rec, bool advance) override;
  int read_record_view(std::string_view& rec, std::string& spill);
  int write_records(std::string_view text);
  // npos stands for "no limit" when the unit was opened without RECL.
  [[nodiscard]] std::size_t max_record() const override {
    return u_.recl > 0 ? static_cast<std::size_t>(u_.recl) : std::string::npos;
  }
  [[nodiscard]] std::string where() const override { return u_.where(); }
  [[nodiscard]] long line() const override { return u_.line; }

 private:
  // The unit owns this channel through Unit::channel, so the reference is good for as long as the
  // channel exists.
  Unit& u_;
  bool input_ = false;
  long long rec_ = 0;  // direct access: the record the next transfer takes
};

// ---------------------------------------------------------------------------------------------
// The unit table: one instance for the whole run, never destroyed (its buffers are written
// out at exit and at the end of every run).
//
// It has no lock. The thread that created it (the main thread, before main) owns it; worker
// threads reach it only inside with_unit_lock, which serialises them (while the owner waits
// for its parallel loop to end, or takes the lock itself). Debug builds verify this in
// table() on every unit operation.
struct UnitTable {
  std::thread::id owner = std::this_thread::get_id();
  std::unordered_map<int, std::unique_ptr<Unit>> units;
  // A plain pointer into units, so close_unit has to clear it before it erases that unit;
  // otherwise find_unit would read a destroyed object.
  Unit* last = nullptr;  // the unit found last: most statements go to the same unit
  // Text of the latest error. Success does not clear it, so it says something only right after a
  // call returned a nonzero IOSTAT.
  std::string iomsg;
  long long max_subrecord = 2147483639LL;  // 2 GiB - 9, as gfortran writes them
};

namespace {

// The flags here steer the shared code away from file operations. seekable = false selects plain
// read/write, at_end = true keeps begin_write from truncating, and owns_fd = false makes
// close_unit leave the descriptor open, which is what lets close_all_units connect the same
// streams again.
void preconnect(UnitTable& t, int number, int fd, bool input) {
  auto u = std::make_unique<Unit>();
  u->number = number;
  u->name = number == 5 ? "stdin" : number == 6 ? "stdout" : "stderr";
  u->fd = fd;
  u->owns_fd = false;
  u->preconnected = true;
  u->seekable = false;
  u->can_read = input;
  u->can_write = !input;
  u->at_end = true;
  // Standard error is flushed after each record, standard output only when it is a terminal.
  // Output sent to a pipe or a file collects in the buffer instead.
  u->flush_each_record = number == 0 || (!input && isatty(fd) == 1);
  t.units[number] = std::move(u);
}

void preconnect_all(UnitTable& t) {
  preconnect(t, 5, STDIN_FILENO, true);
  preconnect(t, 6, STDOUT_FILENO, false);
  preconnect(t, 0, STDERR_FILENO, false);
}

// std::atexit takes a function returning void, while close_all_units returns a count.
void flush_at_exit() { (void)close_all_units(); }

// A plain pointer lets emergency_flush_units reach the units without table(), whose thread check
// could abort in the middle of the signal path. It is null until the table is built.
UnitTable* g_table = nullptr;  // set once, by table(); read by the signal path

struct UnitLock {
  std::mutex mutex;
};
UnitLock unit_lock;
// Counted per thread, so that one worker holding the lock does not vouch for another in
// check_unit_thread, and so that a nested with_unit_lock can tell that it must not lock the mutex
// again.
thread_local int unit_lock_depth = 0;  // with_unit_lock calls this thread is inside

#ifdef NDEBUG
bool thread_check = false;
#else
bool thread_check = true;  // debug builds
#endif

// Passes when the check is off, when the thread is inside with_unit_lock, or when it is the owner.
// The message goes straight to the descriptor, because writing it through unit 0 would call
// table() and come back to this check.
void check_unit_thread(const UnitTable& t) {
  if (!thread_check || unit_lock_depth > 0 || std::this_thread::get_id() == t.owner) return;
  static const char msg[] =
      "ERROR: a unit operation of the I/O runtime ran on a worker thread outside with_unit_lock\n";
  (void)!::write(STDERR_FILENO, msg, sizeof msg - 1);
  std::abort();
}

// The initialiser runs once, on the first call, and the thread running it becomes the owner. The
// table is not deleted, so code that runs at exit, flush_at_exit included, can still use it. The
// thread check is repeated on each call.
UnitTable& table() {
  static UnitTable* t = [] {
    auto* p = new UnitTable;
    preconnect_all(*p);
    kelvo::add_end_of_run_hook(close_all_units);
    std::atexit(flush_at_exit);
    g_table = p;
    return p;
  }();
  check_unit_thread(*t);
  return *t;
}

// The table exists from the program's start, so that the end-of-run hook is in place before
// any run begins.
[[maybe_unused]] const bool g_table_ready = (table(), true);

}  // namespace

void set_unit_thread_check(bool on) { thread_check = on; }

long long max_subrecord_length() { return table().max_subrecord; }
// Values outside 1 to 2147483638 give the default: 100 is taken as it is, while 0, -5 and
// 3000000000 all give 2147483639.
void set_max_subrecord_length(long long n) {
  table().max_subrecord = n > 0 && n < 2147483639LL ? n : 2147483639LL;
}

// Hands iostat back unchanged, so that a caller can store the message and return the code in one
// statement.
int set_error(int iostat, std::string message) {
  table().iomsg = std::move(message);
  return iostat;
}

int iostat_of_errno(int e, int fallback) {
  switch (e) {
    case ENOENT: return ERR_NO_SUCH_FILE;
    case EEXIST: return ERR_FILE_EXISTS;
    case EACCES:
    case EPERM: return ERR_ACCESS_DENIED;
    case EMFILE:
    case ENFILE: return ERR_TOO_MANY_FILES;
    case EROFS:
    case ETXTBSY: return ERR_READ_ONLY_FILE;
    case ENOSPC:
    case EDQUOT: return ERR_NO_SPACE;
    case ENAMETOOLONG: return ERR_FILE_NAME;
    case ENOMEM: return ERR_NO_MEMORY;
    default: return fallback;
  }
}

// A hit on the last unit avoids the hash lookup. The pointer stays good when the map grows,
// because the map holds unique_ptrs and the Unit itself does not move; only closing the unit ends
// it. A failed search leaves t.last alone.
Unit* find_unit(int number) {
  UnitTable& t = table();
  if (t.last != nullptr && t.last->number == number) return t.last;
  auto it = t.units.find(number);
  if (it == t.units.end()) return nullptr;
  t.last = it->second.get();
  return t.last;
}

// ---------------------------------------------------------------------------------------------
// Unit: buffered file access.
Unit::Unit() = default;
Unit::~Unit() = default;

std::string Unit::where() const {
  return " (file '" + name + "', line " + std::to_string(line) + ")";
}
std::string Unit::where_record() const {
  return " (file '" + name + "', record " + std::to_string(line) + ")";
}

// Takes the errno value as an argument, since building the message may itself change errno. The
// result is positive; raw_read negates it, because its own positive results are byte counts.
int Unit::system_error(int e, int fallback, std::string_view what) {
  return set_error(iostat_of_errno(e, fallback),
                   std::string(what) + ": " + std::strerror(e) + where());
}

// Returns the bytes read or a negated IOSTAT. On a regular file it goes on until n bytes are there
// or the file ends: 1300000 bytes take reads of 524288, 524288 and 251424. On a stream one
// successful read ends the loop, so a request for 65536 bytes from a pipe holding 10 returns 10.
long long Unit::raw_read(void* p, std::size_t n, long long off) {
  char* c = static_cast<char*>(p);
  std::size_t got = 0;
  while (got < n) {
    const std::size_t k = std::min(n - got, kTransferChunk);
    const ssize_t r = seekable ? ::pread(fd, c + got, k, off + static_cast<long long>(got))
                               : ::read(fd, c + got, k);
    if (r < 0) {
      if (errno == EINTR) continue;
      return -system_error(errno, ERR_READ, "Read error");
    }
    if (r == 0) break;
    got += static_cast<std::size_t>(r);
    if (!seekable) break;  // a terminal or pipe gives what it has
  }
  return static_cast<long long>(got);
}

int Unit::raw_write(const void* p, std::size_t n, long long off) {
  const char* c = static_cast<const char*>(p);
  std::size_t done = 0;
  while (done < n) {
    const std::size_t k = std::min(n - done, kTransferChunk);
    const ssize_t r = seekable ? ::pwrite(fd, c + done, k, off + static_cast<long long>(done))
                               : ::write(fd, c + done, k);
    if (r < 0) {
      // A signal interrupted the call before anything was written, so the same piece is tried
      // again.
      if (errno == EINTR) continue;
      return system_error(errno, ERR_WRITE, "Write error");
    }
    // The system may accept less than it was offered; the next round continues behind the accepted
    // bytes.
    done += static_cast<std::size_t>(r);
  }
  return 0;
}

// Does nothing unless output is pending. Afterwards buf_off_ has grown by what pos_ lost, so
// tell() gives the same position as before. Buffer and mode are reset after a failed write too, so
// the failure is returned once and the same bytes are not tried again.
int Unit::flush() {
  if (mode_ != Mode::Writing) return 0;
  const int rc = pos_ > 0 ? raw_write(buf_.data(), pos_, buf_off_) : 0;
  buf_off_ += static_cast<long long>(pos_);
  pos_ = 0;
  mode_ = Mode::Idle;
  return rc;
}

// Makes no system call except for the flush, as the position is only a number passed to
// pread/pwrite. With 500 valid bytes from offset 1000, seek(1200) just sets pos_ to 200 and
// seek(1500) puts the cursor at the buffer's end, where the next read refills; seek(2000) drops
// the buffer.
int Unit::seek(long long off) {
  if (const int rc = flush(); rc != 0) return rc;
  if (mode_ == Mode::Reading && off >= buf_off_ && off <= buf_off_ + static_cast<long long>(len_)) {
    pos_ = static_cast<std::size_t>(off - buf_off_);
    return 0;
  }
  buf_off_ = off;
  pos_ = len_ = 0;
  mode_ = Mode::Idle;
  return 0;
}

// Reading mode with the cursor at the same file position; refills when the buffer is used up.
// Returns the bytes now available (0 at the end of the file) or -iostat.
int Unit::fill() {
  // flush returns a positive IOSTAT, which is negated here because a positive result of this
  // method means available bytes.
  if (mode_ == Mode::Writing) {
    if (const int rc = flush(); rc != 0) return -rc;
  }
  if (mode_ == Mode::Reading && pos_ < len_) return static_cast<int>(len_ - pos_);
  if (buf_.size() < kBufferSize) buf_.resize(kBufferSize);
  // The consumed bytes move from pos_ into buf_off_, which keeps tell() unchanged and makes the
  // next block follow on: offset 0 with pos_ 65536 becomes offset 65536 with pos_ 0.
  buf_off_ += static_cast<long long>(pos_);
  pos_ = len_ = 0;
  mode_ = Mode::Reading;
  const long long r = raw_read(buf_.data(), buf_.size(), buf_off_);
  if (r < 0) return static_cast<int>(r);
  len_ = static_cast<std::size_t>(r);
  return static_cast<int>(len_);
}

// Takes buffered bytes first, then reads large remainders directly and small ones through fill.
// For 100000 bytes with 20000 buffered, 20000 are copied and the other 80000, more than one
// buffer, go straight to their place. On a stream the loop goes on after a short read, so only a
// read of 0 bytes counts as the end.
long long Unit::read_bytes(void* p, std::size_t n) {
  char* c = static_cast<char*>(p);
  std::size_t got = 0;
  while (got < n) {
    if (mode_ == Mode::Reading && pos_ < len_) {
      const std::size_t take = std::min(n - got, len_ - pos_);
      std::memcpy(c + got, buf_.data() + pos_, take);
      pos_ += take;
      got += take;
      continue;
    }
    if (n - got >= kBufferSize && seekable) {
      // A large item goes straight from the file into its place.
      if (mode_ == Mode::Writing) {
        if (const int rc = flush(); rc != 0) return -rc;
      }
      const long long at = tell();
      const long long r = raw_read(c + got, n - got, at);
      if (r < 0) return r;
      // The buffer was bypassed, so it is left empty and its offset set behind the bytes just
      // read. A later seek or fill then starts from the right place.
      buf_off_ = at + r;
      pos_ = len_ = 0;
      mode_ = Mode::Idle;
      got += static_cast<std::size_t>(r);
      break;
    }
    const int r = fill();
    if (r < 0) return r;
    if (r == 0) break;
  }
  return static_cast<long long>(got);
}

int Unit::write_bytes(const void* p, std::size_t n) {
  // The bytes read ahead are given up and the cursor is folded into buf_off_, so that output
  // starts where the reader stood and not where the buffer's data ended.
  if (mode_ == Mode::Reading) {
    buf_off_ += static_cast<long long>(pos_);
    pos_ = len_ = 0;
    mode_ = Mode::Idle;
  }
  if (mode_ == Mode::Idle) {
    if (buf_.size() < kBufferSize) buf_.resize(kBufferSize);
    mode_ = Mode::Writing;
    pos_ = 0;
  }
  const char* c = static_cast<const char*>(p);
  if (pos_ + n <= buf_.size()) {
    std::memcpy(buf_.data() + pos_, c, n);
    pos_ += n;
    return 0;
  }
  // No room left: the pending output goes out first, which keeps the bytes in file order. With
  // 60000 bytes pending and n = 10000, the 60000 are written and the new bytes start an otherwise
  // empty buffer. A piece as large as the buffer skips the copy. flush leaves the mode Idle, so
  // Writing has to be set again.
  if (const int rc = flush(); rc != 0) return rc;
  mode_ = Mode::Writing;
  if (n >= buf_.size()) {
    const int rc = raw_write(c, n, buf_off_);
    buf_off_ += static_cast<long long>(n);
    return rc;
  }
  std::memcpy(buf_.data(), c, n);
  pos_ = n;
  return 0;
}

// If the whole range still lies in pending output, the bytes are changed in memory, which works on
// a stream too. Otherwise pending output is flushed and the bytes are written at their offset.
// tell() is the same before and after.
int Unit::patch(long long off, const void* p, std::size_t n) {
  if (mode_ == Mode::Writing && off >= buf_off_ &&
      off + static_cast<long long>(n) <= buf_off_ + static_cast<long long>(pos_)) {
    std::memcpy(buf_.data() + (off - buf_off_), p, n);
    return 0;
  }
  if (const int rc = flush(); rc != 0) return rc;
  if (!seekable) return set_error(ERR_WRITE, "Cannot rewrite a record marker on a stream" + where());
  // The buffer may hold a copy of the patched bytes.
  if (mode_ == Mode::Reading && off < buf_off_ + static_cast<long long>(len_) &&
      off + static_cast<long long>(n) > buf_off_) {
    // The position is taken before pos_ is cleared, because tell() depends on it. The overlap test
    // treats both ranges as half open: with the buffer covering 1000 to 1499, four bytes at 998
    // drop it, while four at 996 end just before it and leave it in place.
    const long long here = tell();
    buf_off_ = here;
    pos_ = len_ = 0;
    mode_ = Mode::Idle;
  }
  return raw_write(p, n, off);
}

// Pending output is flushed first, so that bytes written a moment ago are found in the file. The
// read then goes past the buffer and leaves the cursor alone.
long long Unit::peek_at(long long off, void* p, std::size_t n) {
  if (mode_ == Mode::Writing) {
    if (const int rc = flush(); rc != 0) return -rc;
  }
  return raw_read(p, n, off);
}

// Collects pieces of the buffer until an LF turns up. A file ending in "abc" without LF still
// gives the record "abc" and sets partial_last; only the next call, which finds no byte at all,
// returns IOSTAT_END.
int Unit::read_text_record(std::string& out) {
  out.clear();
  bool any = false;
  for (;;) {
    const int r = fill();
    if (r < 0) return -r;
    if (r == 0) {
      if (!any) return IOSTAT_END;
      partial_last = true;
      break;
    }
    any = true;
    const char* b = buf_.data() + pos_;
    const void* nl = std::memchr(b, '\n', len_ - pos_);
    if (nl != nullptr) {
      const std::size_t k = static_cast<std::size_t>(static_cast<const char*>(nl) - b);
      out.append(b, k);
      pos_ += k + 1;
      break;
    }
    if (out.empty() && seekable) {
      // A record longer than the buffer (a whole array written by one list-directed
      // statement): room for the rest of the file at once instead of growing step by step.
      struct stat st {};
      // Limits the reservation, not the record: a longer one still grows by appending.
      constexpr long long kMost = 512LL << 20;
      if (::fstat(fd, &st) == 0 && st.st_size > tell())
        out.reserve(static_cast<std::size_t>(std::min(st.st_size - tell(), kMost)));
    }
    out.append(b, len_ - pos_);
    pos_ = len_;
  }
  // Checked on the assembled record, because the CR can be the last byte of one buffer and its LF
  // the first of the next.
  if (!out.empty() && out.back() == '\r') out.pop_back();
  return 0;
}

// Declines without moving the cursor, so that read_text_record can take the same record from its
// start. The view points into buf_ and holds only until the unit's buffer is refilled or written
// to.
bool Unit::buffered_text_record(std::string_view& out) {
  if (mode_ != Mode::Reading || pos_ >= len_) return false;
  const char* b = buf_.data() + pos_;
  const void* nl = std::memchr(b, '\n', len_ - pos_);
  if (nl == nullptr) return false;
  const std::size_t k = static_cast<std::size_t>(static_cast<const char*>(nl) - b);
  if (k > 0 && b[k - 1] == '\r') return false;
  out = std::string_view(b, k);
  pos_ += k + 1;
  return true;
}

// Cuts the file at the logical cursor, not at the end of what was read ahead. Pending output is
// flushed first so that it counts as part of the file, and bytes read ahead are dropped because
// they no longer exist after the cut.
int Unit::truncate_here() {
  if (const int rc = flush(); rc != 0) return rc;
  if (!seekable) return 0;
  const long long at = tell();
  if (mode_ == Mode::Reading) {
    buf_off_ = at;
    pos_ = len_ = 0;
    mode_ = Mode::Idle;
  }
  if (::ftruncate(fd, at) != 0) return system_error(errno, ERR_WRITE, "Cannot truncate");
  at_end = true;
  return 0;
}

int Unit::begin_write() {
  if (!can_write) {
    return set_error(ERR_WRITE_READONLY, "Cannot write to a file opened for reading" + where());
  }
  // Having read 3 of 10 records, a sequential write removes records 4 to 10. truncate_here then
  // sets at_end, so the writes that follow skip this step. Direct and stream units keep what lies
  // behind the position.
  if (access == Access::Sequential && !at_end) {
    if (const int rc = truncate_here(); rc != 0) return rc;
  }
  after_eof = false;
  if (partial_last) {
    // The last record read had no line end: the next record starts on a line of its own.
    partial_last = false;
    if (formatted) return write_bytes("\n", 1);
  }
  return 0;
}

// Flush errors of units 6 and 0 are ignored here, as they do not concern the unit being read. The
// last step gives a non-advancing record its line end before the direction changes.
int Unit::begin_read() {
  if (!can_read) {
    return set_error(ERR_NOT_OPEN_FOR_READING, "Cannot read from a file opened for writing" + where());
  }
  if (preconnected) {
    // A prompt written before reading standard input must be visible.
    if (Unit* out = find_unit(6); out != nullptr) (void)out->flush();
    if (Unit* err = find_unit(0); err != nullptr) (void)err->flush();
  }
  return end_open_record();
}

int Unit::end_open_record() {
  if (!record_open) return 0;
  // Cleared before the write, so a failure does not lead to a second line end on the next call.
  record_open = false;
  return write_bytes("\n", 1);
}

// Flushes first, so output still in the buffer counts towards the size. Returns -1 on failure.
long long Unit::file_size() {
  if (const int rc = flush(); rc != 0) return -1;
  struct stat st {};
  if (::fstat(fd, &st) != 0) return -1;
  return static_cast<long long>(st.st_size);
}

void Unit::emergency_write(const char* text, std::size_t n) noexcept {
  // Pending output belongs at the offset of the buffer's first byte; without any, the text goes to
  // the cursor. The method builds no string and sets no message, since neither is allowed in a
  // signal handler, and put simply gives up on an error.
  long long off = mode_ == Mode::Writing ? buf_off_ : tell();
  auto put = [&](const char* c, std::size_t k) {
    while (k > 0) {
      const ssize_t r = seekable ? ::pwrite(fd, c, k, off) : ::write(fd, c, k);
      if (r < 0) {
        if (errno == EINTR) continue;
        return;
      }
      c += r;
      k -= static_cast<std::size_t>(r);
      off += r;
    }
  };
  if (mode_ == Mode::Writing && pos_ > 0) put(buf_.data(), pos_);
  if (text != nullptr && n > 0) {
    // Ends a half-written line, so that the text starts on a line of its own.
    if (record_open) put("\n", 1);
    record_open = false;
    put(text, n);
  }
  // Marks the buffer as written out; a regular flush later would otherwise put the same bytes into
  // the file again.
  if (mode_ == Mode::Writing) {
    buf_off_ = off;
    pos_ = 0;
  }
}

// ---------------------------------------------------------------------------------------------
// Formatted unit channel.
int UnitChannel::read_record(std::string& rec) {
  Unit& u = u_;
  pending = {};  // another record: the rest of the last one is gone
  if (u.access == Access::Direct) {
    if (rec_ < 1) return set_error(ERR_RECORD_RANGE, "Record number " + std::to_string(rec_) + " out of range" + u.where());
    const long long off = (rec_ - 1) * u.recl;
    const long long size = u.file_size();
    if (off >= size) {
      return set_error(ERR_NONEXISTENT_RECORD,
                       "Non-existing record number " + std::to_string(rec_) + " (file '" + u.name + "')");
    }
    // Prefilled with blanks, so a last record cut short by the end of the file comes back padded.
    // With RECL 80, record 3 starts at offset 160; in a file of 200 bytes it gets 40 bytes and 40
    // blanks.
    rec.assign(static_cast<std::size_t>(u.recl), ' ');
    const long long r = u.peek_at(off, rec.data(), rec.size());
    if (r < 0) return static_cast<int>(-r);
    u.line = static_cast<long>(rec_);
    ++rec_;
    return 0;
  }
  // Once the end was met, further reads repeat the answer without asking the system. REWIND,
  // BACKSPACE or a write clears the flag.
  if (u.after_eof) return set_error(IOSTAT_END, "End of file" + u.where());
  const int rc = u.read_text_record(rec);
  if (rc == IOSTAT_END) {
    u.after_eof = true;
    return set_error(IOSTAT_END, "End of file" + u.where());
  }
  if (rc != 0) return rc;
  ++u.line;
  // Checked after the record was consumed and counted: the message names its line, and the next
  // read goes on with the record behind it.
  if (u.recl > 0 && rec.size() > static_cast<std::size_t>(u.recl)) {
    return set_error(ERR_RECORD_TOO_LONG, "Input record longer than RECL" + u.where());
  }
  return 0;
}

// The fast path hands out a view into the unit's buffer without a copy; in all other cases
// read_record fills spill and rec views that. The caller has to use rec before the next operation
// on the unit and before changing spill.
int UnitChannel::read_record_view(std::string_view& rec, std::string& spill) {
  Unit& u = u_;
  // (a direct unit and one with a record length take the checks of read_record)
  if (u.access != Access::Direct && !u.after_eof && u.recl <= 0 && u.buffered_text_record(rec)) {
    pending = {};
    ++u.line;
    return 0;
  }
  const int rc = read_record(spill);
  rec = spill;
  return rc;
}

int UnitChannel::write_records(std::string_view text) {
  Unit& u = u_;
  // Empty text writes nothing at all, not even an empty record.
  if (text.empty()) return 0;
  if (u.recl > 0 || u.flush_each_record) {
    // record by record, with the length check and the flush of every record
    while (!text.empty()) {
      const std::size_t nl = text.find('\n');
      const std::string_view rec = text.substr(0, nl);
      if (const int rc = write_record(rec, true); rc != 0) return rc;
      // Removing the LF with its record means that "a\n" gives one record and no empty one after
      // it.
      text.remove_prefix(nl == std::string_view::npos ? text.size() : nl + 1);
    }
    return 0;
  }
  pending = {};
  const bool ended = text.back() == '\n';
  // Text without a final LF has one more record than it has LFs: "a\nb" and "a\nb\n" both count 2.
  // If a non-advancing record is open, the first piece continues it, and one is taken off because
  // write_record has already counted that line.
  const long records = static_cast<long>(std::count(text.begin(), text.end(), '\n')) + (ended ? 0 : 1);
  u.line += records - (u.record_open ? 1 : 0);
  u.record_open = false;
  if (const int rc = u.write_bytes(text.data(), text.size()); rc != 0) return rc;
  return ended ? 0 : u.write_bytes("\n", 1);
}

int UnitChannel::write_record(std::string_view rec, bool advance) {
  Unit& u = u_;
  pending = {};
  if (u.access == Access::Direct) {
    if (rec_ < 1) return set_error(ERR_RECORD_RANGE, "Record number " + std::to_string(rec_) + " out of range" + u.where());
    if (rec.size() > static_cast<std::size_t>(u.recl)) {
      return set_error(ERR_RECORD_OVERFLOW, "Output record longer than RECL (file '" + u.name +
                                                "', record " + std::to_string(rec_) + ")");
    }
    // A direct record is its text padded with blanks to RECL, without a line end.
    if (const int rc = u.seek((rec_ - 1) * u.recl); rc != 0) return rc;
    if (const int rc = u.write_bytes(rec.data(), rec.size()); rc != 0) return rc;
    // The blanks also overwrite what an earlier, longer text left in the same slot. Each call
    // completes its record, so advance plays no part on a direct unit.
    const std::string pad(static_cast<std::size_t>(u.recl) - rec.size(), ' ');
    if (const int rc = u.write_bytes(pad.data(), pad.size()); rc != 0) return rc;
    u.line = static_cast<long>(rec_);
    ++rec_;
    return 0;
  }
  if (u.recl > 0 && rec.size() > static_cast<std::size_t>(u.recl)) {
    return set_error(ERR_RECORD_OVERFLOW, "Output record longer than RECL" + u.where());
  }
  // Pieces added to an open record belong to a line already counted.
  if (!u.record_open) ++u.line;
  if (const int rc = u.write_bytes(rec.data(), rec.size()); rc != 0) return rc;
  u.record_open = !advance;
  if (advance) {
    if (const int rc = u.write_bytes("\n", 1); rc != 0) return rc;
    // Only finished records are flushed here. A prompt written with advance = false stays in the
    // buffer until something else flushes it, such as begin_read on standard input.
    if (u.flush_each_record) return u.flush();
  }
  return 0;
}

// ---------------------------------------------------------------------------------------------
// Internal files.
namespace {

// Writes into a string in one of two layouts. With len npos the text grows and records are
// separated by LF; otherwise the string is an array of blank-padded records of len characters
// without line ends.
class InternalOutput final : public TextChannel {
 public:
  InternalOutput(std::string& text, std::size_t len) : text_(text), len_(len) {
    if (len_ == std::string::npos) {
      text_.clear();
    } else {
      // The string's size sets the number of records: 240 characters with len 80 give 3. A string
      // shorter than one record is extended to one, and the test for 0 avoids a division by zero.
      nrec_ = std::max<std::size_t>(1, len_ == 0 ? 1 : text_.size() / len_);
      text_.resize(nrec_ * len_, ' ');
    }
  }
  int read_record(std::string&) override {
    return set_error(ERR_READ, "Read from an internal output file" + where());
  }
  int write_record(std::string_view rec, bool advance) override {
    if (len_ == std::string::npos) {
      // The LF goes in front of the next record instead of behind the last, so "a" and "b" give
      // "a\nb" with no line end after it.
      if (!open_ && line_ > 0) text_ += '\n';
      if (!open_) ++line_;
      text_.append(rec);
      open_ = !advance;
      return 0;
    }
    if (!open_) {
      if (static_cast<std::size_t>(line_) >= nrec_) return set_error(IOSTAT_END, "End of file" + where());
      ++line_;
      col_ = 0;
    }
    // Tested before anything is copied, so a piece that does not fit leaves the string unchanged.
    // col_ counts what earlier non-advancing pieces already used.
    if (col_ + rec.size() > len_) {
      return set_error(ERR_RECORD_OVERFLOW, "Output statement overflows the record" + where());
    }
    const std::size_t start = (static_cast<std::size_t>(line_) - 1) * len_;
    text_.replace(start + col_, rec.size(), rec);
    col_ += rec.size();
    if (advance) {
      // The rest of the record is blank.
      text_.replace(start + col_, len_ - col_, len_ - col_, ' ');
    }
    open_ = !advance;
    return 0;
  }
  [[nodiscard]] std::size_t max_record() const override { return len_; }
  [[nodiscard]] std::string where() const override { return " (internal file)"; }
  [[nodiscard]] long line() const override { return line_; }
  [[nodiscard]] bool internal() const override { return true; }

 private:
  // Refers to the caller's string, which has to outlive the channel. In the fixed layout it must
  // also keep its size, since offsets are computed from nrec_ and len_.
  std::string& text_;
  std::size_t len_;
  std::size_t nrec_ = 0;
  std::size_t col_ = 0;
  long line_ = 0;
  bool open_ = false;
};

class InternalInput final : public TextChannel {
 public:
  explicit InternalInput(std::string_view text) : text_(text) {}
  int read_record(std::string& rec) override {
    // An LF at the very end does not start another record: "a\nb\n" gives "a", "b" and then
    // IOSTAT_END. "a\n\nb" has an empty record in the middle, and an empty text ends at once.
    if (pos_ >= text_.size()) return set_error(IOSTAT_END, "End of file" + where());
    const std::size_t nl = text_.find('\n', pos_);
    const std::size_t end = nl == std::string_view::npos ? text_.size() : nl;
    rec.assign(text_.substr(pos_, end - pos_));
    pos_ = nl == std::string_view::npos ? text_.size() : nl + 1;
    ++line_;
    return 0;
  }
  int write_record(std::string_view, bool) override {
    return set_error(ERR_WRITE, "Write to an internal input file" + where());
  }
  [[nodiscard]] std::string where() const override { return " (internal file)"; }
  [[nodiscard]] long line() const override { return line_; }
  [[nodiscard]] bool internal() const override { return true; }

 private:
  std::string_view text_;
  std::size_t pos_ = 0;
  long line_ = 0;
};

}  // namespace

std::unique_ptr<TextChannel> internal_output(std::string& text, std::size_t len) {
  return std::make_unique<InternalOutput>(text, len);
}
std::unique_ptr<TextChannel> internal_input(std::string_view text) {
  return std::make_unique<InternalInput>(text);
}

// ---------------------------------------------------------------------------------------------
// Units for transfers.
Unit* transfer_unit(int number, bool formatted, bool input, int& iostat) {
  iostat = 0;
  Unit* u = find_unit(number);
  if (u == nullptr) {
    if (number < 0) {
      iostat = set_error(ERR_INVALID_UNIT, "Invalid unit number " + std::to_string(number));
      return nullptr;
    }
    OpenSpec spec;
    spec.file = "fort." + std::to_string(number);
    spec.form = formatted ? "FORMATTED" : "UNFORMATTED";
    iostat = OPEN(number, spec);
    if (iostat != 0) return nullptr;
    u = find_unit(number);
  }
  // Tested before begin_write, which may truncate the file: a transfer of the wrong form must not
  // cost any data.
  if (u->formatted != formatted) {
    iostat = set_error(ERR_MIXED_ACCESS, std::string(formatted ? "Formatted" : "Unformatted") +
                                             " transfer on an " +
                                             (formatted ? "unformatted" : "formatted") + " unit" +
                                             u->where());
    return nullptr;
  }
  iostat = input ? u->begin_read() : u->begin_write();
  return iostat == 0 ? u : nullptr;
}

TextChannel* unit_text_channel(int unit, bool input, const IoOptions& opt, int& iostat) {
  Unit* u = transfer_unit(unit, true, input, iostat);
  if (u == nullptr) return nullptr;
  // A direct unit needs a record number of at least 1, and any other unit must come without one,
  // that is with 0.
  if (u->access == Access::Direct) {
    if (opt.rec < 1) {
      iostat = set_error(ERR_RECORD_RANGE, "Record number " + std::to_string(opt.rec) +
                                               " out of range for direct access" + u->where());
      return nullptr;
    }
  } else if (opt.rec != 0) {
    iostat = set_error(ERR_MIXED_ACCESS, "Record number given for a sequential unit" + u->where());
    return nullptr;
  }
  // Created on the unit's first formatted transfer and reused afterwards. begin sets the record
  // number anew but leaves pending alone; the record methods and the positioning statements clear
  // it.
  if (!u->channel) u->channel = std::make_unique<UnitChannel>(*u);
  u->channel->begin(input, opt.rec);
  return u->channel.get();
}

}  // namespace detail

// =============================================================================================
using detail::Access;
using detail::Unit;
using detail::find_unit;
using detail::set_error;
using detail::table;

const std::string& last_iomsg() { return table().iomsg; }

namespace {

// Flushes and closes a unit and removes it from the table. keep: false deletes the file.
int close_unit(int number, bool keep) {
  auto& t = detail::table();
  auto it = t.units.find(number);
  if (it == t.units.end()) return 0;
  Unit& u = *it->second;
  int rc = u.end_open_record();
  if (const int f = u.flush(); rc == 0) rc = f;
  if (u.owns_fd && u.fd >= 0 && ::close(u.fd) != 0 && rc == 0) {
    rc = set_error(ERR_CLOSE, std::string("Close error: ") + std::strerror(errno) + u.where());
  }
  if (!keep && !u.scratch && !u.preconnected) {
    std::error_code ec;
    std::filesystem::remove(u.name, ec);
    if (ec && rc == 0) rc = set_error(ERR_CLOSE, "Cannot delete file: " + ec.message() + u.where());
  }
  if (t.last == &u) t.last = nullptr;
  t.units.erase(it);
  return rc;
}

bool word_in(const std::string& w, std::initializer_list<const char*> set) {
  for (const char* s : set)
    if (w == s) return true;
  return false;
}

// A scratch file in TMPDIR (or /tmp), removed from the directory at once so that it vanishes
// with the unit even when the run ends abnormally.
int open_scratch(std::string& name) {
  const char* dir = std::getenv("TMPDIR");
  std::string pattern = (dir != nullptr && *dir != '\0') ? dir : "/tmp";
  if (pattern.back() != '/') pattern += '/';
  pattern += "kelvo_scratch_XXXXXX";
  // mkostemp writes the chosen name over the X's, so it needs a writable copy with its terminating
  // zero.
  std::vector<char> buf(pattern.begin(), pattern.end());
  buf.push_back('\0');
  const int fd = ::mkostemp(buf.data(), O_CLOEXEC);
  if (fd >= 0) {
    name.assign(buf.data());
    ::unlink(buf.data());
  }
  return fd;
}

}  // namespace

// Keywords and the name are checked before the table is touched, so a bad value leaves the unit's
// present connection alone. Once close_unit has run, a failure further down leaves the unit
// unconnected.
int OPEN(int unit, const OpenSpec& spec) {
  if (unit < 0) return set_error(ERR_INVALID_UNIT, "Invalid unit number " + std::to_string(unit) + " in OPEN of file '" + spec.file + "'");
  const std::string ctx = " in OPEN of unit " + std::to_string(unit) + " (file '" + detail::trimmed_name(spec.file) + "')";
  // The default applies only to an empty string. A status of blanks is trimmed to nothing after
  // that test and is refused below, whereas a FORM of blanks counts as not given.
  const std::string status = detail::upper_trimmed(spec.status.empty() ? "UNKNOWN" : spec.status);
  const std::string action = detail::upper_trimmed(spec.action.empty() ? "READWRITE" : spec.action);
  const std::string access = detail::upper_trimmed(spec.access.empty() ? "SEQUENTIAL" : spec.access);
  const std::string position = detail::upper_trimmed(spec.position.empty() ? "ASIS" : spec.position);
  std::string form = detail::upper_trimmed(spec.form);
  if (!word_in(status, {"OLD", "NEW", "REPLACE", "SCRATCH", "UNKNOWN"}))
    return set_error(ERR_KEYWORD_VALUE, "Bad STATUS='" + spec.status + "'" + ctx);
  if (!word_in(action, {"READ", "WRITE", "READWRITE"}))
    return set_error(ERR_KEYWORD_VALUE, "Bad ACTION='" + spec.action + "'" + ctx);
  if (!word_in(access, {"SEQUENTIAL", "DIRECT", "STREAM"}))
    return set_error(ERR_KEYWORD_VALUE, "Bad ACCESS='" + spec.access + "'" + ctx);
  if (!word_in(position, {"ASIS", "REWIND", "APPEND"}))
    return set_error(ERR_KEYWORD_VALUE, "Bad POSITION='" + spec.position + "'" + ctx);
  if (form.empty()) form = access == "SEQUENTIAL" ? "FORMATTED" : "UNFORMATTED";
  if (!word_in(form, {"FORMATTED", "UNFORMATTED"}))
    return set_error(ERR_KEYWORD_VALUE, "Bad FORM='" + spec.form + "'" + ctx);
  if (access == "DIRECT" && spec.recl <= 0)
    return set_error(ERR_INCONSISTENT_OPEN, "Direct access needs a positive RECL" + ctx);
  if (spec.recl < 0)
    return set_error(ERR_INCONSISTENT_OPEN, "Negative RECL" + ctx);
  if (access != "SEQUENTIAL" && position == "APPEND")
    return set_error(ERR_INCONSISTENT_OPEN, "POSITION='APPEND' needs sequential access" + ctx);

  std::string name = detail::trimmed_name(spec.file);
  const bool scratch = status == "SCRATCH";
  if (scratch && !name.empty())
    return set_error(ERR_INCONSISTENT_OPEN, "A scratch file has no name: FILE='" + name + "'" + ctx);
  if (!scratch && name.empty()) name = "fort." + std::to_string(unit);
  // A zero byte would end the name early in the system calls and so select a different file.
  if (name.find('\0') != std::string::npos)
    return set_error(ERR_FILE_NAME, "Bad file name" + ctx);

  auto& t = table();
  struct stat st {};
  const bool exists = !scratch && ::stat(name.c_str(), &st) == 0;
  // Files are compared by device and inode, so "a.dat" and "./a.dat" are the same file. Reopening
  // the same one returns at once, and the other values in spec have no effect.
  if (Unit* cur = find_unit(unit); cur != nullptr) {
    // Connecting the same file again leaves the unit as it is; another file replaces it.
    if (!cur->preconnected && !cur->scratch && exists && cur->dev == st.st_dev && cur->ino == st.st_ino) return 0;
    if (const int rc = close_unit(unit, true); rc != 0) return rc;
  }
  // Each unit has its own buffer and position, so two units on one file would not see each other's
  // pending output.
  if (exists) {
    for (auto& [n, u] : t.units) {
      if (!u->preconnected && !u->scratch && u->dev == st.st_dev && u->ino == st.st_ino) {
        return set_error(ERR_UNIT_ALREADY_OPEN, "File '" + name + "' already open on unit " + std::to_string(n));
      }
    }
  }

  int fd = -1;
  std::string tmp_name;
  bool can_read = action != "WRITE";
  bool can_write = action != "READ";
  if (scratch) {
    fd = open_scratch(tmp_name);
    if (fd < 0) {
      const int e = errno;
      return set_error(detail::iostat_of_errno(e, ERR_OPEN_FAILURE),
                       std::string("Cannot open a scratch file: ") + std::strerror(e));
    }
    name = tmp_name;
    // A scratch file is open in both directions, whatever ACTION says.
    can_read = can_write = true;
  } else {
    // OLD adds no flag, so a missing file fails with ENOENT and is reported as ERR_FILE_NOT_FOUND
    // below. NEW fails on an existing file through O_EXCL, and REPLACE empties it as part of the
    // open.
    int flags = O_CLOEXEC;
    if (status == "NEW") flags |= O_CREAT | O_EXCL;
    else if (status == "REPLACE") flags |= O_CREAT | O_TRUNC;
    else if (status == "UNKNOWN") flags |= O_CREAT;
    auto try_open = [&](int acc) { return ::open(name.c_str(), flags | acc, 0666); };
    const int acc = action == "READ" ? O_RDONLY : action == "WRITE" ? O_WRONLY : O_RDWR;
    fd = try_open(acc);
    if (fd < 0 && action == "READWRITE" && (errno == EACCES || errno == EROFS) && exists &&
        (flags & O_TRUNC) == 0) {
      // As gfortran: a file that cannot be opened for both directions is opened for one.
      fd = try_open(O_RDONLY);
      if (fd >= 0) {
        can_write = false;
      } else {
        fd = try_open(O_WRONLY);
        if (fd >= 0) can_read = false;
        else errno = EACCES;
      }
    }
    if (fd < 0) {
      const int e = errno;
      const int code = (e == ENOENT && status == "OLD") ? ERR_FILE_NOT_FOUND
                                                        : detail::iostat_of_errno(e, ERR_OPEN_FAILURE);
      return set_error(code, "Cannot open file '" + name + "': " + std::strerror(e));
    }
  }
  // Asks the open descriptor, because the file may only just have been created and the earlier
  // stat may have found nothing. The directory test is needed since opening a directory for
  // reading succeeds.
  struct stat fst {};
  if (::fstat(fd, &fst) != 0 || S_ISDIR(fst.st_mode)) {
    ::close(fd);
    return set_error(ERR_OPEN_FAILURE, "Cannot open file '" + name + "': Is a directory");
  }

  auto u = std::make_unique<Unit>();
  u->number = unit;
  u->name = name;
  u->fd = fd;
  // Only regular files get positioned transfers; pipes and devices use plain read/write.
  u->seekable = S_ISREG(fst.st_mode);
  u->scratch = scratch;
  u->access = access == "DIRECT" ? Access::Direct : access == "STREAM" ? Access::Stream : Access::Sequential;
  u->formatted = form == "FORMATTED";
  u->can_read = can_read;
  u->can_write = can_write;
  u->recl = spec.recl;
  u->dev = fst.st_dev;
  u->ino = fst.st_ino;
  const long long size = static_cast<long long>(fst.st_size);
  if (position == "APPEND") {
    (void)u->seek(size);
    u->at_end = true;
  } else {
    // A file with content starts at its first record, with data behind the position, so a first
    // sequential write cuts it to nothing. With APPEND there is nothing behind the position and
    // the content stays.
    u->at_end = size == 0;
  }
  if (!u->seekable) u->at_end = true;
  t.units[unit] = std::move(u);
  return 0;
}

int CLOSE(int unit, std::string_view status) {
  const std::string st = detail::upper_trimmed(status);
  if (!st.empty() && st != "KEEP" && st != "DELETE")
    return set_error(ERR_KEYWORD_VALUE, "Bad STATUS='" + std::string(status) + "' in CLOSE of unit " + std::to_string(unit));
  Unit* u = find_unit(unit);
  if (u == nullptr) return 0;
  if (u->scratch && st == "KEEP")
    return set_error(ERR_INCONSISTENT_OPEN, "A scratch file cannot be kept" + u->where());
  return close_unit(unit, st != "DELETE");
}

namespace {
// Common start of REWIND, BACKSPACE and ENDFILE. A null result with rc 0 means the unit is not
// open; with a nonzero rc something failed. The flush makes the file complete before its size is
// asked for or its bytes are looked at.
Unit* positioning_unit(int unit, const char* what, int& rc) {
  rc = 0;
  if (unit < 0) {
    rc = set_error(ERR_INVALID_UNIT, "Invalid unit number " + std::to_string(unit) + " in " + what);
    return nullptr;
  }
  Unit* u = find_unit(unit);
  if (u == nullptr) return nullptr;  // nothing to position: no error, as gfortran
  if (u->channel) u->channel->pending = {};
  rc = u->end_open_record();
  if (rc == 0) rc = u->flush();
  return rc == 0 ? u : nullptr;
}
}  // namespace

int REWIND(int unit) {
  int rc = 0;
  Unit* u = positioning_unit(unit, "REWIND", rc);
  if (u == nullptr) return rc;
  if (!u->seekable) return 0;
  rc = u->seek(0);
  u->line = 0;
  u->after_eof = false;
  u->partial_last = false;
  u->urec = {};
  // Set from the size, so that a write after rewinding a nonempty file truncates it first.
  u->at_end = u->file_size() == 0;
  return rc;
}

int BACKSPACE(int unit) {
  int rc = 0;
  Unit* u = positioning_unit(unit, "BACKSPACE", rc);
  if (u == nullptr) return rc;
  if (u->access != Access::Sequential || !u->seekable)
    return set_error(ERR_BACKSPACE, "BACKSPACE needs a sequential file" + u->where());
  u->urec = {};
  if (u->after_eof) {
    // Back before the end of the file: the next read meets it again only after the last record.
    u->after_eof = false;
    // line stays as it is here, because the read that met the end did not count a record.
    u->at_end = false;
    return 0;
  }
  long long p = u->tell();
  if (p == 0) return 0;
  if (u->formatted) {
    // Back to the start of the record before p: skip its line end, then find the one before.
    char c = 0;
    // For "ab\ncde\n" p is 7; byte 6 is the LF, so p becomes 6, and the search backwards finds the
    // LF at 2 and stops at 3, where "cde" begins. If no LF is found, p runs down to 0, the start
    // of the first record.
    if (u->peek_at(p - 1, &c, 1) == 1 && c == '\n') --p;
    char chunk[4096];
    bool found = false;
    while (p > 0 && !found) {
      const long long n = std::min<long long>(p, static_cast<long long>(sizeof chunk));
      const long long r = u->peek_at(p - n, chunk, static_cast<std::size_t>(n));
      if (r != n) return set_error(ERR_BACKSPACE, "BACKSPACE cannot read the file" + u->where());
      for (long long i = n - 1; i >= 0; --i) {
        if (chunk[i] == '\n') {
          // p - n is the file offset of chunk[0], and the record begins one byte behind the LF at
          // index i.
          p = p - n + i + 1;
          found = true;
          break;
        }
      }
      if (!found) p -= n;
    }
  } else {
    // Back over the subrecords of one record: a negative trailing marker has one before it.
    for (;;) {
      // The smallest subrecord has no data, only its two markers of 4 bytes each.
      if (p < 8) return set_error(ERR_UNFORMATTED_STRUCTURE, "Damaged record marker before BACKSPACE" + u->where_record());
      unsigned char m[4];
      if (u->peek_at(p - 4, m, 4) != 4)
        return set_error(ERR_UNFORMATTED_STRUCTURE, "Damaged record marker before BACKSPACE" + u->where_record());
      // Built byte by byte as little endian, so the result does not depend on the machine's byte
      // order.
      const std::int32_t v = static_cast<std::int32_t>(static_cast<std::uint32_t>(m[0]) | (static_cast<std::uint32_t>(m[1]) << 8) |
                                                       (static_cast<std::uint32_t>(m[2]) << 16) | (static_cast<std::uint32_t>(m[3]) << 24));
      // Widened before the sign is changed, because the most negative 32-bit value has no positive
      // counterpart in 32 bits.
      const long long len = v < 0 ? -static_cast<long long>(v) : v;
      // The 8 covers both markers. For subrecords of 16 and 4 bytes the record ends at 36: the
      // marker -4 moves p to 24 and asks for another round, then the marker 16 moves it to 0 and
      // ends the loop.
      p -= len + 8;
      if (p < 0) return set_error(ERR_UNFORMATTED_STRUCTURE, "Damaged record marker before BACKSPACE" + u->where_record());
      if (v >= 0) break;
    }
  }
  rc = u->seek(p);
  u->at_end = false;
  u->partial_last = false;
  // Kept from going below 0: after an OPEN with APPEND the count is 0 although records lie before
  // the position.
  if (u->line > 0) --u->line;
  return rc;
}

int ENDFILE(int unit) {
  int rc = 0;
  Unit* u = positioning_unit(unit, "ENDFILE", rc);
  if (u == nullptr) {
    if (rc != 0 || unit < 0) return rc;
    // ENDFILE on a unit that is not open connects fort.<unit>, as any transfer would.
    OpenSpec spec;
    spec.file = "fort." + std::to_string(unit);
    if ((rc = OPEN(unit, spec)) != 0) return rc;
    u = find_unit(unit);
  }
  if (u->access == Access::Direct) return set_error(ERR_ENDFILE, "ENDFILE on a direct-access file" + u->where());
  if (!u->can_write) return set_error(ERR_WRITE_READONLY, "ENDFILE on a file opened for reading" + u->where());
  if ((rc = u->truncate_here()) != 0) return rc;
  // A read now reports the end of the file, and a BACKSPACE only steps back over that mark, not
  // over a record.
  u->after_eof = true;
  return 0;
}

// Hands the buffer to the system without fsync. A unit that is not open counts as success.
int FLUSH(int unit) {
  if (unit < 0) return set_error(ERR_INVALID_UNIT, "Invalid unit number " + std::to_string(unit) + " in FLUSH");
  Unit* u = find_unit(unit);
  return u == nullptr ? 0 : u->flush();
}

// Goes on after a failure, so one full disk does not hold back the other units. The first message
// is put aside because a later failure would overwrite it.
int flush_all_units() {
  auto& t = table();
  int first = 0;
  std::string why;
  for (auto& [n, u] : t.units) {
    const int rc = u->flush();
    if (rc != 0 && first == 0) {
      first = rc;
      why = t.iomsg;
    }
  }
  if (first != 0) t.iomsg = why;
  return first;
}

namespace {
void describe(const Unit& u, Inquiry& q) {
  q.opened = true;
  q.number = u.number;
  q.name = u.name;
  q.access = u.access == Access::Direct ? "DIRECT" : u.access == Access::Stream ? "STREAM" : "SEQUENTIAL";
  q.form = u.formatted ? "FORMATTED" : "UNFORMATTED";
  // Reports what the open allowed: a file requested as READWRITE but opened for one direction only
  // shows that direction.
  q.action = u.can_read && u.can_write ? "READWRITE" : u.can_read ? "READ" : "WRITE";
  q.recl = u.recl;
}
void undefined(Inquiry& q) { q.access = q.form = q.action = "UNDEFINED"; }
}  // namespace

Inquiry INQUIRE_FILE(std::string_view file) {
  Inquiry q;
  undefined(q);
  const std::string name = detail::trimmed_name(file);
  if (name.empty()) return q;
  struct stat st {};
  q.exists = ::stat(name.c_str(), &st) == 0;
  if (q.exists) q.size = static_cast<long long>(st.st_size);
  for (auto& [n, u] : table().units) {
    // These cannot be meant by a file name: "stdout" is only a label and has no device or inode
    // stored, and a scratch file has lost its directory entry.
    if (u->preconnected || u->scratch) continue;
    // A file removed while a unit has it open can no longer be identified by inode, so the name is
    // compared instead.
    const bool same = q.exists ? (u->dev == st.st_dev && u->ino == st.st_ino) : u->name == name;
    if (same) {
      describe(*u, q);
      q.name = name;
      // Replaces the size from stat, which leaves out output still in the unit's buffer.
      const long long sz = u->file_size();
      if (sz >= 0) q.size = sz;
      break;
    }
  }
  if (!q.opened) q.name = name;
  return q;
}

Inquiry INQUIRE_UNIT(int unit) {
  Inquiry q;
  undefined(q);
  q.exists = unit >= 0;
  Unit* u = find_unit(unit);
  if (u == nullptr) return q;
  describe(*u, q);
  if (u->seekable) q.size = u->file_size();
  return q;
}

bool unit_is_open(int unit) { return find_unit(unit) != nullptr; }

void with_unit_lock(const std::function<void()>& body) {
  if (detail::unit_lock_depth > 0) return body();  // already inside, on this thread
  std::lock_guard<std::mutex> g(detail::unit_lock.mutex);
  // An object instead of two plain statements, so the count also falls when body throws. It is
  // destroyed before the lock guard, so the count is back at 0 before another thread can enter.
  struct Depth {
    Depth() { ++detail::unit_lock_depth; }
    ~Depth() { --detail::unit_lock_depth; }
  } depth;
  body();
}

int close_all_units() {
  auto& t = table();
  // The numbers are copied first, because close_unit erases from the map that would otherwise be
  // iterated. Sorting gives the messages a fixed order.
  std::vector<int> numbers;
  numbers.reserve(t.units.size());
  for (auto& [n, u] : t.units) numbers.push_back(n);
  std::sort(numbers.begin(), numbers.end());
  // Every unit but the listing (6) and standard error (0) first, so that those two can still
  // say what was lost.
  std::vector<std::string> lost;
  for (int n : numbers) {
    if (n == 6 || n == 0) continue;
    // The message is copied right away, since the next error would replace it.
    if (close_unit(n, !find_unit(n)->scratch) != 0) lost.push_back(t.iomsg);
  }
  for (const std::string& why : lost) {
    const std::string line = "ERROR: Output lost at the end of the run: " + why;
    if (find_unit(6) != nullptr) (void)write_line(6, line);
    (void)write_line(0, line);
  }
  // The listing closes only after the reports above were written to it, so its own loss can be
  // reported only on standard error.
  if (find_unit(6) != nullptr && close_unit(6, true) != 0) {
    lost.push_back(t.iomsg);
    (void)write_line(0, "ERROR: Output lost at the end of the run: " + t.iomsg);
  }
  (void)close_unit(0, true);
  // The next run starts as a program does: with the standard streams connected.
  detail::preconnect_all(t);
  return static_cast<int>(lost.size());
}

int read_line(int unit, std::string& line) {
  int iostat = 0;
  detail::TextChannel* ch = detail::unit_text_channel(unit, true, {}, iostat);
  if (ch == nullptr) return iostat;
  return ch->read_record(line);
}

int write_line(int unit, std::string_view line) {
  int iostat = 0;
  detail::TextChannel* ch = detail::unit_text_channel(unit, false, {}, iostat);
  if (ch == nullptr) return iostat;
  return ch->write_record(line, true);
}

int read_line_view(int unit, std::string_view& line, std::string& spill) {
  int iostat = 0;
  detail::TextChannel* ch = detail::unit_text_channel(unit, true, {}, iostat);
  if (ch == nullptr) {
    line = {};
    return iostat;
  }
  // The cast holds because unit_text_channel returns nothing but the unit's own UnitChannel.
  return static_cast<detail::UnitChannel*>(ch)->read_record_view(line, spill);
}

int write_lines(int unit, std::string_view text) {
  int iostat = 0;
  detail::TextChannel* ch = detail::unit_text_channel(unit, false, {}, iostat);
  if (ch == nullptr) return iostat;
  return static_cast<detail::UnitChannel*>(ch)->write_records(text);
}

long line_number(int unit) {
  Unit* u = find_unit(unit);
  return u == nullptr ? 0 : u->line;
}

namespace detail {
// Works on g_table without table() or the lock, as the signal may arrive on any thread. Only the
// listing unit receives the text; the others just write out what they hold.
void emergency_flush_units(int listing_unit, const char* text, std::size_t n) noexcept {
  if (g_table == nullptr) return;
  for (auto& [num, u] : g_table->units) {
    u->emergency_write(num == listing_unit ? text : nullptr, num == listing_unit ? n : 0);
  }
}
}  // namespace detail

}  // namespace kelvo::fio
