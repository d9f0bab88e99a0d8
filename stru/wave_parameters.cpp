/*
 * Completes a regular wave from one of its quantities, sorts reals while tracking their positions,
 * and prints message lines on the listing. A length or wave number goes through the closed
 * dispersion formula, while a period or frequency needs the iterative solver. The routines are
 * independent of each other and keep no state between calls.
 */
#include "stru/wave_parameters.hpp"

#include <algorithm>
#include <cmath>
#include <utility>

#include "platform/fio.hpp"
#include "platform/rounded_pi.hpp"
#include "services/text.hpp"
#include "waves/dispersion.hpp"

namespace kelvo::stru {

namespace {

constexpr float kTwoPi = rounded_pi::kTwoPi;
constexpr int kListing = 6;
constexpr int kLongestLine = 132;
constexpr int kPrinted = 131;
constexpr int kSolverFailed = 1000;

void print(std::string_view line) { (void)fio::write_line(kListing, line); }

}  // namespace

void WAVE_PARAMETERS(float value, int kind, float depth, float g, float small, float& length, float& period,
                     float& omega, float& k, int& status) {
  // status keeps the caller's value here and for kinds 0 and 3, so it means something only after
  // kinds 1 and 2.
  if (value <= small || kind < 0 || kind > 3) {
    length = period = omega = k = 0.0F;
    return;
  }
  if (kind == 0 || kind == 3) {
    if (kind == 0) {
      length = value;
      k = kTwoPi / length;
    } else {
      k = value;
      length = kTwoPi / k;
    }
    omega = depth > small ? std::sqrt(g * k * std::tanh(k * depth)) : std::sqrt(g * k);
    period = kTwoPi / omega;
    return;
  }
  if (kind == 1) {
    period = value;
    omega = kTwoPi / period;
  } else {
    omega = value;
    period = kTwoPi / omega;
  }
  status = 0;
  // small doubles as the solver's relative tolerance, which the solver never lets fall below 1e-5.
  waves::get_wavenumber(omega, k, g, depth, small, status);
  if (status >= kSolverFailed) {
    length = period = omega = k = 0.0F;
    return;
  }
  length = kTwoPi / k;
}

void SORT_INDEX(int option, int n, std::span<float> values, std::span<int> index) {
  for (int i = 0; i < n; ++i) index[i] = i + 1;
  for (int i = 0; i < n - 1; ++i) {
    // After pass i, values[i] holds the extreme of all entries from i on, so earlier places are
    // final.
    for (int j = i + 1; j < n; ++j) {
      const bool exchange = option == 1 ? values[i] > values[j] : values[i] <= values[j];
      if (exchange) {
        std::swap(values[i], values[j]);
        std::swap(index[i], index[j]);
      }
    }
  }
}

void PRINT_LINE(std::string& text) {
  const int length = static_cast<int>(text.size());
  if (length > kLongestLine) {
    print("");
    print("");
    print("");
    print(" ** WARNING ** From print routine. ");
    print(" Next line has " + services::right_aligned(length, 4) + " characters - truncated to" +
          services::right_aligned(kLongestLine, 4));
  }
  print(std::string_view(text).substr(0, static_cast<std::size_t>(std::min(length, kPrinted))));
  // The size is kept: a text of five characters comes back as five blanks.
  text.assign(text.size(), ' ');
}

}  // namespace kelvo::stru
