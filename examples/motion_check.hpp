#pragma once
// Checks of a run's time series (the force and motion files of kelvo_solve: a title, a
// variables and a zone line, then one record per output step: t and the values).
#include <filesystem>
#include <string>
#include <vector>

namespace kelvo::examples {

// The records of a series, t and the values each; false with a message in error when the file
// cannot be read, a record is not numbers or has fewer than `columns`, or holds a NaN.
[[nodiscard]] bool read_series(const std::filesystem::path& file, int columns,
                               std::vector<std::vector<double>>& rows, std::string& error);

// The largest |value| of column `column` (1 = t, 2 = the first value, ...) over the records with
// t >= from; false with a message in error when the file cannot be read, a record is not
// numbers, or no record has t >= from.
[[nodiscard]] bool largest_magnitude(const std::filesystem::path& file, int column, double from, double& largest,
                                     std::string& error);

}  // namespace kelvo::examples
