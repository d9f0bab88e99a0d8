// The regulator file, its checks, conversions and echo, and the location of the hull fins.
#include <cmath>
#include <span>
#include <string>
#include <vector>

#include "panel_model/panel_model.hpp"
#include "platform/fio.hpp"
#include "platform/rounded_pi.hpp"
#include "platform/stop.hpp"
#include "solver/regulators/regulators.hpp"
#include "solver/regulators/regulators_detail.hpp"
#include "solver/core/messages.hpp"

namespace kelvo::solver {

// Reads the regulator file into the shared `regulators` object, checks the sizes against fixed
// limits and turns the values into the units and frame the force passes work in. REGSIN must run
// first: it fills the model, member and parameter tables, echoes them and then converts them.
// LOCATE_FIN afterwards takes the two points of each hull fin from those tables, lets Haifin
// search the nearest hull panel and writes the result back behind the input parameters. Log lines
// go through reg_line, which drops them while the echo unit is 0. Bad input ends the run through
// reg_stop.
RegulatorsModule regulators;

RegulatorsModule::RegulatorsModule() {
  for (int n = 1; n <= IV_SLOTS; ++n) ivname(n) = std::string(60, ' ');
  for (int n = 1; n <= 110; ++n) selected_name(n) = std::string(60, ' ');
}

namespace {

constexpr float kPi = rounded_pi::kPi;
constexpr float kDeg = kPi / 180.0f;

// A read on the regulator file that failed: the file and the reason, then the stop.
[[noreturn]] void stop_read(int unit) {
  // Fetched before the inquiry, so that the reason kept is that of the failed read.
  const std::string reason = fio::last_iomsg();
  const std::string name = fio::INQUIRE_UNIT(unit).name;
  reg_stop({fio::fstr("*", "ERROR: Error reading the regulator file " + name + ":"), fio::fstr("*", reason)});
}

void read_or_stop(fio::Reader& r, int unit) {
  if (r.finish() != 0) stop_read(unit);
}

void read_text(int unit, std::string& s, std::size_t len) {
  fio::Reader r(unit, "(A)");
  r >> fio::chars(s, len);
  read_or_stop(r, unit);
}

void echo_open(const RegsinArgs& a) {
  const std::string name = trimmed(a.regout);
  fio::OpenSpec spec;
  spec.file = name;
  spec.status = trimmed(a.filestatus);
  if (spec.status.empty()) spec.status = "UNKNOWN";
  spec.action = "WRITE";
  if (fio::OPEN(REG_ECHO_UNIT, spec) != 0) {
    const std::string reason = fio::last_iomsg();
    reg_stop({fio::fstr("*", "ERROR: Unable to open file: " + name), fio::fstr("*", reason)});
  }
  // Set only after a successful open; from here on reg_line and reg_params_line write instead of
  // returning at once.
  regulators.echo_unit = REG_ECHO_UNIT;
}

// Runs before convert, so angles appear in degrees as read. A model-711 system read with 40 or 41
// parameters is already extended and is listed with 42.
void write_echo(const RegulatorsModule& m) {
  const int u = m.echo_unit;
  reg_line(u, "");
  reg_line(u, " Waking up in Subroutine REGSIN.");
  reg_line(u, "");
  reg_line(u, "     Regulation Systems Input Data:");
  reg_line(u, "");
  reg_line(u, " " + m.title);
  reg_line(u, fio::fstr("(A,I5)", " Number of Systems                    ", m.NRS));
  reg_line(u, " File-name for Intermediate Variables:   " + m.IVFILE.substr(0, 20));
  for (int i = 1; i <= m.NRS; ++i) {
    reg_line(u, "");
    reg_line(u, fio::fstr("(A,I7)", " Regulation system number:       ", i));
    reg_line(u, fio::fstr("(A,I7)", "   System model number:          ", m.MODEL(i)));
    reg_line(u, fio::fstr("(A,I7)", "   Multiplicity:                 ", m.MEMBER(i)));
    reg_line(u, fio::fstr("(A,I7)", "   Number of parameters:         ", m.NRP(i)));
    for (int j = 1; j <= m.MEMBER(i); ++j) {
      reg_line(u, fio::fstr("(A,I7)", "     Parameters for Member number: ", j));
      reg_params_line(u, m, i, j, m.NRP(i));
    }
  }
  if (m.NIVS > 0) {
    reg_line(u, "");
    reg_line(u, fio::fstr("(I5,A)", m.NIVS, " intermediate variables will be listed:"));
    reg_line(u, fio::fstr("*", "      Model:   Member:  Variable:"));
    for (int n = 1; n <= m.NIVS; ++n)
      reg_line(u, fio::fstr("(3I10)", m.IVTAB(1, n), m.IVTAB(2, n), m.IVTAB(3, n)));
  }
  reg_line(u, " Exit from Subroutine REGSIN.");
}

// Unit conversions of step 8; the model-711 points move into the ship-fixed frame.
void convert(RegulatorsModule& m, const RegsinArgs& a) {
  const float sg = std::sqrt(a.grav);
  for (int i = 1; i <= m.NRS; ++i) {
    const int model = m.MODEL(i);
    for (int j = 1; j <= m.MEMBER(i); ++j) {
      auto P = [&](int k) -> float& { return m.rp(i, j, k); };
      if (model >= 441 && model <= 443) {
        // Degrees to radians, for example 30 becomes 0.5236.
        P(5) *= kDeg, P(6) *= kDeg, P(8) *= kDeg;
        P(7) *= sg;
      } else if (is_hull_fin(model)) {
        P(10) *= kDeg, P(11) *= kDeg, P(13) *= kDeg;
        P(12) *= sg;
      } else if (model == 711) {
        // Moves the x and z of two points, held in P(3), P(5) and P(10), P(12); the y values P(4)
        // and P(11) are unaffected by shift and trim.
        for (int k : {3, 10}) ship_frame_xz(P(k), P(k + 2), a.x0, a.z0, a.angle_y);
        // P(6) to P(8) become a unit vector: (3, 0, 4) has length 5 and turns into (0.6, 0, 0.8).
        const float len = std::sqrt(P(6) * P(6) + P(7) * P(7) + P(8) * P(8));
        // a direction without length stays zero: the first pass refuses it
        if (len > 0.0f)
          for (int k = 6; k <= 8; ++k) P(k) /= len;
        for (int k : {14, 17, 21, 25, 29}) P(k) *= sg;
        for (int k : {15, 18, 22}) P(k) *= a.grav;
        // The cast truncates, so 2.9 selects 2 while 0.9 gives 0 and is refused.
        const int ieta = static_cast<int>(P(9));
        if (ieta < 1 || ieta > 4)
          reg_stop({fio::fstr("*", "ERROR: Error detected in fins711calc: ", "IETA = ", ieta)});
        // Clears part of the foil state whatever the file holds there; P(23), P(25), P(27) and
        // P(29) keep their input as starting values, 25 and 29 scaled above.
        for (int k : {24, 26, 28}) P(k) = 0.0f;
        for (int k = 30; k <= 40; ++k) P(k) = 0.0f;
        P(41) *= kDeg;
      } else {
        reg_stop({fio::fstr("*", "ERROR: Error in REGSIN:"), fio::fstr("*", "member(mm) = ", m.MEMBER(i))});
      }
    }
  }
}

}  // namespace

void ship_frame_xz(float& x, float& z, float x0, float z0, float trim) {
  // Both differences are formed before x or z is overwritten, since each result needs both. With
  // dx = 10, dz = 0 and trim 0.1 the point becomes (9.950, -0.998).
  const float dx = x - x0, dz = z - z0;
  const float c = std::cos(trim), s = std::sin(trim);
  x = dx * c + dz * s;
  z = dz * c - dx * s;
}

void reg_line(int unit, std::string_view text) {
  if (unit == 0) return;
  if (fio::write_line(unit, text) != 0) stop_after_file_write_failure();
}

void reg_params_line(int unit, const RegulatorsModule& m, int i, int j, int n) {
  if (unit == 0) return;
  std::vector<float> v(static_cast<std::size_t>(n));
  for (int k = 1; k <= n; ++k) v[static_cast<std::size_t>(k - 1)] = m.rp(i, j, k);
  fio::Writer w(unit, "*");
  w << v;
  if (w.finish() != 0) stop_after_file_write_failure();
}

void reg_stop(std::initializer_list<std::string> lines) {
  // The write result is dropped on purpose: a listing that cannot be written must not keep the run
  // from stopping.
  for (const auto& l : lines) (void)fio::write_line(LISTING_UNIT, l);
  STOP_PROGRAM(0);
}

// Expects the title, NRS with IPRINT, the variable file name, and then for each system its model,
// member count and parameter count. Each member follows with its parameters, a count of variables
// and, if that count is positive, their numbers.
void REGSIN(const RegsinArgs& a, RegsinResult& r) {
  RegulatorsModule& m = regulators;
  m.lis = a.lis;
  const int u = a.unit;
  read_text(u, m.title, 80);
  {
    fio::Reader rd(u, "*");
    rd >> m.NRS >> m.IPRINT;
    read_or_stop(rd, u);
  }
  if (m.IPRINT > 0) echo_open(a);
  // Checked before the system loop because MODEL, MEMBER and NRP hold five entries: 5 systems
  // pass, 6 stop.
  if (m.NRS > MAXREG[1])
    reg_stop({fio::fstr("*", "ERROR: Error detected in REGSIN:"), fio::fstr("*", "NRS       = ", m.NRS),
              fio::fstr("*", "MAXREG(2) = ", MAXREG[1])});
  read_text(u, m.IVFILE, 200);
  m.NIVS = 0;
  for (int i = 1; i <= m.NRS; ++i) {
    {
      fio::Reader rd(u, "*");
      rd >> m.MODEL(i) >> m.MEMBER(i) >> m.NRP(i);
      read_or_stop(rd, u);
    }
    if (m.MEMBER(i) > MAXREG[1])
      reg_stop({fio::fstr("*", "ERROR: Error detected in REGSIN:"), fio::fstr("*", "MEMBER(MM) = ", m.MEMBER(i)),
                fio::fstr("*", "MAXREG(2)  = ", MAXREG[1])});
    if (m.NRP(i) > MAXREG[2])
      reg_stop({fio::fstr("*", "ERROR: Error detected in REGSIN:"), fio::fstr("*", "NRP(MM)   = ", m.NRP(i)),
                fio::fstr("*", "MAXREG(3) = ", MAXREG[2])});
    for (int j = 1; j <= m.MEMBER(i); ++j) {
      // A parameter count of zero or less gives an empty vector, and then no parameter record is
      // read.
      std::vector<float> p(static_cast<std::size_t>(std::max(m.NRP(i), 0)), 0.0f);
      if (!p.empty()) {
        fio::Reader rd(u, "*");
        rd >> p;
        read_or_stop(rd, u);
      }
      for (std::size_t k = 0; k < p.size(); ++k) m.rp(i, j, static_cast<int>(k) + 1) = p[k];
      int niv = 0;
      {
        fio::Reader rd(u, "*");
        rd >> niv;
        read_or_stop(rd, u);
      }
      // Without variables no list record is expected; reading one here would swallow the next
      // member's data.
      if (niv <= 0) continue;
      std::vector<int> vars(static_cast<std::size_t>(niv), 0);
      {
        fio::Reader rd(u, "*");
        rd >> vars;
        read_or_stop(rd, u);
      }
      for (int v : vars) {
        ++m.NIVS;
        // Tested after counting but before storing, so entry 110 is still accepted and entry 111
        // stops before it reaches the table.
        if (m.NIVS > MAXREG[0])
          reg_stop({fio::fstr("*", "ERROR: Error detected in REGSIN:"), fio::fstr("*", "NIVS      = ", m.NIVS),
                    fio::fstr("*", "MAXREG(1) = ", MAXREG[0])});
        m.IVTAB(1, m.NIVS) = m.MODEL(i);
        m.IVTAB(2, m.NIVS) = j;
        m.IVTAB(3, m.NIVS) = v;
        // Two systems may share a model number, so model and member alone do not identify the
        // system of an entry.
        m.ivsys(m.NIVS) = i;
      }
    }
  }
  for (int i = 1; i <= m.NRS; ++i) {
    if (m.MODEL(i) != 711 || (m.NRP(i) != 40 && m.NRP(i) != 41)) continue;
    for (int j = 1; j <= m.MEMBER(i); ++j) {
      // Only a 40-parameter input lacks P(41); with 41 the value read is kept.
      if (m.NRP(i) == 40) m.rp(i, j, 41) = 0.0f;
      m.rp(i, j, 42) = 1.0f;
    }
    // Changed only after the member loop, which still tests the count as read.
    m.NRP(i) = 42;
  }
  if (m.IPRINT > 0) write_echo(m);
  convert(m, a);
  r.nivs = m.NIVS;
  // Counts members, not systems: a 451 system with two members and a 452 system with one give 3.
  r.fin_count = 0;
  for (int i = 1; i <= m.NRS; ++i)
    if (is_hull_fin(m.MODEL(i))) r.fin_count += m.MEMBER(i);
  r.title = m.title;
  r.output_file = m.IVFILE;
}

// Works on local copies of the two fin points, so the stored P(1) to P(6) stay in input
// coordinates and the search can be repeated with the same result.
void Haifin(const FinPanels& p, const float* P, float* out) {
  const int u = regulators.echo_unit;
  reg_line(u, " Enter Subroutine Haifin.");
  float a[3] = {P[0], P[1], P[2]}, b[3] = {P[3], P[4], P[5]};
  ship_frame_xz(a[0], a[2], p.x0, p.z0, p.trim);
  ship_frame_xz(b[0], b[2], p.x0, p.z0, p.trim);
  float m[3], d[3];
  for (int k = 0; k < 3; ++k) m[k] = 0.5f * (a[k] + b[k]);
  int mirror = 0;
  // A half model is searched on its positive y side: a fin centre at y = -4 is looked up at y = 4,
  // and the flag records the reflection.
  if (m[1] < 0.0f && p.isym == 1) {
    mirror = 1;
    m[1] = -m[1];
  }
  for (int k = 0; k < 3; ++k) d[k] = b[k] - a[k];
  // The two fin points must differ, as their distance is the divisor.
  normalise(d);
  auto vec_line = [&](const char* label, const float* v) {
    reg_line(u, fio::fstr("(A,3F15.6)", label, v[0], v[1], v[2]));
  };
  vec_line(" First point:     ", a);
  vec_line(" Second point:    ", b);
  vec_line(" Middle point:    ", m);
  vec_line(" Unit vector:     ", d);
  const FArray<float, 2>& pts = *p.points;
  // Squared distance, so a panel must lie closer than 1.0e5 length units to qualify.
  float best = 1.0e10f;
  int J = 0, k = 0;
  for (int s = 1; s <= p.nsheets; ++s) {
    reg_line(u, fio::fstr("(A,I10)", " Sheet number, ISHEET:    ", s));
    reg_line(u, fio::fstr("(A,I10)", " Sheet type, KP(ISHEET):  ", (*p.KP)(s)));
    reg_line(u, fio::fstr("(A,I10)", " No.of panels, NP(ISHEET):", (*p.NP)(s)));
    const bool hull = (*p.KP)(s) == 2;
    if (hull) {
      reg_line(u, "    Search log: ");
      reg_line(u, fio::fstr("*", "   Dist**2  J-panel      - X -      - Y -         - Z -"));
    } else {
      reg_line(u, "    Spline Sheet Bypassed.");
    }
    for (int n = 1; n <= (*p.NP)(s); ++n) {
      // Counts through all sheets, bypassed ones included, because flags, points and frames share
      // one running panel index. After a bypassed sheet of 100 panels the next sheet starts at
      // 101.
      ++k;
      if (!hull || (*p.flag)(k) == 0) continue;
      float dist = 0;
      for (int c = 1; c <= 3; ++c) dist += (pts(c, k) - m[c - 1]) * (pts(c, k) - m[c - 1]);
      // The strict comparison keeps the first of equally near panels. Only improvements are
      // logged, so the last line logged is the panel chosen.
      if (dist < best) {
        best = dist;
        J = k;
        reg_line(u, fio::fstr("(E12.4,I6,3F13.6)", dist, k, pts(1, k), pts(2, k), pts(3, k)));
      }
    }
  }
  reg_line(u, "    Last panel recommended. ");
  float n[3] = {0, 0, 0}, e1[3] = {0, 0, 0}, e3[3] = {0, 0, 0};
  if (J > 0) {
    const FArray<float, 2>& f = *p.frames;
    n[0] = f(3, J), n[1] = f(6, J), n[2] = f(9, J);
    if (mirror == 1) {
      n[1] = -n[1];
    } else {
      for (float& x : n) x = -x;
    }
    // e3 is perpendicular to the fin direction and the normal; n x e3 is then the fin direction
    // without its normal part. With d = (0.6, 0.8, 0) and n = (0, 1, 0), e3 becomes (0, 0, 1) and
    // e1 (1, 0, 0).
    cross(d, n, e3);
    normalise(e3);
    cross(n, e3, e1);
    normalise(e1);
  }
  reg_line(u, "     Transformation matrix T(i,j):");
  for (const float* v : {e1, n, e3}) reg_line(u, fio::fstr("(5X,3F13.6)", v[0], v[1], v[2]));
  reg_line(u, " Exit from Subroutine Haifin.");
  // The panel index travels as a float among the parameters; 0 means that no panel qualified, and
  // the frame is then all zero.
  out[0] = static_cast<float>(J);
  out[1] = static_cast<float>(mirror);
  for (int c = 0; c < 3; ++c) out[2 + c] = e1[c], out[5 + c] = n[c], out[8 + c] = e3[c];
}

void LOCATE_FIN(const FinPanels& p) {
  RegulatorsModule& m = regulators;
  reg_line(m.echo_unit, " Enter Subroutine LOCATE_FIN");
  for (int i = 1; i <= m.NRS; ++i) {
    if (!is_hull_fin(m.MODEL(i))) continue;
    for (int j = 1; j <= m.MEMBER(i); ++j) {
      float P[6], out[11];
      for (int k = 0; k < 6; ++k) P[k] = m.rp(i, j, k + 1);
      Haifin(p, P, out);
      if (out[0] < 1.0f)
        reg_stop({fio::fstr("*", "ERROR: No hull panel found for the fin of regulation system ", i, ", member ", j)});
      // Panel and mirror flag land in P(19) and P(20), e1 in P(21) to P(23), n in P(24) to P(26)
      // and e3 in P(27) to P(29), replacing any input there.
      for (int k = 0; k < 11; ++k) m.rp(i, j, 19 + k) = out[k];
    }
    m.NRP(i) = 29;
  }
  reg_line(m.echo_unit, " Exit from Subroutine LOCATE_FIN");
  m.located = true;
}

namespace {
// Hands over pointers into the panel grid, not copies, so the grid must be complete before this is
// called.
void locate_on_grid() {
  const panel_model::Grid& g = panel_model::grid;
  FinPanels p;
  p.nsheets = g.npatch;
  p.KP = &g.KP;
  p.NP = &g.NP;
  p.flag = &g.indom;
  p.points = &g.xct;
  p.frames = &g.panel_frame;
  p.isym = g.isym;
  p.x0 = g.mesh_transform.x0;
  p.z0 = g.mesh_transform.z0;
  p.trim = g.mesh_transform.angle_y;
  LOCATE_FIN(p);
}
bool has_hull_fin() {
  const RegulatorsModule& m = regulators;
  for (int i = 1; i <= m.NRS; ++i)
    if (is_hull_fin(m.MODEL(i)) && m.MEMBER(i) > 0) return true;
  return false;
}
}  // namespace

void regsin_stage(const RegsinArgs& a, RegsinResult& r) {
  REGSIN(a, r);
  if (has_hull_fin()) locate_on_grid();
}

void write_nearest_panels(int unit) {
  // The unit is recorded even when there is no hull fin to locate.
  regulators.iv_unit = unit;
  if (!regulators.located && has_hull_fin()) locate_on_grid();
}

}  // namespace kelvo::solver
