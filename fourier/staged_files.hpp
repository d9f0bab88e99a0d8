#pragma once
// The result files of a run (the text tables and the two interface files) are written under a
// temporary name, their own name followed by ".part", and take their own names together once
// the run is complete. A run that stops, or is ended by SIGTERM or SIGINT, removes them; a run
// killed outright leaves only temporaries, which the next run replaces. A file under its own
// name is therefore always the complete result of one run.
#include <string>
#include <vector>

namespace kelvo::fourier {

struct StagedFile {
  int unit = 0;
  std::string name;  // the name the complete file takes
};

struct StagedFilesModule {
  std::vector<StagedFile> files;  // in the order opened
};
extern StagedFilesModule staged_files;  // a test resets it with staged_files = {}

// The temporary name under which a result file is written.
[[nodiscard]] std::string partial_name(const std::string& name);

// Opens the result file `name` on the unit for writing under its temporary name. An older file
// of that name becomes name + ".bak" at once, as every file the program creates (the run stops
// with status 1 when that rename fails); a temporary left by a killed run is replaced. ios: 0 or
// the error number of the open.
void open_result_file(int unit, const std::string& name, int& ios);
// One staged file given up: its unit closed and its temporary removed.
void discard_result_file(int unit);
// Every staged file given up (a run that did not complete).
void discard_result_files();
// The run is complete: every staged file is closed and takes its name. 0, or -1 with message
// naming the file and the reason when one could not (the others are then given up as well).
[[nodiscard]] int commit_result_files(std::string& message);

}  // namespace kelvo::fourier
