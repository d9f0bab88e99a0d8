#pragma once
// Drag boxes: the namelist group DRAG_INP of the file named by FILE_DRAG, read once at start-up
// and echoed to the namelist echo file. The table stays in module storage for the rest of the
// run.
#include <string_view>

#include "platform/farray.hpp"
#include "platform/fio.hpp"

namespace kelvo::solver {

// One drag box: extent and centre along x, y and z, drag coefficients and areas; the order of
// the members is the order in which values given for a whole record are assigned.
struct DragBox {
  float X_MIN = 0, X_CEN = 0, X_MAX = 0;
  float Y_MIN = 0, Y_CEN = 0, Y_MAX = 0;
  float Z_MIN = 0, Z_CEN = 0, Z_MAX = 0;
  float CDX = 0, CDY = 0, CDZ = 0;
  float AX = 0, AY = 0, AZ = 0;
};

inline constexpr int MAX_DRAG_BOXES = 100;

struct DragInpModule {
  // fixed once read
  int NDRAGBOX = 0;                        // not compared with the records given
  FArray<DragBox, 1> DB{MAX_DRAG_BOXES};   // DB(1:100)
  int unit = 0;                            // unit the file was read on
};
extern DragInpModule drag_inp;  // a test starts with drag_inp = {}

// The group DRAG_INP bound to m.
fio::NmlGroup drag_inp_group(DragInpModule& m);

// Reads DRAG_INP from file (trailing blanks ignored) and echoes it on message_unit. A file that
// cannot be opened, a faulty group or one that is missing or incomplete end the run (status
// 0) after their lines on message_unit and the listing.
void get_drag_namelist(int message_unit, std::string_view file);

}  // namespace kelvo::solver
