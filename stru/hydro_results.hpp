#pragma once
// The wave-load results of kelvo_stru: RESTORE_HYDRO_RESULTS and DAT459 read the result file
// <GRIPRE>G1.KTF of kelvo_snapshots (time domain) or kelvo_fourier (frequency domain), once it
// is a database, into the panels, the frame, the result sets and the frequency-domain
// pressures, point forces and motions, every position and vector in the structural axes.
//
// The result file becomes the temporary database TMPP1.KTN through the record layer's
// whole-file copy (MRES73), which transfer_result_file holds; when it is emptied DAT459 stops
// the run as a failed copy. read_hydro_database reads the database already selected as input. The
// temporary database is removed at the end of the run, also of a failed one.
#include <complex>
#include <functional>
#include <string>
#include <string_view>

#include "platform/farray.hpp"

namespace kelvo::stru {

inline constexpr int RESULT_FILE_UNIT = 9;
inline constexpr int RESULT_DATABASE = 1;   // MD-file of the temporary result database
inline constexpr int TD_RESULT_TYPE = 3;    // WDRESREF word 5 of a time-domain result set
inline constexpr float SAME_ANGLE = 1.0e-5f;  // headings and frequencies at most this apart are one

// Statuses of the result reading besides the record layer's.
inline constexpr int HYDRO_PRESSURE_LAYOUT = -1;  // pressure records not 1, 2 or 4 times the panels
inline constexpr int HYDRO_RECORD_NUMBER = -1110; // a record names a number outside its array
inline constexpr int HYDRO_NO_TRANSFER = -1111;   // the result file could not be made a database

struct HydroResults {
  // fixed once the result file is read
  float g = 0, rho_g = 0, depth = -1, L = 0;
  FArray<float, 2> T{Bounds(1, 3), Bounds(1, 3)};  // structural = T * file + t
  float t[3] = {0, 0, 0};
  float ref_point[3] = {0, 0, 0};                  // WBODY words 14 to 16, in the structural axes
  float ez[3] = {0, 0, 0};                         // third column of T
  float froude = 0;
  int NPANEL = 0;
  FArray<float, 1> area;                           // (NPANEL)
  FArray<float, 2> centroid, normal;               // (3, NPANEL), structural axes
  FArray<float, 3> corner;                         // (3, 4, NPANEL), structural axes
  FArray<float, 2> centroid_file;                  // (3, NPANEL) in the file's axes, when ISTATIC is 0
  bool time_domain = false;
  int PRESSURE_LAYOUT = 0;                         // 1, 2 or 3: one, two or four entries a panel

  // frequency-domain results
  int nheading = 0, nfreq = 0, nsets = 0;
  FArray<float, 1> heading, omega, wave_length;    // radians, rad/s (in the order of wave_length), length
  FArray<int, 1> set_heading, set_freq;            // per result set: heading and sorted frequency position
  int entries = 0;                                 // pressure entries per result set
  FArray<std::complex<float>, 3> pressure;         // (entries, nfreq, nheading)
  int npoint = 0;
  FArray<float, 2> point;                          // (3, npoint), structural axes
  FArray<std::complex<float>, 3> point_force;      // (3, nsets, npoint)
  FArray<std::complex<float>, 2> motion;           // (6, nsets): translation, rotation

  HydroResults();
};
extern HydroResults hydro_results;  // a test fixture starts with hydro_results = {}

// The copy of the result interface file on unit 9 into the temporary database; 0 or a negative
// status. Bound to the record layer's whole-file copy.
extern std::function<int()> transfer_result_file;

// T * v, component i = T(i,1) v1 + T(i,2) v2 + T(i,3) v3.
void turn_vector(const float v[3], float out[3]);

// Steps 3 to 10 of DAT459 on the database selected as input: the head records, the panels, the
// result sets and the results. ISTATIC and GRIPRE as for DAT459. Returns 0 or a status.
[[nodiscard]] int read_hydro_database(int ISTATIC, std::string_view GRIPRE);

void DAT459(std::string_view prefix, float& froude, int ISTATIC, std::string_view GRIPRE, int& status);
// The wave-load results from the source that `source` names: above 0 the result interface file
// <GRIPRE>G1.KTF through DAT459 (the program's main routine passes 1); 0 or less a save file of
// the data-handling system: ADDF04 loads save file IF459 (records with second mark 1, element
// data and database-file data into MDLIPP, the free-data area in CD-array 9), status the
// error flag it leaves, any value but 0 a failure; froude is then 0.
inline constexpr int IF459 = 1;    // the save file of the wave-load results
inline constexpr int MDLIPP = 1;   // the database file that receives their element and file data
void RESTORE_HYDRO_RESULTS(std::string_view GRIPRE, int ISTATIC, int source, float& froude, int& status);

// Removes the temporary result database (TMPP1.KTN in the working folder) after the run or its
// failure; nothing happens when it does not exist.
void remove_result_database();

}  // namespace kelvo::stru
