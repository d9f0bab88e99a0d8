#pragma once
// Coupling files of the wind-turbine program Vantor. Every output group is a pair of files:
// a text header <stem>.%NN and a data file <stem>.$NN (NN the two-digit group number).
//
// Header: 80-character lines; a card name at the start of a line, its values after it in free
// form; all other lines are comments.
//   NDIMENS n           number of extents of the data array
//   DIMENS d1 .. dn     extents: d1 values per block, dn time records (three extents: values,
//                       nodes, times)
//   MIN t0              time of the first record, s ("MIN" followed by a blank)
//   STEP dt             time step between records, s
// tmax = (dn - 1) dt + t0.
// Data: a stream of 4-byte reals without record markers: dn records, each of d(n-1) blocks of
// d1 reals; record k (from 0) belongs to t0 + k dt.
//
// Groups: 78, 79, 80 motions (6 values per node: positions, velocities, accelerations);
// 76 tower end (8 values: Mx My Mz, -, Fx Fy Fz, -); 81 mooring lines (7 values: Fx Fy Fz Mx My
// Mz, -), the latter two becoming prescribed auxiliary forces (faux.hpp).
// Location file: three blocks, each after one line that is skipped: the motion nodes (only
// when motion files are used), the tower-end nodes, the mooring lines; one line x y z in metres
// along the body axes per node or line.
#include <string_view>

#include "input/kelvo_inp_items.hpp"
#include "platform/farray.hpp"

namespace kelvo::input {

// The cards of one header file.
struct VantorHeader {
  int ndimens = 0;
  FArray<int, 1> dimens;  // dimens(1:ndimens)
  float tmin = 0, tstep = 0, tmax = 0;
  // The extents as the DIMENS card gave them (none before it is read).
  [[nodiscard]] int values() const { return n() >= 1 ? dimens(1) : 0; }
  // Nodes or lines per record: d(n-1); a header of two extents (values, times) has one block.
  [[nodiscard]] int blocks() const { return n() >= 3 ? dimens(n() - 1) : (n() == 2 ? 1 : 0); }
  [[nodiscard]] int records() const { return n() >= 1 ? dimens(n()) : 0; }
  [[nodiscard]] int n() const { return static_cast<int>(dimens.extent(1)); }
};

struct VantorModule {
  // Motion files, fixed at start-up. The header and data units stay open for the run; the
  // data units are read forward by the per-step motion reader.
  int header_units[3] = {};  // .%78 .%79 .%80
  int data_units[3] = {};    // .$78 .$79 .$80
  VantorHeader header;       // the last header read by READ_VANTOR_HEADER
  float tmin = 0, tmax = 0, tstep = 0;  // of file 78, after the three were found consistent
  float r_v[3] = {};                    // motion node location, working units
  // Force files, fixed at start-up.
  int nt = 0;  // tower-end nodes: auxiliary-force points 1..nt
  int nm = 0;  // mooring lines: points nt+1..nt+nm (0 without mooring files)
  float force_tmin = 0, force_tstep = 0;
};
extern VantorModule vantor;

// Opens <stem>.%NN (group 78, 79 or 80) on unit and reads its cards; returns the times and keeps
// the header in vantor.header. The header file stays open. Errors end the run (status 0).
void READ_VANTOR_HEADER(std::string_view stem, int unit, int listing, int group, float& tmin, float& tmax,
                        float& tstep);

// Reads the three motion headers of FILEPMOT_VANTOR, opens the three data files, reads each
// through once in the layout of its header (a short file ends the run here, not during the
// simulation), checks that the three agree on start, end and step of time and on the node
// count, keeps the times of file 78 and rewinds all six units. data_units gets the data units.
void READ_VANTOR_MOTIONS(const KelvoInp& in, int listing, int (&data_units)[3]);

// The motion node location vantor.r_v: the first motion node of FILE_VANTORLOCATIONS / alength,
// or the motion reference point (XMTN, YMTN, ZMTN as the input processing left them) when that
// file is not given or not found. Uses the node count of the last motion header read.
void READ_VANTOR_LOCATIONS(const KelvoInp& in, int listing, int unit, float alength);

// Reads the tower-end (76, required) and mooring-line (81, optional) headers and data of
// FILE_FAUX_VANTOR into AUX_FORCE_TABLE: faux_table (6, count, records) and faux_times, in the
// program's own units (s, N, N m). count = nt + nm, at most limit.
void READ_VANTOR_FORCES(const KelvoInp& in, int listing, int limit, int& count, int& records);

// Points of application of the count auxiliary forces: from FILE_VANTORLOCATIONS (tower-end
// block into points 1..nt, mooring block into nt+1..nt+nm, each / alength, body axes), or from
// NAUXI and XAUXI, YAUXI, ZAUXI (already in working units), which must then give count points.
// The file is opened on unit.
void VANTOR_FORCE_LOCATIONS(const KelvoInp& in, int listing, int unit, float alength, int& count, int limit,
                            FArray<float, 2>& points);

// Diagnostic listing of the table: per point its maxima and minima with their times
// ((record - 1) x the force files' time step) and the means over all records.
void AUX_FORCE_SUMMARY(int listing, int count, int records);

}  // namespace kelvo::input
