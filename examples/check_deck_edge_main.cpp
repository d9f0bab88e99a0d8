// kelvo_check_deck_edge overtopping <deck-pressure file> <points> <amplitude> <period> <phase deg>
//                                   <g> <xa> <xb> <freeboard> <bulwark> <t end> <lag>
//   Exit 0 when no record before the first rise t_over of the head wave over [xa, xb] above
//   freeboard + bulwark (m above the still waterline) holds water on deck, and water comes by
//   t_over + lag.
// kelvo_check_deck_edge front <deck-pressure file> <points> <amplitude> <period> <phase deg> <g>
//                             <freeboard> <bulwark> <tolerance>
//   Exit 0 when the water front crosses the dry deck at 2 sqrt(g h0) of the sea's height h0
//   above the bulwark top, within the fraction tolerance (check_dam_break_front).
// 1 with a line that says what was found; 2 on a wrong command line.
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "examples/deck_check.hpp"

namespace {

int usage() {
  std::fprintf(stderr,
               "usage: kelvo_check_deck_edge overtopping <file> <points> <amplitude> <period> <phase> <g> <xa> <xb> "
               "<freeboard> <bulwark> <t end> <lag>\n"
               "       kelvo_check_deck_edge front <file> <points> <amplitude> <period> <phase> <g> <freeboard> "
               "<bulwark> <tolerance>\n");
  return 2;
}

}  // namespace

int main(int argc, char** argv) {
  using namespace kelvo::examples;
  if (argc < 2) return usage();
  const bool overtopping = std::strcmp(argv[1], "overtopping") == 0, front = std::strcmp(argv[1], "front") == 0;
  if (!(overtopping && argc == 14) && !(front && argc == 11)) return usage();
  const int points = std::atoi(argv[3]);
  const HeadWave wave{std::atof(argv[4]), std::atof(argv[5]), std::atof(argv[6]), std::atof(argv[7])};
  std::string error;
  if (overtopping) {
    const double xa = std::atof(argv[8]), xb = std::atof(argv[9]), top = std::atof(argv[10]) + std::atof(argv[11]);
    const double t_over = first_rise_above(wave, xa, xb, top, std::atof(argv[12]));
    if (t_over < 0) {
      std::fprintf(stderr, "%s: the sea never rises above the bulwark top %g m in the run\n", argv[2], top);
      return 1;
    }
    double first_wet = -1;
    if (!check_dry_until(argv[2], points, t_over, first_wet, error)) {
      std::fprintf(stderr, "ERROR: %s\n", error.c_str());
      return 1;
    }
    const double lag = std::atof(argv[13]);
    if (first_wet < 0 || first_wet > t_over + lag) {
      std::fprintf(stderr, "%s: no water on deck by t = %g s though the sea rises above the bulwark top at t = %g s\n",
                   argv[2], t_over + lag, t_over);
      return 1;
    }
    std::printf("%s: the sea rises above the bulwark top %g m at t = %g s, the first water on deck at t = %g s\n",
                argv[2], top, t_over, first_wet);
    return 0;
  }
  DamBreakFront found;
  if (!check_dam_break_front(argv[2], points, wave, std::atof(argv[8]) + std::atof(argv[9]), std::atof(argv[10]),
                             found, error)) {
    std::fprintf(stderr, "ERROR: %s\n", error.c_str());
    return 1;
  }
  std::printf("%s: front %.4g m/s over %d points, 2 sqrt(g h0) = %.4g m/s for h0 = %.4g m\n", argv[2], found.speed,
              found.points, found.ritter, found.h0);
  return 0;
}
