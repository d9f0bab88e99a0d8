// The files the input phase opens besides its own.
#include "solver/result_files.hpp"

#include <filesystem>

#include "input/input_files.hpp"
#include "platform/file_helpers.hpp"
#include "platform/fio.hpp"
#include "platform/stop.hpp"
#include "solver/arrays.hpp"
#include "solver/solve_main.hpp"
#include "solver/solve_steps.hpp"

namespace kelvo::solver {

// Opens or names the extra files the input items ask for, and keeps their units, names and flags
// in one shared record. FILES handles the ship-parameter, memory-flow and animation items in turn,
// leaving the defaults where an item is not given, then runs the off-body step every time.
// Animation names are appended, so the record must start empty.
ResultFilesModule result_files;

void FILES(const ResultFilesArgs& a) {
  ResultFilesModule& rf = result_files;
  input::KelvoInp& in = *a.items;
  if (given(in.SHIPPAR)) {
    rf.shippar_unit = GET_FREE_UNIT();
    open_formatted_or_stop(rf.shippar_unit, trimmed(in.SHIPPAR), "REPLACE");
  }
  if (given(in.FILE_CSTMF)) {
    list_line(LISTING_UNIT, "Warning: when constant memory flow is to be");
    list_line(LISTING_UNIT, "         handled, ibernoulli is forced as 3.");
    // Written into the caller's items, so whatever reads them after this call sees 3.
    in.IBERNOULLI = 3;
    const std::string name = trimmed(in.FILE_CSTMF);
    std::error_code ec;
    // Has to precede the open, which can itself create the file. A failed query fills ec instead
    // of throwing and counts as absent, so the status becomes NEW.
    rf.memflow_file_existed = std::filesystem::exists(name, ec) ? 1 : 0;
    arrays.memflow_file_existed = rf.memflow_file_existed;
    rf.cstmf_unit = CSTMF_UNIT;
    open_formatted_or_stop(CSTMF_UNIT, name, rf.memflow_file_existed ? "OLD" : "NEW");
  }
  const std::string anim = trimmed(in.ANIMTYPE);
  if (given(in.FILEWP)) {
    const std::string wp = trimmed(in.FILEWP);
    if (anim == "byu") {
      // With FILEWP "run1" the first name is "run1_totwave.vec"; nothing is opened here.
      for (const char* ext : {"_totwave.vec", "_incwave.vec", "_radwave.vec", "_totpres.scl", "_fkrpres.scl",
                              "_radpres.scl", "_velnormal.scl"})
        rf.animation_files.push_back(wp + ext);
    } else if (anim == "vtf") {
      rf.viewer_file = wp + ".vtf";
    }
  }
  rf.offbody_units[0] = GET_FREE_UNIT();
  rf.offbody_units[1] = GET_FREE_UNIT();
  rf.offbody_units[2] = GET_FREE_UNIT();
  rf.offbody_units[3] = GET_FREE_UNIT();
  rf.offbody_units[4] = JOUXOFF_UNIT;
  int ierr = 0, ioff = 0;
  input::OPEN_JOU_FILES_OFF(LISTING_UNIT, rf.offbody_units, in.FILEJOU, in.FILESTATUS, ierr, ioff);
  if (ierr < 0) stop_with_message({"ERROR: Could not open offbody point jou-file", "       " + fio::last_iomsg()});
  rf.offbody_flag = ioff;
  offbody_arrays.jou_files_open = ioff == 1;
}

}  // namespace kelvo::solver
