#pragma once
// The records of the kinematics series that the negative wave models write at one point
// (kelvoAiry.dat of -3, kelvoSWD.dat of -9) and to the listing: header lines, series records and
// the motion-file records of the elevation.
#include <string>

namespace kelvo::waves::detail {

// The kinematics of one record.
struct SeriesKin {
  float eta = 0, vel[3] = {}, acc[3] = {}, phit = 0, slope[2] = {};
};

// Factors of one record's columns: elevation, velocity, acceleration, d phi/dt.
struct SeriesScales {
  float length, vel, acc, phit;
};

// The header line of the series at the point (file: the last label two blanks longer).
void series_point_header(int unit, bool file);
// The header line of the series at the still-water level.
void series_surface_header(int unit);
// One record: the time in seconds, then the values times the scales (slopes unscaled);
// formats (F6.2,F12.5,3F12.5,3F12.5,G18.5) and, with the slopes, (..., 3G18.5).
void series_record(int unit, bool surface, float seconds, const SeriesKin& k, const SeriesScales& s);
// A motion-file record: the time, six zero motions and the elevation in metres; nothing when
// the run has no motion file (unit 0).
void series_motion_record(int unit, float seconds, float eta_m);
// Each of the writers above stops the run when its record cannot be written, through
// series_write_failed.

// A failed write of a series: "ERROR: Not able to write into file." and the reason naming the
// file on the listing (unit 6), on standard error as well when the listing cannot take them;
// then the stop.
[[noreturn]] void series_write_failed();
// The end of a run whose result is its wave series: the series unit closed (0: none), a close
// that fails stopping as a failed write does, then "FINISHED: SUCCESS" on the listing and the
// normal end of the run.
[[noreturn]] void end_series_run(int listing, int series_unit);

}  // namespace kelvo::waves::detail
