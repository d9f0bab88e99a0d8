#pragma once
// Numerical tools of the green-water modules: root finders of the two shock equations of the
// deck-flow Riemann solver (double precision), and the 3 x 3 inverse of the dry-panel module.
//   N(F) = sqrt(2 H - 2) - E + F - (1 + H) / (4 F),  H = sqrt(8 F^2 + 1)
//     (Froude number F of a hydraulic jump into the right state, E = (uL + 2 cL - uR) / cR);
//   f(h) = sqrt(0.5 g (hA - h)^2 (hA + h) / (hA h)) - w + sqrt(0.5 g (hB - h)^2 (hB + h) / (hB h))
//     (star depth h of two shocks, w = uL - uR).
// Lengths, velocities and g are in the deck flow's nondimensional units.

namespace kelvo::solver {

// The residuals of the two shock equations.
[[nodiscard]] double froude_residual(double F, double E);
[[nodiscard]] double two_shock_residual(double h, double w, double g, double hA, double hB);

// Function values at the two ends of the last Pegasus search; scratch kept between calls.
struct PegasusState {
  double f0 = 0, f1 = 0;
};
extern PegasusState pegasus_state;

// Pegasus (modified regula falsi) search for the root of N(F) in the bracket [x0, x1]; x1
// returns the root. A step takes the secant point m; when N(m) has the sign of the value at x1
// the value at the kept end x0 is scaled by f1 / (f1 + N(m)), else x0 takes x1 and its value.
// Ends when m equals the kept end, or when the previous step is below |m| 2^-23 and not larger
// than the new one. After 100 steps "maximum number of iteration exceeded in pegasus1." goes to
// debug.log and the last m is returned.
void pegasus1(double& x0, double& x1, double E);
// The same search for the star depth of two shocks, f(h) = 0; message "... in pegasus2.".
void pegasus2(double& x0, double& x1, double w, double g, double hA, double hB);

// The plain regula-falsi searches of the Riemann solver on their own: the Froude number of the
// right shock for E (start F = 1, halved while N > 0, then unit steps up to a sign change), and
// the star depth of two shocks for the states (hL, uL) | (hR, uR) (lower end hL, trials from the
// shock-rarefaction estimate h* + 1 up by 1). |residual| < 9.999999747378752e-6 ends a search.
// Returns 0 with the root, or -1 when no finite bracket or no convergence within the step limits
// is found (root then left as it was).
[[nodiscard]] int froude_regula_falsi(double E, double& F);
[[nodiscard]] int star_depth_regula_falsi(float g, float hL, float uL, float hR, float uR, double& hstar);

// b = inverse of the 3 x 3 matrix a (both stored by columns): the adjugate, the transposed
// cofactors, divided by the determinant. A singular a is not detected: its inverse holds
// infinities or NaNs.
void invert_3x3(const float* a, float* b);

}  // namespace kelvo::solver
