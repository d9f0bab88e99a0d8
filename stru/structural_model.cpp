// The structural model database: the model interface files opened through the geometry access.
#include "stru/structural_model.hpp"

#include <cstdlib>
#include <string>

#include "database/dhs.hpp"
#include "database/md_files.hpp"
#include "database/toolkit.hpp"
#include "interface_files/geometry_access.hpp"
#include "platform/fio.hpp"
#include "stru/stru_input.hpp"
#include "stru/wave_parameters.hpp"
#include "services/messag.hpp"
#include "services/text.hpp"

namespace kelvo::stru {

// Brings up the database layer for a run and then opens the structural model on it. STRU_DB_SETUP
// fills the shared save-file values, starts the toolkit with the MD-file table and opens the
// scratch files. GM1472 later hands the model files to the geometry access under their own MD-file
// number, so the set-up has to run first. Both report through a status that is 0 on success.
StructuralModel structural_model;
SaveLoadCommon save_load_common;

namespace {

// One line through the message module with its default severity.
void message(std::string_view text) {
  services::MSGPUT(text);
  services::MSGUSE(-1);
}

}  // namespace

void STRU_DB_SETUP(int& status) {
  // the library's message lines go to the listing whatever its print unit
  database::dhs_messages.line_printer = PRINT_LINE;
  SaveLoadCommon& c = save_load_common;
  // Clears the error word and the block left by an earlier call, so a repeated set-up starts from
  // the defaults.
  c = {};
  c.print_unit = STRU_LISTING_UNIT;
  c.limits[0] = 100000;
  c.limits[1] = 20000;
  c.units[0] = 11;
  c.units[1] = 19;
  c.first_file = 99991;
  status = 0;
  int nunits = 100;
  const int sizes[2] = {10, 11};
  int istat = 0;
  database::KTFTOL(STRU_LISTING_UNIT, STRU_LISTING_UNIT, nunits, sizes, static_cast<int>(STRU_MD_UNITS.size()),
                   STRU_MD_UNITS.data(), istat);
  if (istat != 0) {
    fio::Writer w(STRU_LISTING_UNIT, "(A/A,I5)");
    w << " *** ERROR OPENING KTFTOOL " << "     ERROR FLAG =" << istat;
    (void)w.finish();
    status = istat;
    return;
  }
  for (std::size_t i = 0; i < STRU_MD_UNITS.size(); ++i) {
    // The sign selects the file: entry 0 holds -12, so MD-file 1 becomes scratch on unit 12, while
    // entry 3 holds 15 and MD-file 4 is passed over.
    if (STRU_MD_UNITS[i] >= 0) continue;
    int nws = 1;
    std::string scratch = "SCRATCH";
    database::MAOP02(static_cast<int>(i + 1), nws, std::abs(STRU_MD_UNITS[i]), " ", scratch);
  }
}

void GM1472(std::string_view FILPRE, int ISEANA, int file_type, int& status) {
  (void)file_type;
  namespace ifl = kelvo::interface_files;
  const int trace = structural_model.trace_level;
  if (trace > 0) message("ENTERING SUBROUTINE GM1472 ");
  int st = 0;
  ifl::GEOKTN(services::trimmed(FILPRE), ISEANA, MODEL_DATABASE, MODEL_UNIT, st);
  // Runs only after GEOKTN succeeded; a failure of either call leaves through the same message and
  // status.
  if (st == 0) ifl::GEOSET(" ", MODEL_DATABASE, MODEL_DATABASE, st);
  if (st != 0) {
    message("ERROR FROM OPENING KTN MODEL DATABASES");
    status = st;
    return;
  }
  if (trace >= 1) message("LEAVING SUBROUTINE GM1472 ");
  status = 0;
}

}  // namespace kelvo::stru
