#include <string>

#include "platform/fio.hpp"
#include "platform/fio_detail.hpp"

namespace kelvo::fio {

namespace {
std::string g_iomsg;
}

namespace detail {
int set_error(int iostat, std::string message) {
  g_iomsg = std::move(message);
  return iostat;
}
TextChannel* unit_text_channel(int, bool, const IoOptions&, int& iostat) {
  iostat = ERR_OPEN_REQUIRED;
  return nullptr;
}
std::unique_ptr<TextChannel> internal_output(std::string&, std::size_t) { return nullptr; }
std::unique_ptr<TextChannel> internal_input(std::string_view) { return nullptr; }
}  // namespace detail

const std::string& last_iomsg() { return g_iomsg; }
int OPEN(int, const OpenSpec&) { return ERR_OPEN_FAILURE; }
int CLOSE(int, std::string_view) { return 0; }
int REWIND(int) { return ERR_OPEN_REQUIRED; }
int BACKSPACE(int) { return ERR_OPEN_REQUIRED; }
int ENDFILE(int) { return ERR_OPEN_REQUIRED; }
int FLUSH(int) { return 0; }
Inquiry INQUIRE_FILE(std::string_view) { return {}; }
Inquiry INQUIRE_UNIT(int) { return {}; }
bool unit_is_open(int) { return false; }
void close_all_units() {}
int read_line(int, std::string&) { return ERR_OPEN_REQUIRED; }
int write_line(int, std::string_view) { return ERR_OPEN_REQUIRED; }
long line_number(int) { return 0; }

}  // namespace kelvo::fio
