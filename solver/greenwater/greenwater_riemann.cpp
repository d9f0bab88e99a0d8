// Exact Riemann solver of the shallow-water equations for the deck flow.
#include <cmath>
#include <functional>
#include <string>

#include "platform/fio.hpp"
#include "platform/stop.hpp"
#include "solver/greenwater/greenwater.hpp"
#include "solver/core/run_units.hpp"
#include "solver/core/messages.hpp"

namespace kelvo::solver {

namespace {

constexpr double kTol = 9.999999747378752e-6;  // 1e-5f widened to double
constexpr int kMaxIterations = 100;             // regula-falsi steps of one root search
constexpr int kMaxBracketSteps = 1000000;       // unit steps of the bracket search

[[noreturn]] void stop_shock_iteration(const char* what, float hL, float uL, float hR, float uR, float g) {
  fio::Writer w(DEBUG_UNIT, "*");
  w << "ERROR: The shock iteration of GREENWATER_RIEMANN did not converge:" << what << "hL=" << hL << "uL=" << uL
    << "hR=" << hR << "uR=" << uR << "g=" << g;
  if (w.finish() != 0) list_line(LISTING_UNIT, "ERROR: Not able to write into debug.log.");
  STOP_PROGRAM(0);
}

struct Bad {
  float hL, uL, hR, uR, g;
};

// The root of the increasing function f: unit steps up from lo (f(lo) <= 0) until a trial is
// a root or positive, then plain regula falsi on the bracket.
double rising_root(const std::function<double(double)>& f, double lo, double first_trial, const Bad& b) {
  double flo = f(lo);
  double hi = first_trial, fhi = f(hi);
  for (int k = 0; std::fabs(fhi) >= kTol && !(fhi > 0); ++k) {
    if (k >= kMaxBracketSteps || !std::isfinite(fhi)) stop_shock_iteration("no bracket", b.hL, b.uL, b.hR, b.uR, b.g);
    lo = hi, flo = fhi;
    hi += 1.0, fhi = f(hi);
  }
  if (std::fabs(fhi) < kTol) return hi;
  for (int k = 0; k < kMaxIterations; ++k) {
    const double x = lo - (hi - lo) * flo / (fhi - flo);
    const double fx = f(x);
    if (std::fabs(fx) < kTol) return x;
    if (fx > 0)
      hi = x, fhi = fx;
    else
      lo = x, flo = fx;
  }
  stop_shock_iteration("100 iterations", b.hL, b.uL, b.hR, b.uR, b.g);
}

struct Sample {
  float h, u, dtmax;
};

// The largest stable step of a sample, m / (c + |u|): none for water at rest on a dry bed.
float step_limit(float m, float speed) { return speed > 0.0f ? m / speed : GRN_HUGE; }

Sample state(float h, float u, float c, float m) { return {h, u, step_limit(m, c + std::fabs(u))}; }

// The left fan at x/t = s: u = 2/3 (uL/2 + cL + s), c = 1/3 (2 cL + uL - s).
Sample left_fan(float uL, float cL, float s, float g, float m, float k2, float k1) {
  const float u = k2 * (0.5f * uL + cL + s), c = k1 * (2.0f * cL + uL - s);
  return {c * c / g, u, step_limit(m, std::fabs(u) + c)};
}

Sample right_fan(float uR, float cR, float s, float g, float m) {
  const float u = 0.6666666f * (0.5f * uR - cR + s), c = 0.3333333f * (2.0f * cR - uR + s);
  return {c * c / g, u, step_limit(m, std::fabs(u) + c)};
}

}  // namespace

void GREENWATER_RIEMANN(float xi, float g, float dx, float dt, float hR, float uR, float hL, float uL, float& h,
                        float& u, float& dtmax) {
  if (g < 0) {
    trace_line("ERROR: Negative local vertical acceleration of gravity");
    STOP_PROGRAM(0);
  }
  const float cR = std::sqrt(g * hR), cL = std::sqrt(g * hL);
  const float x = xi * dx, m = 0.5f * dx;
  const float s = 2.0f * x / dt;  // x / t at the sampling time dt / 2
  auto put = [&](Sample r) { h = r.h, u = r.u, dtmax = r.dtmax; };
  const Sample left = state(hL, uL, cL, m), right = state(hR, uR, cR, m);
  const Bad bad{hL, uL, hR, uR, g};

  if (hR < GRN_DRY) {  // one rarefaction onto the dry bed
    if (s < uL - cL)
      put(left);
    else if (s < uL + 2.0f * cL)
      put(left_fan(uL, cL, s, g, m, 0.6666666f, 0.3333333f));
    else
      put({0.0f, 0.0f, GRN_HUGE});
    return;
  }

  if (uL + 2.0f * cL >= uR + 2.0f * cR) {  // a hydraulic jump into the right state
    const double E = (static_cast<double>(uL) + 2.0 * cL - uR) / cR;
    if (!std::isfinite(E)) stop_shock_iteration("no finite state", hL, uL, hR, uR, g);
    auto N = [E](double F) {
      const double H = std::sqrt(8.0 * F * F + 1.0);
      return std::sqrt(2.0 * H - 2.0) - E + F - (1.0 + H) / (4.0 * F);
    };
    double F = 1.0;
    for (int k = 0; N(F) > 0 && std::fabs(N(F)) >= kTol; ++k) {
      if (k >= kMaxIterations) stop_shock_iteration("no lower end", hL, uL, hR, uR, g);
      F *= 0.5;
    }
    if (std::fabs(N(F)) >= kTol) F = rising_root(N, F, F + 1.0, bad);
    const double H = std::sqrt(8.0 * F * F + 1.0);
    const float us = static_cast<float>(uR + cR * (F - (1.0 + H) / (4.0 * F)));
    const float cs = static_cast<float>(cR * std::sqrt(0.5 * H - 0.5));
    const float hs = cs * cs / g;
    const float S = static_cast<float>(uR + F * cR);
    const float jump = std::sqrt(0.5f * g * (hR + hL) * (hR - hL) * (hR - hL) / (hR * hL));
    if (uL - uR < jump && uL - cL < us - cs) {  // left rarefaction, right shock
      if (s > S)
        put(right);
      else if (s > us - cs)
        put(state(hs, us, cs, m));
      else if (s > uL - cL)
        put(left_fan(uL, cL, s, g, m, 0.6666667f, 0.33333334f));
      else
        put(left);
      return;
    }
    // two shocks: the star depth of f(h) = 0
    const double gd = g, hRd = hR, hLd = hL, du = static_cast<double>(uL) - uR;
    auto jump_speed = [gd](double hh, double hk) { return std::sqrt(0.5 * gd * (hh - hk) * (hh - hk) * (hk + hh) / (hk * hh)); };
    auto f = [&](double hh) { return jump_speed(hh, hRd) + jump_speed(hh, hLd) - du; };
    const double hstar = rising_root(f, hLd, static_cast<double>(hs) + 1.0, bad);
    const float h2 = static_cast<float>(hstar);
    const float u2 = static_cast<float>(uR + jump_speed(hstar, hRd));
    // equal states meet with no jump: the star state is the common state
    const float SR = h2 != hR ? (u2 * h2 - uR * hR) / (h2 - hR) : GRN_HUGE;
    const float SL = h2 != hL ? (u2 * h2 - uL * hL) / (h2 - hL) : -GRN_HUGE;
    if (s > SR)
      put(right);
    else if (s < SL)
      put(left);
    else
      put(state(h2, u2, std::sqrt(g * h2), m));
    return;
  }

  if (uR - uL >= 2.0f * std::fabs(cR - cL)) {  // two rarefactions
    float cs = 0.5f * (cL + cR) + 0.25f * (uL - uR);
    if (cs < 0) {
      // the streams part and leave the bed dry between the two wet fronts uL + 2 cL and
      // uR - 2 cR (the fans end there, not at the common star speed)
      if (s > uR + cR)
        put(right);
      else if (s < uL - cL)
        put(left);
      else if (s < uL + 2.0f * cL)
        put(left_fan(uL, cL, s, g, m, 0.6666666f, 0.3333333f));
      else if (s <= uR - 2.0f * cR)
        put({0.0f, 0.0f, GRN_HUGE});
      else
        put(right_fan(uR, cR, s, g, m));
      return;
    }
    const float us = 0.5f * (uL + uR) - (cR - cL), hs = cs * cs / g;
    if (s > uR + cR)
      put(right);
    else if (s < uL - cL)
      put(left);
    else if (s < us - cs)
      put(left_fan(uL, cL, s, g, m, 0.6666666f, 0.3333333f));
    else if (s < us + cs)
      put({hs, us, cs == 0.0f ? GRN_HUGE : m / (cs + std::fabs(us))});
    else
      put(right_fan(uR, cR, s, g, m));
    return;
  }

  if (std::fabs(uR - uL) < 1e-5f && std::fabs(hR - hL) < 1e-5f) {
    put({hR, uR, GRN_HUGE});
    return;
  }
  fio::Writer w(DEBUG_UNIT, "*");
  w << "returned without giving a value to d and u";
  bool ok = w.finish() == 0;
  const std::pair<const char*, float> v[] = {{"u0=", uR}, {"d0=", hR}, {"c0=", cR}, {"u2=", uL}, {"d2=", hL}, {"c2=", cL}};
  for (const auto& [label, value] : v) {
    fio::Writer l(DEBUG_UNIT, "*");
    l << label << value;
    ok = l.finish() == 0 && ok;
  }
  if (!ok) {
    list_line(LISTING_UNIT, "ERROR: Not able to write into debug.log.");
    STOP_PROGRAM(0);
  }
}

}  // namespace kelvo::solver
