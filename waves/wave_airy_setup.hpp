#pragma once
// The set-up of wave model 3 from one of its component sources, with the listing's wave
// information table, and the kinematics series of IWAVE_MODEL = -3 at the monitoring point.
//
// Sources, the first that is given wins: the component file IWAVE_FILE; the sea-state file of
// the wind-turbine program IVANTORSEA_FILE; the measured elevation record IWAVELEV_FILE; the
// workbench's elevation record IWAVELEVTAVI_FILE; with none of them the input component lists.
//
// Component file (free format): the number of components n, then n records of period (s),
// amplitude (m; degrees with MODE 4 to 6), heading and phase (degrees). Headings become 90
// degrees with MODE >= 1; the wave number is omega^2 / g in deep water (SEA_DEPTH <= 0), else
// the root of the dispersion relation at the depth SEA_DEPTH * ALENGTH.
#include <string_view>

#include "platform/farray.hpp"

namespace kelvo::waves {

struct GetWavesAiryArgs {
  int nomega = 0;                   // NOMEGA
  const FArray<float, 1>& beta;     // BETA, radians
  const FArray<float, 1>& ampltd;   // AMPLTD / ALENGTH
  const FArray<float, 1>& omega;    // the input components' frequencies, solver units
  const FArray<float, 1>& omega_e;  // their encounter frequencies
  const FArray<float, 1>& phase;    // PHASE, radians
  const FArray<float, 1>& wavenum;  // their wave numbers, solver units
  float grav = 9.81f;               // GRAV, m/s^2
  float alength = 1.0f;             // ALENGTH, m
  float speedx = 0.0f;              // SPEEDX, solver units
  std::string_view iwave_file = "0";
  std::string_view iwavelev_file = "0";
  int wave_unit = 74;
  int listing = 6;
  int mode = 0;     // MODE
  int limit = 1000;  // the largest number of components
  float r_tukey_window = 0.0f;
  int n_zeropadding = 0;
  std::string_view ivantorsea_file = "0";
  std::string_view iwavelevtavi_file = "0";
  int wave_unit2 = 91;
  std::string_view file_taviwaveheading = "0";
};

// Fills airy_state from the selected source and writes the wave information table (its header
// is left to the workbench record's reader when that record is named). Input errors end the
// run (status 0).
void get_waves_airy(const GetWavesAiryArgs& a);

// The sources built from elevation records and the sea-state file, read by
// read_airy_record_source (waves/wave_records.hpp) into airy_state.
enum class AiryRecordSource { sea_state_file, elevation_record, workbench_record };

// One row of the wave information table for component j of airy_state.
void write_airy_table_row(int listing, int j, float grav, float alength);
// The header of the table.
void write_airy_table_header(int listing);

struct WriteWavesAiryArgs {
  const GetWavesAiryArgs& setup;
  float tstep = 0;      // TSTEP, solver units
  int nstep = 0;        // rows 0 .. nstep
  int motion_unit = 0;  // the motion file's unit; 0: no motion file, its rows are dropped
  // the monitoring point XMTN, YMTN, ZMTN (solver lengths); the series moves it with SPEEDX
  float& xmtn;
  float& ymtn;
  float& zmtn;
};

// Sets up model 3, writes the kinematics at the monitoring point for t = 0, TSTEP, ...,
// nstep * TSTEP to "kelvoAiry.dat" and to the listing (a second series on the mean level when
// the point is off it), and the elevation rows of the motion file; then ends the run normally.
[[noreturn]] void write_waves_airy(const WriteWavesAiryArgs& a);

}  // namespace kelvo::waves
