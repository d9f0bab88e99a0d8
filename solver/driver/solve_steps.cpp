// Steps of the solver's input phase.
#include "solver/driver/solve_steps.hpp"

#include <algorithm>
#include <cmath>
#include <string>

#include "input/inslv.hpp"
#include "platform/fio.hpp"
#include "platform/stop.hpp"
#include "solver/core/arrays.hpp"
#include "solver/regulators/regulators.hpp"
#include "solver/driver/solve_main.hpp"

namespace kelvo::solver {

// Moves the jet data into the rudder tables, compares panel counts, picks the rigid or flexible
// input processing, measures how well a half model mirrors, and opens the regulator files. The
// functions do not call one another: they meet through the input items and module state such as
// the mesh transform, which both the input processing and the regulators read. A panel count
// mismatch ends the run, while the mirror check only reports figures.
void place_jets(input::KelvoInp& in) {
  for (int i = 1; i <= in.IJET; ++i) {
    // With IRUD = 5 and IJET = 2, jets 1 and 2 land in rudder slots 4 and 5, so slots 1 to 3 keep
    // their values.
    const int r = in.IRUD - in.IJET + i;
    in.RUD_CL(r) = in.JET_VL(i);
    in.RUD_AR(r) = in.JET_AR(i);
    in.RUD_XR(r) = in.JET_XR(i);
    in.RUD_YR(r) = in.JET_YR(i);
    in.RUD_ZR(r) = in.JET_ZR(i);
    in.RUD_K1(r) = in.JET_K1(i);
    in.RUD_K2(r) = in.JET_K2(i);
    in.RUD_K3(r) = in.JET_K3(i);
    in.RUD_K4(r) = in.JET_K4(i);
    in.RUD_K5(r) = in.JET_K5(i);
    in.RUD_DRMAX(r) = 0.0f;
    in.RUD_RATEMAX(r) = 3.0f;
  }
}

void check_panel_types(const panel_model::PanelTypes& t) {
  struct Pair {
    const char* label;
    const char* name;
    int model, prescan;
  };
  const Pair pairs[] = {{"nbodpan: ", "nbodpan", t.nbodpan, arrays.nbodpan}, {"nbodtot: ", "nbodtot", t.nbodtot, arrays.nbodtot},
                        {"nkp2pan: ", "nkp2pan", t.nkp2pan, arrays.nkp2pan}, {"nkp2tot: ", "nkp2tot", t.nkp2tot, arrays.nkp2tot},
                        {"nfspan: ", "nfspan", t.nfspan, arrays.nfspan},     {"nfstot: ", "nfstot", t.nfstot, arrays.nfstot}};
  // A separate loop ahead of the comparison, so that all six pre-scan counts are traced even when
  // the first pair differs.
  for (const Pair& p : pairs) trace_value(p.label, p.prescan);
  for (const Pair& p : pairs) {
    if (p.model == p.prescan) continue;
    const std::string detail = "       " + std::string(p.name) + " = " + std::to_string(p.model) +
                               " in the panel model, " + std::to_string(p.prescan) + " in the pre-scan";
    stop_with_message({"ERROR: Error in computation of panel types", "or input error", detail});
  }
}

void process_input(input::KelvoInp& in, int nmot, const FArray<float, 1>& gyration) {
  input::InslvContext c{nmot, LISTING_UNIT, in, panel_model::grid.mesh_transform};
  c.gyration = &gyration;
  c.flex = nmot > 6;
  if (nmot > 6)
    input::INSLV_FLEX(c);
  else
    input::INSLV_RIGID(c);
}

void symmetry_diagnostics(const FArray<float, 2>& nvec, int n, FArray<float, 2>& veldif) {
  // The array only grows: a larger one keeps its size, and its columns beyond n keep old values.
  if (veldif.extent(1) < 3 || veldif.extent(2) < n) veldif.resize(3, std::max(n, 1));
  float sum = 0.0f;
  float largest[3] = {0.0f, 0.0f, 0.0f};
  for (int i = 1; i <= n; ++i) {
    const int m = i + n;
    veldif(1, i) = nvec(1, i) - nvec(1, m);
    // The second component changes sign across the mirror plane, hence the plus: 0.8 and -0.8 give
    // 0.
    veldif(2, i) = nvec(2, i) + nvec(2, m);
    veldif(3, i) = nvec(3, i) - nvec(3, m);
    for (int k = 1; k <= 3; ++k) {
      // The sum is signed, so +0.1 and -0.1 cancel; the largest magnitudes still show them.
      sum += veldif(k, i);
      largest[k - 1] = std::max(largest[k - 1], std::fabs(veldif(k, i)));
    }
  }
  trace_value("SUM(veldif)              = ", sum);
  trace_value("MAXVAL(abs(veldif(1,:))) = ", largest[0]);
  trace_value("MAXVAL(abs(veldif(2,:))) = ", largest[1]);
  trace_value("MAXVAL(abs(veldif(3,:))) = ", largest[2]);
}

void open_regulators(const input::KelvoInp& in) {
  SolveMainModule& st = solve_main_state;
  // Cleared first, so that every early return leaves 0 for a file that was not opened.
  st.reg_input_unit = 0;
  st.reg_unit2 = 0;
  st.reg_output_unit = 0;
  const std::string name = trimmed(in.FILE_REG);
  // Only the first character is tested, so any name starting with 0 means no regulators.
  if (name.empty() || name[0] == '0') return;
  {
    fio::Writer w(LISTING_UNIT, "(' Regulation Systems Input:  ', A)");
    w << name;
    (void)w.finish();
  }
  open_formatted_or_stop(REG_INPUT_UNIT, name, "OLD", "READ");
  st.reg_input_unit = REG_INPUT_UNIT;
  const panel_model::MeshTransform& t = panel_model::grid.mesh_transform;
  RegsinArgs a;
  a.grav = in.GRAV;
  a.density = in.DENSITY;
  a.regout = in.REGOUT;
  a.filestatus = in.FILESTATUS;
  a.angle_y = t.angle_y;
  a.x0 = t.x0;
  a.z0 = t.z0;
  RegsinResult& r = st.regulators;
  regsin_stage(a, r);
  st.fin_count = r.fin_count;
  // Without an output file the input unit and fin_count stay set, and reg_output_unit stays 0.
  if (r.nivs < 1) return;
  const std::string out = trimmed(r.output_file);
  {
    fio::Writer w(LISTING_UNIT, "(' Regulation Systems Output: ', A)");
    w << out;
    (void)w.finish();
  }
  open_formatted_or_stop(REG_OUTPUT_UNIT, out, "UNKNOWN");
  st.reg_output_unit = REG_OUTPUT_UNIT;
  {
    fio::Writer w(REG_OUTPUT_UNIT, "(1X,A)");
    w << r.title;
    (void)w.finish();
  }
  write_nearest_panels(REG_OUTPUT_UNIT);
}

}  // namespace kelvo::solver
