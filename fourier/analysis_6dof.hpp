#pragma once
// The analysis of a six-component time-series file of a dataset (forces and moments, or
// motions, with the incident-wave elevation as the seventh column): the window that covers the
// required record length, the sample filter of "_wadd" files, the frequency band, the
// dataset's analysis frequencies, the fit into fourier_coef and the comparison with the input
// wave.
#include <array>
#include <string>

namespace kelvo::fourier {

inline constexpr int SERIES_UNIT = 11;

// status: 0 analysed; 1 the file was missing or unreadable, or the fit failed.
void analysis_6dof(int idat, const std::string& file_name, int nheader, bool mean_given,
                   const std::array<float, 6>& given_mean, int& status);

}  // namespace kelvo::fourier
