#pragma once
// The pressure-geometry table of the dry panels: per height level a scattered set of horizontal
// points with five flow coefficients, and per dry panel and level four coefficient vectors A, B,
// C, D. Read once before the time loop (and, without MEM_GEOPRESS, again in every pass), and
// interpolated at the local wave height of every dry panel that the wave reaches.
#include <functional>
#include <string>
#include <vector>

#include "input/kelvo_inp_items.hpp"
#include "platform/farray.hpp"
#include "solver/core/run_control.hpp"

namespace kelvo::solver {

inline constexpr float GRN_HUGE = 3.4028235e38f;  // the largest single-precision value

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
  // scratch: per level a bucket grid over the points, rebuilt whenever the points are read
  struct LevelIndex {
    float x0 = 0, y0 = 0, h = 1;
    int nx = 1, ny = 1;
    struct Entry {
      int k;       // the point's number
      float t[5];  // its coefficients
    };
    std::vector<int> start;      // (nx ny + 1) first entry of each bucket
    std::vector<float> xy;       // x, y of the entries, packed for the search
    std::vector<Entry> entries;  // the points bucket by bucket, ascending numbers within a bucket
  };
  std::vector<LevelIndex> index;
  // scratch of get_pgeo with the table in memory: per dry panel its level (0: not reached), the
  // weights and the coefficients of its two levels; the searches sorted by level
  struct PgeoScratch {
    std::vector<int> level, first, fill, order;
    std::vector<float> wa, wb, t;
  } scratch;
};

// Lays the bucket grid of every level over its points (about one point per bucket), with copies of
// the points and their coefficients in bucket order.
void index_geopress_levels(GeopressModule& g);
// The nearest and the second nearest point of level j of the table to (x, y), by squared
// distance, the lower point number first among equal distances; d1, d2 their squared distances.
void nearest_two(const GeopressModule& g, int j, float x, float y, int& k1, int& k2, float& d1, float& d2);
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

// ---------------------------------------------------------------------------------------------
// Wave kinematics and pressure terms of the dry panels.

struct DrypanIwaveArgs {
  int offset = 0, npan_dry = 0;
  float t = 0;
  const FArray<float, 2>& xctm;          // (3, panels)
  const FArray<float, 2>& xcte;          // (3, panels)
  const FArray<float, 2>& panel_normal;  // (>= 3, panels)
  const FArray<int, 1>& dryflag;         // (panels) 1: the wave stays below the reference point
  const FArray<float, 1>& height;        // (panels) eta when dry, else eta - z of xctm
  // incident particle velocity and acceleration (earth axes) at (x, y, z) and t
  std::function<void(float x, float y, float z, float t, float v[3], float acc[3])> kinematics;
  FArray<float, 2>& dry_rec;             // (7, npan_dry): flag, velocity, acceleration
  FArray<float, 1>& wave_h;              // (2 npan_dry)
};
// Flag -1 with the incident kinematics at the reference point for every dry panel the wave
// reaches; flag 0 for deck panels above the still-water line and for panels above the wave.
void DRYPAN_IWAVE(DrypanIwaveArgs& a);

// The motions the dry panels feel at the level of the pass.
struct DryPanelMotion {
  const float* sdis = nullptr;  // (nmot)
  const float* svel = nullptr;
  const float* sacc = nullptr;
  const float* EUL = nullptr;   // (9) earth to body, by columns
  const float* EDOT = nullptr;  // (9) its time derivative
};

struct DrypanPressureArgs {
  int nmot = 6, offset = 0, npan_dry = 0;
  float SPEEDX = 0;
  DryPanelMotion mo;
  const FArray<float, 2>& xcte;     // (3, panels)
  const FArray<float, 2>& dry_rec;  // (7, npan_dry)
  const FArray<float, 2>& tcoef;    // (5, npan_dry)
  const FArray<float, 2>& avec;     // (3, 2 npan_dry): the current A in columns npan_dry + i
  const FArray<float, 2>& bvec;
  const FArray<float, 2>& cvec;
  const FArray<float, 2>& dvec;
  FArray<float, 2>& out;            // (5, panels): the records of the eighth output block
  FArray<float, 1>& qgeo;           // (npan_dry)
  FArray<float, 2>& agen;           // (nmot, npan_dry)
};
// For every reached dry panel the velocity vr of the panel through the water (body axes), the
// projections B.vr, C.vr, D.vr, the generalised areas agen(k) = -(mode k . A), the pressure term
// qgeo = (EDOT ve + EUL (a - Urate)) . A - |w|^2 / 2 and the total -(agen . sacc + qgeo).
void DRYPAN_PRESSURE(DrypanPressureArgs& a);

// ---------------------------------------------------------------------------------------------
// The dry panels of one pass.

struct SolverArraysModule;

// What the dry panels of a pass read of the run, gathered at the pass's time level: dry panel i is
// entry offset + i of the panel arrays; dryflag and height are the pressure step's values of the
// pass (1 and eta where the wave stays below the reference point, else 0 and eta - z).
struct DryPanelPassInputs {
  int nmot = 6, offset = 0, npan_dry = 0;
  float t = 0, TSTEP = 0, SPEEDX = 0;
  DryPanelMotion mo;
  const FArray<float, 2>& xcte;          // (3, panels)
  const FArray<float, 2>& xctm;          // (3, panels)
  const FArray<float, 2>& panel_normal;  // (>= 3, panels)
  const FArray<int, 1>& dryflag;         // (panels)
  const FArray<float, 1>& height;        // (panels)
  std::function<void(float x, float y, float z, float t, float v[3], float acc[3])> kinematics;
};
// DRYPAN_IWAVE, get_pgeo and DRYPAN_PRESSURE of the pass on the solver's dry-panel arrays: the
// records dry_panel_rec, the wave heights dry_wave_height (level 5 the pass's, level 4 the previous
// step's), tcoef dry_tcoef, A dry_a_hist (level 4 the previous step's), dA/dt, B, C, D
// dry_dadt .. dry_d, qgeo dry_qgeo, agen dry_agen, and words 1 to 4 of block 8 of
// panel_vel_records.
void dry_panels_pass(const DryPanelPassInputs& in, SolverArraysModule& m, GeopressModule& g);

// The dry-panel geometry step of the pressure step: dry_panels_pass on the run's arrays and table,
// then per dry panel the flag of the wave's reach (1 when its record carries kinematics) and the
// wave height of the pass, which the pressure terms read.
struct DryPanelGeometryStep {
  const DryPanelPassInputs& in;
  FArray<int, 1>& reached;        // (npan_dry)
  FArray<float, 1>& wave_height;  // (npan_dry)
};
void dry_panel_geometry_step(DryPanelGeometryStep& s);

// PRELIM's read of the table: FILE_GEOPRESS opened read-only and unformatted on a free unit that
// stays open for the run, then get_geo with MEM_GEOPRESS and the run's dry-panel count.
void get_geo_main_call(input::KelvoInp& items, RunControl& runctl);

}  // namespace kelvo::solver
