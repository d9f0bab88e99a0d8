#pragma once
// The loaded faces of a structural element (which faces carry the hydro-pressure, their nodes
// and their corners in the order of the outward normal) and the listing table of the load cases
// that the load writers generate for a superelement type.
#include <array>
#include <span>

#include "platform/farray.hpp"

namespace kelvo::stru {

inline constexpr int kMaxFaceNodes = 20;

// What LOACON finds for one element.
struct LoadedFaces {
  int type_faces = 0;   // faces of the element type (1 for shells)
  int nf = 0;           // loaded faces
  std::array<int, kMaxFaceNodes> face{};     // face(k): face number of the k-th loaded face
  std::array<int, kMaxFaceNodes> nnodes{};   // nodes of that face (3, 4, 6 or 8)
  FArray<int, 2> nodes{{1, kMaxFaceNodes}, {1, kMaxFaceNodes}};   // nodes(i, k): i-th node of face k
  std::array<int, kMaxFaceNodes> c1{}, c2{}, c3{}, c4{};            // corner nodes; c4 = 0: triangle
  int side = 1;         // pressure sign: -1 or +1 for shells, +1 for solids
  int status = 0;       // 0, or -1 for a type without loaded faces
};

// Loaded faces of an element of `type` with node list `element_nodes` (node positions 1 to 20
// as stored) and the side code of its hydro-pressure load: shells a signed face number, solids
// one decimal digit per face (face 1 the most significant), 1 marking a loaded face.
void LOACON(int type, std::span<const int> element_nodes, int side_code, LoadedFaces& out);

// Side code of face `face` in a pressure record: the face number itself for a one-face type,
// else 10^(type_faces - face).
[[nodiscard]] int record_side_code(int type_faces, int face);

// Writes the table of generated load cases on the listing unit: gravity rows when grav_slot > 0,
// dynamic and acceleration rows by dyn_slot and acc_slot (one row per occurrence, wavelength
// and heading; occurrence fastest).
void LOAD_CASE_TABLE(int nocc, int nheadings, int nwaves, int lc0, int grav_slot, int dyn_slot, int acc_slot,
                     int listing);

}  // namespace kelvo::stru
