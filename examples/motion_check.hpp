#pragma once
// Checks of a run's time series (the force and motion files of kelvo_solve: a title, a
// variables and a zone line, then one record per output step: t and the values).
#include <filesystem>
#include <string>

namespace kelvo::examples {

// The largest |value| of column `column` (1 = t, 2 = the first value, ...) over the records with
// t >= from; false with a message in error when the file cannot be read, a record is not
// numbers, or no record has t >= from.
[[nodiscard]] bool largest_magnitude(const std::filesystem::path& file, int column, double from, double& largest,
                                     std::string& error);

}  // namespace kelvo::examples
