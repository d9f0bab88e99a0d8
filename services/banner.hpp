#pragma once
// The banner page at the head of every listing.
#include <string_view>

namespace kelvo::services {

struct ProgramTexts;

// Lays out the banner of the style ("SHORT"; "NONE" prints nothing) and writes it on unit.
void BANNER(int unit, const ProgramTexts& texts, std::string_view style);
// Flag 0: writes text as one record on the standard listing unit; any other flag: nothing.
void BANNER_LINE(int flag, std::string_view text);

}  // namespace kelvo::services
