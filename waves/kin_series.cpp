#include "waves/kin_series.hpp"

#include <initializer_list>

#include "platform/fio.hpp"
#include "waves/iwave_messages.hpp"

namespace kelvo::waves::detail {

namespace {

constexpr const char* kPointRow = "(F6.2,F12.5,3F12.5,3F12.5,G18.5)";
constexpr const char* kSurfaceRow = "(F6.2,F12.5,3F12.5,3F12.5,3G18.5)";
constexpr const char* kMotionRow = "(F14.6,1P,100E14.6)";

void header(int unit, std::initializer_list<const char*> labels) {
  std::string line;
  for (const char* l : labels) line += l;
  text_line(unit, line);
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
  w << seconds << k.eta * s.length << k.vel[0] * s.vel << k.vel[1] * s.vel << k.vel[2] * s.vel << k.acc[0] * s.acc
    << k.acc[1] * s.acc << k.acc[2] * s.acc << k.phit * s.phit;
  if (surface) w << k.slope[0] << k.slope[1];
  (void)w.finish();
}

void series_motion_record(int unit, float seconds, float eta_m) {
  if (unit == 0) return;
  fio::Writer w(unit, kMotionRow);
  w << seconds;
  for (int i = 0; i < 6; ++i) w << 0.0f;
  w << eta_m;
  (void)w.finish();
}

}  // namespace kelvo::waves::detail
