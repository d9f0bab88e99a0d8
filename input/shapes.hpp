#pragma once
// Shape files of the flexible modes and their (t, f) tables.
#include <string>
#include <string_view>
#include <vector>

#include "panel_model/modes.hpp"

namespace kelvo::input {

// Reads the shape file of every flexible mode 7..nmot (names(0) for mode 7) into the mode
// table and fixes the shape frame p' = M p + T from the placement (Tx, Ty, Tz, phi, theta, psi).
void GET_SHAPES(int msg_unit, int read_unit, int nmot, const std::vector<std::string>& names, float Tx, float Ty,
                float Tz, float phi, float theta, float psi);

// Reads the (t, f) pairs of a shape file open on read_unit and positioned after its type.
void READ_FT(int read_unit, int msg_unit, std::string_view file, panel_model::ShapeRecord& table);

using panel_model::FT_INTERPOLATE;

}  // namespace kelvo::input
