#pragma once
// Wave model 3 from an elevation record or from the wind-turbine program's sea-state file.
//
// Elevation record IWAVELEV_FILE (free format): the requested number of components (0 or less:
// none), the lower and upper frequency in rad/s (0 or less: default); the heading in degrees; the
// point (x, y) of the record in m; the option 0 to 3; then one time (s) and elevation (m) per
// record up to the end of the file. Option 0: discrete Fourier transform over the requested
// band; 1: the same with a proposed band; 2: a report of all components, then the run ends;
// 3: general Fourier transform. The workbench's record IWAVELEVTAVI_FILE holds the pairs alone
// (option 0, full band) with the heading in the second number of FILE_TAVIWAVEHEADING.
// The record's mean is removed, the record tapered (R_TUKEY_WINDOW) and padded with
// N_ZEROPADDING zeros (made even); "wave_out.txt", "extra_wave.txt" and "wave_components.txt"
// report the components, the last one in the layout of IWAVE_FILE.
//
// Sea-state file IVANTORSEA_FILE: key lines "funit" (Hz, rad/s), "dunit" (deg, rad) and
// "dconv" (naut, cart) with the value from column 8, then after a line "components" one line of
// frequency, amplitude (m), direction and phase (rad) per component.
#include "waves/wave_airy_setup.hpp"
#include "waves/wave_record_transforms.hpp"

namespace kelvo::waves {

// Fills airy_state from the record or sea-state source (the reader get_waves_airy calls).
void read_airy_record_source(const GetWavesAiryArgs& a, AiryRecordSource source);

void read_sea_state_file(const GetWavesAiryArgs& a);
void read_elevation_record(const GetWavesAiryArgs& a, bool workbench);

// "extra_wave.txt" and "wave_components.txt" for components i1..i2 of c, heading in degrees; a
// file that cannot be opened ends the run with a message on the listing.
void write_extra_wave(const AiryComponentSet& c, int i1, int i2, double beta_deg, int listing);
void write_wave_components(const AiryComponentSet& c, int i1, int i2, double beta_deg, int listing);

}  // namespace kelvo::waves
