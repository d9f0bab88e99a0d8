#pragma once
// The slender-element model: the two-node beam elements of one superelement of a finite-element
// model cut into Morison strips, the pressure-area elements, anchor lines and tendons of the
// input, and the linear stiffness of the moorings.
//
// Units: lengths divided by ALENGTH, forces by the force scale GRAV * DENSITY * ALENGTH^3,
// stiffnesses (force per length) by the force scale over ALENGTH, angles in radians. The
// construction converts the slender-element items of the input in place to these units; every
// later reader sees the converted values. Coordinates are in the solver's global frame.
#include <array>
#include <functional>
#include <map>
#include <string>
#include <vector>

#include "input/kelvo_inp_items.hpp"
#include "panel_model/panel_model.hpp"
#include "platform/farray.hpp"
#include "solver/core/force_context.hpp"
#include "solver/files/result_files.hpp"
#include "solver/files/vtf_output.hpp"

namespace kelvo::solver {

// The capacities of the slender-element arrays of the input.
inline constexpr int MOR_SECTION_CAPACITY = 200, MOR_PAE_CAPACITY = 5000, MOR_ANCHOR_CAPACITY = 100,
                     MOR_TENDON_CAPACITY = 100;
inline constexpr int MOR_BEAM_TYPE = 15;  // two-node beam element

// One superelement of a finite-element model as the construction reads it. Node and element
// numbers in `nodes` are internal numbers (1-based positions in `nodes`).
struct MorFeNode {
  int id = 0;  // external number
  float x = 0, y = 0, z = 0;
};
struct MorFeElement {
  int id = 0;    // external number
  int type = 0;  // element type
  std::vector<int> nodes;
  int transno = 0;  // transformation number of the local frame (beam elements)
  int geono = 0;    // cross-section number (beam elements)
};
struct MorFeModel {
  int superelements = 0;  // different superelements of the model
  int occurrences = 0;    // occurrences of the first one
  std::vector<MorFeNode> nodes;
  std::vector<MorFeElement> elements;
  std::map<int, std::array<float, 3>> unit_vectors;  // the GUNIVEC vector per transformation number
};
// Reads the model file `path` with top superelement `topsel` (formatted interface files on
// `unit`) into `fe`; returns the status of the model database: negative when it could not be made.
using MorFeReader = std::function<int(const std::string& path, int topsel, int unit, MorFeModel& fe)>;
// The reader of the run: starts the toolkit (its lines on the listing `lis`), opens `path` +
// "T<topsel>" and the files below it as the scratch model database 1 and takes the nodes and
// elements of its superelement when there is exactly one with one occurrence (else only the
// counts). Returns the database status: negative when the model could not be read.
[[nodiscard]] int read_morison_fe_model(int lis, const std::string& path, int topsel, int unit, MorFeModel& fe);
[[nodiscard]] MorFeReader morison_fe_reader(int lis);

// Nothing of the slender-element model is in the restart file: a restarted run builds it again.
struct MorisonModel {
  // fixed for the run: the input items, converted in place by the construction
  input::KelvoInp* items = nullptr;
  // how the finite-element model is read (the toolkit's geometry access)
  MorFeReader reader;
  // testing seam: a table of more values than this (when positive) cannot be allocated
  long long alloc_limit = 0;

  // fixed after construction
  bool built = false;
  float mor_force_scale = 0;
  int nsect = 0, npae = 0;  // the section and pressure-area entries kept (M2D_NSECT, PAE_NELEM)
  int nmor_node = 0, nmor_elem = 0, nmor_beam_node = 0, nmor_strip = 0;
  int mor_status = 0;
  float mor_displacement = 0;
  FArray<float, 2> mor_moor_stiff{6, 6};

  FArray<int, 1> mor_node_id, mor_node_wet;   // (nodes)
  FArray<float, 2> mor_node_xyz, mor_node_pos;  // (3, nodes)

  FArray<int, 1> mor_elem_id, mor_elem_sect, mor_elem_strip1;  // (elements)
  FArray<int, 2> mor_elem_nodes;                               // (2, elements)
  FArray<float, 2> mor_elem_refvec;                            // (3, elements)
  FArray<int, 1> mor_beam_nodes;                               // (2 * elements), first nmor_beam_node used

  FArray<int, 1> mor_sect_nelem;  // (sections)

  FArray<float, 2> mor_strip_mid, mor_strip_wcen, mor_strip_pos;  // (3, strips)
  FArray<int, 2> mor_strip_elem;                                  // (2, strips): element, strip in element
  FArray<float, 1> mor_strip_wet;                                 // (strips)

  FArray<int, 1> pae_node;    // (pressure-area elements)
  FArray<float, 2> pae_dir;   // (3, pressure-area elements)

  FArray<int, 1> anc_fair_node, anc_w_node;     // (anchor lines)
  FArray<float, 2> anc_fair_xyz, anc_force0;    // (3, anchor lines)

  FArray<int, 1> tlp_node;                                   // (tendons)
  FArray<float, 2> tlp_top_xyz, tlp_bottom_xyz, tlp_force0;  // (3, tendons)

  // run state of the latest stage (formed again at every stage)
  FArray<float, 2> mor_strip_mid0;  // (3, strips) earth-frame centre of the wet part
  FArray<float, 2> mor_strip_fluid_vel, mor_strip_fluid_acc, mor_strip_stru_vel, mor_strip_stru_acc;  // (3, strips)
  // (6, strips): body-frame force and moment about the body origin of each term
  FArray<float, 2> mor_strip_g_stru_acc, mor_strip_g_fluid_acc, mor_strip_g_rel_vel, mor_strip_g_buoyancy,
      mor_strip_g_buoyancy_body;
  FArray<float, 2> mor_strip_force;  // (3, strips)
  FArray<float, 3> mor_strip_am6;    // (6, 6, strips)
  FArray<float, 1> pae_dyn_pres, pae_head, pae_head_body;  // (pressure-area elements)
  FArray<float, 2> pae_force, pae_force_body_hs;           // (3, pressure-area elements)
  FArray<float, 2> anc_force;                    // (3, anchor lines) body frame
  FArray<float, 2> tlp_force_earth, tlp_force;   // (3, tendons) earth and body frame
  // module sums: force, then moment about the body origin
  FArray<float, 1> mor_sum_stru_acc{6}, mor_sum_fluid_acc{6}, mor_sum_rel_vel{6}, mor_sum_buoyancy{6},
      mor_sum_froudek{6}, mor_sum_pae_hstat{6}, mor_sum_anchor{6}, mor_sum_tendon{6};
  FArray<float, 1> mor_restoring{6}, mor_hydro{6}, mor_total{6};
  FArray<float, 2> mor_added_mass{6, 6};
  float mor_wet_volume = 0;
};
extern MorisonModel morison_model;  // a test resets it with morison_model = {}

// Zeroes the slender-element arrays of the input, which hold their capacities in the item
// record (a negative capacity counts as 0; a capacity above the record's is held to it).
void Mor_nml(input::KelvoInp& items, int lis, int nsect_cap, int npae_cap, int nanc_cap, int ntlp_cap);
// The entries of the first n values that the model keeps (n below 1: none).
[[nodiscard]] int Mor_resize_int(const FArray<int, 1>& a, int n);
[[nodiscard]] int Mor_resize_real(const FArray<float, 1>& a, int n);

struct MorInitArgs {
  int lis = 6;   // listing unit
  int unit = 18;  // unit for formatted interface files
  panel_model::MeshTransform placement;  // the hull mesh's placement (nondimensional origin, radians)
  float grav = 9.81f, density = 1025.0f, alength = 1.0f;
};
// Builds morison_model from the items and the finite-element model that the reader gives. Every
// refused input writes its lines under "ERROR: Detected in InitMorionModel:       " on the
// listing and ends the run with status 1.
void InitMorionModel(input::KelvoInp& items, const MorInitArgs& a);

// The set-up stage of the solver's main routine: the items of the run (solve_main_state) and
// morison_model.reader (the toolkit's geometry access unless a reader is bound already).
void init_morison_stage(int lis, int unit, const panel_model::MeshTransform& placement, float grav, float density,
                        float alength);
// The readers of the model outside it: the viewer's slender-element view, the node lists of the
// auxiliary-force point search (internal numbers and coordinates of the beam nodes), the counts of
// the slender-element result file (strips; point records PAE + 2 ANC + TLP).
[[nodiscard]] VtfSlender morison_vtf_slender(const MorisonModel& m);
void morison_beam_node_lists(const MorisonModel& m, FArray<int, 1>& numbers, FArray<float, 2>& xyz);
[[nodiscard]] int morison_point_records(const MorisonModel& m);
// The slender-element counts of the result-file header.
void morison_file_counts(const MorisonModel& m, FilesCounts& c);
// The force step's view of the model: the set-up stiffness of the moorings.
void bind_morison_forces(const MorisonModel& m, ForceContext& c);

// Anchor line at the fairlead r: pretension P, inclination a_in, azimuth a_x, horizontal and
// vertical stiffness. F0 = (F, r x F) with F = P (cos a_in cos a_x, cos a_in sin a_x, -sin a_in);
// K6 (6 x 6 by columns) = [K, K S^T; S K, S K S^T + (r.F) I - r F^T] with S the cross-product
// matrix of r and K = diag-block (kh c c^T on the horizontal line direction c, kv vertical).
void Mor_anchor_line(const float r[3], float P, float a_in, float a_x, float kh, float kv, float F0[6], float K6[36],
                     int& status);
// Tendon from the bottom point b to the top r with tension T and axial stiffness k:
// K = (T/l)(I - d d^T) + k d d^T, F = -T d, K6 as for the anchor line.
void Mor_tendon_stiffness(float T, float k, const float b[3], const float r[3], float K6[36]);

// What the mooring part of the stage reads: the displacement xi of the level (surge, sway,
// heave, roll, pitch, yaw), the stage time, the forward speed, ILIN and the earth-to-body matrix
// (3 x 3 by columns). mor_node_pos holds the earth positions of the stage.
struct MorMooringStage {
  std::array<float, 6> xi{};
  float t = 0, speedx = 0, speedy = 0;
  int ilin = 1;
  std::array<float, 9> r_eb{1, 0, 0, 0, 1, 0, 0, 0, 1};
};
// The small-angle matrix of roll phi, pitch theta and yaw psi, by columns: rows (1, psi, -theta),
// (-psi, 1, phi), (theta, -phi, 1).
[[nodiscard]] std::array<float, 9> mor_small_angle_matrix(float phi, float theta, float psi);
// Anchor-line and tendon forces of the stage: anc_force, tlp_force_earth, tlp_force and the sums
// mor_sum_anchor, mor_sum_tendon.
void mor_mooring_forces(MorisonModel& m, const MorMooringStage& s);

}  // namespace kelvo::solver
