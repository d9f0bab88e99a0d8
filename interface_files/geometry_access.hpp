#pragma once
// The geometry access layer: a finite-element model given as the model files of its
// superelements opened as a scratch model database, and the questions a program asks of it:
// how many different superelements there are, how often each occurs, and for the current
// occurrence its nodes in global coordinates and its elements with type and node list.
//
//   int st = 0;
//   GEOKTN("/data/jacket/", 1, 1, 34, st);   // T1.FEM and the files below it; R1.KTN
//   GEOSET(" ", 1, 1, st);
//   int nse = 0;
//   GEONUM(nse);
//   for (int ise = 1; ise <= nse; ++ise) {
//     int number = 0, nocc = 0, nelem = 0, nnode = 0, nload = 0;
//     GEOSEL(ise, number, nocc, nelem, nnode, nload);
//     for (int occ = 1; occ <= nocc; ++occ) {
//       GEOCUR(ise, occ);
//       GEONOD(inode, ext, xyz);              // global coordinates
//       GEOELE(iel, ext, type, nn, nodes);    // internal node numbers
//     }
//   }
//
// GEOKTN reads the model with KTFHIR (and, when the top file carries its hierarchy, the files
// below it with KTFGLS and KTFKTN) into the scratch database: each superelement's records saved
// under its hierarchy index, with the HIERARCH, HSUPTRAN and RSUPTRAN records. While an
// occurrence is current, the database selection holds the records of its superelement (nodes,
// elements, element references, unit vectors), so that direct record reads (GRES73, KTFGF1)
// reach them. A node, element or hierarchy the layer cannot read ends
// the run through the system-error report (exit status 1).
#include <array>
#include <span>
#include <string>
#include <string_view>

#include "interface_files/model_reading.hpp"
#include "platform/farray.hpp"

namespace kelvo::interface_files {

inline constexpr int MAX_FIRST_LEVEL = 999;    // first-level occurrences of a model
inline constexpr int GELMNT1_WORDS = 1024;     // longest GELMNT1 record read

struct GeometryModel {
  // fixed after GEOKTN: the model's files and hierarchy are in the scratch database, each
  // superelement's records under its hierarchy index
  bool open = false;    // the scratch database is open
  int db_file = 0;      // its database file number
  std::string db_name;  // "R<model number>"
  // fixed after GEOSET: n first-level occurrences
  int n = 0;
  FArray<int, 1> IHIERA;  // IHIERA(0): different superelements; (1:n) hierarchy index of each
  FArray<int, 1> IDATA1;  // (1:n) hierarchy index holding the model records; 0: a single superelement
  FArray<int, 1> INDOCC;  // (1:n) 1000 x superelement index + occurrence number
  FArray<int, 1> NLC;     // (1:n) highest load-case number
  // state: the current occurrence and superelement
  int current = 0;                 // position in the lists; 0 none
  std::array<float, 16> t{};       // local-to-global transformation of the current occurrence
  int selected = 0;                // the occurrence GEOSEL took last
  int date_option = 1;             // GEOLLC: 1 lists the DATE records at GEOSET
};
extern GeometryModel geometry_model;  // a test fixture starts with geometry_model = {}

// Opens database file IFILE as the scratch database "R<MODEL>" with the KTN extension
// (closing one of an earlier call first, by its own file number) and reads the model
// PREFIX + "T<MODEL>" with its hierarchy on UNIT. ISTAT -1 on failure, unchanged on success.
// A negative MODEL only opens the database.
void GEOKTN(std::string_view PREFIX, int MODEL, int IFILE, int UNIT, int& ISTAT);
// Selects the database and builds the lists of occurrences; with the DATE option 1 the DATE
// records are listed on unit 6 under HEADING. ISTAT 0 or -1.
void GEOSET(std::string_view HEADING, int IFILE_IN, int IFILE_OUT, int& ISTAT);
void GEOSRF(int ISTART, int& ISTAT);
void GEONUM(int& NSE);
// Superelement index ISE: its number, occurrences, elements, nodes and highest load case; all
// 0 for an index above GEONUM.
void GEOSEL(int ISE, int& NUMBER, int& NOCC, int& NELEM, int& NNODE, int& NLOAD);
// Makes occurrence IOCC of superelement index ISE current.
void GEOCUR(int ISE, int IOCC);
// Node INODE of the current occurrence: its external number and global coordinates.
void GEONOD(int INODE, int& EXTNO, std::span<float, 3> XYZ);
// Element IEL of the current occurrence: external number, type, number of nodes and the node
// list; a list shorter than the element's nodes ends the run with a message.
void GEOELE(int IEL, int& EXTNO, int& ITYPE, int& NNODES, std::span<int> NODES);
// XYZ = the current transformation applied to the point.
void GEOTRF(std::span<float, 3> XYZ);
// Position (from 1) of VALUE in LIST(1:N); -1 when missing.
[[nodiscard]] int GEOIDX(int VALUE, std::span<const int> LIST, int N);
// "GET" returns the DATE option, "PUT" stores it.
void GEOLLC(std::string_view COPT, int& IVAL);
// Lists the DATE records of every different superelement from ISTART on UNIT.
void GEODAT(std::string_view HEADING, int UNIT, int ISTART);
// Closes the scratch database (which removes it); nothing when none is open.
void geometry_close();

}  // namespace kelvo::interface_files
