#pragma once
// The checks of the datasets of a kelvo_fourier run: which runs may be analysed together, the
// frequencies of every dataset's wave components and the record length its analysis needs,
// and the comparison table of the datasets that remain.
namespace kelvo::fourier {

// Forced-motion runs only with forced-motion runs, at 90 degrees; removes the others.
void check_combination();
// The environment check of dataset n; skip is set when the dataset cannot be analysed.
void check_dataset(int n, bool& skip);
// The environment check of dataset n as the main program runs it over all datasets: the
// heading line before dataset 1, the dataset's line, and "0" as its input name when skipped.
void environment_check(int n);
// The comparison table of the physical parameters of the datasets.
void print_datasets();

}  // namespace kelvo::fourier
