#pragma once
// The structural model of kelvo_stru: GM1472 opens the model interface files <FILPRE>T<ISEANA>.FEM
// (and the superelements below) as the model database, MD-file 4, and sets up the geometry
// access through which the driver walks superelements, nodes and elements.
//
// The set-up of the database library before it (STRU_DB_SETUP: the data-handling common, the
// toolkit start with the program's eight MD-files and the scratch files) is not part of this
// file.
#include <string_view>

namespace kelvo::stru {

inline constexpr int MODEL_DATABASE = 4;  // MD-file of the structural model
inline constexpr int MODEL_UNIT = 31;     // unit of the model interface files

struct StructuralModel {
  // fixed for the run: above 0 the entry and exit of GM1472 are written to the listing
  int trace_level = 0;
};
extern StructuralModel structural_model;  // a test fixture starts with structural_model = {}

// Opens the model FILPRE with top-level superelement ISEANA; status 0, or the non-zero status
// of the geometry access after "ERROR FROM OPENING KTN MODEL DATABASES". The file type is kept
// for the caller's interface; the toolkit finds the form of the files itself.
void GM1472(std::string_view FILPRE, int ISEANA, int file_type, int& status);

}  // namespace kelvo::stru
