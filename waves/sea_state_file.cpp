// The sea-state file of the wind-turbine program as a source of wave model 3.
#include <array>
#include <cmath>
#include <string>

#include "platform/fio.hpp"
#include "platform/rounded_pi.hpp"
#include "platform/stop.hpp"
#include "services/open_input.hpp"
#include "waves/dispersion.hpp"
#include "waves/iwave_messages.hpp"
#include "waves/wave_airy.hpp"
#include "waves/wave_files.hpp"
#include "waves/wave_inputs.hpp"
#include "waves/wave_records.hpp"

namespace kelvo::waves {

namespace {

using detail::list_line;

// Status for wrong units and unreadable component lines; the stops on an empty or too long list
// pass 0 instead.
constexpr int kSeaFileStatus = 6;
// Each key has exactly five characters, blanks included, because is_key_line compares the first
// five columns of a line.
constexpr std::array<const char*, 10> kKeys = {"funit", "dunit", "dconv", "seed:", "amp m",
                                               "phase", "dir m", "durat", "sourc", "ident"};

// One record read with the format (A) into 80 characters; false at the end of the file or on a
// read error.
bool next_line(int unit, std::string& line) {
  line.assign(80, ' ');
  fio::Reader r(unit, "(A)");
  r >> line;
  return r.finish() == 0;
}

bool is_key_line(const std::string& line) {
  for (const char* k : kKeys)
    if (line.compare(0, 5, k) == 0) return true;
  return false;
}
bool is_blank(const std::string& line) { return line.find_first_not_of(' ') == std::string::npos; }
bool opens_list(const std::string& line) { return line.compare(0, 10, "components") == 0; }

struct Units {
  float freq = 0, dir = 0;
  bool cartesian = false;
};

[[noreturn]] void unit_error(int listing, const char* text) {
  list_line(listing, text);
  STOP_PROGRAM(kSeaFileStatus);
}

Units read_units(int unit, int listing) {
  // The file is read to its end, so the last line of a repeated key wins and the caller has to
  // rewind before the next pass. A value must start at the eighth character, as in "funit  rad/s",
  // and its case matters.
  Units u;
  bool found[3] = {false, false, false};
  for (std::string l; next_line(unit, l);) {
    if (l.compare(0, 5, "funit") == 0) {
      found[0] = true;
      if (l.compare(7, 2, "Hz") == 0) u.freq = rounded_pi::kTwoPi;
      else if (l.compare(7, 5, "rad/s") == 0) u.freq = 1.0f;
      else unit_error(listing, " Error: Neither Hz nor rad/s can be found during reading funit in SEA file.");
    } else if (l.compare(0, 5, "dunit") == 0) {
      found[1] = true;
      if (l.compare(7, 3, "deg") == 0) u.dir = 0.017453292f;
      else if (l.compare(7, 3, "rad") == 0) u.dir = 1.0f;
      else unit_error(listing, " Error: Neither deg nor rad can be found during reading dunit in SEA file.");
    } else if (l.compare(0, 5, "dconv") == 0) {
      found[2] = true;
      if (l.compare(7, 4, "naut") == 0) u.cartesian = false;
      else if (l.compare(7, 4, "cart") == 0) u.cartesian = true;
      else unit_error(listing, " Error: Neither naut nor cart can be found during reading dconv in SEA file.");
    }
  }
  const char* missing[3] = {" Error: funit can not be found in SEA file.", " Error: dunit can not be found in SEA file.",
                            " Error: dconv can not be found in SEA file."};
  // Reports each missing key before stopping, so one run shows them together.
  for (int k = 0; k < 3; ++k)
    if (!found[k]) list_line(listing, missing[k]);
  if (!(found[0] && found[1] && found[2])) STOP_PROGRAM(kSeaFileStatus);
  return u;
}

// The component lines after the last "components" line: lines that are not blank and not key lines.
int count_components(int unit) {
  // -1 means that no list was opened, 0 that the last list is empty; the caller stops on both.
  int count = -1;
  for (std::string l; next_line(unit, l);) {
    if (is_key_line(l)) continue;
    // This test has to come before the opens_list test; the other way round the "components" line
    // would count as an entry itself.
    if (!is_blank(l) && count != -1) ++count;
    if (opens_list(l)) count = 0;
  }
  return count;
}

struct SeaComponent {
  // Kept in double until it is multiplied by the frequency unit, so the angular frequency is
  // rounded to float only once.
  double f = 0;
  float a = 0, d = 0, p = 0;
};

}  // namespace

void read_sea_state_file(const GetWavesAiryArgs& a) {
  services::OPEN_INPUT_FILES(a.listing, a.wave_unit, a.ivantorsea_file, "formatted");
  const std::string name = detail::trimmed_name(a.ivantorsea_file);
  detail::WaveFileReader in{a.wave_unit, a.listing, name};
  const Units u = read_units(a.wave_unit, a.listing);
  in.rewind();
  int nwave = count_components(a.wave_unit);
  if (nwave == 0 || nwave == -1) {
    in.close();
    list_line(a.listing, "ERROR: no wave component was defined in SEA file.");
    STOP_PROGRAM(0);
  }
  if (a.limit < nwave) {
    in.close();
    list_line(a.listing, "ERROR: The maximum number of wave components is: ", a.limit);
    STOP_PROGRAM(0);
  }
  in.rewind();
  // each list fills the components from the first on; blank and key lines among them are skipped
  FArray<float, 1> omega(nwave), omega_e(nwave), k(nwave), amp(nwave), phase(nwave), beta(nwave);
  int at = -1;  // components read of the current list; -1 outside a list
  for (std::string l; next_line(a.wave_unit, l);) {
    if (opens_list(l)) {
      at = 0;
      continue;
    }
    // nwave is the length of the last list, so a longer earlier list is cut off before it overruns
    // the arrays. With lists of 5 and then 3 entries, 3 of the first are stored and then
    // overwritten by the second.
    if (at < 0 || at >= nwave || is_blank(l) || is_key_line(l)) continue;
    SeaComponent c;
    fio::Reader r(std::string_view(l), "*");
    r >> c.f >> c.a >> c.d >> c.p;
    if (r.finish() != 0) {
      detail::text_line(a.listing, "ERROR: The SEA file " + name + " cannot be read:");
      detail::text_line(a.listing, "       expected frequency, amplitude, direction and phase in the line: " +
                                       detail::trimmed_name(l));
      in.close();
      STOP_PROGRAM(kSeaFileStatus);
    }
    const int j = ++at;
    const float d = c.d * u.dir;
    // Nautical angles change their sense of rotation, 90 degrees giving 270. Cartesian angles are
    // turned by half a turn, 30 degrees giving 210 and 270 giving 90, which keeps inputs from 0 to
    // 2 pi within that range.
    if (!u.cartesian) beta(j) = rounded_pi::kTwoPi - d;
    else beta(j) = (d < 0.0f || d > rounded_pi::kPi) ? d - rounded_pi::kPi : d + rounded_pi::kPi;
    // Reverses the sign of a phase in radians: 0.5 becomes 5.783 and -0.5 becomes 0.5.
    phase(j) = c.p >= 0.0f ? rounded_pi::kTwoPi - c.p : -c.p;
    const float om = static_cast<float>(c.f * static_cast<double>(u.freq));
    amp(j) = c.a / a.alength;
    // The deep-water wavenumber, which stands when SEA_DEPTH is not positive. SEA_DEPTH is scaled
    // by alength, so it is multiplied back for the dimensional solve.
    float kk = om * om / a.grav;
    const float depth = sea_module.SEA_DEPTH;
    if (depth > 0.0f) {
      int iterations = 0;
      get_wavenumber(om, kk, a.grav, depth * a.alength, 1.0e-5f, iterations);
    }
    // From here on the values are dimensionless, with alength and grav as scales. The encounter
    // frequency follows from them: omega 2, k 4, speedx 0.2 and beta pi give 2 + 0.8 = 2.8.
    k(j) = kk * a.alength;
    omega(j) = om * std::sqrt(a.alength / a.grav);
    omega_e(j) = omega(j) - std::cos(beta(j)) * a.speedx * k(j);
  }
  in.close();
  set_airy_components({nwave, a.speedx, omega, omega_e, k, amp, phase, beta});
  // A lone wave of practically no amplitude is treated as calm water. Only airy_state.nwave is
  // cleared; the loop below runs on the local nwave and still writes the table row.
  if (nwave == 1 && std::fabs(amp(1)) < 1.0e-6f / a.alength / a.alength) {
    list_line(a.listing, "WARNING: Vantor input SEA file contains a single wave with zero amplitude.");
    list_line(a.listing, "         Set CALM sea condition directly in KELVO will improve the performance.");
    airy_state.nwave = 0;
  }
  for (int j = 1; j <= nwave; ++j) write_airy_table_row(a.listing, j, a.grav, a.alength);
}

}  // namespace kelvo::waves
