#include "interface_files/element_geometry.hpp"

#include <cmath>
#include <vector>

#include "database/matrix.hpp"
#include "services/messag.hpp"

namespace kelvo::interface_files {

namespace {

constexpr int kRecordBuffer = 1024;
constexpr int kMoreFollow = 7351;
constexpr int kLastRecord = 7352;
constexpr int kPressureLoad = 3;
constexpr float kShortNormal = 1e-5F;

using Vec = std::array<float, 3>;

int nearest(float x) { return static_cast<int>(std::lround(x)); }

Vec minus(const Vec& a, const Vec& b) { return {a[0] - b[0], a[1] - b[1], a[2] - b[2]}; }
Vec cross(const Vec& a, const Vec& b) {
  return {a[1] * b[2] - a[2] * b[1], a[2] * b[0] - a[0] * b[2], a[0] * b[1] - a[1] * b[0]};
}
float length(const Vec& a) { return std::sqrt(a[0] * a[0] + a[1] * a[1] + a[2] * a[2]); }

// Heron's formula; a product made negative by rounding counts as a flat triangle.
float heron(float a, float b, float c) {
  const float h = (a + b + c) / 2.0F;
  const float product = (h - a) * h * (h - b) * (h - c);
  return product > 0.0F ? std::sqrt(product) : 0.0F;
}

}  // namespace

ElementLoadGroup element_load_group(int type) {
  int row = 0, status = 0;
  database::ELTYPE_CHECK(type, row, status);
  if (status != 0) return ElementLoadGroup::other;
  if (row == 71) return ElementLoadGroup::solid;   // types 100 to 163
  switch (type) {
    case 24: case 25: case 26: case 27: case 28: case 29: case 34: case 35: case 59: case 60: case 61:
      return ElementLoadGroup::shell;
    case 20: case 21: case 30: case 31: case 32: case 33:
      return ElementLoadGroup::solid;
    default:
      return ElementLoadGroup::other;
  }
}

void ELEMENT_PRESSURE_LOAD(const ElementRecordReads& reads, int element, int& value) {
  value = 0;
  std::vector<float> buffer(kRecordBuffer, 0.0F);
  if (reads.element_record(element, buffer) != 0) return;
  const ElementLoadGroup group = element_load_group(nearest(buffer[3]));
  if (group == ElementLoadGroup::other) return;
  float sum = 0.0F;
  bool first = true;
  for (;;) {
    const int status = reads.surface_load(reads.load_case, element, first, buffer);
    first = false;
    if (status != 0 && status != kMoreFollow && status != kLastRecord) return;
    const bool pressure = nearest(buffer[2]) == kPressureLoad;
    const float side = buffer[8], intensity = buffer[9];
    if (group == ElementLoadGroup::shell && pressure) {
      sum = side * intensity;
      break;
    }
    if (group == ElementLoadGroup::solid && pressure && intensity != 0.0F) sum += side;
    if (status != kMoreFollow) break;
  }
  value = nearest(sum);
}

void GEOTRA(std::span<const float, 16> t, int current, std::span<float, 9> rotation) {
  if (current == 0) {
    services::MSGPUT("No superelement has been selected. Please call GEOCUR first.");
    services::MSGSYS("GEOTRA");
  }
  for (int i = 0; i < 3; ++i) {
    for (int j = 0; j < 3; ++j) rotation[i + 3 * j] = t[j + 4 * i];
  }
}

void GEO_ORIGIN(std::span<const float, 16> t, std::span<float, 3> origin) {
  for (int i = 0; i < 3; ++i) origin[i] = t[i + 12];
}

int FIND_REAL_TOL(float value, std::span<const float> list, int n, float tol) {
  for (int i = 0; i < n && i < static_cast<int>(list.size()); ++i) {
    if (std::fabs(value - list[i]) <= tol) return i + 1;
  }
  return -1;
}

void FACE_GEOMETRY(const NodeCoordinates& coordinates, int node1, int node2, int node3, int node4, float& area,
                   std::array<float, 3>& normal) {
  const bool quad = node4 != 0;
  std::array<Vec, 4> p{};
  coordinates(node1, p[0]);
  coordinates(node2, p[1]);
  coordinates(node3, p[2]);
  if (quad) coordinates(node4, p[3]);
  const Vec e12 = minus(p[1], p[0]), e23 = minus(p[2], p[1]), e34 = minus(p[3], p[2]), e41 = minus(p[0], p[3]);
  Vec n = cross(e12, e23);
  if (quad) {
    const std::array<std::array<const Vec*, 2>, 3> next = {{{&e23, &e34}, {&e34, &e41}, {&e41, &e12}}};
    for (const auto& pair : next) {
      if (length(n) >= kShortNormal) break;
      n = cross(*pair[0], *pair[1]);
    }
  }
  const float nl = length(n);
  if (nl < kShortNormal) {
    // All corners on one line or one point: a flat face without a direction.
    area = 0.0F;
    normal = {0.0F, 0.0F, 0.0F};
    return;
  }
  normal = {n[0] / nl, n[1] / nl, n[2] / nl};
  const float diagonal = length(minus(p[0], p[2]));
  area = heron(length(e12), length(e23), diagonal);
  if (quad) area += heron(diagonal, length(e34), length(e41));
}

}  // namespace kelvo::interface_files
