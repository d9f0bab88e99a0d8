/*
 * Writes the records of a kinematics series and ends the run, either normally or after a failed
 * write. Header and record layouts go in pairs, the surface form adding two slope columns to the
 * point form. A record that cannot be finished leads to series_write_failed, which does not
 * return, so callers need no status check.
 */
#include "waves/kin_series.hpp"

#include <initializer_list>

#include "platform/fio.hpp"
#include "platform/stop.hpp"
#include "waves/iwave_messages.hpp"

namespace kelvo::waves::detail {

namespace {

constexpr const char* kPointRow = "(F6.2,F12.5,3F12.5,3F12.5,G18.5)";
constexpr const char* kSurfaceRow = "(F6.2,F12.5,3F12.5,3F12.5,3G18.5)";
// The time stands before 1P because that scale factor would multiply an F field by ten; 0.5 in a
// later column prints as 5.000000E-01.
constexpr const char* kMotionRow = "(F14.6,1P,100E14.6)";
constexpr int kListing = 6;

void header(int unit, std::initializer_list<const char*> labels) {
  std::string line;
  for (const char* l : labels) line += l;
  if ((fio::Writer(unit, "(A)") << line).finish() != 0) series_write_failed();
}

}  // namespace

void series_point_header(int unit, bool file) {
  header(unit, {"  time=     ", "elev=       ", "vel-x=     ", "vel-y=      ", "vel-z=      ", "acc-x=      ",
                "acc-y=      ", "acc-z=     ", file ? "dphidt=      " : "dphidt=     "});
}

void series_surface_header(int unit) {
  header(unit, {"  time=     ", "elev=       ", "vel-x=     ", "vel-y=      ", "vel-z=      ", "acc-x=      ",
                "acc-y=      ", "acc-z=         ", "dphidt=           ", "gradEtaX=          ",
                "gradEtaY=          "});
}

void series_record(int unit, bool surface, float seconds, const SeriesKin& k, const SeriesScales& s) {
  fio::Writer w(unit, surface ? kSurfaceRow : kPointRow);
  // The order must follow the format: time, elevation, three velocities, three accelerations, then
  // d phi/dt.
  w << seconds << k.eta * s.length << k.vel[0] * s.vel << k.vel[1] * s.vel << k.vel[2] * s.vel << k.acc[0] * s.acc
    << k.acc[1] * s.acc << k.acc[2] * s.acc << k.phit * s.phit;
  if (surface) w << k.slope[0] << k.slope[1];
  if (w.finish() != 0) series_write_failed();
}

void series_motion_record(int unit, float seconds, float eta_m) {
  if (unit == 0) return;
  fio::Writer w(unit, kMotionRow);
  w << seconds;
  for (int i = 0; i < 6; ++i) w << 0.0f;
  w << eta_m;
  if (w.finish() != 0) series_write_failed();
}

void series_write_failed() {
  // Fetched first, since the writes below do input/output of their own.
  const std::string why = fio::last_iomsg();
  const std::string lines[2] = {"ERROR: Not able to write into file.", "       " + why};
  int status = 0;
  for (const std::string& l : lines) status |= (fio::Writer(kListing, "*") << l).finish();
  // A buffered line may fail only when it is flushed, so success is judged after this.
  if (status == 0) status = fio::FLUSH(kListing);
  if (status != 0)
    for (const std::string& l : lines) (void)fio::write_line(0, l);
  STOP_PROGRAM(0);
}

void end_series_run(int listing, int series_unit) {
  // Closed before success is reported, as pending records can still fail here.
  if (series_unit != 0 && fio::CLOSE(series_unit) != 0) series_write_failed();
  list_line(listing, "FINISHED: SUCCESS");
  END_PROGRAM();
}

}  // namespace kelvo::waves::detail
