#pragma once
// The output files of kelvo_stru (the load files and the load-case description) are written
// under their final names followed by ".part" and take their final names together when the
// run is complete, so that a file under a final name is always whole: after a failure the
// working files are removed, and a kill leaves only them.
#include <string>
#include <vector>

namespace kelvo::stru {

struct StagedFiles {
  // state of the run: the final names of the files being written, in the order staged
  std::vector<std::string> finals;
};
extern StagedFiles staged_files;  // a test fixture starts with staged_files = {}

inline constexpr const char* STAGED_SUFFIX = ".part";

// The working name of final (removed when the run is interrupted by a signal).
[[nodiscard]] std::string stage_file(const std::string& final_name);
// final is no output of the run after all: its working file is forgotten (the caller has
// deleted it).
void unstage_file(const std::string& final_name);
// Every staged file takes its final name; an older file of that name becomes <name>.bak.
// 0, or -1 with message naming the file and the reason when a rename fails (what is left
// under working names is then removed).
[[nodiscard]] int commit_staged_files(std::string& message);
// Removes every working file (the run failed).
void discard_staged_files();

}  // namespace kelvo::stru
