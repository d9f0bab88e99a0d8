#pragma once
// The force and motion analyses of a dataset: the total-force file (added mass and damping of a
// forced-motion run, excitation forces of a restrained run, the added resistance of a free run)
// and the motion file with its velocity and acceleration siblings (transfer functions, means and
// the motion transfer function of the result file).
namespace kelvo::fourier {

// offset: frequency columns of the heading group used by earlier datasets; calm: the speed
// group's calm-sea means are in use. status: 0, or that of the failing series analysis.
void analysis_frc(int idat, int offset, bool calm, int& status);
void analysis_mot(int idat, int offset, bool calm, int& status);

}  // namespace kelvo::fourier
