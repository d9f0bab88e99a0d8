#pragma once
// Model and result files copied into a model database by the whole-file transfer, each
// superelement's records saved under its hierarchy index, and the hierarchy records built in
// the database when the top file carries none.
//
//   int st = 0;
//   KTFHIR(" ", " ", "UPDATE", "/data/jacket/", " ", 1, "NONE", 1, 34, 0, st);  // T1.FEM and below
//   // st: 0 built here, 1 the file carried its HIERARCH records, -1 failure
//
// Every routine reports through its last argument; the print level is 0 (silent) or 1 and
// more (the "Reading" lines). Record-layer failures are reported with the routine's name and
// status; after a failure the database keeps what was copied so far.
#include <span>
#include <string_view>

namespace kelvo::interface_files {

inline constexpr int HIERARCH_BUFFER_WORDS = 1024;  // record buffer of the hierarchy builder

// Reads the top file (kind "FEM", "KTF" or "KTU") into database IFILE under index 1: the name
// "T<NUMBER>" (FEM) or the result-file name (KTF, KTU) when NUMBER is 1 or more, else NAME.
// LFORM "NONE" reads no load file; another form reads "L<NUMBER>" in that form.
void KTFREH(std::string_view PREFIX, std::string_view NAME, int NUMBER, std::string_view KIND, std::string_view LFORM,
            int IFILE, int UNIT, int PRINT, int& ISTAT);
// Reads the file of superelement NUMBER (below 1: the number the HIERARCH record of IHIER
// names) into database IFILE under hierarchy index IHIER.
void KTFRET(std::string_view PREFIX, int IHIER, int NUMBER, std::string_view KIND, int IFILE, int UNIT, int PRINT,
            int& ISTAT);
// Reads the load file "L<number>" of hierarchy index IHIER in FORM; a negative PRINT keeps a
// missing file unreported. ISTAT 0; 1 the file cannot be read (not an error); -1 failure.
void KTFIDN(std::string_view PREFIX, int IHIER, std::string_view FORM, int IFILE, int UNIT, int PRINT, int& ISTAT);

// The HIERARCH record of superelement INDEX (parent IPARENT, children numbered from IFIRST);
// NCHILD returns the number of its children. ISTAT 0; 1 a level-1 superelement at index 0;
// -1 failure.
void CREHIR(int IPARENT, int INDEX, int IFIRST, int& NCHILD, int LBUF, std::span<float> RBUF, int& ISTAT);
// The HSUPTRAN record of child INDEX of superelement number NUMBER from the GELMNT2 record of
// its parent IPARENT at child position IPOS.
void CREHSU(int IPARENT, int INDEX, int NUMBER, int IPOS, int& ISTAT);
// The RSUPTRAN record of INDEX; COPT "ALWAYS", "IFDATA" (only a superelement holding data)
// or "IFEMPTY" (only an empty one).
void CRERSU(int INDEX, std::string_view COPT, int& ISTAT);
// The occurrence number of INDEX: word 4 of its HIERARCH record, or one more than the largest
// of the others of its superelement number, stored in the record.
void HIROCC(int INDEX, int& IOCC, int& ISTAT);

// Reads a model with its superelement hierarchy from PREFIX "T<NUMBER>" (kind FEM); COPT
// "UPDATE" also numbers the occurrences. ISTAT 0 the hierarchy was built, 1 the top file
// carried it (nothing more done), -1 failure.
void KTFHIR(std::string_view C1, std::string_view C2, std::string_view COPT, std::string_view PREFIX,
            std::string_view NAME, int NUMBER, std::string_view LFORM, int IFILE, int UNIT, int PRINT, int& ISTAT);
// Reads the files of the superelements LIST(1..N). MODE "ONE" reads each superelement number
// once; TRANS "ALL" (or "ALWAYS"), "IFDATA", "IFEMPTY" or "NONE" for the RSUPTRAN records;
// IMODE "UPDATE" numbers the occurrences, "KEEP" leaves them. ISTAT 0; -2 numbering failed;
// -3 a transformation failed.
void KTFKTN(std::span<const int> LIST, int N, std::string_view MODE, std::string_view TRANS, std::string_view IMODE,
            std::string_view PREFIX, std::string_view KIND, std::string_view LFORM, int IFILE, int UNIT, int PRINT,
            int& ISTAT);

}  // namespace kelvo::interface_files
