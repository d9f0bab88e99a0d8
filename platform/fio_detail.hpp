#pragma once
// Inside the I/O runtime: how its three parts meet.
//   units        (fio_units.cpp, fio_unformatted.cpp): unit table, files, records, channels
//   formatting   (fio_format*.cpp, fio_statement.cpp): format parsing, edit descriptors,
//                the Writer and Reader statements
//   list/namelist (fio_list.cpp, fio_namelist.cpp): list-directed and namelist transfers
// Nothing outside platform/ includes this header.
#include <bit>
#include <cstdint>
#include <cstring>
#include <memory>
#include <string>
#include <string_view>

#if defined(__x86_64__) || defined(__i386__)
#include <xmmintrin.h>
#else
#include <fenv.h>
#endif

#include "platform/fio.hpp"

namespace kelvo::fio::detail {

// Conversions never trap: while one runs, floating-point halting is held off (an
// overflowing input gives Infinity, a signalling NaN is written as a NaN), and afterwards the
// caller's exception flags and halting modes are as they were. One instance per item or
// statement of the runtime; user code never runs inside it.
class QuietConversions {
 public:
#if defined(__x86_64__) || defined(__i386__)
  // All floating-point arithmetic of the runtime is SSE arithmetic: its control and status
  // register alone holds the masks and flags that matter.
  QuietConversions() noexcept : saved_(_mm_getcsr()) {
    if ((saved_ & kMasks) != kMasks) _mm_setcsr(saved_ | kMasks);
  }
  ~QuietConversions() {
    if (_mm_getcsr() != saved_) _mm_setcsr(saved_);
  }

 private:
  static constexpr unsigned kMasks = 0x1F80;  // the six exception masks
  unsigned saved_;
#else
  QuietConversions() noexcept { feholdexcept(&saved_); }
  ~QuietConversions() { fesetenv(&saved_); }

 private:
  fenv_t saved_;
#endif
 public:
  QuietConversions(const QuietConversions&) = delete;
  QuietConversions& operator=(const QuietConversions&) = delete;
};

// The first character at or after p that is not a space (end if there is none), eight
// characters at a time where the text allows.
inline const char* skip_spaces(const char* p, const char* end) {
  constexpr std::uint64_t kSpaces = 0x2020202020202020ULL;
  while (end - p >= 8) {
    std::uint64_t w;
    std::memcpy(&w, p, 8);
    const std::uint64_t diff = w ^ kSpaces;  // zero bytes where the text has spaces
    if (diff != 0) {
      if constexpr (std::endian::native == std::endian::little) return p + (std::countr_zero(diff) >> 3);
      else return p + (std::countl_zero(diff) >> 3);
    }
    p += 8;
  }
  while (p < end && *p == ' ') ++p;
  return p;
}

// Sets the text returned by last_iomsg() and returns iostat, so that an error reads
//   return set_error(ERR_READ, "bad integer '" + field + "' " + ch.where());
int set_error(int iostat, std::string message);

// ---------------------------------------------------------------------------------------------
// Record-level access to a formatted unit or an internal file, for one statement.
class TextChannel {
 public:
  virtual ~TextChannel() = default;
  // Next record into rec, without its line end. Returns the IOSTAT value (-1 at end of file).
  virtual int read_record(std::string& rec) = 0;
  // Writes rec as one record; with advance false the record stays open and the next write
  // continues it (non-advancing output and the '$' descriptor).
  virtual int write_record(std::string_view rec, bool advance) = 0;
  // Longest record the channel takes (RECL, or the internal file's length); npos: no limit.
  [[nodiscard]] virtual std::size_t max_record() const { return std::string::npos; }
  // " (file 'name', line N)" or " (internal file)": appended to error messages.
  [[nodiscard]] virtual std::string where() const = 0;
  // Line number of the record read or written last.
  [[nodiscard]] virtual long line() const = 0;
  // An internal file: its records end at their last non-blank character for A input, as
  // gfortran reads them; the records of a file keep their trailing blanks.
  [[nodiscard]] virtual bool internal() const { return false; }

  // The rest of a record left by a non-advancing read, for the next formatted read on the
  // channel. It is taken only while the channel's last record is still that one: any other
  // record transfer and any positioning drop it, and it goes with the channel (a unit's
  // channel, with CLOSE).
  struct PendingInput {
    bool held = false;
    long line = 0;
    std::string rec;
    std::size_t pos = 0;
  };
  PendingInput pending;
};

// The formatted channel of a unit for one statement; the unit table owns it. A unit that is
// not open is opened as "fort.<unit>". Returns nullptr with iostat set when the unit cannot
// take a formatted transfer in that direction.
TextChannel* unit_text_channel(int unit, bool input, const IoOptions& opt, int& iostat);
// Internal files: output into text (fixed record length len, or npos: the text becomes what
// was written, records joined by '\n'); input from text, records separated by '\n'.
std::unique_ptr<TextChannel> internal_output(std::string& text, std::size_t len);
std::unique_ptr<TextChannel> internal_input(std::string_view text);

// ---------------------------------------------------------------------------------------------
// One statement's transfer engine. put/get transfer one item (all its elements); after an
// error they do nothing. finish ends the statement (writes the last record, drops the rest
// of the input record) and returns the IOSTAT value of the statement.
class OutEngine {
 public:
  virtual ~OutEngine() = default;
  virtual void put(const Item& item) = 0;
  virtual int finish() = 0;
};
class InEngine {
 public:
  virtual ~InEngine() = default;
  virtual void get(const Item& item) = 0;
  virtual int finish() = 0;
};

// A channel that an engine may own (internal files) or only use (units).
struct ChannelRef {
  TextChannel* ch = nullptr;
  std::unique_ptr<TextChannel> owned;
  int iostat = 0;  // nonzero: the channel could not be had; the engine reports it at finish
};

// Formatted engines (formatting part).
std::unique_ptr<OutEngine> make_format_output(ChannelRef ch, std::string_view format, bool advance);
std::unique_ptr<InEngine> make_format_input(ChannelRef ch, std::string_view format, bool advance);
// List-directed engines (list/namelist part).
std::unique_ptr<OutEngine> make_list_output(ChannelRef ch);
std::unique_ptr<InEngine> make_list_input(ChannelRef ch);

// ---------------------------------------------------------------------------------------------
// Number editing, shared by formatted, list-directed and namelist transfers (formatting part).
enum class SignMode : unsigned char { Processor, Plus, Suppress };  // S/SS, SP, SS

struct Edit {
  char code = 'G';     // I F E D G A L; 'N' EN, 'S' ES, 'B' 'O' 'Z'
  int w = -1;          // field width; -1 none given; 0 for I0, F0.d, G0
  int d = -1;          // digits after the point (or m for I, B, O, Z: minimum digits)
  int e = -1;          // exponent digits, -1 none given
  int scale = 0;       // kP
  SignMode sign = SignMode::Processor;
  bool blank_zero = false;  // BZ on input
};

// Appends the edited value to out, exactly as gfortran edits it (asterisks on overflow).
// kind: Integer/Integer8 for integers; Real/Double for reals (the precision of the value).
void edit_integer(std::string& out, long long v, const Edit& e);
void edit_real(std::string& out, double v, Kind kind, const Edit& e);
void edit_logical(std::string& out, bool v, const Edit& e);
// Gw.(d+1)Ee where that gives the fixed form, else 1PEw.dEe: the layout of list-directed and
// namelist reals (no sign but '-', no scale factor on the fixed form).
void edit_fixed_or_1p(std::string& out, double v, Kind kind, int w, int d, int e);

// Reads one input field as gfortran does for the edit descriptor (implied decimals, blanks,
// kP on input). Returns 0 or ERR_INPUT_CONVERSION. Real fields are converted with correct
// rounding for the kind (single precision directly, never through double).
int read_integer_field(std::string_view field, const Edit& e, long long& v);
int read_real_field(std::string_view field, const Edit& e, Kind kind, void* v);
int read_logical_field(std::string_view field, bool& v);
// The common real of list input, "[sign]digits[.digits][E|D[sign]digits]" with at most 19
// significant digits, converted in one pass with the same correct rounding (kind Real or
// Double). Returns the length of the number read from p, or 0 when the text there needs
// read_real_field (then nothing is stored). The caller checks what follows the number.
std::size_t read_simple_real(const char* p, const char* end, Kind kind, void* v);

}  // namespace kelvo::fio::detail
