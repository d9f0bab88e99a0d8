#pragma once
// Reading the component files of the linear wave models: list-directed records, each read
// statement starting on a new record. A record that cannot be read (a value that is not a
// number, the end of the file) ends the run with a message naming the file, the line and what
// was expected.
#include <string>
#include <string_view>

#include "platform/fio.hpp"

namespace kelvo::waves::detail {

// A file-name item other than "0" (trailing blanks ignored).
[[nodiscard]] bool wave_file_given(std::string_view item);
[[nodiscard]] std::string trimmed_name(std::string_view item);

struct WaveFileReader {
  int unit;
  int listing;
  std::string name;

  // READ(unit, *) values...; stops the run when the record cannot be read.
  template <class... V>
  void read_record(std::string_view expected, V&... values) {
    fio::Reader r(unit, "*");
    (r >> ... >> values);
    if (r.finish() != 0) fail(expected);
  }
  // The rewind between the passes of a file read twice.
  void rewind();
  void close();
  [[noreturn]] void fail(std::string_view expected);
};

}  // namespace kelvo::waves::detail
