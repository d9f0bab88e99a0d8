#pragma once
// The analyses of one dataset in the fixed order of the result kinds: a wave run of a heading
// group (a kind that fails is switched off for the rest of the run) or the calm-sea run of a
// speed group (a failure only drops the calm-sea run).
namespace kelvo::fourier {

void analyse_all(int group, int idat, int offset, bool calm);
void calm_sea(int group, int offset, bool calm);

}  // namespace kelvo::fourier
