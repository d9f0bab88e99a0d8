#pragma once
// The listing and trace lines of the solver and its stops: list-directed lines on a unit,
// message blocks before a stop, the stops after failed writes, formatted opens, and the trace
// records of debug.log.
#include <functional>
#include <initializer_list>
#include <string>
#include <string_view>

#include "input/kelvo_inp_items.hpp"
#include "panel_model/panel_model.hpp"
#include "platform/farray.hpp"
#include "platform/fio.hpp"
#include "solver/core/arrays_detail.hpp"

namespace kelvo::solver {

// A text cut or blank-padded to n characters (trimmed and given come with the array helpers).
[[nodiscard]] std::string fit(std::string_view s, std::size_t n);

// One list-directed line.
void list_line(int unit, std::string_view a, std::string_view b = {});
// A message block on the listing, framed by empty lines, then the stop (status 0). A listing
// that cannot take it (a full disk) gets the lines copied to standard error.
[[noreturn]] void stop_with_message(std::initializer_list<std::string_view> lines);
// The same after a failed write: the line `what`, then the reason of the last failed
// operation of the I/O runtime, which names the file.
[[noreturn]] void stop_after_write_failure(std::string_view what);

// Opens a formatted sequential file on the unit; returns the open status.
[[nodiscard]] int open_formatted(int unit, std::string_view file, std::string_view status,
                                 std::string_view action = "READWRITE");
// The same, or the stop after "ERROR: Unable to open file: " with the name, and the reason, on
// the listing.
void open_formatted_or_stop(int unit, const std::string& file, std::string_view status,
                            std::string_view action = "READWRITE");
// "ERROR: Not able to write into file." and the reason naming the file on the listing (standard
// error as well when the listing cannot take them), and the stop.
[[noreturn]] void stop_after_file_write_failure();

// A trace line on debug.log; a failed write stops the run with
// "ERROR: Not able to write into debug.log." on the listing.
void trace_line(std::string_view text);
void trace_value(std::string_view label, int value);
void trace_value(std::string_view label, float value);

// The dump of an nmot x nmot matrix on debug.log: the label right-justified in 20 characters,
// then the values in storage order, 100 to a record. A failed write stops the run.
void dump_matrix(std::string_view label, const FArray<float, 2>& m);

// One list-directed record on debug.log, its items put by put; a failed write stops the run with
// "ERROR: Not able to write into debug.log." on the listing.
void greenwater_trace(const std::function<void(fio::Writer&)>& put);

}  // namespace kelvo::solver
