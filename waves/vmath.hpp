#pragma once
// Single-precision sine, cosine and exponential written for lane loops: branch-free, elementwise
// IEEE operations only (multiplications and additions, no fused forms, no reciprocal estimates),
// so the compiler vectorises the loops that call them and every instruction-set variant gives
// the same bits for the same argument.
#include <bit>
#include <cstdint>

// The lane loops are compiled for these instruction sets and the best one is chosen when the
// program starts; every variant computes the same elementwise operations, so the choice changes
// the speed only.
#define KELVO_WAVE_VARIANTS __attribute__((target_clones("avx512f", "avx2", "default")))

namespace kelvo::waves::detail {

// c ? a : b by bit masks, so that a lane loop needs no branch.
[[gnu::always_inline]] inline float select_f(bool c, float a, float b) {
  const std::uint32_t m = 0u - static_cast<std::uint32_t>(c);
  return std::bit_cast<float>((std::bit_cast<std::uint32_t>(a) & m) | (std::bit_cast<std::uint32_t>(b) & ~m));
}

// Adding and subtracting 1.5 * 2^23 rounds a float of magnitude below 2^22 to the nearest
// integer; the low mantissa bits of the sum then hold that integer modulo 2^23.
inline constexpr float kRoundMagic = 12582912.0f;

// sin x and cos x. x is reduced to r = x - j pi/2 with |r| <= pi/4 by a three-part pi/2 (the
// first two parts short, so that their products with j are exact up to |x| of about 10^4; above
// that the reduction error stays at the spacing of floats near x, which the argument itself
// carries), then minimax polynomials of degree 7 (sine) and 8 (cosine) on r, and the quadrant
// j mod 4 picks signs and roles. Arguments beyond about 6.5e6 give bounded values that carry
// no information (floats there are spaced by more than 0.5).
[[gnu::always_inline]] inline void sincos_f(float x, float& s, float& c) {
  const float xc = select_f(x > 6.5e6f, 6.5e6f, select_f(x < -6.5e6f, -6.5e6f, x));
  const float big = xc * 0.63661977f + kRoundMagic;
  const float j = big - kRoundMagic;
  const std::uint32_t q = std::bit_cast<std::uint32_t>(big);
  float r = xc - j * 1.5703125f;
  r = r - j * 4.837512969970703125e-4f;
  r = r - j * 7.54978995489188216e-8f;
  const float r2 = r * r;
  const float sr = ((-1.9515295891e-4f * r2 + 8.3321608736e-3f) * r2 - 1.6666654611e-1f) * r2 * r + r;
  const float cr = ((2.443315711809948e-5f * r2 - 1.388731625493765e-3f) * r2 + 4.166664568298827e-2f) * r2 * r2 -
                   0.5f * r2 + 1.0f;
  const bool swap = (q & 1u) != 0;
  const float s0 = select_f(swap, cr, sr);
  const float c0 = select_f(swap, sr, cr);
  // quadrant 0: ( s,  c); 1: ( c, -s); 2: (-s, -c); 3: (-c,  s)
  const std::uint32_t sneg = (q & 2u) << 30;
  const std::uint32_t cneg = ((q + 1u) & 2u) << 30;
  s = select_f(x == 0.0f, x, std::bit_cast<float>(std::bit_cast<std::uint32_t>(s0) ^ sneg));  // sin(-0) = -0
  c = std::bit_cast<float>(std::bit_cast<std::uint32_t>(c0) ^ cneg);
}

// e^x. x = n ln 2 + r with |r| <= ln 2 / 2 (ln 2 in two parts), e^r by a degree-7 polynomial,
// and 2^n applied as two factors so that every n from -150 to 128 gives normal factors: the
// product underflows gradually to 0 and overflows to infinity as e^x does. NaN stays NaN.
[[gnu::always_inline]] inline float exp_f(float x) {
  const float xc = select_f(x > 89.0f, 89.0f, select_f(x < -104.0f, -104.0f, x));
  const float big = xc * 1.44269504f + kRoundMagic;
  const float n = big - kRoundMagic;
  float r = xc - n * 0.693359375f;
  r = r - n * -2.12194440e-4f;
  const float p = ((((((1.9875691500e-4f * r + 1.3981999507e-3f) * r + 8.3334519073e-3f) * r + 4.1665795894e-2f) * r +
                     1.6666665459e-1f) * r + 5.0000001201e-1f) * r * r) + r + 1.0f;
  // n + 2^22 from the low bits of big (always in 0 .. 2^23 here)
  const std::int32_t ni = static_cast<std::int32_t>(std::bit_cast<std::uint32_t>(big) & 0x7fffffu) - 4194304;
  const std::int32_t n1 = ni >> 1;
  const std::int32_t n2 = ni - n1;
  const float f1 = std::bit_cast<float>(static_cast<std::uint32_t>(n1 + 127) << 23);
  const float f2 = std::bit_cast<float>(static_cast<std::uint32_t>(n2 + 127) << 23);
  const float e = p * f1 * f2;
  return select_f(x != x, x, e);
}

}  // namespace kelvo::waves::detail
