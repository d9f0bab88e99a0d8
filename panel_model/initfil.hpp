#pragma once
// Opening of the solver's text result files, continuing them after a restart.
#include <string_view>

namespace kelvo::panel_model {

// Opens filnam (trailing blanks ignored) on unit as a formatted sequential file.
//  restart 0: with status filestatus; opened = 1. A failed open writes its lines to lu and
//    stops the run.
//  restart != 0: an existing file is continued (opened = 0): with nheader >= 0 it is positioned
//    after its nheader header lines and the last complete output step of nlines lines, so the
//    next line written replaces an incomplete step; with nheader < 0 at its end. A missing file
//    is created (opened = 1) and a framed warning goes to lu.
void INITFIL(int lu, int unit, std::string_view filnam, int restart, int nlines, int nheader, int& opened,
             std::string_view filestatus);

}  // namespace kelvo::panel_model
