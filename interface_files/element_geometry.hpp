#pragma once
// Element geometry of the current superelement as the load transfer uses it: which elements
// carry a hydro-pressure load, the rotation and origin of the superelement, the normal and area
// of an element face, and a value search within a tolerance.
//
// The routines take what the geometry toolkit holds (the current superelement's 4 x 4
// local-to-global transformation T by columns, the selection, the node coordinates, the
// records of the structural model) through their arguments.
#include <array>
#include <functional>
#include <span>

namespace kelvo::interface_files {

// The groups of element types that matter for surface pressure loads.
enum class ElementLoadGroup { shell, solid, other };
// Shell: types 24-29, 34, 35, 59-61; solid: 20, 21, 30-33 and 100-163; every other type, and
// types the element table rejects, are other.
ElementLoadGroup element_load_group(int type);

// The records ELEMENT_PRESSURE_LOAD reads. Each reader fills a buffer of 1024 words (word 1
// the record length, then the fields) and returns the reader's status: 0 the only or a
// complete read, 7351 more records of the same references follow, 7352 the last of them; any
// other status is a failure.
struct ElementRecordReads {
  int load_case = 0;   // the current local load case
  // The GELMNT1 record of an element (field 3: the element type).
  std::function<int(int element, std::span<float> buffer)> element_record;
  // The BEUSLO records of (load case, element): first = true for the first of them, then the
  // following ones (field 2 load type, field 8 side, field 9 first intensity).
  std::function<int(int load_case, int element, bool first, std::span<float> buffer)> surface_load;
};

// value: 0 when the element carries no hydro-pressure load (load type 3) in the load case or a
// read fails; a shell element the side times the first intensity of its first such record; a
// solid element the sum of the sides (one decimal digit per face) of its records with a
// non-zero intensity. Rounded to the nearest integer, halves away from zero.
void ELEMENT_PRESSURE_LOAD(const ElementRecordReads& reads, int element, int& value);

// rotation (3 x 3 by columns) = the transpose of the rotation block of T: global to local
// axes. With no superelement selected (current = 0) the run ends with a system error.
void GEOTRA(std::span<const float, 16> t, int current, std::span<float, 9> rotation);
// origin = T(1:3, 4), the local origin in global coordinates; the selection is not checked.
void GEO_ORIGIN(std::span<const float, 16> t, std::span<float, 3> origin);

// First position (from 1) with |value - list(i)| <= tol; -1 when none or n <= 0.
int FIND_REAL_TOL(float value, std::span<const float> list, int n, float tol);

// Global coordinates of a node (the toolkit's node access).
using NodeCoordinates = std::function<void(int node, std::array<float, 3>& xyz)>;
// Unit normal (from the first edge pair whose cross product is not below 1e-5) and area (of
// the triangles 1-2-3 and 3-4-1) of a face with corners node1 to node4 (node4 = 0: a triangle).
// A face whose corners all lie on one line or point gets area 0 and a zero normal; a triangle
// whose side lengths give a negative product by rounding contributes area 0.
void FACE_GEOMETRY(const NodeCoordinates& coordinates, int node1, int node2, int node3, int node4, float& area,
                   std::array<float, 3>& normal);

}  // namespace kelvo::interface_files
