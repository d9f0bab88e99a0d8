#pragma once
// The layouts of the two files kelvo_snapshots writes and kelvo_stru reads: the records of the
// result interface file <PREFIX>G1.KTF (their names and number of words) and the section-load
// file <PREFIX>_HsOutPut. Word numbers count from 1; word 1 is the record's own length except
// where noted.
#include <string_view>

#include "platform/rounded_pi.hpp"

namespace kelvo::results::snapshot_layout {

// File names: prefix + name + extension.
inline constexpr std::string_view RESULT_NAME = "G1";
inline constexpr std::string_view RESULT_EXTENSION = ".KTF";
inline constexpr std::string_view SECTION_LOAD_NAME = "_HsOutPut";

// Rotations of the solver's series are in degrees; the file holds radians with this factor
// (3.1415925 is one unit in the last place below pi).
inline constexpr float DEG_TO_RAD = rounded_pi::kPiLow / 180.0f;

// Head records.
inline constexpr std::string_view IDENT = "IDENT", DATE = "DATE", TEXT = "TEXT";
inline constexpr std::string_view WGLOBDEF = "WGLOBDEF";  // 4: gravity * s, density * m / s^3, 0
inline constexpr std::string_view WBODCON = "WBODCON";    // 7
inline constexpr std::string_view WBODY = "WBODY";        // 32: particulars, points, rotation, offsets
inline constexpr std::string_view WDRESREF = "WDRESREF";  // 7: i, 1, 1, 3, i, time of instant i
inline constexpr std::string_view W1POINT = "W1POINT";    // 7: 1, j, 1, x, y, z
inline constexpr std::string_view W1PANEL = "W1PANEL";    // 25: 1, k, 1, area, k, 1, centre, normal, corners
inline constexpr int WBODY_WORDS = 32, WDRESREF_WORDS = 7, W1POINT_WORDS = 7, W1PANEL_WORDS = 25;

// Records of snapshot i.
inline constexpr std::string_view W1MOTION = "W1MOTION";  // 10: 1, i, 0, 3 translations, 3 rotations
inline constexpr std::string_view W1VELOCI = "W1VELOCI";  // 10, translations * s
inline constexpr std::string_view W1ACCELE = "W1ACCELE";  // 10, translations * s
inline constexpr std::string_view W1PANPRE = "W1PANPRE";  // 9: (i - 1) npan + k, i, 1, 1, 0, p * m / s, k, 1
inline constexpr std::string_view W1POIFOR = "W1POIFOR";  // 9: 1, i, j, 1, 0, force * m s
inline constexpr std::string_view BELOAD1 = "BELOAD1";    // 17 words, word 1 = 16: i, 1, 0, 1, beam, start,
                                                           // end, 6, 0, q, q, 0
inline constexpr std::string_view BNLOAD = "BNLOAD";      // 13 words, word 1 = 16: i, 1, 0, 0, node, 6,
                                                           // forces * m s, moments * m s^2
inline constexpr std::string_view IEND = "IEND";          // 4: 4, 2, 0, 0
inline constexpr int MOTION_WORDS = 10, W1PANPRE_WORDS = 9, W1POIFOR_WORDS = 9;
inline constexpr int BELOAD1_WORDS = 17, BNLOAD_WORDS = 13, LOAD_LENGTH_WORD = 16;

// The section-load file, list-directed, per snapshot: a line with i; a line per section: beam
// element (integer), start and end offset * s, line loads q1, q2, q3 * m; a line per node:
// forces * m s, node number (integer).
inline constexpr int SECTION_LINE_REALS = 5, NODE_LINE_REALS = 3;

}  // namespace kelvo::results::snapshot_layout
