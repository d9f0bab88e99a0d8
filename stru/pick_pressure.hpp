#pragma once
// The solver's panel-pressure time history: a header line (columns 18 to 23 the panel count),
// then per time step the time and one pressure a panel, free-format. PICK_PRESSURE_RECORD moves
// forward through it to the record nearest a requested time.
#include <string>
#include <string_view>
#include <vector>

namespace kelvo::stru {

inline constexpr int PRESSURE_HISTORY_UNIT = 21;
inline constexpr int TH_PANEL_COUNT = -1102;  // the header's panel count is not the model's

struct PressureHistory {
  // state of the run: the file stays open on unit 21 after the last record read
  std::string file;
  std::vector<float> P_CUR, P_PICK;  // pressures of the last record read and of the last pick
  float T_CUR = 0.0f;
  float HALF_STEP = 0.0f;            // half the time between the first two records
};
extern PressureHistory pressure_history;  // a test fixture starts with pressure_history = {}

// Opens the file, checks its panel count against npanel (TH_PANEL_COUNT when they differ),
// takes HALF_STEP from the first two records and stands on the first one. Stops the run
// (status 0) when the file cannot be opened or its first records cannot be read.
[[nodiscard]] int open_pressure_history(std::string_view file, int npanel);

// The nearer of the last two records looked at for time t (the earlier on a tie) into P_PICK;
// status 0. Stops the run when the file ends or a record cannot be read.
void PICK_PRESSURE_RECORD(float t, int& status);

}  // namespace kelvo::stru
