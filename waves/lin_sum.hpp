#pragma once
// The engine behind the component-sum kernels: the sums of a component list at one point, for
// one form (full field, symmetric or antisymmetric part, or both parts of the slopes) and one
// depth branch, over lanes of consecutive components.
#include <span>
#include <vector>

#include "waves/lin_kernels.hpp"

namespace kelvo::waves::detail {

// The quantities a sum can deliver, one bit each; the index of a quantity's sum in the result
// is the position of its bit.
enum Quantity : unsigned {
  kEta = 1u << 0,   // a C
  kPhit = 1u << 1,  // -a Ct C
  kU = 1u << 2,     // omega a Ch cos(beta) C
  kV = 1u << 3,     // omega a Ch sin(beta) C (odd in y)
  kW = 1u << 4,     // omega a Sh S
  kEx = 1u << 5,    // -a k cos(beta) S
  kEy = 1u << 6,    // -a k sin(beta) S (odd in y)
  kGx = 1u << 7,    // a k Ct cos(beta) S
  kGy = 1u << 8,    // a k Ct sin(beta) S (odd in y)
  kGz = 1u << 9,    // -a k St C
  kAx = 1u << 10,   // omega^2 a Ch cos(beta) S
  kAy = 1u << 11,   // omega^2 a Ch sin(beta) S (odd in y)
  kAz = 1u << 12,   // -omega^2 a Sh C
  kExA = 1u << 13,  // the antisymmetric parts of kEx and kEy beside the symmetric ones
  kEyA = 1u << 14,
  kUA = 1u << 15,   // the antisymmetric parts of kU, kV and kW beside the symmetric ones
  kVA = 1u << 16,
  kWA = 1u << 17,
};
inline constexpr int kQuantities = 18;

// C and S stand for cos(theta) and sin(theta) in the full field; in a part of the field they are
// replaced by the products of the x and y parts of the phase (see lin_kernels.hpp).
enum class Form { full, symmetric, antisymmetric, split };

// Per-component values that depend on the list and the depth only, computed once for a list
// and reused while the list is the same (compared bit for bit).
struct Prepared {
  std::vector<float> beta_key, cos_beta, sin_beta;
  std::vector<float> k_key;
  float depth_key = 0;
  std::vector<float> two_kd, inv_sinh, inv_cosh;  // 2 k d, (1 - e^{-2kd})^-1, (1 + e^{-2kd})^-1
};

// The prepared values of L for the depth d (d > 0: the finite-depth terms as well), kept in
// store (one store per caller and thread, so that lists of different callers do not evict
// each other).
const Prepared& prepare(Prepared& store, const lin_components& L, float d);

struct SumPoint {
  float x = 0, y = 0, zs = 0, t = 0;  // zs: the height the depth factors take
};

// The sums of the quantities in want at p, into out[position of the bit]; the depth branch is
// d > 0. pre must be prepare(L, d).
void lin_sum(Form form, unsigned want, const lin_components& L, const Prepared& pre, float d, const SumPoint& p,
             float (&out)[kQuantities]);

// lin_sum at each of the points p, into out[i] for p[i], with the bits lin_sum gives each point
// alone; the points of the two sets of the pressure step and the body condition (the full
// dphi/dt and velocity, both parts of the velocity) go side by side through the lanes.
void lin_sum_points(Form form, unsigned want, const lin_components& L, const Prepared& pre, float d,
                    std::span<const SumPoint> p, float (*out)[kQuantities]);

// lin_sum at (x, y, z) and t with SEA_DEPTH and the WAVE_Z rule of the solver input, the
// per-list values kept in store.
void sums_at(Prepared& store, Form form, unsigned want, const lin_components& L, float x, float y, float z, float t,
             float (&out)[kQuantities]);

// The height the depth factors take under the WAVE_Z rule.
[[nodiscard]] float depth_height(float z);
// SEA_DEPTH of the solver input.
[[nodiscard]] float sea_depth();

}  // namespace kelvo::waves::detail
