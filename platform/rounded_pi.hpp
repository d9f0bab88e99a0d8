#pragma once
// The single-precision values of pi the programs compute with. They differ in the last bits,
// and each is kept where its formula is defined with it: the results (and the file headers
// whose readers test the bit pattern) stay the same to the last bit. A new formula takes kPi.
// (A double that holds one of them is written double{kPi}: the float's value, not pi's.)
namespace kelvo::rounded_pi {

// 0x40490FDB: the float nearest pi (3.14159265358979 rounds to it); the value wherever the
// formula gives no other.
inline constexpr float kPi = 3.1415927f;
// 0x3FC90FDB, 0x40C90FDB and 0x41490FDB: kPi / 2, 2 kPi and 4 kPi exactly.
inline constexpr float kHalfPi = 1.5707964f;
inline constexpr float kTwoPi = 6.2831855f;
inline constexpr float kFourPi = 12.566371f;

// 0x40490FDA: pi written to seven decimals, 3.1415925, one unit in the last place below kPi.
// The formulas defined with it: the directions of the mesh generator's rays and arcs, the
// angles in degrees of the panel-model file, the Fourier analysis, the regulator laws, the
// start-up ramp of the time loop and the header record of the waterline file (whose readers
// test its bit pattern); the structural program matches panels against files written with it.
inline constexpr float kPiLow = 3.1415925f;
// 0x3FC90FDA and 0x40C90FDA: kPiLow / 2 and 2 kPiLow exactly (the regulators' angular
// frequency factor).
inline constexpr float kHalfPiLow = 1.5707963f;
inline constexpr float kTwoPiLow = 6.283185f;

// 0x40C90FD8: 2 x 3.141592, pi cut after six decimals: the factor of the sinusoidal angle
// command of the fin regulator (method 1), whose law is defined with it.
inline constexpr float kTwoPiSixDecimals = 6.2831841f;

}  // namespace kelvo::rounded_pi
