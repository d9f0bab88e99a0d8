#pragma once
// Conversion of the text animation files of a "byu" run into their binary form.
//
// Text file: N (records) and M (items per record), then N records of q M numbers in free
// form (q = 3 for vector files, 1 for scalar files). Binary file, little-endian and without
// record markers: int32 1, int32 N, int32 M, then every record's q M values as float32; the
// three header words are written with the first record, so N = 0 gives an empty file.
#include <string>
#include <string_view>
#include <vector>

namespace kelvo::solver {

// Converts one file; the log "convert.log" in the working directory is replaced by every
// call. Returns true when the whole file was converted. A text file that cannot be opened or
// read (short, or a number that does not read) is named in the log and the binary file is not
// left behind.
[[nodiscard]] bool convert_vec_to_binary(std::string_view input, std::string_view output, int q);

// One text animation file of the run, its binary file and its values per item.
struct AnimationConversion {
  std::string text;
  std::string binary;
  int q = 1;
};
// The seven files of a "byu" run for the animation file name (FILEWP without trailing blanks):
// "totwave.vec", "incwave.vec", "radwave.vec" (3 values per item), "totpres.scl",
// "fkrpres.scl", "radpres.scl", "velnormal.scl" (1), to "<name>_totwave.vec" and so on.
[[nodiscard]] std::vector<AnimationConversion> animation_conversions(std::string_view animation_name);

// At the end of a "byu" run: every text file that exists is converted, and removed only when
// its conversion completed (its data is kept otherwise). Returns the files that were kept.
std::vector<std::string> convert_animation_files(const std::vector<AnimationConversion>& files);

}  // namespace kelvo::solver
