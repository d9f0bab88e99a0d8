#pragma once
// The load-transfer driver TOVRE: the wave loads read from the result file mapped onto the
// structural model, one load interface file L<type>.FEM per superelement type of the model's
// hierarchy. Each file holds IDENT and DATE, the element pressure loads of every occurrence (the
// panel matched to each loaded face) after the rigid-body loads, the slender-element loads of the time-domain results and
// IEND. At the end the listing receives the grand total of elements that matched no panel and,
// with the fluctuating gravity, the sums of the loads written.
//
// Load cases: occurrence o of n, result set j (instant or heading and wave length):
// 1 + (o - 1) + n (j - 1).
#include <string>
#include <vector>

#include "stru/pressure_loads.hpp"

namespace kelvo::stru {

inline constexpr int LOAD_FILE_UNIT = 33;

// Statuses of TOVRE.
inline constexpr int DRIVER_TANKS = -1, DRIVER_PRESSURE_LOADS = -2, DRIVER_FILE_NAME = -3, DRIVER_OPEN = -4, DRIVER_WRITE = -5,
                     DRIVER_TRANSFORMATION = -6, DRIVER_LOADED_FACES = -7, DRIVER_CLOSE = -8, DRIVER_TANK_SETUP = -11;

// What STRU_MAIN hands to the driver.
struct DriverOptions {
  std::string FILPRE;             // prefix of the model and of the load files
  std::string file_type = ".FEM";
  int unit = LOAD_FILE_UNIT;
  bool LFORM = false;             // formatted load files
  bool fluctuating_gravity = true;
  bool tanks = false;             // NTNK > 0: tank pressures of the model's tank load cases
  float waterline = 0.0F;
  PressureLoadOptions pressure;   // tolerances, waterline treatment, WAVEAM, NON_COMPLEX, LIN_SNAP
  int MOR_TOPSEL = 0;             // superelement type of the slender-element loads
  float froude = 0.0F;            // of the result file
  std::string program, version, release;   // for the DATE records
};

// What the driver found.
struct DriverResult {
  int status = 0;
  int unmatched = 0;              // grand total of elements without a matching panel
  int loaded = 0;                 // elements whose faces took the pressure loads (matched or not)
  int files = 0;                  // load files written
};

// Runs the driver on the model opened by GM1472 and the results of RESTORE_HYDRO_RESULTS;
// listing on unit 6. The load files are written under working names (staged_files.hpp).
void TOVRE(const DriverOptions& options, DriverResult& result);

// The image codes of the pressure entries of a pressure layout (1, 2 or 3: one, two or four
// entries a panel): one code per image, model, mirror in y = 0, half turn, mirror in x = 0.
[[nodiscard]] std::vector<int> image_codes(int layout);

// The panel geometry of the result file as the panel matching takes it.
void panels_of_results(PanelGeometry& panels);

}  // namespace kelvo::stru
