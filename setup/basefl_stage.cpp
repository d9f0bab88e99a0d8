// The base flow as a stage of the set-up main flow.
#include "setup/basefl_stage.hpp"

#include "platform/fio.hpp"
#include "platform/stop.hpp"
#include "setup/basefl.hpp"
#include "setup/journals.hpp"
#include "setup/setup_main.hpp"

namespace kelvo::setup {

void base_flow_stage(int lis, const input::SetupInput& in, int n_kernel, float sea_depth) {
  const SetupMainModule& st = setup_main_state;
  BaseflArgs a;
  a.lis = lis;
  a.jou3 = jou_units.jou3;
  a.jou3off = jou_units.jou3off;
  a.jou4 = jou_units.jou4;
  a.isym = st.isym;
  a.npatch = st.npatch;
  a.N = st.ntot;
  a.ntail = st.ntail;
  a.iflux_db = in.IFLUX_DB;
  // Holds pointers into the input, so in must outlive a; add_panel_fluxes reads entries
  // 1..NPANFLUX of all four arrays.
  a.fluxes = {in.NPANFLUX, &in.KPANFLUX, &in.IPANFLUX, &in.JPANFLUX, &in.FPANFLUX};
  a.infnmr = in.INFNMR;
  // The image sums shift z by 2 k sea_depth both ways for k = 1..n_kernel: 2 pairs at depth 1.5
  // give shifts of 3 and 6.
  a.n_kernel = n_kernel;
  a.sea_depth = sea_depth;
  a.ifsbc = in.IFSBC;
  a.nmot = jou_units.nmot;
  a.noff = st.noff;
  a.xyzoff = basefl_state.offbody_xyz;
  // Columns are points: 5 points with 4 columns stop here, spare columns pass, and NOFF = 0
  // accepts a null pointer.
  if (a.noff > 0 && (a.xyzoff == nullptr || a.xyzoff->extent(2) < a.noff)) {
    fio::Writer w(lis, "*");
    w << "ERROR: The base flow has no coordinates for the" << a.noff << "off-body points.";
    (void)w.finish();
    STOP_PROGRAM(0);
  }
  a.grid = &panel_model::grid;
  a.panel_ref = &setup_main_state.panel_ref;
  a.model_checksum = setup_main_state.model_checksum;
  BASEFL(a);
}

}  // namespace kelvo::setup
