// The load-case description file.
#include "stru/load_case_file.hpp"

#include <cmath>
#include <filesystem>
#include <string>
#include <vector>

#include "platform/fio.hpp"
#include "platform/rounded_pi.hpp"
#include "services/files.hpp"
#include "services/load_names.hpp"
#include "services/text.hpp"
#include "stru/staged_files.hpp"
#include "stru/stru_input.hpp"

namespace kelvo::stru {

namespace {

constexpr float kTwoPi = rounded_pi::kTwoPi;
// encounter_frequency divides by the wave length, so lengths at or below this limit have to be
// dropped before it is called.
constexpr float kShortWave = 1.0e-5F;

// Cards of values, first line `first` values and `further` on each further line.
template <typename T>
int put_lines(std::string_view name, std::span<const T> values, int count, int unit, const char* format, int first,
              int further) {
  // A longer name is cut to its first 4 characters; a shorter one is padded where the label is
  // built, so the values start in the same column on every line.
  const std::string head = services::trimmed(name).empty() ? std::string(4, ' ') : std::string(name.substr(0, 4));
  int at = 0;
  bool first_line = true;
  // The body runs once before the test, so a count of 0 still writes a line with the name alone.
  // With limits 8 and 7, ten values go out as 8 and then 2.
  do {
    const int n = std::min(count - at, first_line ? first : further);
    fio::Writer w(unit, format);
    std::string label = first_line ? head : std::string(4, ' ');
    label.resize(4, ' ');
    w << label;
    for (int i = 0; i < n; ++i) w << values[static_cast<std::size_t>(at + i)];
    if (const int ios = w.finish(); ios != 0) return ios;
    at += n;
    first_line = false;
  } while (at < count);
  return 0;
}

}  // namespace

int PUT_CARD(std::string_view name, std::span<const float> values, int count, int unit) {
  if (services::trimmed(name) == "LOHI") return put_lines(name, values, count, unit, "(A4,1X,9F5.0,3G10.4)", 12, 12);
  return put_lines(name, values, count, unit, "(A4,1X, F5.0,7G10.4)", 8, 7);
}

int PUT_CARD_D(std::string_view name, std::span<const double> values, int count, int unit) {
  const std::string_view n = services::trimmed(name);
  // The special formats fit fixed places in the card: the sixth LCOM value, NSTEP + 1, falls on
  // F10.1, and the fourth to sixth TILO values, TSTART, DELT and TLAST, fall on 3F10.3.
  const char* format = n == "LCOM"   ? "(A4,1X, F5.0,4G10.4,F10.1,2G10.4)"
                       : n == "TILO" ? "(A4,1X, F5.0,2G10.4,3F10.3,2G10.4)"
                                     : "(A4,1X, F5.0,4G10.4,F10.4,2G10.4)";
  return put_lines(name, values, count, unit, format, 8, 7);
}

float encounter_frequency(float lambda, float beta, float U, float g, float depth) {
  const float k = kTwoPi / lambda;
  // The tanh term is the finite-depth dispersion relation; a depth of 0 or below takes the
  // deep-water one. With lambda 100, g 9.81, deep water and U 0, k is 0.0628, omega 0.785 and the
  // result 0.125 Hz; U 10 at beta 0 adds U / lambda = 0.1 Hz.
  const float omega = depth > 0.0F ? std::sqrt(g * k * std::tanh(k * depth)) : std::sqrt(g * k);
  return (k * U * std::cos(beta) + omega) / kTwoPi;
}

void WRITE_LOAD_CASE_FILE(const LoadCaseFileInput& in, int& status) {
  const StruParameters& p = stru_parameters;
  const int unit = LOAD_CASE_FILE_UNIT;
  std::string name;
  int ierr = 0;
  services::FILNUM('S', in.ISEANA, name, ierr);
  status = 0;
  // written under a working name, which takes the file's name when the run is complete
  const std::string final_name = services::FILE_NAME(services::trimmed(in.FILPRE), services::trimmed(name), ".FEM");
  fio::OpenSpec spec;
  spec.file = stage_file(final_name);
  spec.status = "REPLACE";
  if ((status = fio::OPEN(unit, spec)) != 0) {
    unstage_file(final_name);
    return;
  }
  // the first failed write gives the status
  auto put = [&status](int ios) {
    // Later cards are still attempted after a failure, but their statuses no longer replace the
    // first one.
    if (status == 0) status = ios;
  };
  std::vector<float> waves;
  for (float l : in.wave_lengths)
    if (l > kShortWave) waves.push_back(l);
  const int d = static_cast<int>(waves.size());
  bool keep = true;
  if (in.time_domain) {
    keep = p.NSTEP != 0;
    if (p.NSTEP > 0) {
      const SnapshotScales& s = snapshot_scales;
      const std::vector<float> lohi = {1, 0, 2, 1, 1, 0, 0, 0, 1};
      put(PUT_CARD("LOHI", lohi, 9, unit));
      const std::vector<float> seas = {1, 0, 1, 7, 1, s.MAINHEADING, s.HS, s.TZ, s.SEA_DEPTH, 3, 0};
      put(PUT_CARD("SEAS", seas, 11, unit));
      const std::vector<double> lcom = {1, 0, 2, 1, 1, static_cast<double>(p.NSTEP + 1)};
      put(PUT_CARD_D("LCOM", lcom, 6, unit));
      const std::vector<double> tilo = {1, 0, 2, p.TSTART, p.DELT, p.TLAST};
      put(PUT_CARD_D("TILO", tilo, 6, unit));
    }
  } else {
    // The cards are written even when the file will not stay, so a failed write still reaches
    // status.
    keep = p.NON_COMPLEX == 0;
    for (std::size_t ih = 0; ih < in.headings.size(); ++ih) {
      const float i = static_cast<float>(ih + 1);
      const float beta = in.headings[ih];
      const std::vector<float> lohi = {i, 0, 7, i, i, 0, 0, 0, i};
      put(PUT_CARD("LOHI", lohi, 9, unit));
      const std::vector<float> seas = {i, 0, 1, 6, 1, beta * 180.0F / rounded_pi::kPi, 0, 0, in.depth, 0};
      put(PUT_CARD("SEAS", seas, 10, unit));
      std::vector<float> frlo = {i, 0, 1}, lcom = {i, 0, 1};
      for (int w = 0; w < d; ++w) {
        frlo.push_back(encounter_frequency(waves[static_cast<std::size_t>(w)], beta, in.U, in.g, in.depth));
        // Numbers run through the kept wave lengths of one heading before the next heading starts:
        // with d = 3 the second heading gets 4, 5 and 6. Dropped lengths take no number.
        lcom.push_back(static_cast<float>(d * static_cast<int>(ih) + w + 1));
      }
      put(PUT_CARD("FRLO", frlo, static_cast<int>(frlo.size()), unit));
      put(PUT_CARD("LCOM", lcom, static_cast<int>(lcom.size()), unit));
    }
  }
  // a file that does not stay, or could not be written whole, is deleted
  if (!keep || status != 0) {
    (void)fio::CLOSE(unit, "DELETE");
    unstage_file(final_name);
    // an older file of that name is not this run's: it is kept as the backup
    std::error_code ec;
    if (!keep && std::filesystem::exists(final_name, ec)) std::filesystem::rename(final_name, final_name + ".bak", ec);
    return;
  }
  if ((status = fio::CLOSE(unit)) != 0) {
    std::error_code ec;
    // The removal's own error is discarded, so status still tells of the failed close.
    std::filesystem::remove(spec.file, ec);
    unstage_file(final_name);
  }
}

}  // namespace kelvo::stru
