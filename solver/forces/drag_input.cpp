// Drag boxes: the group DRAG_INP.
#include "solver/forces/drag_input.hpp"

#include <initializer_list>
#include <string>

#include "platform/file_helpers.hpp"
#include "platform/stop.hpp"
#include "solver/core/messages.hpp"

namespace kelvo::solver {

// The one instance of the group's storage; get_drag_namelist fills it, and drag_inp_group takes
// the module as an argument.
DragInpModule drag_inp;

namespace {

// Unit of the listing, where each error is repeated after it has gone to message_unit.
constexpr int kListing = 6;

// The lines on the echo file, the group as it stands, the lines on the listing; then the stop.
[[noreturn]] void fail(int message_unit, DragInpModule& m, std::initializer_list<std::string_view> lines) {
  for (auto l : lines) list_line(message_unit, l);
  (void)fio::write_namelist(message_unit, drag_inp_group(m));
  for (auto l : lines) list_line(kListing, l);
  STOP_PROGRAM(0);
}

}  // namespace

// The group refers to the members of m instead of holding values, so read_namelist fills m through
// it and write_namelist prints what m holds at that moment. m has to outlive the group.
fio::NmlGroup drag_inp_group(DragInpModule& m) {
  using fio::nml_component;
  return {"DRAG_INP",
          {fio::nml_var("NDRAGBOX", m.NDRAGBOX),
           fio::nml_records("DB", m.DB,
                            {nml_component("X_MIN", &DragBox::X_MIN), nml_component("X_CEN", &DragBox::X_CEN),
                             nml_component("X_MAX", &DragBox::X_MAX), nml_component("Y_MIN", &DragBox::Y_MIN),
                             nml_component("Y_CEN", &DragBox::Y_CEN), nml_component("Y_MAX", &DragBox::Y_MAX),
                             nml_component("Z_MIN", &DragBox::Z_MIN), nml_component("Z_CEN", &DragBox::Z_CEN),
                             nml_component("Z_MAX", &DragBox::Z_MAX), nml_component("CDX", &DragBox::CDX),
                             nml_component("CDY", &DragBox::CDY), nml_component("CDZ", &DragBox::CDZ),
                             nml_component("AX", &DragBox::AX), nml_component("AY", &DragBox::AY),
                             nml_component("AZ", &DragBox::AZ)})}};
}

void get_drag_namelist(int message_unit, std::string_view file) {
  DragInpModule& m = drag_inp;
  const std::string name = trimmed(file);
  m.unit = GET_FREE_UNIT();
  if (open_formatted(m.unit, name, "OLD", "READ") != 0) {
    // Fetched before the error lines are written, because a later I/O statement can replace the
    // last message.
    const std::string reason = fio::last_iomsg();
    for (int u : {message_unit, kListing}) {
      list_line(u, "ERROR: Unable to open file: ", name);
      list_line(u, "       " + reason);
    }
    STOP_PROGRAM(0);
  }
  list_line(message_unit, "Reading namelist data from: ", name);
  const fio::NmlGroup group = drag_inp_group(m);
  // A status of 0 means the group was read, above 0 a read error, below 0 the end of the file or
  // record. The unit is closed before the status is tested, so neither outcome leaves it open.
  const int ios = fio::read_namelist(m.unit, group);
  (void)fio::CLOSE(m.unit);
  // The echo follows the read, so an item the file leaves out appears with the value m already
  // held.
  if (ios == 0) {
    (void)fio::write_namelist(message_unit, group);
    return;
  }
  if (ios > 0)
    fail(message_unit, m,
         {"ERROR: Error detected in 'get_namelist'", "An error condition occured during reading.",
          "The complete namelist follows:"});
  fail(message_unit, m,
       {"ERROR: Error detected in 'get_namelist'", "An end-of-file or end-of-record error condition",
        "ccured during reading.", "The complete namelist follows:"});
}

}  // namespace kelvo::solver
