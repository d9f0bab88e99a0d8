#pragma once
// Auxiliary routines of the structural load transfer: regular-wave parameters from any one of
// them, an index sort of reals, and the message-line printer of the listing.
#include <span>
#include <string>

namespace kelvo::stru {

// Completes a regular wave from value of the quantity `kind` (0 wave length, 1 period, 2
// angular frequency, 3 wave number), the water depth (not above small: deep water) and g.
// value not above small or another kind: all four outputs 0. For periods and frequencies the
// dispersion relation is solved and status receives its iteration count (failure: all 0).
void WAVE_PARAMETERS(float value, int kind, float depth, float g, float small, float& length, float& period,
                     float& omega, float& k, int& status);

// Sorts values(1:n) in place (option 1 ascending, any other descending; equal values are
// exchanged when descending) by pairwise exchanges; index(i): the position the i-th sorted
// value had before.
void SORT_INDEX(int option, int n, std::span<float> values, std::span<int> index);

// Prints text on unit 6 (the listing): at most 131 characters, with a warning before a text
// longer than 132; then blanks text.
void PRINT_LINE(std::string& text);

}  // namespace kelvo::stru
