#pragma once
// The linear manoeuvring derivatives of a slender hull in sway and yaw, from the sectional sway
// added masses at stations along the waterline (with a turbulent boundary layer), formed once
// per run in the set-up.
#include "input/kelvo_inp_items.hpp"
#include "platform/farray.hpp"

namespace kelvo::solver {

struct RunControl;
struct ForceContext;

// The hull as the panel model holds it: slots 1..nslot, each with a panel flag, a collocation
// point and four corners (x1..x4, y1..y4, z1..z4).
struct ManoeuvreHull {
  int isym = 0;  // non-zero: a half body mirrored in y = 0
  int nslot = 0;
  const FArray<int, 1>* panel_flag = nullptr;  // (slot)
  const FArray<float, 2>* xct = nullptr;       // (3, slot)
  const FArray<float, 2>* corners = nullptr;   // (12, slot)
  float xbow = 0, xstern = 0;                  // waterline ends
};

struct ManoeuvreStations {
  FArray<float, 1>* area = nullptr;  // (N) each
  FArray<float, 1>* breadth = nullptr;
  FArray<float, 1>* draft = nullptr;
  FArray<float, 1>* girth = nullptr;
};

struct ManoeuvreResult {
  int n1 = 0, n2 = 0;
  float dx = 0;
  float yuv = 0, yur = 0, nuv = 0, nur = 0;  // solver units
};

// The refusals of the set-up: N < 2, SPEEDX <= 0, a station plane that cuts no hull panel and
// more than 100 cut panels at a station, each with a message naming the item or the station.
inline constexpr int kMaxStationSegments = 100;

// Cuts the hull at N stations from xbow - dx to xstern, fills the station arrays, and forms the
// four derivatives with every intermediate result on debug.log.
void manoeuvre_quantity(int lis, const ManoeuvreHull& hull, int N, float VISCOSITY, float SPEEDX,
                        const ManoeuvreStations& st, ManoeuvreResult& r);

struct ManoeuvreModule {
  ManoeuvreResult result;  // fixed once the set-up has run
};
extern ManoeuvreModule manoeuvre;  // a test starts with manoeuvre = {}

// The entry of the main program's table: the panel model of the run, its waterline ends, the
// station arrays of the solver arrays; the derivatives go to the module (the force step's
// manoeuvring coefficients c1..c4 are yuv, yur, nuv, nur).
void manoeuvre_quantity_main_call(input::KelvoInp& items, RunControl& runctl);

// The force step's manoeuvring coefficients c1..c4 take yuv, yur, nuv, nur of the module.
void bind_manoeuvre(ForceContext& c);

}  // namespace kelvo::solver
