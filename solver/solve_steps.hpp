#pragma once
// Steps of the solver's input phase that SOLVE_MAIN calls one after the other, and the small
// helpers of its listing and trace lines.
#include <initializer_list>
#include <string>
#include <string_view>

#include "input/kelvo_inp_items.hpp"
#include "panel_model/panel_model.hpp"
#include "platform/farray.hpp"
#include "solver/arrays_detail.hpp"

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

// The jets as the last IJET rudders (IRUD already counts them): drag limit 0, rate limit 3.
void place_jets(input::KelvoInp& in);

// The panel-type counts of the model against those of the pre-scan, with their trace lines;
// a difference stops the run.
void check_panel_types(const panel_model::PanelTypes& t);

// The input processing of a rigid body (nmot = 6) or of one with flexible modes.
void process_input(input::KelvoInp& in, int nmot, const FArray<float, 1>& gyration);

// Mirror check of the generalised normals of a half model: for point i and its mirror
// m = i + n, (n1(i) - n1(m), n2(i) + n2(m), n3(i) - n3(m)) into veldif, all 0 for an exact
// mirror image; the sum and the largest magnitude per row go to debug.log.
void symmetry_diagnostics(const FArray<float, 2>& nvec, int n, FArray<float, 2>& veldif);

// The regulator input and output files and the regulator models (FILE_REG not "0").
void open_regulators(const input::KelvoInp& in);

}  // namespace kelvo::solver
