#include "database/dhs.hpp"

#include <algorithm>
#include <ctime>

#include "platform/fio.hpp"

namespace kelvo::database {

DhsState dhs;

namespace {
constexpr int kByteOrderFiles = 100;
constexpr const char* kLogFile = "DAKROL.MLG";

// The first n characters of line, padded with blanks when the line is shorter.
std::string first_chars(std::string_view line, int n) {
  std::string s(line.substr(0, static_cast<std::size_t>(std::max(n, 0))));
  if (static_cast<int>(s.size()) < n) s.resize(static_cast<std::size_t>(n), ' ');
  return s;
}

std::string date_time_suffix() {
  const std::time_t now = std::time(nullptr);
  std::tm t{};
  localtime_r(&now, &t);
  const auto d2 = [](int v) { return fio::fstr("(I2.2)", v); };
  return " DATE " + d2(t.tm_mday) + "/" + d2(t.tm_mon + 1) + "-" + fio::fstr("(I4.4)", t.tm_year + 1900) +
         " TIME " + d2(t.tm_hour) + ":" + d2(t.tm_min) + ":" + d2(t.tm_sec);
}

void log_warning(std::string_view what) {
  dhs_print(std::string(" *** WARNING ***  CMSG00: cannot ") + std::string(what) + " the message log " +
            kLogFile);
}
}  // namespace

void reset_dhs(int entries) {
  dhs = DhsState{};
  dhs.iwork.resize(Bounds(1, static_cast<long>(std::max(entries, 1)) * dhs.DHS_ENTRY_LENGTH + 7));
  dhs.byte_order.resize(Bounds(1, kByteOrderFiles));
  dhs.byte_order.fill(-2);
}

int DHS_PARAM(int value, int ifil) {
  if (dhs.byte_order.empty()) reset_dhs();
  const bool kept = ifil >= 1 && ifil <= kByteOrderFiles;
  if (value == 0) return kept ? dhs.byte_order(ifil) : -2;
  if (kept) dhs.byte_order(ifil) = value;
  return value;
}

void dhs_print(std::string_view line) { (void)fio::write_line(dhs.IW, line); }

void CMSG00(std::string_view line, int length) {
  const std::string text = first_chars(line, length);
  if (dhs.log_unit <= 0) {
    dhs_print(" ROUTINE CMSG00 CALLED:");
    dhs_print(text);
    return;
  }
  const std::string stamped = text + date_time_suffix();
  fio::OpenSpec spec;
  spec.file = kLogFile;
  spec.status = fio::INQUIRE_FILE(kLogFile).exists ? "OLD" : "NEW";
  spec.position = "APPEND";
  if (fio::OPEN(dhs.log_unit, spec) != 0) {
    log_warning("open");
  } else {
    (void)fio::write_line(dhs.log_unit, stamped);
    if (fio::CLOSE(dhs.log_unit) != 0) log_warning("close");
  }
  dhs_print(stamped);
}

}  // namespace kelvo::database
