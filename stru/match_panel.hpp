#pragma once
// Which panel of the wave-load model (over its symmetry images) carries the pressure of an
// element face: the nearest panel centroids are tried one by one, and the first panel that
// covers the point within DISTOL and faces the same way within ANGTOL is the match.
#include <array>
#include <span>
#include <vector>

#include "platform/farray.hpp"

namespace kelvo::stru {

// Panel geometry of the wave-load result, in the structural model's global axes (fixed once
// the results are read).
struct PanelGeometry {
  int n = 0;                  // panels of the model (one image)
  FArray<float, 2> centroid;  // centroid(1:3, 1:n)
  FArray<float, 2> normal;    // normal(1:3, 1:n), unit normals
  FArray<float, 3> corners;   // corners(1:3, 1:4, 1:n)
  FArray<float, 1> area;      // area(1:n), as the result file gives it
  void resize(int panels);
};

// Sign factors on x and y of image code 1 to 4 (model, mirror in y = 0, half turn about z,
// mirror in x = 0).
[[nodiscard]] std::array<float, 2> image_signs(int code);

// Covering measure of panel entry l (over all images) for point: the four triangles from the
// point to the panel edges over the stored panel area, minus 1. 0 inside a plane convex panel.
[[nodiscard]] float OVERLAP_MEASURE(const PanelGeometry& panels, int l, std::span<const int> images, int n,
                                    const std::array<float, 3>& point);

// The orientation angle in degrees of a normal product q as the matching measures it.
[[nodiscard]] float match_angle(float q);

struct MatchResult {
  int match = 0;   // accepted entry, 0 for none
  int distance_misses = 0, orientation_misses = 0, opposite_misses = 0;
};

// Full scan of the n * m entries per attempt; at most 25 attempts. reflection: bit 0 set
// reverses the orientation test. When every entry has been tried the search ends with no match.
void MATCH_PANEL(const PanelGeometry& panels, int n, int m, std::span<const int> images,
                 const std::array<float, 3>& normal, int reflection, const std::array<float, 3>& point, float distol,
                 float angtol, MatchResult& result);

// A uniform grid over the image centroids of one image list. A search through it makes the
// same choices as the full scan, equal distances included.
class PanelIndex {
 public:
  PanelIndex() = default;
  PanelIndex(const PanelGeometry& panels, std::span<const int> images);
  [[nodiscard]] bool empty() const { return entries_ == 0; }
  // The entry the full scan picks among those not in tried: 0 when none is left.
  [[nodiscard]] int nearest(const std::array<float, 3>& point, std::span<const int> tried) const;

 private:
  [[nodiscard]] int cell_of(int axis, double x) const;
  int entries_ = 0;
  std::array<double, 3> lo_{};
  double h_ = 1.0;
  std::array<int, 3> dims_{1, 1, 1};
  std::vector<int> start_;            // start_(cell) .. start_(cell + 1) - 1 in members_
  std::vector<int> members_;          // entries by cell, increasing within a cell
  std::vector<float> xyz_;            // image centroid of entry l at 3 (l - 1)
};

// MATCH_PANEL through the index (same result, same counts).
void match_panel_indexed(const PanelIndex& index, const PanelGeometry& panels, int n, int m,
                         std::span<const int> images, const std::array<float, 3>& normal, int reflection,
                         const std::array<float, 3>& point, float distol, float angtol, MatchResult& result);

}  // namespace kelvo::stru
