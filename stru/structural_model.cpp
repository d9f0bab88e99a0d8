// The structural model database: the model interface files opened through the geometry access.
#include "stru/structural_model.hpp"

#include <string>

#include "interface_files/geometry_access.hpp"
#include "services/messag.hpp"
#include "services/text.hpp"

namespace kelvo::stru {

StructuralModel structural_model;

namespace {

// One line through the message module with its default severity.
void message(std::string_view text) {
  services::MSGPUT(text);
  services::MSGUSE(-1);
}

}  // namespace

void GM1472(std::string_view FILPRE, int ISEANA, int file_type, int& status) {
  (void)file_type;
  namespace ifl = kelvo::interface_files;
  const int trace = structural_model.trace_level;
  if (trace > 0) message("ENTERING SUBROUTINE GM1472 ");
  int st = 0;
  ifl::GEOKTN(services::trimmed(FILPRE), ISEANA, MODEL_DATABASE, MODEL_UNIT, st);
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
