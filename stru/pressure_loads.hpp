#pragma once
// Element pressure loads: the wave pressure of the matched panel on every loaded face of an
// element, as BEUSLO records of the load interface file, for frequency-domain results (complex
// amplitudes per heading and wavelength, with the waterline treatment and the load sums) and
// for time-domain results (one real record per instant). Also the face geometry they use.
#include <array>
#include <complex>
#include <vector>

#include "interface_files/element_geometry.hpp"
#include "platform/farray.hpp"
#include "stru/loaded_faces.hpp"
#include "stru/match_panel.hpp"

namespace kelvo::stru {

using Vec3 = std::array<float, 3>;
using interface_files::NodeCoordinates;   // the toolkit's node access (internal number -> global xyz)

// Panel axes of the wave-load model (z = 0 the still waterline, z up) in the model's axes:
// model point = R * panel point + t, R by columns (R(i, j) = rotation[i + 3 j]).
struct PanelFrame {
  std::array<float, 9> rotation{1, 0, 0, 0, 1, 0, 0, 0, 1};
  Vec3 translation{0, 0, 0};
  [[nodiscard]] Vec3 to_panel(const Vec3& p) const;   // R^T (p - t)
  [[nodiscard]] Vec3 to_model(const Vec3& p) const;   // R p + t
};

// What the load writers read for one superelement occurrence.
struct FaceLoadModel {
  NodeCoordinates nodes;                 // coordinates of the occurrence's nodes
  const PanelGeometry* panels = nullptr;
  const PanelIndex* index = nullptr;     // optional, built for `images`: the same matches, faster
  std::vector<int> images{1, 2};         // image codes of the panel entries
  PanelFrame frame;
  int reflection = 0;                    // bit 0: the occurrence's transformation reflects
};

// Run parameters of the pressure writers.
struct PressureLoadOptions {
  int wl_pres = 1;              // 1 scale by the wet fraction; 2 full load below the waterline
  float wl_pres_xmin = -1e30F, wl_pres_xmax = 1e30F;
  float waveam = 0.0F;          // half height of the taper band; 0: no band
  bool non_complex = false;     // real and imaginary parts as separate real load cases
  bool lin_snap = false;        // time domain: scale by the wet fraction
  float distol = 50.0F, angtol = 40.0F;
};

// The load interface file the records go to.
struct LoadFile {
  int unit = 0;
  bool formatted = true;
  int lines = 0;   // lines written so far
};

// The element whose faces are loaded.
struct ElementLoadCall {
  int element = 0;          // internal number (word 5 of the records)
  int external = 0;
  int occ = 1, nocc = 1;    // occurrence of the superelement type and their number
  const LoadedFaces* faces = nullptr;
  int lc0 = 1;              // first load-case number
};

// Frequency-domain panel pressures: pr/pi(l, iw, ih) for entry l over all images.
struct FrequencyPressures {
  int nw = 0, nh = 0;
  FArray<float, 3> pr, pi;
  FArray<float, 1> wavelength;   // wavelength(iw); not above 1e-5: skipped
};

// Sums of the written loads: sum(1:6, iw, ih) force x, y, z and moment x, y, z about the
// model origin, for wavelength index 1..200 and heading index 1..nh.
inline constexpr int kSumWavelengths = 200;
struct LoadSums {
  FArray<std::complex<float>, 3> sum;
  explicit LoadSums(int nh = 1);
};

struct PressureLoadResult {
  int status = 0;      // the record writer's status of a failed record, 0 when all were written
  int unmatched = 0;   // loaded faces without a panel
};

// w = (x2 - x1) x (x3 - x2) of nodes k1..k3; normalised when length >= threshold.
void FACE_NORMAL(const NodeCoordinates& nodes, int k1, int k2, int k3, float threshold, Vec3& normal,
                 float& length);
// Mean of the 3 or 4 corners (c4 = 0: triangle) and the first normal of the corner triples
// (1,2,3), (2,3,4), (3,4,1), (4,1,2) whose length reaches 1e-5.
void FACE_CENTROID_NORMAL(const NodeCoordinates& nodes, int c1, int c2, int c3, int c4, Vec3& centroid,
                          Vec3& normal);
// Area from the side lengths; a radicand made negative by rounding (a needle) counts as 0.
[[nodiscard]] float TRIANGLE_AREA(const Vec3& p1, const Vec3& p2, const Vec3& p3);
// Fraction of the face area with panel-axes z at or below level; degenerate = -1 (fraction 0)
// for a face crossing the level whose area is below 1e-6, else 0.
void WET_FRACTION(const NodeCoordinates& nodes, int c1, int c2, int c3, int c4, const PanelFrame& frame,
                  float level, float& fraction, int& degenerate);
// Adds F = -e a p n and q0 x F of the face to sums(:, iw, ih); e = -1 when bit 0 of reflection
// is set. Cells outside the table are left alone.
void ADD_FACE_LOAD_SUM(const NodeCoordinates& nodes, int c1, int c2, int c3, int c4, const Vec3& q0,
                       std::complex<float> p, int reflection, int ih, int iw, LoadSums& sums);

// Frequency-domain records of every loaded face of the element.
void BEUDYN(const FaceLoadModel& model, const PressureLoadOptions& opt, const ElementLoadCall& element,
            const FrequencyPressures& pressures, LoadFile& file, LoadSums& sums, PressureLoadResult& result);
// Time-domain records: td_pressure(l, j) for instant j = 1..nsets.
void PRESSURE_LOADS_TD(const FaceLoadModel& model, const PressureLoadOptions& opt, const ElementLoadCall& element,
                       const FArray<float, 2>& td_pressure, int nsets, LoadFile& file, PressureLoadResult& result);

// One BEUSLO record of loaded face k (0-based) of the element: re at every node, then im at
// every node when im is given (a complex record).
void put_face_pressure(LoadFile& file, const ElementLoadCall& element, int k, int lc, float re, const float* im,
                       PressureLoadResult& result);

// The match of the face's point through the model's index when it has one.
void match_face(const FaceLoadModel& model, const PressureLoadOptions& opt, const Vec3& normal, const Vec3& point,
                MatchResult& match);

}  // namespace kelvo::stru
