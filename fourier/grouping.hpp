#pragma once
// The grouping of the datasets of a kelvo_fourier run: skipped datasets removed, one group per
// forward speed with its members and its calm-sea run, the headings, the period range that
// every speed and heading covers and the evenly spaced output frequencies.
namespace kelvo::fourier {

void sort_data();

}  // namespace kelvo::fourier
