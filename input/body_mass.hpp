#pragma once
// Mass data and structural matrices of the body in modal coordinates: the mode/matrix file of
// the matrix program, the run check sum that ties it to the input, point masses, and the step
// that chooses among the three sources.
#include <string>
#include <string_view>
#include <vector>

#include "panel_model/panel_model.hpp"
#include "platform/farray.hpp"

namespace kelvo::input {

// Global matrices (nmot x nmot) and per-cut matrices (6 x nmot x cuts) of the body; row = load
// component at the cut (forces 1-3, moments 4-6), column = mode.
struct BodyMatrices {
  FArray<float, 2> mass, damping, stiffness;
  FArray<float, 3> x_mass, x_damping, x_stiffness;
  FArray<float, 3> y_mass, y_damping, y_stiffness;
  FArray<float, 3> z_mass, z_damping, z_stiffness;
};
// All twelve arrays sized and set to zero.
void allocate_body_matrices(BodyMatrices& b, int nmot, int nload1, int nload2, int nload3);

// The cut data as the input processing leaves them: / ALENGTH, points and heights in the body frame.
struct CutData {
  int NLOAD1 = 0, NLOAD2 = 0, NLOAD3 = 0;
  const FArray<float, 2>* XLOAD1;
  const FArray<float, 2>* XLOAD2;
  const FArray<float, 2>* XLOAD3;
  const FArray<float, 2>* BOXLOAD1;
  const FArray<float, 2>* BOXLOAD2;
  const FArray<float, 2>* BOXLOAD3;
  const FArray<float, 1>* ZSHEAR1;
  const FArray<float, 1>* ZSHEAR2;
  const FArray<float, 1>* ZSHEAR3;
};

// The part of a path after its last backslash, else after its last slash, padded to 200.
std::string STRIP_DIRECTORY(std::string_view path);
std::string LOWER_CASE(std::string_view text);

// The 20-character check sum of the input items a mode/matrix file depends on.
std::string RUN_CHECKSUM(std::string_view file_tvg, std::string_view file_drygeo, const CutData& cuts,
                         const std::vector<std::string>& shape_files, int nmot, int listing);

// The matrix section of the mode/matrix file, read from / written at the current position.
void READ_BODY_MATRICES(int unit, int listing, int nmot, int nload1, int nload2, int nload3, BodyMatrices& b);
// Returns 0, or the status of the first write that failed (nothing is written after it).
[[nodiscard]] int WRITE_BODY_MATRICES(int unit, int nmot, int nload1, int nload2, int nload3, const BodyMatrices& b);

// Writes a whole mode/matrix file (as the matrix program does) and closes its unit; a failed
// write or close writes its lines to the listing and stops the run.
struct FilemodeOut {
  int listing = 6;
  int unit = 0;
  std::string file;
  std::string file_tvg, file_drygeo;
  int nflex = 0, nflexa = 0;
  const CutData* cuts = nullptr;
  std::vector<std::string> shape_files;
  const BodyMatrices* matrices = nullptr;
  std::string status = "REPLACE";
};
void FILEMODE_OUT(const FilemodeOut& a);

// Point masses of a mass file: (mass, x, y, z) per point after scaling, placement and mirroring.
struct MassPoint {
  float m, x, y, z;
};
[[nodiscard]] int COUNT_MASS_POINTS(int listing, int unit, std::string_view file,
                                    const panel_model::MeshTransform& placement);
void READ_MASS_POINTS(int listing, int unit, std::string_view file, int capacity, std::vector<MassPoint>& points,
                      const panel_model::MeshTransform& placement);
[[nodiscard]] bool POINT_IN_CUT_BOX(const float p[3], const float box[6]);
void FILEMODE_INP(int nmot, const CutData& cuts, const panel_model::MeshTransform& placement, int listing,
                  BodyMatrices& b, int unit, std::string_view file);

// Mass m, centre of gravity and radii (nmot entries) that a global mass matrix gives. The
// matrix must have a positive mass; the caller checks it.
void MASS_DATA_FROM_MATRIX(int nmot, const FArray<float, 2>& M, float& m, std::vector<float>& radii, float& xg,
                           float& yg, float& zg);

struct MassSummary {
  float mass = 0, xg = 0, yg = 0, zg = 0;
  std::vector<float> radii;  // nmot entries: roll, pitch, yaw, xz, yz, xy, then one per flexible mode
};
void WRITE_MASS_COMPARISON(int listing, const MassSummary& a, std::string_view label_a, const MassSummary& b,
                           std::string_view label_b, const panel_model::MeshTransform& placement);

// The body mass data step: from the mode/matrix file (FILE_MTX), else from point masses
// (FILE_MASS), else from the mass items. Fills the body matrices and replaces result.
struct MassDataArgs {
  int listing = 6;
  int mode_unit = 17;
  std::string FILE_MTX, FILE_TVG, FILE_DRYGEO;
  const CutData* cuts = nullptr;
  panel_model::MeshTransform placement;
  BodyMatrices* matrices = nullptr;
  int nmot = 6;
  MassSummary* result = nullptr;   // in: the input values; out: as the matrices give them
  MassSummary input;               // the input values, as the caller kept them
  std::string FILE_MASS;
  int mass_unit = 19;
  const std::vector<std::string>* FILE_SHAPE = nullptr;  // 100 names, entry 0 for mode 7
};
struct MassDataModule {
  std::vector<std::string> shape_files;  // modes 7..nmot, held for the run
};
extern MassDataModule mass_data;
void MASSDATA_INP(MassDataArgs& a);
void MASSDATA_INP_RIGID(MassDataArgs& a);

}  // namespace kelvo::input
