#pragma once
// The journal files that the set-up program writes and the solver reads: their unit numbers
// and names, and the record writers and readers of the equation journals (.jou1, .jou1a,
// .jou2).
//
// Every journal is an unformatted sequential file of the I/O runtime: a record is its byte
// count, the data and the count again (4-byte little-endian; a record of 2 GiB or more is
// split into subrecords as gfortran splits it). Integers are 32-bit, reals IEEE single
// precision, names 200 blank-padded characters.
//
//   .jou1   N records of N reals: the known-value row of every equation (row scaled)
//   .jou1a  the same for the antisymmetric problem of a half model (empty otherwise)
//   .jou2   the symmetric system, then the antisymmetric one of a half model, each as
//             INFINVS > 0: LU factors (N x N, column by column), then the N pivots (1..N)
//             INFINVS = 0: the inverse (N x N)
//             INFINVS < 0: the inverse times the matrix of the known-value rows (N x N)
//           then, with B_FILTER, the number of filter files and one record of their names
//   .jou3   the base flow; .jou4 the velocity records of the body columns
#include <cstddef>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "platform/farray.hpp"

namespace kelvo::panel_model {

// Fixed unit numbers of the set-up program and its number of rigid-body modes.
struct JouUnits {
  int input = 5;      // namelist input file
  int listing = 6;
  int nml_log = 16;   // "setup_nml.log", open only around the namelist read
  int tvg = 10;       // panel-model files
  int jou1 = 11;
  int jou1a = 15;
  int jou2 = 12;
  int jou3 = 13;
  int jou4 = 14;
  int jou1off = 16;
  int jou1aoff = 17;
  int jou2off = 18;
  int jou3off = 19;
  int jouxoff = 20;
  int nmot = 6;
};
inline constexpr JouUnits jou_units{};

inline constexpr std::size_t JOU_NAME_LEN = 200;

// prefix (without trailing blanks) + extension, e.g. journal_name("run", ".jou2").
std::string journal_name(std::string_view prefix, std::string_view extension);
// Name of filter file j (1, 2, ...): prefix + ".jou" + j + 4 in two digits ("run.jou05").
// Empty when j + 4 does not fit two digits.
std::string filter_file_name(std::string_view prefix, int j);
// The largest number of filter files that filter_file_name can name.
inline constexpr int MAX_FILTER_FILES = 95;
// The largest unknown count whose N x N system of reals has a byte count that fits a signed
// 64-bit record length.
inline constexpr int MAX_JOU2_UNKNOWNS = 1518500249;

// Status of a record writer that refused a record holding NaN or an infinity: nothing of the
// record was written (a journal never carries a value the solver cannot use).
inline constexpr int JOU_NOT_FINITE = -90;
[[nodiscard]] bool all_finite(std::span<const float> values);

// Bytes of physical memory of the machine, 0 when the system does not say: the limit of the
// dense systems a run can hold.
[[nodiscard]] double physical_memory();

// Record writers; each returns the IOSTAT value of the write, or JOU_NOT_FINITE.
[[nodiscard]] int write_real_record(int unit, std::span<const float> values);
[[nodiscard]] int write_int_record(int unit, std::span<const int> values);
// A square matrix as one record, column by column (element (1,1), (2,1), ..., (n,1), (1,2), ...).
[[nodiscard]] int write_matrix_record(int unit, const FArray<float, 2>& a);
// The two filter records of .jou2: the count, then the names in fields of 200 characters
// (an empty record when there is none).
[[nodiscard]] int write_filter_list(int unit, const std::vector<std::string>& names);

// The dense systems of .jou2 as the solver reads them.
struct Jou2System {
  FArray<float, 2> matrix;  // (N, N): LU factors, inverse, or inverse times the known-value rows
  std::vector<int> pivots;  // N entries for INFINVS > 0, empty otherwise
};
struct Jou2Contents {
  Jou2System sym;
  Jou2System anti;                   // half model only
  bool has_filters = false;
  std::vector<std::string> filters;  // names without trailing blanks
};
// Reads .jou2 from its start on the open unit for a model of n unknowns. Returns 0, or the
// IOSTAT of the failed read; ERR_SHORT_RECORD-like mismatches of a record's length give -3
// with message set. The counts (n from the caller, the filter count from the file) are checked
// before anything is allocated from them: n outside 1..MAX_JOU2_UNKNOWNS, a system larger than
// the memory of the machine, or a filter count outside 0..MAX_FILTER_FILES give -3 with message
// set; a failed allocation gives fio::ERR_NO_MEMORY.
[[nodiscard]] int read_jou2(int unit, int n, int isym, int infinvs, bool with_filters, Jou2Contents& out,
                            std::string& message);
// Reads the next record of n reals (a .jou1 or .jou1a row). Returns 0, the IOSTAT of the
// read, or -3 when the record does not hold exactly n reals.
[[nodiscard]] int read_real_record(int unit, std::span<float> values);

}  // namespace kelvo::panel_model
