#pragma once
// The result kinds a kelvo_fourier run analyses, and the selected pressure points tied to the
// panel model: the nearest panel of every point and, from an all-panel pressure file, the
// pressure histories of those panels in a "_sel" file.
#include <array>
#include <string>

#include "platform/farray.hpp"

namespace kelvo::fourier {

struct ResultKinds {
  bool FORCES_ON = true, MOTIONS_ON = true;
  int NPF = 0;   // point forces
  int NRM = 0;   // relative-motion points
  int NWE = 0;   // wave-elevation points
  int NOFF = 0;  // off-body points
  int NSEC = 0;  // sections of the global loads
  std::array<int, 3> NSEC_DIR{};
  int NSEL = 0;  // selected pressure points
};
extern ResultKinds result_kinds;  // a test resets it with result_kinds = {}

void select_pressures();

// The panels of the solver's panel-geometry file: their count, then per panel the four corners
// (x, y, z each), the centroid, the normal and the area, one list-directed record each.
struct PanelGeometry {
  int np = 0;
  FArray<float, 3> corners;  // (4, 3, np): corner, coordinate
  FArray<float, 2> centroid, normal;
  FArray<float, 1> area;
};
// Reads the file open on the unit; 0, or -1 with message naming the file, the line and the
// panel where it ends early or cannot be read.
[[nodiscard]] int read_panel_geometry(int unit, const std::string& file, PanelGeometry& g, std::string& message);

// The nearest panel of every selected point of dataset n (the points moved into the global
// frame of dataset 1's panel model in place); NSEL = 0 when the pressure-geometry file is missing.
void find_panel(int n);
// The pressure histories of the matched panels of dataset n, from its all-panel pressure file
// (named by FILEPRESS on entry) into the "_sel" file (named by FILEPRESS on return).
void make_pr2file(int n);

// v in the form std::to_chars gives with chars_format::scientific and precision d (1 to 8):
// sign, one digit, the point, d digits rounded to nearest (ties to even), 'e', the exponent's
// sign and two digits. Exact, without the general conversion; false for a value it leaves to
// that (zero, not finite, or below 1e-18 or from 1e21 on in magnitude). out holds 16 characters.
[[nodiscard]] bool scientific_digits(float v, int d, char* out, int& len);

// A name with the suffix written at the first blank of its field of len characters, at
// position last at the latest.
[[nodiscard]] std::string suffix_at_first_blank(const std::string& name, std::string_view suffix, std::size_t len,
                                                std::size_t last);

}  // namespace kelvo::fourier
