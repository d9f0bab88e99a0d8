/*
 * Pads the values to whole groups of four and hands them, one group at a time, to a line writer
 * that emits either a formatted line or an unformatted record. The mute flag is module state
 * shared by all units and is tested before anything is padded or written.
 */
#include "stru/ktf_record.hpp"

#include <string>

#include "platform/fio.hpp"

namespace kelvo::stru {

KtfRecordState ktf_record_state;

namespace {

constexpr std::string_view kBlankName = "        ";

int write_line(int unit, bool formatted, std::string_view name, std::span<const float, 4> v) {
  if (formatted) {
    fio::Writer w(unit, kKtfLineFormat);
    w << name << v[0] << v[1] << v[2] << v[3];
    return w.finish();
  }
  fio::UWriter w(unit);
  w << name << v[0] << v[1] << v[2] << v[3];
  return w.finish();
}

}  // namespace

void PUT_KTF_RECORD(int unit, bool formatted, std::string_view name, std::span<float> values, int count,
                    int& lines, int& status) {
  status = 0;
  if (unit == -1) {
    ktf_record_state.muted = true;
    return;
  }
  if (unit == -2) {
    ktf_record_state.muted = false;
    return;
  }
  if (ktf_record_state.muted) return;
  // Rounds up to a multiple of 4: a count of 9 gives 12 and so three lines, a count of 0 gives no
  // line.
  const int padded = (count + 3) / 4 * 4;
  for (int i = count; i < padded; ++i) values[static_cast<std::size_t>(i)] = 0.0F;
  std::string first(name.substr(0, 8));
  first.resize(8, ' ');  // A8 would right-justify a shorter name
  for (int i = 0; i < padded; i += 4) {
    status = write_line(unit, formatted, i == 0 ? std::string_view(first) : kBlankName,
                        values.subspan(static_cast<std::size_t>(i)).first<4>());
    if (status != 0) return;
    ++lines;
  }
}

}  // namespace kelvo::stru
