// The stream-function wave's set-up (solved or read), its coefficient file, its kinematics
// series and its place in the wave set-up of the run.
#include "waves/wave_stream.hpp"

#include <cmath>
#include <string>
#include <vector>

#include "platform/fio.hpp"
#include "platform/rounded_pi.hpp"
#include "platform/stop.hpp"
#include "waves/get_waves.hpp"
#include "waves/iwave_messages.hpp"
#include "waves/kin_series.hpp"
#include "waves/wave_files.hpp"
#include "waves/wave_inputs.hpp"

namespace kelvo::waves {

namespace {

constexpr float kTwoPiF = rounded_pi::kTwoPi;
// write_stream_coef writes this file in the layout that read_stream_wave reads, so the two
// functions have to be changed together.
constexpr const char* kCoefFile = "kelvoStream_coef.dat";
constexpr const char* kSeriesFile = "kelvoStream.dat";

// The three layouts of the wave table: the solved set-up, the series of a solved wave and the
// series of a wave read from its file.
enum class Table { setup, solved_series, file_series };

void wave_table(int lis, Table kind, float grav, float alength) {
  const IwaveStream& s = iwave_stream;
  const bool setup = kind == Table::setup;
  // The state holds solver units; these factors bring the period back to seconds and the lengths
  // to metres for the table.
  const float T = s.period * std::sqrt(alength / grav), H = s.height * alength, lam = s.wave_length * alength,
              d = s.depth * alength;
  // Both ratios are dimensionless. With T = 10 s, g = 9.81, H = 5 m and d = 30 m they are 5 / 981
  // = 0.0051 and 30 / 981 = 0.0306.
  const float hgt = H / (grav * T * T), dgt = d / (grav * T * T);
  detail::text_line(lis, "");
  detail::text_line(lis, "                 WAVE                             " + std::string(49, ' '));
  detail::text_line(lis, std::string(" WAVE   WAVE     PERIOD      WAVE       WAVE   ") +
                             (setup ? "         DEPTH          WAVE HEIGHT       DEPTH            "
                                    : "     DEPTH        WAVE HEIGHT      DEPTH            "));
  detail::text_line(lis, std::string("  NO   THEORY    ACTUAL      HEIGHT     LENGTH  ") +
                             (setup ? "        ACTUAL        DIMENSIONLESS    DIMENSIONLESS    "
                                    : "    ACTUAL       DIMENSIONLESS    DIMENSIONLESS    "));
  detail::text_line(lis, "");
  // Only the depth column differs: F6.2 for a wave read from its file, G12.2 for a solved one.
  const char* fmt = kind == Table::file_series ? "(1X,I3,3X,A9,F6.2,5X,2G12.5,F6.2,7X,G12.5,5X,G12.5)"
                                               : "(1X,I3,3X,A9,F6.2,5X,2G12.5,G12.2,7X,G12.5,5X,G12.5)";
  detail::text_line(lis, fio::fstr(fmt, 1, "Stream", T, H, lam, d, hgt, dgt));
}

void parameter_warning(int lis, const char* what, const char* advice) {
  const IwaveStream& s = iwave_stream;
  detail::list_line(lis, std::string(53, ' '));
  detail::list_line(lis, what);
  detail::list_line(lis, advice);
  // The two numbers are taken from the state, so the caller has to set both parameters before it
  // warns.
  detail::list_line(lis, "         the wave parameter: d/(gT^2) = ", static_cast<float>(s.depth_parameter));
  detail::list_line(lis, "         the wave parameter: h/(gT^2) = ", static_cast<float>(s.height_parameter));
  detail::list_line(lis, std::string(53, ' '));
}

void set_heading(float heading) {
  IwaveStream& s = iwave_stream;
  s.heading = heading;
  s.sin_heading = std::sin(heading);
  s.cos_heading = std::cos(heading);
}

[[noreturn]] void file_failure(int lis, const std::string& file, const std::string& what) {
  detail::list_line(lis, "ERROR: " + what + " file '" + file + "'");
  if (!fio::last_iomsg().empty()) detail::list_line(lis, fio::last_iomsg());
  STOP_PROGRAM(0);
}

// Reading the coefficient file: every value is the leading number of its line.
class CoefReader {
 public:
  // The unit must already be open, and closing it stays with the caller.
  CoefReader(int unit, int lis, std::string file) : unit_(unit), lis_(lis), file_(std::move(file)) {}
  void skip() { (void)next(); }
  template <class... V>
  void values(const char* expected, V&... v) {
    // A list-directed read stops once its values are filled, so the remark after the number on
    // each line is ignored. A line whose start does not convert ends the run with its text quoted.
    const std::string text = next();
    fio::Reader r(text, "*");
    (r >> ... >> v);
    if (r.finish() != 0) fail(expected, "'" + text + "'");
  }
  [[noreturn]] void fail(const std::string& expected, const std::string& found) const {
    detail::list_line(lis_, "ERROR: Error in the stream-function coefficient file '" + file_ + "', line " +
                                std::to_string(line_) + ": expected " + expected + ", found " + found);
    STOP_PROGRAM(0);
  }

 private:
  std::string next() {
    std::string line;
    // Counted before the read, so a message about the end of the file names the line that was
    // wanted.
    ++line_;
    if (fio::read_line(unit_, line) != 0) fail("a line", "the end of the file");
    return line;
  }
  int unit_, lis_;
  std::string file_;
  int line_ = 0;
};

// The indexed lines of one coefficient list: each index once, within first ... last.
template <class Store>
void indexed_lines(CoefReader& in, int count, int first, const char* what, Store store) {
  // A negative count is taken as zero for the table, and the loop then does not run.
  std::vector<bool> seen(static_cast<std::size_t>(std::max(count, 0)), false);
  for (int n = 0; n < count; ++n) {
    int i = 0;
    float v = 0.0f;
    in.values((std::string("an index and a ") + what).c_str(), i, v);
    const int last = first + count - 1;
    // The range test comes first because the lookup in seen is valid only inside it. With count
    // different indices accepted out of count possible ones, every coefficient is set when the
    // loop ends, whatever the order of the lines. For count = 3 and first = 1, the order 2, 3, 1
    // passes, while a second 2 ends the run.
    if (i < first || i > last || seen[static_cast<std::size_t>(i - first)])
      in.fail(std::string("a new ") + what + " index in " + std::to_string(first) + " ... " + std::to_string(last),
              std::to_string(i));
    seen[static_cast<std::size_t>(i - first)] = true;
    store(i, v);
  }
}

void read_stream_wave(const StreamWaveArgs& a) {
  IwaveStream& s = iwave_stream;
  const std::string file = detail::trimmed_name(a.iwave_file);
  fio::OpenSpec spec;
  spec.file = file, spec.status = "OLD", spec.action = "READ";
  if (fio::OPEN(a.wave_unit, spec) != 0) {
    detail::list_line(a.listing, "ERROR detected in 'read_stream_wave':");
    detail::list_line(a.listing, "Not able to open: ", file);
    STOP_PROGRAM(0);
  }
  CoefReader in(a.wave_unit, a.listing, file);
  // The first line is a title and carries no value.
  in.skip();
  float T = 0, H = 0, lam = 0, d = 0, rho = 0, g = 0;
  in.values("the wave period", T);
  in.values("the wave height", H);
  in.values("the wave length", lam);
  in.values("the water depth", d);
  in.values("the water density", rho);
  in.values("the acceleration of gravity", g);
  // The conversion uses the gravity and length scale of the run, not the gravity read from the
  // file, which is only stored.
  s.period = T * std::sqrt(a.grav / a.alength);
  s.height = H / a.alength;
  s.wave_length = lam / a.alength;
  s.depth = d / a.alength;
  s.density = rho, s.gravity = g;
  // The difference is measured against the file's depth and may be up to 1 percent. A file depth
  // of 50 accepts a sea depth of 50.4 (0.8 percent) but ends the run at 50.6 (1.2 percent).
  if (std::fabs(s.depth - a.sea_depth) / s.depth > 0.01f) {
    detail::list_line(a.listing, "ERROR detected: sea depth is defined differently from stream wave water depth!");
    STOP_PROGRAM(0);
  }
  s.phase_speed = s.wave_length / s.period;
  s.wave_number = kTwoPiF / s.wave_length;
  int npsi = 0;
  in.values("the number of stream-function coefficients", npsi);
  // At least one coefficient is required, since the array runs from 0 to npsi - 1. The check
  // precedes the resize for that reason.
  if (npsi < 1) in.fail("a number of stream-function coefficients of at least 1", std::to_string(npsi));
  s.npsi = npsi;
  s.psicofs.resize(Bounds(0, npsi - 1));
  // A stream function has the unit of velocity times length, hence sqrt(g L) times L.
  const float psi_scale = std::sqrt(a.grav * a.alength) * a.alength;
  indexed_lines(in, npsi, 0, "stream-function coefficient", [&](int i, float v) { s.psicofs(i) = v / psi_scale; });
  int neta = 0;
  in.values("the number of elevation coefficients", neta);
  if (neta < 0) in.fail("a number of elevation coefficients of at least 0", std::to_string(neta));
  s.neta = neta;
  // These coefficients count from 1, and a count of 0 leaves an empty array.
  s.etacofs.resize(Bounds(1, neta));
  indexed_lines(in, neta, 1, "elevation coefficient", [&](int i, float v) { s.etacofs(i) = v / a.alength; });
  (void)fio::CLOSE(a.wave_unit);
}

// kelvoStream.dat and its listing table, sampled every 0.25 s over about five periods.
void write_series(const StreamWaveArgs& a, bool from_file) {
  const IwaveStream& s = iwave_stream;
  const int lis = a.listing, unit = a.wave_unit;
  fio::OpenSpec spec;
  spec.file = kSeriesFile, spec.status = "REPLACE", spec.action = "WRITE";
  // The unit is the one the wave file was read from; read_stream_wave has closed it by now, so it
  // can be reused for output.
  if (fio::OPEN(unit, spec) != 0) file_failure(lis, kSeriesFile, "Cannot create the kinematics series");
  wave_table(lis, from_file ? Table::file_series : Table::solved_series, a.grav, a.alength);
  detail::text_line(lis, std::string(90, '-'));
  detail::text_line(lis, std::string("  time=     elev=       vel-x=     vel-y=      vel-z=      acc-x=      acc-y=      "
                                     "acc-z=     ") +
                             (from_file ? "dphidt=     " : " dphidt (m2/s2)=     "));
  int ios = fio::write_line(unit, std::string("  time=     elev=       vel-x=     vel-z=      acc-x=      acc-z=     ") +
                                      (from_file ? "dphidt=     " : "    dphidt=     "));
  const float L = a.alength, g = a.grav, vscale = std::sqrt(g * L);
  const float Ts = s.period * std::sqrt(L / g);
  // Rows are 0.25 s apart, so dividing by 0.05 covers five periods: 10 s gives 200 + 1 = 201 rows,
  // the last at 50 s.
  const int M = static_cast<int>(std::ceil(Ts / 0.05f)) + 1;
  const char* lis_fmt = from_file ? "(F6.2,8F12.5)" : "(F6.2,7F12.5,F10.5)";
  const char* file_fmt = from_file ? "(F6.2,6F12.5)" : "(F6.2,5F12.5,E18.5)";
  // ios holds the first write error, including one from the heading line; the loop then stops and
  // the failure is reported after it.
  for (int i = 0; i < M && ios == 0; ++i) {
    // t is in seconds for the output, ts is the same instant in solver time for the evaluation.
    const float t = 0.25f * static_cast<float>(i), ts = t * std::sqrt(g / L);
    float eta = 0, acc[3], vel[3], phit = 0;
    // The acceleration comes before the velocity in this argument list. Both are arrays of three
    // floats, so the compiler would not notice a swap.
    stream_series(a.mtn[0], a.mtn[1], a.mtn[2], eta, acc, vel, phit, ts);
    eta *= L, phit *= g * L;
    for (int k = 0; k < 3; ++k) vel[k] *= vscale, acc[k] *= g;
    detail::text_line(lis, fio::fstr(lis_fmt, t, eta, vel[0], vel[1], vel[2], acc[0], acc[1], acc[2], phit));
    ios = fio::write_line(unit, fio::fstr(file_fmt, t, eta, vel[0], vel[2], acc[0], acc[2], phit));
  }
  detail::text_line(lis, std::string(91, '-'));
  if (ios != 0 || fio::CLOSE(unit) != 0) file_failure(lis, kSeriesFile, "Cannot write the kinematics series");
}

}  // namespace

void get_stream_wave_new(const StreamWaveArgs& a) {
  IwaveStream& s = iwave_stream;
  set_heading(a.heading);
  s.stream_amplitude = a.amplitude;
  s.solver_height = 2.0f * a.amplitude;
  // The solver works with time in seconds but lengths in units of alength, which is why its
  // gravity is grav / alength.
  s.solver_period = (kTwoPiF / a.omega) * std::sqrt(a.alength / a.grav);
  s.solver_gravity = a.grav / a.alength;
  s.solver_depth = a.sea_depth;
  s.solver_order = a.order;
  s.stream_omega = a.omega;
  s.stream_density = a.density;
  const float gt2 = s.solver_gravity * s.solver_period * s.solver_period;
  // d / (g T^2) and h / (g T^2) are the same in any consistent units, so the solver's values can
  // be used directly.
  s.depth_parameter = s.solver_depth / gt2;
  s.height_parameter = s.solver_height / gt2;
  // The warnings do not stop the solution. With T = 5 s and g = 9.81, g T^2 is 245.25; a depth of
  // 30 m gives 0.122 and a height of 0.2 m gives 0.0008, so this one is printed.
  if (s.depth_parameter >= 0.08f && s.height_parameter <= 0.001f)
    parameter_warning(a.listing, "WARNING: This wave input indicates a deep water wave.",
                      "         Airy wave is suggested to be used.");
  if (s.depth_parameter >= 0.02f && s.depth_parameter <= 0.08f && s.height_parameter <= 0.0005f)
    parameter_warning(a.listing, "WARNING: This wave input indicates an intermediate wave.",
                      "         Airy wave can be alternatively used.");
  int status = 0;
  get_stream_coef(a.listing, status);
  if (status < 0) STOP_PROGRAM(0);  // the solver has written its lines
  // From here on the fields without the solver_ prefix are filled in the run's own solver units,
  // with time scaled by sqrt(g / L) as well; the kinematics and the table read these.
  s.period = kTwoPiF / a.omega;
  s.height = 2.0f * a.amplitude;
  // Entry 0 of the solution is used twice: as it stands for the wave length, and divided by root
  // below as coefficient 0.
  s.wave_length = static_cast<float>(s.solver_x(0));
  s.phase_speed = s.wave_length / s.period;
  s.wave_number = kTwoPiF / s.wave_length;
  s.depth = a.sea_depth;
  s.gravity = a.grav / a.alength;
  s.density = a.density * std::pow(a.alength, 4.0f);
  s.npsi = a.order + 1;
  // solver_gravity changes its meaning here from grav / alength to grav. The line must stay behind
  // get_stream_coef and the two wave parameters, which need the first value.
  s.solver_gravity = a.grav;
  s.psicofs.resize(Bounds(0, a.order));
  // The solver's coefficients are per second; dividing by sqrt(g / L) makes them dimensionless.
  // This agrees with psi_scale in read_stream_wave, where the L * L factor of the written file is
  // also removed.
  const double root = std::sqrt(a.grav / a.alength);
  for (int j = 0; j <= a.order; ++j) s.psicofs(j) = static_cast<float>(s.solver_x(j) / root);
  get_surface_coef(a.listing);
  wave_table(a.listing, Table::setup, a.grav, a.alength);
}

void get_stream_wave(const StreamWaveArgs& a) {
  detail::list_line(a.listing, "get into get_stream_wave...");
  // The coefficient file holds no heading, so it is taken from the input even when the wave itself
  // is read.
  set_heading(a.heading);
  read_stream_wave(a);
  detail::list_line(a.listing, "get out get_stream_wave...");
}

void write_stream_coef(const std::string& file, float grav, float alength, int listing) {
  // Most values come from the solver_ fields, which read_stream_wave does not fill, so this
  // belongs after get_stream_wave_new only.
  const IwaveStream& s = iwave_stream;
  constexpr int unit = 75;
  fio::OpenSpec spec;
  spec.file = file, spec.status = "REPLACE", spec.action = "WRITE";
  if (fio::OPEN(unit, spec) != 0) file_failure(listing, file, "Cannot create the stream-function coefficient");
  const float L = alength;
  std::vector<std::string> lines = {"A stream function wave (units in meter)"};
  auto value = [&](float v, const char* what) { lines.push_back(fio::fstr("(F0.6,A)", v, what)); };
  // Already in seconds, so unlike the lengths below it needs no scaling.
  value(s.solver_period, "    ! Wave period");
  value(s.solver_height * L, "    ! Wave height");
  value(s.solver_length * L, "    ! Wave length");
  value(s.solver_depth * L, "    ! Water depth");
  value(s.density, "    ! Water density");
  value(grav, "    ! Acceleration of gravity");
  lines.push_back(fio::fstr("(I0,A)", s.npsi, "    ! Number of stream function coefficients"));
  // Indices start at 0 here and at 1 for the elevation list, as indexed_lines expects on reading.
  // The solver's length squared per second becomes square metres per second through L * L.
  for (int j = 0; j < s.npsi; ++j) lines.push_back(fio::fstr("(I0,E23.12)", j, s.solver_x(j) * L * L));
  lines.push_back(fio::fstr("(I0,A)", s.neta, "    ! Number of free surface elevation coefficients"));
  // eta_coef is an array counted from 0, while the index written to the file counts from 1.
  for (int m = 1; m <= s.neta; ++m) lines.push_back(fio::fstr("(I0,E23.12)", m, s.eta_coef[m - 1] * L));
  // The reader stops after the last elevation coefficient and does not look at this line.
  lines.push_back(" End-Of-File");
  int ios = 0;
  // After the first failed write the remaining lines are skipped and its error code is kept.
  for (const std::string& l : lines)
    if (ios == 0) ios = fio::write_line(unit, l);
  // CLOSE stands first in the condition so that the unit is closed even when a write has failed.
  if (fio::CLOSE(unit) != 0 || ios != 0)
    file_failure(listing, file, "Cannot write the stream-function coefficient");
}

void write_stream_wave(const StreamWaveArgs& a) {
  // The solution has to come first: both the coefficient file and the series are written from the
  // state it fills.
  get_stream_wave_new(a);
  write_stream_coef(kCoefFile, a.grav, a.alength, a.listing);
  detail::list_line(a.listing, "iwave_stream coefficients written to file 'kelvoStream_coef.dat'");
  write_series(a, false);
  detail::end_series_run(a.listing, 0);
}

void write_stream_wave_from_file(const StreamWaveArgs& a) {
  get_stream_wave(a);
  // No coefficient file is written here, since the coefficients came from one.
  write_series(a, true);
  detail::end_series_run(a.listing, 0);
}

int stream_wave_setup(const GetWavesArgs& g) {
  const WaveInputs& in = g.inp;
  StreamWaveArgs a;
  a.heading = in.BETA(1), a.amplitude = in.AMPLTD(1), a.omega = g.omega(1);
  a.wave_unit = g.wave_unit, a.listing = g.listing, a.iwave_file = in.IWAVE_FILE;
  a.grav = in.GRAV, a.alength = in.ALENGTH, a.density = in.DENSITY, a.order = in.NORDER;
  a.sea_depth = in.SEA_DEPTH;
  for (int k = 0; k < 3; ++k) a.mtn[k] = in.mtn_input[k];
  // The name "0" means that no wave file is given; the comparison uses the trimmed name, so
  // padding does not matter.
  const bool file = detail::trimmed_name(in.IWAVE_FILE) != "0";
  if (in.IWAVE_MODEL == -7) {
    // The series functions end the run, so the call below is reached only without a file and the
    // code after this block only for the other models.
    if (file) write_stream_wave_from_file(a);
    write_stream_wave(a);
  }
  if (file)
    get_stream_wave(a);
  else
    get_stream_wave_new(a);
  return 0;
}

// The point and time are ignored; the huge constant makes an accidental use of the value stand out
// in the results.
float iwave_phi_stream(const Point&, float) { return 1.0e30f; }  // model 7 has no potential

}  // namespace kelvo::waves
