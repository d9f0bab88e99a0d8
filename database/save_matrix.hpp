#pragma once
// Free data of a save-file record loaded into the database: supermatrices (their directory,
// partitions and submatrix address table in CD-arrays 41 and 42, their nonzero submatrices in a
// database file), command-data tables of (array, address, length) triples with their data, and
// the release and listing of a supermatrix. Codes through dhs.IERR as the DHS reports them.
//
// Supermatrix directory (MDI) at word IPMDI of a CD-array: identification (2 words), type IT,
// MA and IPMA (the CD-array and pointer of the address table), NRP, NCP, then NRP + 1 row
// partitions and, for type 5, NCP + 1 column partitions.
#include <array>
#include <cstdint>
#include <span>
#include <vector>

namespace kelvo::database {

inline constexpr int CD_SUPERMATRIX_DIRECTORIES = 41;
inline constexpr int CD_SUPERMATRIX_TABLES = 42;
inline constexpr int MATRIX_FULL = 105;   // a full matrix in one database-file area

// A supermatrix directory as it stands in its CD-array.
struct MatrixDirectory {
  int id1 = 0, id2 = 0, IT = 0, MA = 0, IPMA = 0, NRP = 0, NCP = 0;
  std::vector<int> rows, cols;   // partitions: first row (column) of each block, and one past
};

// Reads the directory at IPMDI of CD-array MDI (partitions only for types 2 to 5, and only
// when NRP and NCP are of a size a CD-array can hold).
[[nodiscard]] MatrixDirectory read_matrix_directory(int MDI, int IPMDI);
// The checks of an allocation: 0, or -3 for a directory that is not one of types 2 to 5 with
// its partitions in order and blocks of 1 to MAXSUB^2 rows.
[[nodiscard]] int check_matrix_directory(const MatrixDirectory& d);
// Words of each submatrix in table order; the address table holds two more words.
[[nodiscard]] std::vector<long long> submatrix_sizes(const MatrixDirectory& d);
// Words of the address table of type IT with NRP (NCP) partitions; -1 for other types.
[[nodiscard]] long long address_table_words(int IT, long long NRP, long long NCP);

// Loads one supermatrix of the current record: IARR, IP the restored directory; IFILE the
// database file of its submatrices (a full matrix returns its own file).
void LSPM04(int& IARR, int& IP, int& IFILE);
// Allocates every nonzero submatrix of the directory in database file IFILE.
void ALSM03(int MDI, int IPMDI, int IFILE);
// Loads a command-data table into CD-array IA; ISTYP 1 CD data, 2 database-file data.
void LCMD09(int IA, int ISTYP, int& IPA, int& NWA, int IFLAG);
// Releases a supermatrix with its areas.
void RESM03(int MDI, int IPMDI);
// Writes value at IP of CD-array IA and advances IP.
void SCDW00(int IA, int& IP, int value);
// DHS control data of a save file. Mode -4 (a restart from the save file) copies the saved
// column of the file table (the allocation-unit code of each database file, as many as both
// have) into the running file table, keeps the three parameters, checks the saved layout against
// the running DHS (-13 row length, -12 CD entry width, -11 NMDF, -10 number of CD-arrays) and
// restores CD-array 10 but for the running program's own part; other modes append the saved
// words to CD-array 8.
void LMAC04(int IFLAG);
struct SaveControlState {
  // state of the run: the parameters the last mode -4 load restored
  std::array<int, 3> parameters{};
};
extern SaveControlState save_control;   // a test fixture starts with save_control = {}

// Position of submatrix (I, K) of an M x N block matrix of type ITYP in its address table
// (column order; row_order: K + N (I - 1) for type 5); 0 with dhs.IERR = -1 for a submatrix
// the type does not store.
[[nodiscard]] int INDX29(int I, int K, int M, int N, int ITYP, bool row_order = false);

// Word IP of CD-array IA.
[[nodiscard]] int read_cd_word(int IA, int IP);
// The next data word of the current record into w; LOAD04's code, 0 on success.
int load_stream_word(int& w);
// The next NW data words into CD-array IA from word IP on; LOAD04's code.
int load_stream_to_cd(int NW, int IA, int IP);

// Copies the directory at IPMDI of CD-array MDI into IWORK from position IPOS (from 1): three
// words, four more for types above 1, the partitions for types 2 to 5; a pointer of 0 gives
// three zero words. Returns the next free position. The DHS's integer work area holds the file
// layer's catalogue in this build, so the copy goes to the caller's work area, whose size stands
// for NIWORK; a position that is not below its size less 7, or a copy that would not fit, is
// error -2.
int MDIR29(int MDI, int IPMDI, int IPOS, std::span<int> IWORK);
// Lists a directory: identification, type, file, where the address table lies, the
// partitions and the submatrix pointers row by row and column by column.
void SUPERMATRIX_HEADER_PRINT(int MDI, int IPMDI);

// Lists supermatrix IPA of CD-array IARA submatrix by submatrix (position, address and size, or
// zero), with IOP 1 or more also their values (reals) row by row, and the counts of words
// stored, allocated and zero.
void PSMS05(int IARA, int IPA, int IOP);

// Lists the directory (diagnostics).
void MDI_DUMP(int MDI, int IPMDI, int option);

}  // namespace kelvo::database
