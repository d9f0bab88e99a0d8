#pragma once
// The off-body point file .jouxoff: the set-up program writes it, the solver reads it back.
// Unformatted sequential; integers 32-bit, reals IEEE single precision; one record per line:
//
//   NOFF NOFFUDF
//   NOFF x   type first_eval table_record x y z         (type 1: 7 evaluation points from first_eval;
//                                                        types 2, 3: record of the tables below)
//   NOFFUDF x mirror_flag                               half model only
//   NEV
//   NEV x    x y z                                      evaluation points
//   NINT
//   NINT x   node(1:4) sub(1:4) u v flag                collocation unknowns of the corners, their
//                                                        sub-points (0: none), local coordinates
//   NINT x   symflag h                                  half model only
//   NC
//   NC x     node first_eval                            sub-points: the unknown above it, the first
//                                                        of its 14 evaluation points
//   cs_flag
//   NCS1                                                only when cs_flag >= 1 (writer) and
//   NCS1 x   area nx ny nz                              cs_flag = INFWADD (reader)
//   NCS2
//   NCS2 x   length nx ny
#include <string>
#include <string_view>

#include "panel_model/neighbourhood.hpp"
#include "platform/farray.hpp"

namespace kelvo::panel_model {

// Evaluation points of an off-body point of type 1 and of a sub-point.
inline constexpr int JOUXOFF_POINT_EVALS = 7;
inline constexpr int JOUXOFF_SUB_EVALS = 14;

// Record lengths in bytes.
inline constexpr long JOUXOFF_REC_HEADER = 2 * 4;
inline constexpr long JOUXOFF_REC_COUNT = 4;
inline constexpr long JOUXOFF_REC_POINT = 3 * 4 + 3 * 4;
inline constexpr long JOUXOFF_REC_MIRROR_FLAG = 4;
inline constexpr long JOUXOFF_REC_EVAL = 3 * 4;
inline constexpr long JOUXOFF_REC_CELL = 8 * 4 + 2 * 4 + 4;
inline constexpr long JOUXOFF_REC_CELL_MIRROR = 4 + 4;
inline constexpr long JOUXOFF_REC_SUB = 2 * 4;
inline constexpr long JOUXOFF_REC_CS_PANEL = 4 * 4;
inline constexpr long JOUXOFF_REC_CS_SEGMENT = 3 * 4;

// The contents of one file, as the solver keeps them.
struct JouxoffData {
  int NOFF = 0, NOFFUDF = 0, NEV = 0, NINT = 0, NC = 0, cs_flag = 0, NCS1 = 0, NCS2 = 0;
  // off_type, off_index, off_elem, off_xyz (NOFF); fp_xyz (3, NEV); oel_nodes, oel_sub, oel_uv
  // (NINT); oel_symflag, oel_h (NINT, half model); osub_node, osub_index (NC)
  OffBodyTables tables;
  FArray<int, 1> user_mirror;  // (NOFFUDF): 1 when the user point was mirrored into y >= 0
  FArray<int, 1> oel_flag;     // (NINT): stored only
  FArray<float, 1> cs_panel_area;    // (NCS1)
  FArray<float, 2> cs_panel_normal;  // (3, NCS1)
  FArray<float, 1> cs_wl_length;     // (NCS2)
  FArray<float, 2> cs_wl_normal;     // (2, NCS2)
};

// What the writer sends: the counts and the arrays where their owner keeps them.
struct JouxoffSource {
  int NOFF = 0, NOFFUDF = 0, NEV = 0, NINT = 0, NC = 0, cs_flag = 0, NCS1 = 0, NCS2 = 0;
  const FArray<int, 1>* off_type = nullptr;
  const FArray<int, 1>* off_index = nullptr;
  const FArray<int, 1>* off_elem = nullptr;
  const FArray<float, 2>* off_xyz = nullptr;
  const FArray<int, 1>* user_mirror = nullptr;
  const FArray<float, 2>* fp_xyz = nullptr;
  const FArray<int, 2>* oel_nodes = nullptr;
  const FArray<int, 2>* oel_sub = nullptr;
  const FArray<float, 2>* oel_uv = nullptr;
  const FArray<int, 1>* oel_flag = nullptr;
  const FArray<int, 1>* oel_symflag = nullptr;
  const FArray<float, 1>* oel_h = nullptr;
  const FArray<int, 1>* osub_node = nullptr;
  const FArray<int, 1>* osub_index = nullptr;
  const FArray<float, 1>* cs_panel_area = nullptr;
  const FArray<float, 2>* cs_panel_normal = nullptr;
  const FArray<float, 1>* cs_wl_length = nullptr;
  const FArray<float, 2>* cs_wl_normal = nullptr;
};
// The source of d, for writing it again.
[[nodiscard]] JouxoffSource jouxoff_source(const JouxoffData& d);

// Writes the file on the open unit; mirrored: the records of a half model (isym > 0). The
// control-surface tables follow when cs_flag >= 1. Returns the IOSTAT of the first failed
// write, or 0.
[[nodiscard]] int write_jouxoff(int unit, const JouxoffSource& s, bool mirrored);

inline constexpr int JOUXOFF_OK = 0;
inline constexpr int JOUXOFF_BAD = -1;        // short, damaged or malformed file; message set
inline constexpr int JOUXOFF_NO_MEMORY = -2;  // an array could not be allocated

// What the reader checks the file against.
struct JouxoffExpect {
  int isym = 0;     // > 0: the records of a half model are read
  int infwadd = 0;  // the control-surface tables are read when cs_flag > 0 and cs_flag = infwadd
  int ntot = 0;     // unknowns of the model
  long long max_array_bytes = 1LL << 40;  // larger allocations fail as JOUXOFF_NO_MEMORY
};

// Reads the file from the current position of the open unit into d. Every record must have its
// exact length, every count be 0 or more, and every index lie within the count it indexes
// (evaluation points with the 7 or 14 that follow, interpolation and sub-point records,
// unknowns). Returns JOUXOFF_OK, or a negative status with message naming the file, the record
// and the value.
[[nodiscard]] int read_jouxoff(int unit, const JouxoffExpect& e, JouxoffData& d, std::string& message);

}  // namespace kelvo::panel_model
