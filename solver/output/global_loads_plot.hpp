#pragma once
// The global sectional loads of the run as 2-D plot series of the viewer file: at the end of the
// run every load component of every cut of the x, y and z load files, sampled at the animation
// steps, becomes one series over time.
#include <string>

namespace kelvo::solver {

struct GlobalLoadsPlotArgs {
  int lu = 6;                      // listing
  int units[3] = {31, 32, 33};     // the total load files of the x, y and z cuts, open
  int layout = 0;                  // IFORM: 0 three header lines, per cut one line of time, x, y, z and
                                   // six loads; 1 one header line, per time the time and six loads per
                                   // cut over continuation lines
  int first = 1, interval = 1;     // the first animation step and the step interval, in time records
  int e = 0;                       // animation steps: the points of every series
  int w[3] = {0, 0, 0};            // cuts per direction (0: no file, no series)
};

// Series name of component j of cut I in direction u: "L", u, I in two columns, j.
[[nodiscard]] std::string global_load_series_name(int u, int I, int j);

// Reads the kept time records of every direction first; when all of them hold e records, writes
// the plot block of 6 (w1 + w2 + w3) series, directions, cuts and components in that order. A
// direction with fewer records gets its two messages on the listing, and no plot block is written.
void GLOBAL_LOADS_PLOT(const GlobalLoadsPlotArgs& a);

// The end-of-run entry: the cut counts and IFORM of the run's input, the units of the total
// load files and the animation steps of the main program.
void global_loads_plot_end_step();

}  // namespace kelvo::solver
