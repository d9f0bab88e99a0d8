#pragma once
// The 40 force kinds of the solver. A kind's number is the same everywhere: in the per-kind
// force and load files, in the rows of output flags IFOUT and ILOUT, in the file-unit table of
// the result files and in the order in which the output writes the kinds.
#include <string>
#include <string_view>

#include "platform/farray.hpp"

namespace kelvo::solver {

inline constexpr int kForceKinds = 40;

struct ForceKind {
  std::string_view frc_suffix;  // appended to DETFRC for the force file
  std::string_view ld_suffix;   // the kind's part of the load-file name
  std::string_view title;       // header title of the force file, trailing blanks kept
  std::string_view tag;         // debug.log tag of the force step; empty where there is none
};

// Kind k (1..40).
[[nodiscard]] const ForceKind& FORCE_KIND_TABLE(int k);

// The load-file suffixes as one block of 40 names of 40 characters each, blank-padded, in
// kind order.
[[nodiscard]] std::string load_suffix_block();

// Whether the force file of kind k is opened and written: its IFOUT flag is not 0; kinds 25
// and 26 follow the flag of kind 24, kinds 28 and 29 that of kind 27.
[[nodiscard]] bool force_file_wanted(const FArray<int, 1>& IFOUT, int k);
// Whether the load file of kind k is opened and written: its ILOUT flag is above 0.
[[nodiscard]] bool load_file_wanted(const FArray<int, 1>& ILOUT, int k);

}  // namespace kelvo::solver
