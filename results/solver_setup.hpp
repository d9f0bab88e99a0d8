#pragma once
// What a post-processing program needs to know about a finished solver run, read in one call:
// the solver's input items, the header and part list of the hull's panel-model file and the
// body particulars of the ship-particulars file.
#include <array>
#include <string>

#include "platform/farray.hpp"

namespace kelvo::results {

inline constexpr int SETUP_FILE_UNIT = 11;  // each of the three files in turn
inline constexpr int SETUP_LOG_UNIT = 7;    // the echo of the solver's input

// Statuses of READ_SOLVER_SETUP.
inline constexpr int SETUP_NO_INPUT = -10;
inline constexpr int SETUP_NO_TVG = -20;
inline constexpr int SETUP_NO_PARTICULARS = -30;
inline constexpr int SETUP_NO_MEMORY = -99;

// Lines of the particulars file counted after the NPART part lines; the file must hold at
// least NPART + PARTICULAR_LINES lines.
inline constexpr int PARTICULAR_LINES = 35;

struct SolverSetup {
  // placed by the caller before the call: the solver's input file, with its extension
  std::string input_file = std::string(200, ' ');

  // fixed by the call: the solver's input items that the post-processing uses (file names are
  // 200-character fields, "0" when not given), and what is derived from them
  float GRAV = 0, DENSITY = 0;
  int MODE = 0, IFORM = 0, MOR_TOPSEL = 0, IRESTYP = 0, IRUD = 0;
  float XMTN = 0, YMTN = 0, ZMTN = 0;  // the reference point
  std::string FILEPR, FILEMOT, FILEPF, SHIPPAR, FILE_TVG;
  std::string AUX_FORCE_FILE;          // derived by GET_INPUT_LOADS
  int MODE_CLASS = 0;                 // 3: MODE 0, 2: MODE 7, 1 otherwise
  int NFORCE_POINTS = 0;              // IRUD + 2
  FArray<float, 2> FORCE_POINTS;      // (3, NFORCE_POINTS): the rudders, then twice the origin

  // the panel model's header
  std::string TVG_TITLE = std::string(80, ' ');
  int NPART = 0;
  float DX = 0, DY = 0, DZ = 0;       // offsets, in the file's length unit
  float HEEL = 0, TRIM = 0, ROTZ = 0; // degrees
  bool ROTATE_FIRST = false;

  // the body particulars (line NPART + k of the particulars file, columns 50 to 61)
  float PAR_LENGTH = 0;               // L + 12
  float PAR_VOLUME = 0;               // L + 16
  float PAR_AREA_1 = 0;               // L + 17
  std::array<float, 3> PAR_POINT_B{}; // L + 18 .. L + 20
  float PAR_AREA_2 = 0;               // L + 23
  float PAR_MASS = 0;                 // L + 27
  std::array<float, 3> PAR_POINT_A{}; // L + 29 .. L + 31
};
extern SolverSetup solver_setup;      // a test fixture starts with solver_setup = {}

// The solver's input on unit 11 (GET_INPUT_LOADS with the echo on unit 7), MODE_CLASS and
// FORCE_POINTS. status 0, or -10 when the input file cannot be opened.
void READ_SOLVER_INPUT(int& status);

// The solver's input, the panel-model header and part list, and the particulars. status: 0,
// -10 (input file), -20 (panel-model file), -30 (particulars file), -99 (memory). The first
// failure ends the call. A malformed header line of the panel model, a particulars file that
// ends before line NPART + 35 and a particular field without a number fail too, with a line
// on the listing that names the file, the line and what was expected.
void READ_SOLVER_SETUP(int& status);

}  // namespace kelvo::results
