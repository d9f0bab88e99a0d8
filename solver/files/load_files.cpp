// The load files and their headers.
#include "solver/files/load_files.hpp"

#include <algorithm>
#include <cmath>

#include "platform/file_helpers.hpp"
#include "platform/fio.hpp"
#include "platform/stop.hpp"
#include "solver/core/arrays.hpp"
#include "solver/files/force_kinds.hpp"
#include "solver/files/series_files.hpp"
#include "solver/core/run_units.hpp"
#include "solver/core/messages.hpp"

namespace kelvo::solver {

// Opens the sectional-load files with their headers, then appends one output step at a time.
// OPEN_LOAD_FILES leaves the units in the shared load_files and WRITE_LOADS takes them from there,
// so opening comes first. Both pick the files by the same tests on cut counts, ILOUT and FILEWP,
// so these inputs must stay unchanged in between. The line counts given to the opener for a
// continued file rest on the layout the record writers produce; change the two together.
LoadFilesModule load_files;

namespace {

constexpr const char* kTags[3] = {"_x", "_y", "_z"};

void put(int unit, std::string_view text) {
  if (fio::write_line(unit, text) != 0) stop_after_file_write_failure();
}

// The header of a total or kind file opened new.
void write_header(int unit, const std::string& name, int iform, int cuts, int nstep) {
  if (iform == 1) {
    std::string field = name;
    // Pads a short name with blanks to 200 characters; a longer name is kept whole.
    field.resize(std::max<std::size_t>(200, name.size()), ' ');
    put(unit, "TITLE= \"" + field + "\"");
    return;
  }
  put(unit, "TITLE= \"" + name + "\"");
  {
    fio::Writer w(unit, "*");
    w << "VARIABLES= TIME X Y Z F1 F2 F3 F4 F5 F6";
    if (w.finish() != 0) stop_after_file_write_failure();
  }
  fio::Writer w(unit, "*");
  w << "ZONE I=" << cuts << " J=" << nstep;
  if (w.finish() != 0) stop_after_file_write_failure();
}

// Lines one output step writes per total or kind file.
int lines_per_step(int iform, int cuts) { return iform == 1 ? (cuts + 1) / 2 : cuts; }

// The output steps from step 1 to the restart step (the load files hold no record of step 0)
// that lie in first..last.
int output_steps_within(int restart_step, int nstep_output, int first, int last) {
  // An interval of 0 would keep the loop below from advancing.
  if (nstep_output < 1) return 0;
  int n = 0;
  // With interval 10, restart step 25 and window 15..30, k takes 10 and 20 and only 20 counts,
  // giving 1.
  for (int k = nstep_output; k <= restart_step; k += nstep_output)
    if (first <= k && k <= last) ++n;
  return n;
}

}  // namespace

std::string_view load_file_suffix(int k) { return FORCE_KIND_TABLE(k).ld_suffix; }

void OPEN_LOAD_FILES(const LoadFileArgs& a) {
  LoadFilesModule& lf = load_files;
  const input::KelvoInp& in = *a.items;
  lf.total_units = {31, 32, 33};
  // Units are drawn even for kinds whose file stays unopened, so a number here does not show that
  // a file is open.
  for (auto& row : lf.kind_units)
    for (int& u : row) u = GET_FREE_UNIT();
  lf.plot_unit = LOAD_PLOT_UNIT;
  const int iform = in.IFORM;
  // Must agree with write_header: TITLE, VARIABLES and ZONE for IFORM 0, the title alone for IFORM
  // 1.
  const int headers = iform == 0 ? 3 : 1;
  const std::string prefix = trimmed(in.FILLD);
  const int cuts[3] = {in.NLOAD1, in.NLOAD2, in.NLOAD3};
  const std::string status = trimmed(in.FILESTATUS);
  // a continued file keeps its header and the records of the output steps up to the restart step
  const int steps = output_steps_within(a.istep0, in.NSTEP_OUTPUT, 1, a.istep0);
  for (int d = 0; d < 3; ++d) {
    if (cuts[d] < 1) continue;
    auto open = [&](int unit, const std::string& name) {
      // A true result means the file was opened new and still needs its header; a continued file
      // already has one.
      if (open_continued_file(a.lis, unit, name, in.ISTART, headers, steps * lines_per_step(iform, cuts[d]), status))
        write_header(unit, name, iform, cuts[d], a.nstep);
    };
    lf.total_files[d] = prefix + kTags[d] + "_total.ld";
    open(lf.total_units[d], lf.total_files[d]);
    for (int k = 1; k <= FORCE_KINDS; ++k) {
      if (in.ILOUT(k) < 1) continue;
      lf.kind_files[d][k - 1] = prefix + kTags[d] + std::string(load_file_suffix(k));
      open(lf.kind_units[d][k - 1], lf.kind_files[d][k - 1]);
    }
  }
  if (!given(in.FILEWP)) return;
  std::string anim = trimmed(a.viewer_name).empty() ? trimmed(in.FILEWP) : trimmed(a.viewer_name);
  // Without a blank, find gives npos and substr keeps the whole name.
  anim = anim.substr(0, anim.find(' '));
  lf.plot_file = anim + "_loads345.plt";
  // Negative counts become 0, so they cannot lower the curve count in the header.
  const int nx = std::max(in.NLOAD1, 0), ny = std::max(in.NLOAD2, 0);
  // its records: a line for the x cuts and one for the y cuts on the output steps of the
  // animation window
  const int plot_lines = output_steps_within(a.istep0, in.NSTEP_OUTPUT, a.anim_first_step, a.anim_last_step) *
                         ((nx > 0 ? 1 : 0) + (ny > 0 ? 1 : 0));
  // The header is one count line plus three labels per cut: 2 x cuts and 1 y cut give 3 * 3 + 1 =
  // 10 lines.
  if (!open_continued_file(a.lis, lf.plot_unit, lf.plot_file, in.ISTART, 3 * (nx + ny) + 1, plot_lines, status))
    return;
  {
    fio::Writer w(lf.plot_unit, "*");
    w << 3 * (nx + ny) << a.anim_last_step - a.anim_first_step + 1;
    if (w.finish() != 0) stop_after_file_write_failure();
  }
  for (int i = 1; i <= nx; ++i)
    for (const char* label : {"t_vert.shearforce_", "torsionmoment_", "bendingmoment_"})
      put(lf.plot_unit, label + std::to_string(i));
  for (int i = 1; i <= ny; ++i)
    for (const char* label : {"l_vert.shearforce_", "splitmoment_", "p-conn.moment_"})
      put(lf.plot_unit, label + std::to_string(i));
}

namespace {

constexpr std::string_view kColumnRecord = "(F14.6,1P,3E11.3,6E20.10)";
// The colon ends the record once the values run out. Three cuts give 18 values, 12 on the first
// line and 6 on a continuation line indented by the width of the time; two cuts fill the first
// line and leave no empty second one.
constexpr std::string_view kCompactRecord = "(F14.6,1P,12E20.10:/(14X,1P,12E20.10))";

void finish_or_stop(fio::Writer& w) {
  if (w.finish() != 0) stop_after_file_write_failure();
}

// The force triple and the moment triple of every cut turned into the input frame.
void rotate_into_input_frame(float* v, int ncut, const panel_model::MeshTransform& f) {
  for (int m = 0; m < ncut; ++m)
    for (int h = 0; h < 2; ++h) {
      // Each cut holds six values, forces before moments, so the moments of the second cut (m = 1,
      // h = 1) start at offset 9.
      float* p = v + 6 * m + 3 * h;
      // The origin is passed as zero because forces and moments are directions: they turn with the
      // frame but must not be shifted by it.
      panel_model::TRANSFORM_POINT_INV(p[0], p[1], p[2], 0, 0, 0, f.angle_x, f.angle_y, f.angle_z, f.rotate_first);
    }
}

// Here time is the step's time already at full scale, whereas the other three are factors to
// multiply by.
struct Scales {
  float time, force, moment, length;
};

void write_compact(int unit, float t, const float* v, int ncut, const Scales& s) {
  fio::Writer w(unit, kCompactRecord);
  w << t;
  for (int m = 0; m < ncut; ++m)
    for (int e = 0; e < 6; ++e) w << v[6 * m + e] * (e < 3 ? s.force : s.moment);
  finish_or_stop(w);
}

void write_column(int unit, float t, const float xyz[3], const float* v, const Scales& s) {
  fio::Writer w(unit, kColumnRecord);
  w << t << xyz[0] << xyz[1] << xyz[2];
  for (int e = 0; e < 6; ++e) w << v[e] * (e < 3 ? s.force : s.moment);
  finish_or_stop(w);
}

}  // namespace

void WRITE_LOADS(const WriteLoadsArgs& a) {
  const input::KelvoInp& in = *a.items;
  const LoadFilesModule& lf = load_files;
  const float L = in.ALENGTH;
  // With DENSITY 1000, GRAV 10 and ALENGTH 2, the force factor is 80000 and the moment factor
  // 160000.
  const float rgl3 = in.DENSITY * in.GRAV * L * L * L;
  const Scales s{a.t * std::sqrt(L / in.GRAV), rgl3, rgl3 * L, L};
  const int cuts[3] = {in.NLOAD1, in.NLOAD2, in.NLOAD3};
  for (int d = 0; d < 3; ++d) {
    const int n = cuts[d];
    if (n < 1) continue;
    float* tot = a.totals[d]->data();
    FArray<float, 3>& kinds = *a.kinds[d];
    if (in.IFORM == 0) {
      for (int m = 1; m <= n; ++m) {
        // Works on a copy, so the cut points of the input stay as they are for the next step.
        float xyz[3] = {(*a.point[d])(1, m), (*a.point[d])(2, m), (*a.point[d])(3, m)};
        const panel_model::MeshTransform& f = a.frame;
        // Unlike the loads, a point needs the frame's origin too. It is transformed before
        // scaling, so the origin counts in the same nondimensional units as the point.
        panel_model::TRANSFORM_POINT_INV(xyz[0], xyz[1], xyz[2], f.x0, f.y0, f.z0, f.angle_x, f.angle_y, f.angle_z,
                                         f.rotate_first);
        for (float& x : xyz) x *= s.length;
        write_column(lf.total_units[static_cast<std::size_t>(d)], s.time, xyz, tot + 6 * (m - 1), s);
        for (int k = 1; k <= FORCE_KINDS; ++k)
          if (in.ILOUT(k) >= 1) write_column(lf.kind_units[d][k - 1], s.time, xyz, &kinds(1, m, k), s);
      }
    } else {
      // This changes the caller's array: the plot records below then take the rotated components,
      // and a second call on the same loads would rotate them again.
      rotate_into_input_frame(tot, n, a.frame);
      write_compact(lf.total_units[static_cast<std::size_t>(d)], s.time, tot, n, s);
      for (int k = 1; k <= FORCE_KINDS; ++k) {
        if (in.ILOUT(k) < 1) continue;
        rotate_into_input_frame(&kinds(1, 1, k), n, a.frame);
        write_compact(lf.kind_units[d][k - 1], s.time, &kinds(1, 1, k), n, s);
      }
    }
  }
  if (!given(in.FILEWP) || !a.in_window) return;
  // the vertical shear force, torsion and bending moment of the x and y cuts
  auto plot_values = [&](fio::Writer& w, int d) {
    const FArray<float, 2>& tot = *a.totals[d];
    // Component 3 is the third force and takes the force factor; 4 and 5 are moments. All cuts of
    // one component go out before the next component.
    for (int e : {3, 4, 5})
      for (int m = 1; m <= cuts[d]; ++m) w << tot(e, m) * (e == 3 ? s.force : s.moment);
  };
  const int nx = std::max(in.NLOAD1, 0), ny = std::max(in.NLOAD2, 0);
  if (nx > 0) {
    fio::Writer w(lf.plot_unit, "*");
    w << s.time;
    plot_values(w, 0);
    finish_or_stop(w);
  }
  if (ny > 0) {
    fio::Writer w(lf.plot_unit, "*");
    // The time appears once per step, at the head of the x record, or of the y record when there
    // are no x cuts.
    if (nx == 0) w << s.time;
    plot_values(w, 1);
    finish_or_stop(w);
  }
}

void write_loads_main_call(input::KelvoInp& items, RunControl& runctl) {
  SolverArraysModule& m = arrays;
  const SolveMainModule& st = solve_main_state;
  WriteLoadsArgs a;
  a.items = &items;
  a.t = runctl.t;
  a.in_window = st.anim_first_step <= runctl.it && runctl.it <= st.anim_last_step;
  a.frame = panel_model::grid.mesh_transform;
  a.point[0] = &items.XLOAD1;
  a.point[1] = &items.XLOAD2;
  a.point[2] = &items.XLOAD3;
  // Pointers to the working arrays themselves, so the rotation for IFORM 1 is done in them and not
  // in a copy.
  a.totals[0] = &m.cut_loads_x;
  a.totals[1] = &m.cut_loads_y;
  a.totals[2] = &m.cut_loads_z;
  a.kinds[0] = &m.cut_loads_kind_x;
  a.kinds[1] = &m.cut_loads_kind_y;
  a.kinds[2] = &m.cut_loads_kind_z;
  WRITE_LOADS(a);
}

}  // namespace kelvo::solver
