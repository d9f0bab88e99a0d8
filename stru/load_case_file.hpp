#pragma once
// The load-case description file S<ISEANA>.FEM for the finite-element solver, written after the
// load files: per heading of frequency-domain results the load history, its sea state, the
// encounter frequencies and the load-case numbers; for time-domain results one load history
// with the solver's sea state, the load-case numbers and the time grid.
#include <span>
#include <string_view>

namespace kelvo::stru {

inline constexpr int LOAD_CASE_FILE_UNIT = 34;

// Writes one card: the 4-character name on its first line (blanks on further lines) and the
// values in the card's format, applied from its start on every line. Returns the I/O status
// of the first line that failed, 0 when all were written.
int PUT_CARD(std::string_view name, std::span<const float> values, int count, int unit);
// The same for double-precision values.
int PUT_CARD_D(std::string_view name, std::span<const double> values, int count, int unit);

struct LoadCaseFileInput {
  int ISEANA = 1;
  std::span<const float> headings;      // radians
  std::span<const float> wave_lengths;  // lengths not above 1e-5 are left out
  float U = 0.0F, g = 9.81F, depth = -1.0F;   // depth -1: deep water
  bool time_domain = false;
  std::string_view FILPRE;
};

// Writes <FILPRE>S<ISEANA>.FEM under its working name (staged_files.hpp); status: 0, or the
// I/O status of the opening, the first failed write or the closing (the working file is then
// removed). The file does not stay for time-domain results with NSTEP 0 nor for
// frequency-domain results with NON_COMPLEX.
void WRITE_LOAD_CASE_FILE(const LoadCaseFileInput& in, int& status);

// Encounter frequency in Hz of wave length lambda at heading beta (radians).
[[nodiscard]] float encounter_frequency(float lambda, float beta, float U, float g, float depth);

}  // namespace kelvo::stru
