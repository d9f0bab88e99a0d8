#pragma once
// The analyses of the point-result files of a dataset: one line per point and time step
// (layout 0), or one record per time step (layout 1, also the all-panel pressures of the load
// transfer). Both give per series the mean and the transfer function at the run's frequencies.
#include <string>

#include "fourier/result_arrays.hpp"
#include "platform/farray.hpp"

namespace kelvo::fourier {

inline constexpr int POINT_FILE_UNIT = 20;

// Layout 0: npoint point lines per step, each the time, three coordinates and nval values.
void analysis(int lun, const std::string& file_name, int nval, int nheader, int npoint, FArray<float, 1>& mean,
              FArray<cfloat, 2>& tf, int offset, int idat, bool calm, int& status);
// Layout 1: one record per step, the time and ncol values, thinned by the run's filter.
void analysis_ld(int lun, const std::string& file_name, int ncol, int nheader, FArray<float, 1>& mean,
                 FArray<cfloat, 2>& tf, int offset, int idat, bool calm, int& status);

}  // namespace kelvo::fourier
