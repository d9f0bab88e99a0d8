#pragma once
// Inside the unit layer of the I/O runtime: one open unit, its buffered file and its record
// positions. Shared by the unit table (fio_units.cpp) and the unformatted records
// (fio_unformatted.cpp); nothing else includes this header.
#include <sys/types.h>

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "platform/fio.hpp"
#include "platform/fio_detail.hpp"

namespace kelvo::fio::detail {

enum class Access : unsigned char { Sequential, Direct, Stream };

// Position in the current unformatted sequential record being read.
struct URecordCursor {
  bool active = false;
  long long sub_len = 0;    // bytes of user data in the current subrecord
  long long sub_left = 0;   // bytes of the current subrecord not yet read
  bool first = true;        // the current subrecord is the record's first
  bool more_subs = false;   // the current subrecord is followed by another one
  long long total = 0;      // bytes of user data in the whole record
};

class UnitChannel;

class Unit {
 public:
  Unit();
  ~Unit();
  Unit(const Unit&) = delete;
  Unit& operator=(const Unit&) = delete;

  // --- fixed once the unit is open
  int number = -1;
  std::string name;          // file name as opened (scratch: the temporary name)
  int fd = -1;
  bool owns_fd = true;       // false for the preconnected standard streams
  bool preconnected = false;
  bool seekable = true;      // regular file: positioned transfers with pread/pwrite
  bool scratch = false;
  bool flush_each_record = false;
  Access access = Access::Sequential;
  bool formatted = true;
  bool can_read = true;
  bool can_write = true;
  long long recl = 0;
  dev_t dev = 0;
  ino_t ino = 0;

  // --- position state
  long line = 0;             // records read or written since the start of the file
  bool at_end = false;       // nothing after the current position (no truncation needed)
  bool after_eof = false;    // a read met the end of the file
  bool record_open = false;  // a non-advancing formatted record is still open
  bool partial_last = false; // the last record read had no line end (end of file)
  URecordCursor urec;

  // --- buffered file access
  [[nodiscard]] long long tell() const { return buf_off_ + static_cast<long long>(pos_); }
  [[nodiscard]] int seek(long long off);
  // Reads up to n bytes; returns the count (short only at the end of the file) or -iostat.
  long long read_bytes(void* p, std::size_t n);
  [[nodiscard]] int write_bytes(const void* p, std::size_t n);
  // Writes bytes at an earlier position of the file (a record marker) without moving.
  [[nodiscard]] int patch(long long off, const void* p, std::size_t n);
  // Reads bytes at a position without moving (whatever the buffer holds is seen).
  long long peek_at(long long off, void* p, std::size_t n);
  [[nodiscard]] int flush();
  // Next text record without its line end (a CR before the LF is dropped): 0 or IOSTAT_END.
  [[nodiscard]] int read_text_record(std::string& out);
  // The next text record in place, when the buffer holds it whole with its LF and no CR
  // before that: true with out viewing it (the LF follows the view). false: nothing moved.
  [[nodiscard]] bool buffered_text_record(std::string_view& out);
  // Before a write: a sequential write makes the record written the last one of the file.
  [[nodiscard]] int begin_write();
  // Before a read: output of the unit reaches the file first.
  [[nodiscard]] int begin_read();
  // Ends a non-advancing record with its line end.
  [[nodiscard]] int end_open_record();
  [[nodiscard]] int truncate_here();
  [[nodiscard]] long long file_size();

  // Async-signal-safe (write/pwrite only): pushes the buffered output to the file and, when
  // text is given, appends it after that output.
  void emergency_write(const char* text, std::size_t n) noexcept;

  // " (file 'name', line N)" and its unformatted twin " (file 'name', record N)".
  [[nodiscard]] std::string where() const;
  [[nodiscard]] std::string where_record() const;
  // Sets the error for a failed system call with errno e and returns its IOSTAT value.
  int system_error(int e, int fallback, std::string_view what);

  std::unique_ptr<UnitChannel> channel;

 private:
  enum class Mode : unsigned char { Idle, Reading, Writing };
  long long raw_read(void* p, std::size_t n, long long off);
  int raw_write(const void* p, std::size_t n, long long off);
  int fill();
  std::vector<char> buf_;
  long long buf_off_ = 0;  // file offset of buf_[0]
  std::size_t pos_ = 0;    // cursor in buf_
  std::size_t len_ = 0;    // Reading: valid bytes in buf_
  Mode mode_ = Mode::Idle;
};

// The open unit with that number, or nullptr.
Unit* find_unit(int number);
// The unit for a transfer: opens "fort.<number>" when the unit is not open, then checks that
// it takes a transfer of that form and direction. nullptr with iostat set when it does not.
Unit* transfer_unit(int number, bool formatted, bool input, int& iostat);

// Switches the check that unit operations run on the owner thread or inside with_unit_lock
// on or off; debug builds (no NDEBUG) start with it on, others with it off.
void set_unit_thread_check(bool on);

// IOSTAT value of a failed system call (the errno mapping of the unit layer).
int iostat_of_errno(int e, int fallback);

// Largest user-data length of one subrecord of an unformatted sequential record. Lowered
// only by tests, which thereby exercise records split into subrecords; n <= 0 restores the
// default of 2147483639 bytes.
long long max_subrecord_length();
void set_max_subrecord_length(long long n);

}  // namespace kelvo::fio::detail

namespace kelvo::fio::detail {
// For a fatal signal handler: writes out every unit's buffered output with write/pwrite
// only, and appends text (a complete line) to listing_unit when it is open.
void emergency_flush_units(int listing_unit, const char* text, std::size_t n) noexcept;
}  // namespace kelvo::fio::detail
