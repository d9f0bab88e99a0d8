#include "input/faux.hpp"

#include <functional>
#include <new>
#include <span>
#include <string>
#include <vector>

#include "input/detail.hpp"
#include "input/input_files.hpp"
#include "input/vantor.hpp"
#include "platform/file_helpers.hpp"
#include "platform/fio.hpp"
#include "platform/stop.hpp"

namespace kelvo::input {

AuxForceTable AUX_FORCE_TABLE;

namespace {

using detail::free_line;
using detail::given;
using detail::trimmed;

// Upper bound of the records counted in a Tavi locations file.
constexpr int kMaxLocationRecords = 10000000;

void transform(const InslvContext& c, float& x, float& y, float& z) {
  const auto& f = c.frame;
  panel_model::TRANSFORM_POINT(x, y, z, f.x0, f.y0, f.z0, f.angle_x, f.angle_y, f.angle_z, f.rotate_first);
}

// R alone: the frame's rotation about a zero origin.
void rotate(const InslvContext& c, float& x, float& y, float& z) {
  const auto& f = c.frame;
  panel_model::TRANSFORM_POINT(x, y, z, 0, 0, 0, f.angle_x, f.angle_y, f.angle_z, f.rotate_first);
}

// The flexible variant turns points and vectors only in the x-z plane, by the second angle:
// points about the model origin (x and z shifted, y as it is), vectors without a shift.
void rotate_xz_point(const InslvContext& c, float& x, float& z) {
  const auto& f = c.frame;
  panel_model::ROTATE_XY(x, z, f.x0, f.z0, f.angle_y);
}
void rotate_xz_vector(const InslvContext& c, float& x, float& z) { panel_model::ROTATE_XY(x, z, 0, 0, c.frame.angle_y); }

[[noreturn]] void unreadable(int listing, const std::string& file) {
  free_line(listing, "ERROR: Error detected in inslv");
  free_line(listing, "       The auxiliary force file ", file, " cannot be read:");
  free_line(listing, fio::last_iomsg());
  STOP_PROGRAM(0);
}

[[noreturn]] void too_many(int listing) {
  free_line(listing, "ERROR: The maximum number of auxiliary force is ", kMaxAuxForces);
  STOP_PROGRAM(0);
}

// Reads one time record: the time and k values per point. Returns the IOSTAT value.
[[nodiscard]] int read_record(int unit, int nfaux, int k, float& time, const std::function<float*(int)>& point) {
  fio::Reader r(unit, "*");
  r >> time;
  for (int i = 1; i <= nfaux; ++i) r >> std::span<float>(point(i), static_cast<std::size_t>(k));
  return r.finish();
}

// Number of time records read completely before the end of the file or the first record that
// cannot be read.
int count_records(int unit, int nfaux, int k) {
  std::vector<float> scratch(static_cast<std::size_t>(6));
  int n = 0;
  float time = 0;
  while (read_record(unit, nfaux, k, time, [&](int) { return scratch.data(); }) == 0) ++n;
  return n;
}

void allocate_table(int listing, int nfaux, int nsteps) {
  AuxForceTable& t = AUX_FORCE_TABLE;
  try {
    t.faux_table.resize({1, 6}, {1, nfaux}, {1, nsteps});
    t.faux_times.resize({1, nsteps});
  } catch (const std::bad_alloc&) {
    free_line(listing, "ERROR: Insufficient memory for ", "allocation in inslv.");
    STOP_PROGRAM(0);
  }
  t.faux_table.fill(0.0f);
}

// Reads the nfaux_steps records counted before into the table, the times made nondimensional.
void read_table(int listing, int unit, const std::string& file, int k, float sqrt_g_over_l) {
  AuxForceTable& t = AUX_FORCE_TABLE;
  for (int r = 1; r <= t.nfaux_steps; ++r) {
    if (read_record(unit, t.nfaux, k, t.faux_times(r), [&](int i) { return &t.faux_table(1, i, r); }) != 0)
      unreadable(listing, file);
    t.faux_times(r) *= sqrt_g_over_l;
  }
}

// Forces / (rho g L^3) and, with moments, moments / (rho g L^4), for every point and record.
void scale_values(const KelvoInp& in, bool moments) {
  AuxForceTable& t = AUX_FORCE_TABLE;
  const float L = in.ALENGTH;
  const float force_unit = in.DENSITY * in.GRAV * L * L * L;
  const float moment_unit = force_unit * L;
  for (int r = 1; r <= t.nfaux_steps; ++r) {
    for (int i = 1; i <= t.nfaux; ++i) {
      for (int k = 1; k <= 3; ++k) t.faux_table(k, i, r) /= force_unit;
      if (moments)
        for (int k = 4; k <= 6; ++k) t.faux_table(k, i, r) /= moment_unit;
    }
  }
}

void open_input(int listing, int unit, const std::string& file) { OPEN_INPUT_FILES(listing, unit, file, "formatted"); }

// The solver's own layout.
void own_layout(InslvContext& c) {
  AuxForceTable& t = AUX_FORCE_TABLE;
  const KelvoInp& in = c.items;
  const std::string file = trimmed(in.FILE_FAUX);
  const int unit = GET_FREE_UNIT();
  open_input(c.listing, unit, file);

  // records 1 to 3: the count, the points and the three flags
  auto read_header = [&] {
    int n = 0;
    if ((fio::Reader(unit, "*") >> n).finish() != 0) unreadable(c.listing, file);
    if (n > kMaxAuxForces) too_many(c.listing);
    if (n < 0) {
      free_line(c.listing, "ERROR: Error detected in inslv");
      free_line(c.listing, "       The number of auxiliary forces in ", file, " is negative:", n);
      STOP_PROGRAM(0);
    }
    t.nfaux = n;
    if ((fio::Reader(unit, "*") >> std::span<float>(t.faux_points.data(), static_cast<std::size_t>(3 * n))).finish() != 0)
      unreadable(c.listing, file);
    if ((fio::Reader(unit, "*") >> t.faux_input_frame >> t.faux_rhs >> t.faux_moments).finish() != 0)
      unreadable(c.listing, file);
  };
  read_header();
  if (t.faux_moments < 0) {
    // 0: forces only; positive: forces and moments
    free_line(c.listing, "ERROR: Error detected in inslv");
    free_line(c.listing, "       The moment flag of the auxiliary force file ", file, " is negative:", t.faux_moments);
    STOP_PROGRAM(0);
  }
  // Moments in the input frame cannot enter the equations of motion; the flexible variant
  // accepts them only with prescribed motions.
  const bool prescribed = given(in.FILEPMOT) || given(in.FILEPMOT_TAVI) || given(in.FILEPMOT_VANTOR);
  if (t.faux_moments != 0 && t.faux_input_frame > 0 && (c.flex ? !prescribed : t.faux_rhs == 0)) {
    free_line(c.listing, "ERROR: Auxiliary moments given in input ", "system can not be used on RHS of ",
              "motion equation.");
    STOP_PROGRAM(0);
  }
  const int k = t.faux_moments != 0 ? 6 : 3;
  t.nfaux_steps = count_records(unit, t.nfaux, k);
  allocate_table(c.listing, t.nfaux, t.nfaux_steps);

  if (fio::REWIND(unit) != 0) unreadable(c.listing, file);
  read_header();
  const float L = in.ALENGTH;
  for (int i = 1; i <= t.nfaux; ++i)
    for (int d = 1; d <= 3; ++d) t.faux_points(d, i) /= L;
  read_table(c.listing, unit, file, k, inslv.sqrt_g_over_l);

  for (int i = 1; i <= t.nfaux; ++i) {
    if (c.flex) {
      rotate_xz_point(c, t.faux_points(1, i), t.faux_points(3, i));
    } else {
      transform(c, t.faux_points(1, i), t.faux_points(2, i), t.faux_points(3, i));
    }
  }
  scale_values(in, t.faux_moments > 0);
  if (t.faux_input_frame > 0) {
    for (int r = 1; r <= t.nfaux_steps; ++r) {
      for (int i = 1; i <= t.nfaux; ++i) {
        if (c.flex) {
          rotate_xz_vector(c, t.faux_table(1, i, r), t.faux_table(3, i, r));
          if (t.faux_moments > 0) rotate_xz_vector(c, t.faux_table(4, i, r), t.faux_table(6, i, r));
          continue;
        }
        rotate(c, t.faux_table(1, i, r), t.faux_table(2, i, r), t.faux_table(3, i, r));
        if (t.faux_moments > 0) rotate(c, t.faux_table(4, i, r), t.faux_table(5, i, r), t.faux_table(6, i, r));
      }
    }
  }
  // the file stays open to the end of the run
}


// Points from the Tavi locations file: one record "index coordinate" per coordinate, x, y, z of
// each point in turn, metres in the input frame (as XAUXI.. are given); stored / L in the model
// frame like the points of the other sources.
void tavi_locations_file(InslvContext& c, const std::string& file) {
  AuxForceTable& t = AUX_FORCE_TABLE;
  const KelvoInp& in = c.items;
  if (in.NAUXI > 0) detail::locations_given_twice_warning(c.listing);
  const int unit = GET_FREE_UNIT();
  open_input(c.listing, unit, file);
  // every record up to the end of the file counts, also one that cannot be read as two reals
  int n = 0;
  while (n < kMaxLocationRecords) {
    float a = 0, b = 0;
    if ((fio::Reader(unit, "*") >> a >> b).finish() == fio::IOSTAT_END) break;
    ++n;
  }
  if (n % 3 != 0) {
    free_line(c.listing, "ERROR: The locations of auxiliary forces");
    free_line(c.listing, "       are not input completely. ");
    STOP_PROGRAM(0);
  }
  if (n / 3 > kMaxAuxForces) too_many(c.listing);
  t.nfaux = n / 3;
  if (fio::REWIND(unit) != 0) unreadable(c.listing, file);
  for (int i = 1; i <= t.nfaux; ++i) {
    for (int d = 1; d <= 3; ++d) {
      int index = 0;
      // the counting took any record; a point must be an integer and a real
      if ((fio::Reader(unit, "*") >> index >> t.faux_points(d, i)).finish() != 0) unreadable(c.listing, file);
    }
    for (int d = 1; d <= 3; ++d) t.faux_points(d, i) /= in.ALENGTH;
    transform(c, t.faux_points(1, i), t.faux_points(2, i), t.faux_points(3, i));
  }
  (void)fio::CLOSE(unit);
}

// The marine-operations workbench.
void tavi(InslvContext& c) {
  AuxForceTable& t = AUX_FORCE_TABLE;
  const KelvoInp& in = c.items;
  t.faux_input_frame = 0;
  t.faux_rhs = 0;
  t.faux_moments = 1;
  const std::string file = trimmed(in.FILE_FAUX_TAVI);
  if (!fio::INQUIRE_FILE(file).exists) {
    free_line(c.listing, "ERROR: Tavi prescribed auxiliary force");
    free_line(c.listing, "       file does not exist.");
    STOP_PROGRAM(0);
  }

  bool from_file = false;
  // The flexible variant takes the item always as a file name (so "0" is a missing file).
  if (c.flex || given(in.FILE_TAVIFORCELOCATIONS)) {
    const std::string locations = trimmed(in.FILE_TAVIFORCELOCATIONS);
    if (fio::INQUIRE_FILE(locations).exists) {
      tavi_locations_file(c, locations);
      from_file = true;
    } else {
      if (!c.flex) free_line(c.listing, "WARNING: Tavi prescribed auxiliary forces file is missing!");
      free_line(c.listing, "WARNING: Tavi prescribed auxiliary forces");
      free_line(c.listing, "         needs to read the locations of  ");
      free_line(c.listing, "         the forces/moments from a file. ");
      free_line(c.listing, "         If this file is missing, the ");
      free_line(c.listing, "         number of the locations can be");
      free_line(c.listing, "         read through the extra parameter");
      free_line(c.listing, "         of nauxi and xauxi/yauxi/zauxi.");
    }
  }
  if (!from_file) {
    if (in.NAUXI <= 0) {
      detail::no_locations_error(c.listing);
    }
    t.nfaux = in.NAUXI;  // at most 100, held by the previous step
    for (int i = 1; i <= t.nfaux; ++i) {
      t.faux_points(1, i) = in.XAUXI(i);
      t.faux_points(2, i) = in.YAUXI(i);
      t.faux_points(3, i) = in.ZAUXI(i);
    }
  }

  const int unit = GET_FREE_UNIT();
  open_input(c.listing, unit, file);
  t.nfaux_steps = count_records(unit, t.nfaux, 6);
  allocate_table(c.listing, t.nfaux, t.nfaux_steps);
  if (fio::REWIND(unit) != 0) unreadable(c.listing, file);
  read_table(c.listing, unit, file, 6, inslv.sqrt_g_over_l);
  scale_values(in, true);
  (void)fio::CLOSE(unit);
}

// The wind-turbine program.
void vantor_files(InslvContext& c) {
  AuxForceTable& t = AUX_FORCE_TABLE;
  KelvoInp& in = c.items;
  t.faux_input_frame = 0;
  t.faux_rhs = 0;
  t.faux_moments = 1;
  READ_VANTOR_FORCES(in, c.listing, kMaxAuxForces, t.nfaux, t.nfaux_steps);
  VANTOR_FORCE_LOCATIONS(in, c.listing, 92, in.ALENGTH, t.nfaux, kMaxAuxForces, t.faux_points);
  for (int r = 1; r <= t.nfaux_steps; ++r) t.faux_times(r) *= inslv.sqrt_g_over_l;
  scale_values(in, true);
}

}  // namespace

void inslv_aux_forces(InslvContext& c) {
  AUX_FORCE_TABLE = {};
  const KelvoInp& in = c.items;
  if (given(in.FILE_FAUX)) {
    own_layout(c);
  } else if (given(in.FILE_FAUX_TAVI)) {
    tavi(c);
  } else if (given(in.FILE_FAUX_VANTOR) && !c.flex) {
    // the flexible variant takes no forces of the wind-turbine program
    vantor_files(c);
  }
}

}  // namespace kelvo::input
