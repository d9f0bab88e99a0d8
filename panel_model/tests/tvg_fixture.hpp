#pragma once
// Small panel models written by the tests: flat sheets and the faces of a box, in the
// "Version 2.0" layout or the older one, with an optional tail of edge-link records.
#include <array>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "panel_model/panel_model.hpp"

namespace panel_fixture {

struct Patch {
  int n1 = 1, n2 = 1, kp = 2, mp = 1;
  // node (a, b), a = 1..n1+1, b = 1..n2+1, dimensional
  std::function<std::array<double, 3>(int a, int b)> node;
};

struct Model {
  bool current_layout = true;
  char column8 = ' ';  // the character between "Version" and "2.0"
  std::string title = "test model";
  int isym = 0;
  double x0 = 0, y0 = 0, z0 = 0, angle_x = 0, angle_y = 0, angle_z = 0;  // angles in degrees
  bool rotate_first = false;
  std::vector<Patch> patches;
  bool tail = false;
  std::vector<std::array<int, 7>> tail_records;
};

// Plane patch: node (a, b) at origin + (a-1) du + (b-1) dv.
Patch plane(int n1, int n2, int kp, int mp, std::array<double, 3> origin, std::array<double, 3> du,
            std::array<double, 3> dv);

// The wet half box 0 <= x <= len, 0 <= y <= half_beam, -depth <= z <= 0, as bottom, side and the
// two ends, each of n x n elements, oriented so that the normals point into the hull (flip:
// out of it).
std::vector<Patch> half_box(double len, double half_beam, double depth, int n, bool flip = false);
// The full box -half_beam <= y <= half_beam: bottom, both sides and both ends.
std::vector<Patch> full_box(double len, double half_beam, double depth, int n);

std::string text(const Model& m);
void write(const std::filesystem::path& file, const Model& m);
// Writes text as it is.
void write_text(const std::filesystem::path& file, const std::string& text);

// Grid dimensions large enough for the model (both halves and margins).
kelvo::panel_model::GridDims dims_for(const Model& m, int nmot = 6);
// Scratch folder of the test.
std::filesystem::path workdir();

// Opens file on unit and runs READ_TVG into g (allocated with dims_for(m)).
int read_model(kelvo::panel_model::Grid& g, const Model& m, const std::string& name, float alength,
               kelvo::panel_model::TvgResult& r, int unit = 31);

std::string read_file(const std::filesystem::path& file);

}  // namespace panel_fixture
