#pragma once
// The pressure-geometry table of the dry panels: per height level a scattered set of horizontal
// points with five flow coefficients, and per dry panel and level four coefficient vectors A, B,
// C, D. Read once before the time loop (and, without MEM_GEOPRESS, again in every pass), and
// interpolated at the local wave height of every dry panel that the wave reaches.
#include <string>

#include "platform/farray.hpp"

namespace kelvo::solver {

struct GeopressModule {
  // fixed after get_geo
  int lis = 6, unit = 0, nlev = 0, npan = 0, maxpts = 0;
  bool mem = false;
  float dz = 0;
  std::string file;           // for the messages
  FArray<int, 1> npts;        // (nlev)
  FArray<float, 3> xy;        // (2, maxpts, nlev)
  FArray<float, 3> t;         // (5, maxpts, nlev)
  FArray<float, 3> A, B, C, D;  // (3, nlev, npan), or (3, nlev, 1): one panel at a time
};
extern GeopressModule geopress_state;  // a test starts with geopress_state = {}

// Reads the table on the open unformatted unit (rewound first). A panel count other than
// npan_dry stops the run with its lines on debug.log; a level with fewer than two points and a
// table that ends inside a record stop it with a message naming the file on the listing.
void get_geo(int lis, int unit, const std::string& file, bool MEM_GEOPRESS, int npan_dry, GeopressModule& g);

struct PgeoArgs {
  int offset = 0, npan_dry = 0;  // dry panel i is entry offset + i of xcte and xctm
  float TSTEP = 0;
  const FArray<float, 2>& xcte;     // (3, panels)
  const FArray<float, 2>& xctm;     // (3, panels)
  const FArray<float, 2>& dry_rec;  // (7, npan_dry): word 1 not 0 when the wave reaches the panel
  const FArray<float, 1>& wave_h;   // (2 npan_dry): entry npan_dry + i the elevation at panel i
  FArray<float, 2>& tcoef;          // (5, npan_dry)
  FArray<float, 2>& avec;           // (3, 2 npan_dry): previous A, then current A
  FArray<float, 2>& adot;           // (3, npan_dry)
  FArray<float, 2>& bvec;
  FArray<float, 2>& cvec;
  FArray<float, 2>& dvec;
};
// The coefficients of every reached dry panel at its wave height: level by the height above the
// panel centre, the two nearest table points of the level weighted by each other's squared
// distance, linear between levels; a height above the table warns on debug.log and takes the
// top level.
void get_pgeo(PgeoArgs& a, GeopressModule& g);

}  // namespace kelvo::solver
