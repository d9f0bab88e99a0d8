#pragma once
// The structural model of kelvo_stru: GM1472 opens the model interface files <FILPRE>T<ISEANA>.FEM
// (and the superelements below) as the model database, MD-file 4, and sets up the geometry
// access through which the driver walks superelements, nodes and elements.
//
// Before it, STRU_DB_SETUP prepares the database library: the values of the save-file loading's
// common, the toolkit start with the program's eight MD-files and the scratch files.
#include <array>
#include <string_view>

namespace kelvo::stru {

inline constexpr int MODEL_DATABASE = 4;  // MD-file of the structural model
inline constexpr int MODEL_UNIT = 31;     // unit of the model interface files

struct StructuralModel {
  // fixed for the run: above 0 the entry and exit of GM1472 are written to the listing
  int trace_level = 0;
};
extern StructuralModel structural_model;  // a test fixture starts with structural_model = {}

// The program's MD-files: a negative unit marks a file the program opens itself (as scratch;
// file 1 is reopened as the temporary result database), file 4 is the model.
inline constexpr std::array<int, 8> STRU_MD_UNITS = {-12, -13, -14, 15, -16, -17, -18, -19};

// The values of the save-file loading's common that this program fixes at its start.
struct SaveLoadCommon {
  int error = 0;
  std::array<int, 48> block{};
  int print_unit = 0;
  int limits[2] = {0, 0};
  int units[2] = {0, 0};
  int first_file = 0;   // first word of the file table
};
extern SaveLoadCommon save_load_common;

// The database set-up; status 0, or the toolkit's error flag after " *** ERROR OPENING
// KTFTOOL " and the flag on unit 6.
void STRU_DB_SETUP(int& status);

// Opens the model FILPRE with top-level superelement ISEANA; status 0, or the non-zero status
// of the geometry access after "ERROR FROM OPENING KTN MODEL DATABASES". The file type is kept
// for the caller's interface; the toolkit finds the form of the files itself.
void GM1472(std::string_view FILPRE, int ISEANA, int file_type, int& status);

}  // namespace kelvo::stru
