#pragma once
// The files of a solver run that the input phase opens besides its own: the ship-parameter
// file, the constant-memory flow file, the names of the animation files and the off-body
// journal files. The series files of the result output are opened by their writers.
#include <string>
#include <vector>

#include "input/kelvo_inp_items.hpp"

namespace kelvo::solver {

inline constexpr int CSTMF_UNIT = 20;

struct ResultFilesArgs {
  input::KelvoInp* items = nullptr;   // SHIPPAR, FILE_CSTMF (IBERNOULLI is set), ANIMTYPE, FILEWP, FILEJOU, FILESTATUS
  std::string prefix;
  int* anim_first_step = nullptr;
};

struct ResultFilesModule {
  // fixed once the files are open
  int shippar_unit = 0;               // 0: no ship-parameter file
  int cstmf_unit = 0;                 // 0: no constant-memory flow file
  int memflow_file_existed = 0;       // 1: the file was there before the run
  std::vector<std::string> animation_files;  // the seven text animation files of "byu"
  std::string viewer_file;            // FILEWP + ".vtf" for "vtf"
  int offbody_flag = 0;               // 1: the off-body journals are open
  int offbody_units[5] = {0, 0, 0, 0, 0};
};
extern ResultFilesModule result_files;  // a test starts with result_files = {}

// Opens the files; a file that cannot be opened stops the run with its name on the listing.
void FILES(const ResultFilesArgs& a);

}  // namespace kelvo::solver
