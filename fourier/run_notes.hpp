#pragma once
// What a run tells on its last lines, before "FINISHED: SUCCESS", so that results without them
// are not taken for complete: the result kinds it left out (of which datasets, and why), and
// the datasets whose series were fitted over different time windows.
#include <string>
#include <string_view>
#include <vector>

namespace kelvo::fourier {

struct RunNotesModule {
  // scratch: why the analysis in hand failed, as the reader that failed gives it
  std::string reason;
  // the notes of the run, in the order they arose; each becomes one "WARNING: " line
  std::vector<std::string> notes;
  // per dataset (index dataset - 1): the fitting window of its first series
  struct Window {
    bool set = false;
    float first = 0, last = 0, dt = 0;
    std::string file;
  };
  std::vector<Window> windows;
};
extern RunNotesModule run_notes;  // a test resets it with run_notes = {}

// The reason of the failure in hand (the last one given stands).
void note_reason(std::string text);
// The reason given since the last call, or `otherwise` when none was; the reason is cleared.
[[nodiscard]] std::string take_reason(std::string_view otherwise);
// One note for the last lines of the listing.
void add_note(std::string text);
// The fitting window (first and last sample time, s) of a series of dataset idat whose records
// are dt apart. The first window of a dataset is kept; a later one that ends elsewhere by more
// than half a record step, or starts elsewhere by more than that and the NFILTER - 1 records a
// thinned window may reach back further, is reported on the listing at once and noted.
void note_window(int idat, std::string_view file, float first, float last, float dt);
// The notes on the listing, each "WARNING: " and its text.
void write_run_notes();

}  // namespace kelvo::fourier
