#include "waves/wave_files.hpp"

#include "platform/stop.hpp"
#include "waves/iwave_messages.hpp"

namespace kelvo::waves::detail {

std::string trimmed_name(std::string_view item) {
  const auto end = item.find_last_not_of(' ');
  return end == std::string_view::npos ? std::string() : std::string(item.substr(0, end + 1));
}

bool wave_file_given(std::string_view item) { return trimmed_name(item) != "0"; }

void WaveFileReader::rewind() {
  if (fio::REWIND(unit) != 0) fail("a file that can be rewound");
}

void WaveFileReader::close() { (void)fio::CLOSE(unit); }

void WaveFileReader::fail(std::string_view expected) {
  const std::string why = fio::last_iomsg();
  text_line(listing, "ERROR: The wave component file " + name + " cannot be read:");
  text_line(listing, "       expected " + std::string(expected) + "; " + why);
  (void)fio::CLOSE(unit);
  STOP_PROGRAM(0);
}

}  // namespace kelvo::waves::detail
