#pragma once
// The Fortran-compatible I/O runtime: units, formatted, list-directed, namelist and unformatted
// transfers, behaving as gfortran's runtime does wherever the programs rely on it.
//
//   fio::Writer(6, "(A,I5,1P,E14.6)") << "N =" << n << x;             // WRITE(6,'(A,I5,1P,E14.6)')
//   fio::Writer(lis, "*") << "value" << x;                             // WRITE(lis,*)
//   fio::Reader r(u, "*");  r >> a >> b;  int ios = r.finish();       // READ(u,*,IOSTAT=ios) a, b
//   fio::UWriter(u) << n << fio::span(xct);                           // WRITE(u) n, xct
//
// Every statement is one object: items are transferred as they are streamed in and the
// statement ends with finish() (or the destructor, which then discards the status). After the
// first error a statement ignores its remaining items; finish() returns the IOSTAT value:
// 0 success, -1 end of file, -2 end of record, positive an error number of the I/O error table.
// last_iomsg() gives the text of the last error, naming the file and the line.
#include <complex>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <span>
#include <string>
#include <string_view>
#include <type_traits>
#include <vector>

#include "platform/farray.hpp"

namespace kelvo::fio {

// ---------------------------------------------------------------------------------------------
// IOSTAT values. Errors use the numbers of the I/O error-text table (IO_ERROR_TEXT).
inline constexpr int IOSTAT_END = -1;
inline constexpr int IOSTAT_EOR = -2;
inline constexpr int ERR_RECORD_TOO_LONG = 22;       // input record longer than RECL
inline constexpr int ERR_BACKSPACE = 23;
inline constexpr int ERR_RECORD_RANGE = 25;          // direct access record number < 1
inline constexpr int ERR_OPEN_REQUIRED = 26;         // unit not open (where no implicit open applies)
inline constexpr int ERR_CLOSE = 28;
inline constexpr int ERR_FILE_NOT_FOUND = 29;        // STATUS='OLD' on a missing file
inline constexpr int ERR_OPEN_FAILURE = 30;          // other open failures (errno not listed below)
inline constexpr int ERR_MIXED_ACCESS = 31;          // formatted transfer on an unformatted unit and so on
inline constexpr int ERR_INVALID_UNIT = 32;          // negative unit number
inline constexpr int ERR_ENDFILE = 33;
inline constexpr int ERR_UNIT_ALREADY_OPEN = 34;     // the same file already open on another unit
inline constexpr int ERR_NONEXISTENT_RECORD = 36;    // direct read past the last record
inline constexpr int ERR_RECORD_LENGTH = 37;         // direct record longer than RECL
inline constexpr int ERR_WRITE = 38;
inline constexpr int ERR_READ = 39;
inline constexpr int ERR_NO_MEMORY = 41;
inline constexpr int ERR_FILE_NAME = 43;             // blank or malformed file name
inline constexpr int ERR_KEYWORD_VALUE = 45;         // bad STATUS=, ACTION=, ... word
inline constexpr int ERR_INCONSISTENT_OPEN = 46;     // e.g. SCRATCH with a name, DIRECT without RECL
inline constexpr int ERR_WRITE_READONLY = 47;
inline constexpr int ERR_INVALID_ARGUMENT = 48;
inline constexpr int ERR_LIST_SYNTAX = 59;           // list-directed and namelist syntax errors
inline constexpr int ERR_FORMAT_LOOP = 60;           // format without data descriptor and items left
inline constexpr int ERR_FORMAT_TYPE = 61;           // e.g. I edit descriptor for a real item
inline constexpr int ERR_FORMAT_SYNTAX = 62;
inline constexpr int ERR_OUTPUT_CONVERSION = 63;
inline constexpr int ERR_INPUT_CONVERSION = 64;
inline constexpr int ERR_RECORD_OVERFLOW = 66;       // output longer than RECL or the internal file
inline constexpr int ERR_SHORT_RECORD = 67;          // unformatted record shorter than the items read
inline constexpr int ERR_ACCESS_DENIED = 600;        // EACCES, EPERM
inline constexpr int ERR_FILE_EXISTS = 601;          // STATUS='NEW' on an existing file
inline constexpr int ERR_NO_SUCH_FILE = 602;         // ENOENT other than STATUS='OLD' (missing directory)
inline constexpr int ERR_TOO_MANY_FILES = 603;       // EMFILE, ENFILE
inline constexpr int ERR_UNFORMATTED_STRUCTURE = 605;  // damaged record markers
inline constexpr int ERR_READ_ONLY_FILE = 607;       // EROFS, ETXTBSY
inline constexpr int ERR_NO_SPACE = 608;             // ENOSPC, EDQUOT
inline constexpr int ERR_NOT_OPEN_FOR_READING = 612; // read on a unit opened ACTION='WRITE'

// Text of the last error of any statement or unit operation: "<what> (file 'name', line N)".
const std::string& last_iomsg();

// ---------------------------------------------------------------------------------------------
// Units. Units 5 (standard input), 6 (standard output) and 0 (standard error) are preconnected.
// A transfer on a unit that is not open opens "fort.<unit>" as gfortran does.
struct OpenSpec {
  std::string file;                     // FILE=; blank for SCRATCH
  std::string status = "UNKNOWN";       // OLD NEW REPLACE SCRATCH UNKNOWN
  std::string action = "READWRITE";     // READ WRITE READWRITE
  std::string form;                     // FORMATTED UNFORMATTED; default: FORMATTED for
                                        // SEQUENTIAL, UNFORMATTED for DIRECT and STREAM
  std::string access = "SEQUENTIAL";    // SEQUENTIAL DIRECT STREAM
  std::string position = "ASIS";        // ASIS REWIND APPEND
  long long recl = 0;                   // bytes; required for DIRECT
};

[[nodiscard]] int OPEN(int unit, const OpenSpec& spec);
// status: "" (KEEP, or DELETE for a scratch unit), "KEEP" or "DELETE". Closing a unit that is
// not open is no error.
[[nodiscard]] int CLOSE(int unit, std::string_view status = "");
[[nodiscard]] int REWIND(int unit);
[[nodiscard]] int BACKSPACE(int unit);
[[nodiscard]] int ENDFILE(int unit);
[[nodiscard]] int FLUSH(int unit);
// FLUSH of every open unit: the buffered output of each reaches its file. Returns 0, or the
// IOSTAT of the first unit that failed (last_iomsg names its file) after trying them all.
[[nodiscard]] int flush_all_units();

struct Inquiry {
  bool exists = false;
  bool opened = false;
  int number = -1;        // unit on which the file is open, -1 when none
  std::string name;       // file name of the unit, as opened
  std::string access;     // SEQUENTIAL DIRECT STREAM, or UNDEFINED
  std::string form;       // FORMATTED UNFORMATTED, or UNDEFINED
  std::string action;     // READ WRITE READWRITE, or UNDEFINED
  long long recl = 0;
  long long size = -1;    // file size in bytes, -1 when unknown
};
Inquiry INQUIRE_FILE(std::string_view file);  // trailing blanks of the name are ignored
Inquiry INQUIRE_UNIT(int unit);
[[nodiscard]] bool unit_is_open(int unit);

// Threads. The unit table has no lock of its own: every unit operation runs on the thread that
// owns the table (the program's main thread), except the output of worker threads (parallel
// loops writing to the listing), which goes only through with_unit_lock, one writer at a
// time. Debug builds (no NDEBUG) check this on every unit operation and end the run with a
// message where it does not hold.
void with_unit_lock(const std::function<void()>& body);

// Flushes and closes every unit (scratch files are deleted). Run at the end of every program.
// Output that cannot be written (a full disk) is reported on the listing (unit 6, while it
// can still be written) and on standard error, as "ERROR: Output lost at the end of the run: "
// with the file and the reason. Returns the number of units whose output was lost.
int close_all_units();

// One record of a formatted sequential unit, without its line end: the low-level path for
// readers that parse text themselves. Returns the IOSTAT value.
[[nodiscard]] int read_line(int unit, std::string& line);
[[nodiscard]] int write_line(int unit, std::string_view line);
// read_line without a copy: line views the record in the unit's buffer, or in spill when the
// buffer does not hold it whole. The view holds until the next operation on the unit, and the
// character after it ends it: the record's LF or the NUL of spill.
[[nodiscard]] int read_line_view(int unit, std::string_view& line, std::string& spill);
// Records written at once: text holds whole lines, each with its LF (a missing last LF is
// added). The same records as write_line gives for each line.
[[nodiscard]] int write_lines(int unit, std::string_view text);
// Line number (1-based) of the record read last on a formatted unit; 0 before the first read.
long line_number(int unit);

// ---------------------------------------------------------------------------------------------
// Item kinds of every transfer.
enum class Kind : std::uint8_t { Integer, Integer8, Real, Double, Complex, Logical, Character };

// A character variable of fixed length: reading pads with blanks or cuts to len.
struct Chars {
  std::string* s;
  std::size_t len;
};
inline Chars chars(std::string& s, std::size_t len) { return {&s, len}; }

// An array of fixed-length character variables, elements of s.
struct CharArray {
  std::string* s;
  std::size_t count;
  std::size_t len;
};

namespace detail {
struct Item {
  Kind kind;
  void* p;                 // first element; Character: std::string*
  std::size_t count = 1;   // number of elements
  std::size_t len = 0;     // Character: fixed length (0 = the string's own length)
};
class OutEngine;
class InEngine;
}  // namespace detail

// Statement options.
struct IoOptions {
  long long rec = 0;       // REC= for direct access (1-based); 0 for sequential
  bool advance = true;     // ADVANCE='NO' when false (formatted sequential only)
};

// A formatted or list-directed output statement. format: "*" for list-directed, otherwise a
// format text in parentheses. Formats are parsed once and kept for reuse.
class Writer {
 public:
  Writer(int unit, std::string_view format, IoOptions opt = {});
  // Internal write into text. len: the internal file's fixed record length, or npos for a
  // text that becomes exactly what was written (records separated by '\n').
  Writer(std::string& text, std::string_view format, std::size_t len = std::string::npos);
  ~Writer();
  Writer(const Writer&) = delete;
  Writer& operator=(const Writer&) = delete;

  Writer& operator<<(int v);
  Writer& operator<<(long long v);
  Writer& operator<<(float v);
  Writer& operator<<(double v);
  Writer& operator<<(std::complex<float> v);
  Writer& operator<<(bool v);                // LOGICAL
  Writer& operator<<(std::string_view v);    // CHARACTER, its length as given
  Writer& operator<<(const char* v) { return *this << std::string_view(v); }
  Writer& operator<<(const std::string& v) { return *this << std::string_view(v); }
  Writer& operator<<(std::span<const int> v);
  Writer& operator<<(std::span<const long long> v);
  Writer& operator<<(std::span<const float> v);
  Writer& operator<<(std::span<const double> v);
  Writer& operator<<(std::span<const std::string> v);
  template <class T, int R>
  Writer& operator<<(const FArray<T, R>& a) {
    return *this << std::span<const T>(a.data(), a.size());
  }
  Writer& operator<<(const std::vector<int>& v) { return *this << std::span<const int>(v); }
  Writer& operator<<(const std::vector<float>& v) { return *this << std::span<const float>(v); }
  Writer& operator<<(const std::vector<double>& v) { return *this << std::span<const double>(v); }
  Writer& item(const detail::Item& it);

  [[nodiscard]] int finish();

 private:
  std::unique_ptr<detail::OutEngine> engine_;
  bool finished_ = false;
};

// A formatted or list-directed input statement; format as for Writer.
class Reader {
 public:
  Reader(int unit, std::string_view format, IoOptions opt = {});
  // Internal read from text; '\n' separates records.
  Reader(std::string_view text, std::string_view format);
  ~Reader();
  Reader(const Reader&) = delete;
  Reader& operator=(const Reader&) = delete;

  Reader& operator>>(int& v);
  Reader& operator>>(long long& v);
  Reader& operator>>(float& v);
  Reader& operator>>(double& v);
  Reader& operator>>(std::complex<float>& v);
  Reader& operator>>(bool& v);
  // A std::string reads with its current length as the character length; an empty string
  // takes the whole field (Aw: w characters; list-directed: the whole value).
  Reader& operator>>(std::string& v);
  Reader& operator>>(Chars v);
  Reader& operator>>(CharArray v);
  Reader& operator>>(std::span<int> v);
  Reader& operator>>(std::span<long long> v);
  Reader& operator>>(std::span<float> v);
  Reader& operator>>(std::span<double> v);
  template <class T, int R>
  Reader& operator>>(FArray<T, R>& a) {
    return *this >> std::span<T>(a.data(), a.size());
  }
  Reader& operator>>(std::vector<int>& v) { return *this >> std::span<int>(v); }
  Reader& operator>>(std::vector<float>& v) { return *this >> std::span<float>(v); }
  Reader& operator>>(std::vector<double>& v) { return *this >> std::span<double>(v); }
  Reader& item(const detail::Item& it);

  [[nodiscard]] int finish();

 private:
  std::unique_ptr<detail::InEngine> engine_;
  bool finished_ = false;
};

// Unformatted output: one record per statement (sequential), record rec (direct), or bytes
// at the current position (stream). Scalars, spans and arrays are written as their bytes;
// a string_view writes its characters.
class UWriter {
 public:
  explicit UWriter(int unit, IoOptions opt = {});
  ~UWriter();
  UWriter(const UWriter&) = delete;
  UWriter& operator=(const UWriter&) = delete;
  template <class T>
    requires std::is_arithmetic_v<T>
  UWriter& operator<<(T v) {
    return bytes(&v, sizeof v);
  }
  UWriter& operator<<(std::complex<float> v) { return bytes(&v, sizeof v); }
  UWriter& operator<<(std::string_view v) { return bytes(v.data(), v.size()); }
  UWriter& operator<<(const std::string& v) { return bytes(v.data(), v.size()); }
  UWriter& operator<<(const char* v) { return *this << std::string_view(v); }
  template <class T>
  UWriter& operator<<(std::span<const T> v) {
    return bytes(v.data(), v.size_bytes());
  }
  template <class T>
  UWriter& operator<<(std::span<T> v) {
    return bytes(v.data(), v.size_bytes());
  }
  template <class T>
  UWriter& operator<<(const std::vector<T>& v) {
    return bytes(v.data(), v.size() * sizeof(T));
  }
  template <class T, int R>
  UWriter& operator<<(const FArray<T, R>& a) {
    return bytes(a.data(), a.size() * sizeof(T));
  }
  UWriter& bytes(const void* p, std::size_t n);
  [[nodiscard]] int finish();

 private:
  int unit_;
  IoOptions opt_;
  std::vector<unsigned char> buf_;
  bool finished_ = false;
  int iostat_ = 0;
  long long sub_start_ = -1;  // file offset of the current subrecord's leading marker
  long long sub_len_ = 0;     // bytes in the current subrecord (direct and stream: in the record)
  long long sub_count_ = 0;   // subrecords completed before the current one
};

// Unformatted input: reads one record (sequential), record rec (direct) or bytes at the
// current position (stream) into the items. Items longer than the record give
// ERR_SHORT_RECORD; the unread rest of a sequential record is skipped.
class UReader {
 public:
  explicit UReader(int unit, IoOptions opt = {});
  ~UReader();
  UReader(const UReader&) = delete;
  UReader& operator=(const UReader&) = delete;
  template <class T>
    requires std::is_arithmetic_v<T>
  UReader& operator>>(T& v) {
    return bytes(&v, sizeof v);
  }
  UReader& operator>>(std::complex<float>& v) { return bytes(&v, sizeof v); }
  // Fills the string's current length.
  UReader& operator>>(std::string& v) { return bytes(v.data(), v.size()); }
  template <class T>
  UReader& operator>>(std::span<T> v) {
    return bytes(v.data(), v.size_bytes());
  }
  template <class T>
  UReader& operator>>(std::vector<T>& v) {
    return bytes(v.data(), v.size() * sizeof(T));
  }
  template <class T, int R>
  UReader& operator>>(FArray<T, R>& a) {
    return bytes(a.data(), a.size() * sizeof(T));
  }
  UReader& bytes(void* p, std::size_t n);
  // Bytes of the current sequential record not yet transferred (-1 before it is read).
  [[nodiscard]] long long remaining() const;
  [[nodiscard]] int finish();

 private:
  int unit_;
  IoOptions opt_;
  std::vector<unsigned char> rec_;
  std::size_t pos_ = 0;
  bool loaded_ = false;
  int iostat_ = 0;
  bool finished_ = false;
};

// ---------------------------------------------------------------------------------------------
// Namelist groups. A group describes its variables; reading assigns what the input names,
// writing produces an echo that reads back bit-identical.
//
// Input designators: NAME, NAME(i,j) (an element and, for arrays of intrinsic type, the
// elements after it), NAME(a:b:s, :) (a section), and for character objects a substring
// after the name or the subscripts: C(3:5), CA(2)(1:4). A record (derived-type) object names
// its components after '%': DB(3)%X_MIN, DB(2:4)%CDX, DB%AX (that component of every record);
// DB(2) or DB alone takes the values of whole records, components in their order.
//
//   struct DragBox { float x_min = 0, x_cen = 0; /* ... */ };
//   FArray<DragBox, 1> db(100);
//   NmlGroup g{"DRAG_INP", {nml_var("NDRAGBOX", n),
//                           nml_records("DB", db, {nml_component("X_MIN", &DragBox::x_min),
//                                                  nml_component("X_CEN", &DragBox::x_cen)})}};

// One scalar component of a record object.
struct NmlComponent {
  std::string name;              // upper case
  Kind kind;
  std::size_t offset;            // bytes from the start of the record
  std::size_t char_len = 0;      // Character: fixed length
};

struct NmlVar {
  std::string name;              // upper case
  Kind kind;                     // records: unused
  void* data;                    // first element; Character: std::string*; records: the first record
  std::size_t char_len = 0;      // Character: fixed length
  std::vector<Bounds> bounds;    // empty for a scalar; column-major, first index fastest
  std::vector<NmlComponent> components = {};  // a record object: its components, in order
  std::size_t record_size = 0;   // a record object: bytes from one record to the next
};
struct NmlGroup {
  std::string name;              // upper case, without '&'
  std::vector<NmlVar> vars;
};

// The item kind of a C++ type a namelist object or component may have.
template <class T>
constexpr Kind nml_kind() {
  if constexpr (std::is_same_v<T, int>) return Kind::Integer;
  else if constexpr (std::is_same_v<T, long long>) return Kind::Integer8;
  else if constexpr (std::is_same_v<T, float>) return Kind::Real;
  else if constexpr (std::is_same_v<T, double>) return Kind::Double;
  else if constexpr (std::is_same_v<T, std::complex<float>>) return Kind::Complex;
  else if constexpr (std::is_same_v<T, bool>) return Kind::Logical;
  else if constexpr (std::is_same_v<T, std::string>) return Kind::Character;
  else static_assert(sizeof(T) == 0, "namelist items are int, long long, float, double, complex, bool or std::string");
}

inline NmlVar nml_var(std::string name, int& v) { return {std::move(name), Kind::Integer, &v, 0, {}}; }
inline NmlVar nml_var(std::string name, float& v) { return {std::move(name), Kind::Real, &v, 0, {}}; }
inline NmlVar nml_var(std::string name, double& v) { return {std::move(name), Kind::Double, &v, 0, {}}; }
inline NmlVar nml_var(std::string name, bool& v) { return {std::move(name), Kind::Logical, &v, 0, {}}; }
inline NmlVar nml_var(std::string name, std::string& v, std::size_t len) {
  return {std::move(name), Kind::Character, &v, len, {}};
}
template <class T, int R>
NmlVar nml_var(std::string name, FArray<T, R>& a, std::size_t char_len = 0) {
  NmlVar v{std::move(name), nml_kind<T>(), a.data(), char_len, {}};
  for (int d = 1; d <= R; ++d) v.bounds.emplace_back(a.lbound(d), a.ubound(d));
  return v;
}

// A component of the record type Rec: nml_component("CDX", &DragBox::cdx). Rec is a
// default-constructible struct; char_len gives the fixed length of a std::string component.
template <class Rec, class T>
NmlComponent nml_component(std::string name, T Rec::*member, std::size_t char_len = 0) {
  static const Rec probe{};
  const auto at = reinterpret_cast<const char*>(&(probe.*member)) - reinterpret_cast<const char*>(&probe);
  return {std::move(name), nml_kind<T>(), static_cast<std::size_t>(at), char_len};
}
// A record object: one record, or an array of records.
template <class Rec>
NmlVar nml_record(std::string name, Rec& r, std::vector<NmlComponent> components) {
  return {std::move(name), Kind::Real, &r, 0, {}, std::move(components), sizeof(Rec)};
}
template <class Rec, int R>
NmlVar nml_records(std::string name, FArray<Rec, R>& a, std::vector<NmlComponent> components) {
  NmlVar v{std::move(name), Kind::Real, a.data(), 0, {}, std::move(components), sizeof(Rec)};
  for (int d = 1; d <= R; ++d) v.bounds.emplace_back(a.lbound(d), a.ubound(d));
  return v;
}

// Where a namelist read failed.
struct NmlError {
  int iostat = 0;
  long line = 0;           // line number in the file of the offending text, 0 when none
  std::string text;        // that line
  std::string message;     // e.g. "Cannot match namelist object name XYZ"
};

// READ(unit, NML=group). Returns the IOSTAT value; err, when given, says where it failed.
// Values read before an error stay assigned.
[[nodiscard]] int read_namelist(int unit, const NmlGroup& group, NmlError* err = nullptr);
// WRITE(unit, NML=group).
[[nodiscard]] int write_namelist(int unit, const NmlGroup& group);

// Formats values into a string through a format: fstr("(I5,F8.3)", n, x).
template <class... A>
std::string fstr(std::string_view format, const A&... a) {
  std::string s;
  {
    Writer w(s, format);
    if constexpr (sizeof...(A) > 0) (w << ... << a);
    (void)w.finish();
  }
  return s;
}

}  // namespace kelvo::fio
