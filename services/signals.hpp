#pragma once
// The end of a run interrupted by SIGTERM or SIGINT: the files the run has registered (its
// unfinished outputs) are removed, the listing's last line names the signal, and the process
// exits with status 128 + the signal number.
//
// The handler does only what is safe at any instant of the run: it writes out the buffered
// records of the open units and its line as the floating-point stop does, unlinks the
// registered paths (kept in fixed storage, filled before the handler can see them) and ends
// the process with _exit. Nothing is unwound; the files a run writes under their final names
// must therefore be complete whenever they exist.
#include <string>

namespace kelvo::services {

// Installs the handler of SIGTERM and SIGINT; listing_unit receives the last line. Called
// again, it only changes the listing unit.
void install_interrupt_handler(int listing_unit);
// Restores the dispositions that were in force before install_interrupt_handler and forgets
// every registered file.
void remove_interrupt_handler();

// The file (any path; kept as an absolute path) is removed when the run is interrupted, until
// it is released. Returns false when the fixed storage is full or the path too long (the file
// is then not removed by the handler).
[[nodiscard]] bool remove_on_interrupt(const std::string& file);
void release_on_interrupt(const std::string& file);

// The last line of an interrupted run: "ERROR: run interrupted by signal " and the signal's
// name (SIGTERM, SIGINT).
std::string interrupt_line(int signal_number);

}  // namespace kelvo::services
