#pragma once
// The binary animation file of the outside 3-D viewer: one open file per run, written block by
// block (element blocks of the geometry, the result and transformation definitions, the result
// values of every animation step and the 2-D plot series of the end of the run). Every number
// is a 4-byte little-endian int32 or float32, every text an 80-byte field padded with NULs.
// The operations take their arguments by reference and their names as NUL-terminated strings;
// none returns a status: a failed write prints its message lines on stderr and the run goes on.
#include <cstdio>

namespace kelvo::services {

// Block kinds of the file.
inline constexpr int VTF_NODES = 1001, VTF_ELEMENTS = 1007, VTF_GEOMETRY = 1008, VTF_RESULTS = 1009,
                     VTF_SCALAR_DEF = 1010, VTF_VECTOR_DEF = 1011, VTF_PLOT = 1016, VTF_INTERNALSTRING = 1022,
                     VTF_TRANSFORM_VALUES = 1026, VTF_TRANSFORM_DEF = 1027;
inline constexpr int VTF_END_MARKER = -999;
inline constexpr int VTF_TEXT = 80;  // bytes of a text field (at most 79 characters and a NUL)
inline constexpr int VTF_HEADER[4] = {231272, -160871, 251271, 1};
// Element types of an elements block.
inline constexpr int VTF_LINE = 1, VTF_QUAD = 5;

struct VtfModule {
  std::FILE* file = nullptr;  // nullptr: no file open
  int NB = 0;                 // element blocks of the geometry, the base of the result-block ids
};
extern VtfModule VTF_STATE;  // a test starts with vtf_close()

// The id of the result of type t on element block b at solver step s.
[[nodiscard]] int vtf_result_id(int nb, int step, int block, int type);

// Starts the file: header, internal string, geometry of nb blocks and, for s_count >= 1, the
// scalar (types 1, 3, 5, 7 and 9 with slamming 1), vector (2, 4, 6) and transformation
// definitions over the animation steps first, first + interval, ... (s_count of them). kinds:
// nb result kinds, 0 none, 1 scalar, 2 vector, 3 both. A file already open is refused and kept
// as it is, NB included.
void vtf_create(const char* file, const char* geometry, const int& nb, const int* kinds, const float& dt,
                const int& first, const int& interval, const int& last, const int& s_count, const int& slamming);
// A nodes block (n x 3 coordinates) and an elements block (m groups of 4 or 2 node numbers
// counted from 1) under the same block number; element type VTF_QUAD or VTF_LINE.
void vtf_write_nodes_elements(const char* name, const int& block, const int& n, const float* xyz, const int& m,
                              const int* connectivity, const int& element_type);
// Result values of type t of block b at step s: n scalars (one per element) or n vectors (one per node).
void vtf_write_scalar(const float* values, const int& n, const int& block, const int& step, const int& type);
void vtf_write_vector(const float* values, const int& n, const int& block, const int& step, const int& type);
// The 2-D plot block: its header for b series of a points, then series 1 to b (values: the a
// x values, then the a y values); series b ends the block.
void vtf_write_2dplot_header(const int& b, const int& a, const char* job_name);
void vtf_write_2dplot(const int& i, const float* values, const int& a, const int& b, const char* name);
// The 3 x 4 matrix (column by column) of the external geometry at step s.
void vtf_write_transformations(const int& code, const int& step, const float* matrix);
// Closes the file and sets NB to 0; nothing when no file is open.
void vtf_close();

}  // namespace kelvo::services
