/*
 * Sorts the frequencies of one heading group and prints its steady and unsteady tables.
 * write_tables first orders the forced-motion columns, then the group arrays; a Group carries the
 * sorted state, speed, heading and divisor to the functions for points, sectional loads and point
 * forces. Transfer functions are not moved: group_slot translates a sorted position into the
 * stored column. Steady values are averaged either while printing or by dividing the array in
 * place, so write_tables may run only once on a filled set of result arrays. Points and cuts come
 * from dataset 1.
 */
#include "fourier/group_tables.hpp"

#include <cmath>
#include <string>
#include <utility>

#include "fourier/datasets.hpp"
#include "fourier/fourier_main.hpp"
#include "fourier/groups.hpp"
#include "fourier/harmonic_fit.hpp"
#include "fourier/output_files.hpp"
#include "fourier/parameters.hpp"
#include "fourier/result_arrays.hpp"
#include "fourier/result_kinds.hpp"
#include "platform/fio.hpp"

namespace kelvo::fourier {

namespace {

void put(int unit, std::string_view text) { (void)fio::write_line(unit, text); }
void put(int unit, int blanks, std::string_view text) { put(unit, std::string(static_cast<std::size_t>(blanks), ' ') + std::string(text)); }
void hyphens(int unit, int blanks, int count) { put(unit, blanks, std::string(static_cast<std::size_t>(count), '-')); }
void empty_lines(int unit, int n) {
  for (int i = 0; i < n; ++i) put(unit, "");
}

// Halves go away from zero: 2.5 gives 3 and -2.5 gives -3.
int round_half_away(float v) { return static_cast<int>(std::lround(v)); }
int heading_degrees(float heading) { return round_half_away(heading * 180.0f / PI); }
// The squares are summed in double, so a component near 1e20, whose square exceeds the float
// range, still gives a finite modulus.
float modulus(cfloat z) {
  return static_cast<float>(std::sqrt(static_cast<double>(z.real()) * z.real() + static_cast<double>(z.imag()) * z.imag()));
}

// Holds a reference to the main state, so it must not outlive that state, and it shows the arrays
// in whatever order they have when a table is printed.
struct Group {
  const FourierMainModule& m;
  int nfreq;
  float speed, heading;
  int divisor;
};

// The point-value tables.
struct SteadyMember {
  const char* title;
  const char* columns;
  const char* units;
  bool tail_b;
};

void steady_header(int u, const SteadyMember& t) {
  empty_lines(u, 4);
  hyphens(u, 7, 60);
  put(u, 22, t.title);
  hyphens(u, 7, 60);
  put(u, 20, t.columns);
  hyphens(u, 7, 60);
  put(u, 20, t.units);
  hyphens(u, 7, 60);
}

// values(i) gives the count values of point i.
template <class Values>
void steady_table(int u, const Group& g, const SteadyMember& t, const FArray<float, 2>& points, int count, int nvalues,
                  Values values) {
  steady_header(u, t);
  for (int i = 1; i <= count; ++i) {
    // tail_b selects exponent output for pressures and forces. Only that variant has a format with
    // three values in a row, so nvalues above 1 goes with tail_b true.
    fio::Writer w(u, t.tail_b ? (nvalues == 1 ? "(14X,3F9.3,F8.2,E17.5)" : "(14X,3F9.3,F8.2,3E17.5)")
                             : "(14X,3F9.3,F12.3,F10.3)");
    w << points(1, i) << points(2, i) << points(3, i) << g.speed;
    // Dividing at output leaves the point arrays as sums, unlike the force, displacement and load
    // means, which are divided in place.
    for (int v = 0; v < nvalues; ++v) w << values(i, v) / static_cast<float>(g.divisor);
    (void)w.finish();
  }
  hyphens(u, 7, 60);
}

struct UnsteadyMember {
  const char* title;
  int blanks;
  const char* columns;
  const char* units;
};

void unsteady_header(int u, const UnsteadyMember& t) {
  empty_lines(u, 4);
  hyphens(u, 2, 77);
  put(u, 21, t.title);
  hyphens(u, 2, 77);
  put(u, t.blanks, t.columns);
  hyphens(u, 2, 77);
  put(u, t.blanks, t.units);
  hyphens(u, 2, 77);
}

void unsteady_rows(int u, const Group& g, const FArray<float, 2>& points, int count, const FArray<cfloat, 2>& tf,
                   int stride, int shift) {
  for (int i = 1; i <= count; ++i)
    for (int j = 1; j <= g.nfreq; ++j) {
      // stride and shift pick one quantity out of an interleaved first index: with stride 4 and
      // shift 3, point 2 reads row 5. The period printed below is taken at the sorted position j,
      // the value at column group_slot(j); using j for both would pair a period with the result of
      // another frequency.
      const cfloat z = tf(stride * i - shift, g.m.group_slot(j));
      fio::Writer w(u, "(5X,3F9.3,F8.3,I6,F9.3,ES12.3,I6)");
      w << points(1, i) << points(2, i) << points(3, i) << g.speed << heading_degrees(g.heading) << g.m.group_period(j)
        << modulus(z) << round_half_away(phase_deg(z.real(), z.imag()));
      (void)w.finish();
    }
}

constexpr const char* kPointUnits = "L        L        L       L/T    deg      T        L/L       deg";

void point_tables(const Group& g) {
  const OutputFilesModule& o = output_files;
  const ResultKinds& k = result_kinds;
  const ResultArrays& r = result_arrays;
  const Dataset& d1 = datasets_module.datasets(1);
  const char* steady_columns = "X        Y        Z        Speed      Motion";
  const char* steady_units = "L        L        L         L/T         L";
  if (k.NRM > 0) {
    steady_table(o.relout, g, {"STEADY RELATIVE MOTION", steady_columns, steady_units, false}, d1.rel_points, k.NRM, 1,
                 [&](int i, int) { return r.mean_relmot(i); });
    unsteady_header(o.relout, {"UNSTEADY RELATIVE MOTIONS       ", 10,
                               "X        Y        Z      Speed Heading Period    |Relmot|  <Relmot", kPointUnits});
    unsteady_rows(o.relout, g, d1.rel_points, k.NRM, r.tf_relmot, 1, 0);
    hyphens(o.relout, 2, 77);
  }
  if (k.NWE > 0) {
    // Point i reads entry 2 * i, here and through stride 2 below, so point 3 is entry 6.
    steady_table(o.welout, g, {"STEADY WAVE ELEVATION", steady_columns, steady_units, false}, d1.wel_points, k.NWE, 1,
                 [&](int i, int) { return r.mean_wel(2 * i); });
    unsteady_header(o.welout, {"UNSTEADY WAVE ELEVATIONS       ", 10,
                               "X        Y        Z      Speed Heading Period    |Welmot|  <Welmot", kPointUnits});
    unsteady_rows(o.welout, g, d1.wel_points, k.NWE, r.tf_wel, 2, 0);
    hyphens(o.welout, 2, 77);
  }
  if (k.NOFF > 0) {
    struct Off {
      SteadyMember steady;
      UnsteadyMember unsteady;
      int shift;  // column 4i - shift
    };
    // Pressure takes entry 4i and the velocities the three before it: point 2 has its x, y and z
    // velocities in 5, 6 and 7 and its pressure in 8.
    const Off tables[4] = {
        {{"STEADY PRESSURE       ", "X        Y        Z        Speed      PRESSURE", steady_units, false},
         {"UNSTEADY FLUID PRESSURE       ", 10, "X        Y        Z      Speed Heading Period    |OffPRE|  <OffPRE",
          kPointUnits},
         0},
        {{"STEADY FLUID KINEMATICS-X", "X        Y        Z        Speed      x-VELO", steady_units, false},
         {"UNSTEADY FLUID KINEMATICS X      ", 10,
          "X        Y        Z      Speed Heading Period    |OffVELx|  <OffVELx", kPointUnits},
         3},
        {{"STEADY FLUID KINEMATICS-Y", "X        Y        Z        Speed      y-VELO", steady_units, false},
         {"UNSTEADY FLUID KINEMATICS  Y     ", 10,
          "X        Y        Z      Speed Heading Period    |OffVELy|  <OffVELy", kPointUnits},
         2},
        {{"STEADY FLUID KINEMATICS-Z", "X        Y        Z        Speed      z-VELO", steady_units, false},
         {"UNSTEADY FLUID KINEMATICS  Z     ", 10,
          "X        Y        Z      Speed Heading Period    |OffVELz|  <OffVELz", kPointUnits},
         1},
    };
    for (const Off& t : tables)
      steady_table(o.offout, g, t.steady, d1.off_points, k.NOFF, 1,
                   [&](int i, int) { return r.mean_kin(4 * i - t.shift); });
    // A second pass over the same list, so that the four steady tables come out before the first
    // unsteady one.
    for (const Off& t : tables) {
      unsteady_header(o.offout, t.unsteady);
      unsteady_rows(o.offout, g, d1.off_points, k.NOFF, r.tf_kin, 4, t.shift);
      hyphens(o.offout, 2, 77);
    }
  }
  if (k.NSEL > 0) {
    steady_table(o.prout, g,
                 {"STEADY PRESSURE          ", "X        Y        Z      Speed       Pressure ",
                  "L        L        L       L/T         M/LT2", true},
                 d1.press_points, k.NSEL, 1, [&](int i, int) { return r.mean_pres(i); });
    unsteady_header(o.prout, {"UNSTEADY PRESSURES              ", 12,
                              "X        Y        Z    Speed Heading Period  |Pressure|  <Relmot",
                              "L        L        L     L/T    deg      T      M/L2T2       deg"});
    unsteady_rows(o.prout, g, d1.press_points, k.NSEL, r.tf_pres, 1, 0);
    hyphens(o.prout, 2, 77);
  }
}

void point_force_tables(const Group& g) {
  const OutputFilesModule& o = output_files;
  const ResultKinds& k = result_kinds;
  const ResultArrays& r = result_arrays;
  const Dataset& d1 = datasets_module.datasets(1);
  if (k.NPF <= 0) return;
  // The three force components share one row per point: index 3 * i - 2 + v gives entries 4, 5 and
  // 6 for point 2.
  steady_table(o.ptfor, g,
               {"POINT FORCES             ", "X        Y        Z      Speed         Force  ",
                "L        L        L       L/T         ML/T2", true},
               d1.pf_points, k.NPF, 3, [&](int i, int v) { return r.mean_ptfor(3 * i - 2 + v); });
  const char* axis[3] = {"POINT FORCE - X-DIRECTION       ", "POINT FORCE - Y-DIRECTION       ",
                         "POINT FORCE - Z-DIRECTION       "};
  for (int a = 0; a < 3; ++a) {
    unsteady_header(o.ptfor, {axis[a], 12, "X        Y        Z    Speed Heading Period   |Force|    <Relmot",
                              "L        L        L     L/T    deg      T      ML/T2        deg"});
    // Shifts 2, 1 and 0 for x, y and z select the same entries 3i - 2, 3i - 1 and 3i as the steady
    // table.
    unsteady_rows(o.ptfor, g, d1.pf_points, k.NPF, r.tf_ptfor, 3, 2 - a);
  }
  hyphens(o.ptfor, 2, 77);
}

// The sectional-load tables of one load kind.
void load_tables(int u, const Group& g, const GlobalLoadPair& p) {
  const Dataset& d1 = datasets_module.datasets(1);
  const int counts[3] = {d1.NLOAD1, d1.NLOAD2, d1.NLOAD3};
  const FArray<float, 2>* cuts[3] = {&d1.cuts_x, &d1.cuts_y, &d1.cuts_z};
  empty_lines(u, 4);
  hyphens(u, 7, 60);
  put(u, 22, "STEADY GLOBAL STRUCTURAL LOADS");
  hyphens(u, 7, 60);
  put(u, 8, "CUT.DIR     X        Y        Z" + std::string(8, ' ') + "Speed       Load");
  hyphens(u, 7, 60);
  put(u, 20, "L        L        L         L/T       ML/T2:ML2/T2");
  hyphens(u, 7, 60);
  // The steady table has only components 3 and 5, the unsteady one below has all six.
  for (int d = 1; d <= 3; ++d)
    for (int c : {3, 5})
      for (int s = 1; s <= counts[d - 1]; ++s) {
        fio::Writer w(u, "(10X,I1,A,I1,2X,3F9.3,F10.3,ES14.3)");
        w << d << "." << c << (*cuts[d - 1])(1, s) << (*cuts[d - 1])(2, s) << (*cuts[d - 1])(3, s) << g.speed
          << p.mean(d, c, s);
        (void)w.finish();
      }
  hyphens(u, 7, 60);

  empty_lines(u, 4);
  hyphens(u, 2, 77);
  put(u, 21, "UNSTEADY GLOBAL STRUCTURAL LOADS");
  hyphens(u, 2, 77);
  put(u, 3, "CUT.DIR     X        Y        Z      Speed Heading Period    |Load|   <Load");
  hyphens(u, 2, 77);
  put(u, 15, "L        L        L       L/T    deg      T    M/T2:ML/T2   deg");
  hyphens(u, 2, 77);
  for (int d = 1; d <= 3; ++d) {
    // Without this test a direction with no sections would still print six closing rules.
    if (counts[d - 1] <= 0) continue;
    for (int c = 1; c <= 6; ++c) {
      for (int s = 1; s <= counts[d - 1]; ++s)
        for (int j = 1; j <= g.nfreq; ++j) {
          const cfloat z = p.tf(d, c, s, g.m.group_slot(j));
          fio::Writer w(u, "(5X,I1,A,I1,2X,3F9.3,F8.3,I6,F9.3,ES12.3,I6)");
          w << d << "." << c << (*cuts[d - 1])(1, s) << (*cuts[d - 1])(2, s) << (*cuts[d - 1])(3, s) << g.speed
            << heading_degrees(g.heading) << g.m.group_period(j) << modulus(z)
            << round_half_away(phase_deg(z.real(), z.imag()));
          (void)w.finish();
        }
      hyphens(u, 2, 77);
    }
  }
}

// Changes the array itself, so a second call on the same array would divide twice, and code that
// reads it afterwards gets the mean, not the sum.
void divide(FArray<float, 1>& a, int divisor) {
  for (float& v : a) v /= static_cast<float>(divisor);
}
void divide(FArray<float, 3>& a, int divisor) {
  for (float& v : a) v /= static_cast<float>(divisor);
}

}  // namespace

void write_tables(FourierMainModule& m, int nsets, bool calm) {
  ResultArrays& r = result_arrays;
  const ResultKinds& k = result_kinds;
  const DatasetsModule& ds = datasets_module;
  const Dataset& d1 = ds.datasets(1);
  const int nfreq = m.NFREQ;
  // Without a calm sea the means were summed over the datasets of the heading and are divided by
  // their count; calm-sea means are used as they are. The lower limit of 1 keeps an empty group
  // from dividing by zero.
  const int divisor = calm ? 1 : std::max(nsets, 1);

  // 2: the forced-motion columns of every mode in ascending frequency.
  if (d1.run_kind == 1 && groups_module.NMODE_GROUPS > 0) {
    // Each mode group is taken to hold the same number of columns: 12 frequencies in 6 groups give
    // K = 2, and a mode_start of 4 then means columns 5 and 6.
    const int K = nfreq / groups_module.NMODE_GROUPS;
    for (int mode = 1; mode <= 6; ++mode) {
      // The sort works on a fresh copy, since group_freq must keep its stored order for the next
      // mode and for the sort of the whole group. Here the result columns themselves are moved,
      // not an index to them.
      FArray<float, 1> work = m.group_freq;
      const int s = m.mode_start[static_cast<std::size_t>(mode - 1)];
      for (int i = 1; i <= K - 1; ++i)
        for (int l = i + 1; l <= K; ++l)
          if (work(s + l) < work(s + i)) {
            // The copy has to follow the columns, or later comparisons would use the frequency of
            // another column.
            std::swap(work(s + i), work(s + l));
            for (int c = 1; c <= 6; ++c) {
              std::swap(r.added_mass(c, s + i, mode), r.added_mass(c, s + l, mode));
              std::swap(r.damping(c, s + i, mode), r.damping(c, s + l, mode));
            }
          }
    }
  }
  // 3: the heading group's frequencies in ascending order.
  for (int i = 1; i <= nfreq - 1; ++i)
    for (int j = i + 1; j <= nfreq; ++j)
      if (m.group_freq(j) < m.group_freq(i)) {
        // These three arrays must move together. Frequencies 0.8 and 0.5 become 0.5 and 0.8 with
        // slots 2 and 1, so position 1 reads stored column 2. This has to follow the mode sort,
        // whose mode_start offsets refer to the unsorted order. Equal frequencies stay as separate
        // entries.
        std::swap(m.group_freq(i), m.group_freq(j));
        std::swap(m.group_period(i), m.group_period(j));
        std::swap(m.group_slot(i), m.group_slot(j));
      }

  const Group g{m, nfreq, groups_module.speed_groups(m.iv).speed, groups_module.headings(m.ih), divisor};
  const int fm = output_files.fmout;
  if (k.FORCES_ON) {
    divide(r.mean_force, divisor);
    empty_lines(fm, 4);
    hyphens(fm, 4, 73);
    put(fm, 33, "STEADY    FORCES");
    hyphens(fm, 4, 73);
    put(fm, 15, "Speed      R(p)         Fz          My");
    hyphens(fm, 4, 73);
    put(fm, 16, "L/T       ML/T2       ML/T2       ML2/T2");
    hyphens(fm, 4, 73);
    {
      fio::Writer w(fm, "(14X,F6.3,3ES12.3)");
      w << g.speed << r.mean_force(1) << r.mean_force(3) << r.mean_force(5);
      (void)w.finish();
    }
    hyphens(fm, 4, 73);
    empty_lines(fm, 2);
  }
  if (k.MOTIONS_ON) {
    divide(r.mean_disp, divisor);
    hyphens(fm, 4, 73);
    put(fm, 33, "STEADY    RESPONSES");
    hyphens(fm, 4, 73);
    // The point printed is that of dataset 1 and stands for the whole group.
    put(fm, 13, "Sinkage at : (x,y,z) = (" + fio::fstr("(F9.3,A,F9.3,A,F9.3,A)", d1.XMTN, ",", d1.YMTN, ",", d1.ZMTN, ")"));
    hyphens(fm, 4, 73);
    put(fm, 15, "Speed      Sinkage            Trim");
    hyphens(fm, 4, 73);
    put(fm, 16, "L/T            L             deg");
    hyphens(fm, 4, 73);
    {
      fio::Writer w(fm, "(14X,F6.3,ES14.3,3X,ES15.3)");
      w << g.speed << r.mean_disp(3) << r.mean_disp(5);
      (void)w.finish();
    }
    hyphens(fm, 4, 73);
  }
  point_tables(g);
  if (k.NSEC > 0) {
    // load_tables prints the means as stored, so the division comes first. The transfer functions
    // need none, as each dataset fills its own columns.
    divide(r.gl_total.mean, divisor);
    load_tables(output_files.ldout, g, r.gl_total);
    for (int kind = 0; kind < LOAD_KINDS; ++kind) {
      // The flag of dataset 1 decides for the group, and a pair marked as not existing is passed
      // over even when the flag is 1.
      if (d1.ILOUT(kind + 1) != 1) continue;
      GlobalLoadPair& p = r.gl_kinds[static_cast<std::size_t>(kind)];
      if (!p.exists) continue;
      divide(p.mean, divisor);
      load_tables(output_files.ld_kind[kind], g, p);
    }
  }
  point_force_tables(g);
}

}  // namespace kelvo::fourier
