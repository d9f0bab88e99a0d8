#pragma once
// Helpers used only inside the mesh generator.
#include <cmath>
#include <new>
#include <string>
#include <string_view>
#include <vector>

#include "mesh/mesh.hpp"
#include "platform/farray.hpp"

namespace kelvo::mesh::detail {

// True when a table of n elements may be allocated (the testing seam of MeshData).
[[nodiscard]] inline bool within_limit(long long n) {
  return mesh_data.alloc_limit <= 0 || n <= mesh_data.alloc_limit;
}

// Writes the error line "Not enough storage for <what>: <n> values of <size> bytes".
void report_no_storage(std::string_view what, long long n, std::size_t size);
// False (with the message naming what) when the testing seam takes the storage of the named
// step away.
[[nodiscard]] inline bool step_may_allocate(std::string_view step, std::string_view what) {
  if (mesh_data.alloc_fail_step != step) return true;
  report_no_storage(what, 0, 0);
  return false;
}

// Bytes of storage the run may use: the smallest of the process's address-space and data
// limits and the machine's physical memory, or the testing seam of MeshData.
[[nodiscard]] double storage_limit();
// A real as a message shows it: seven significant digits, "nan", "inf" or "-inf".
[[nodiscard]] std::string value_text(float v);
// "1.5 MB", "2.25 GB": a size for a message.
[[nodiscard]] std::string size_text(double bytes);

// Allocates a, the table named what; false (a left empty, the table named on the listing)
// when the storage cannot be had.
template <class T, int R, class... B>
[[nodiscard]] bool try_alloc(std::string_view what, FArray<T, R>& a, B... b) {
  long long n = 1;
  ((n *= Bounds(b).extent()), ...);
  bool ok = within_limit(n);
  if (ok) {
    try {
      a.resize(b...);
    } catch (const std::bad_alloc&) {
      ok = false;
    }
  }
  if (!ok) {
    a = FArray<T, R>{};
    report_no_storage(what, n, sizeof(T));
  }
  return ok;
}
template <class T>
[[nodiscard]] bool try_alloc(std::string_view what, std::vector<T>& v, long long n) {
  if (n < 0) n = 0;
  bool ok = within_limit(n);
  if (ok) {
    try {
      v.assign(static_cast<std::size_t>(n), T{});
    } catch (const std::bad_alloc&) {
      ok = false;
    }
  }
  if (!ok) {
    v.clear();
    report_no_storage(what, n, sizeof(T));
  }
  return ok;
}

// A count formed as a real: false when v is not below limit (or not a number); else n is its
// floor, held at -1 for every value below 0 so that the conversion cannot overflow.
[[nodiscard]] inline bool count_below(float v, float limit, int& n) {
  if (!(v < limit)) return false;
  n = v < 0.0f ? -1 : static_cast<int>(std::floor(v));
  return true;
}

// The wet hull parts as the free-surface mesher keeps them: per patch the oriented nodes,
// node (i, j) at place i + (j-1)(NBX+1) (1-based), and the direction flag (1 when node 1 of
// the first row lies ahead of node NBX+1).
struct WetParts {
  std::vector<std::vector<float>> px, py, pz;  // index p (1-based); empty when not kept
  std::vector<int> dir;
  std::vector<bool> kept_part;
  std::vector<float> ratio;  // largest panel aspect ratio of the wet part of each patch
  int kept = 0;
  float zmin = 0.0f;
};

// One waterline of the free-surface mesh, points from the forward end to the aft end.
struct Waterline {
  std::vector<float> x, y;
  int last_patch = 0;      // patch holding the aft end
  float length = 0.0f, spacing = 0.0f, width = 0.0f;
  int gap = 0, wake = 0;   // panels of the gap after it and of its wake
  [[nodiscard]] int intervals() const { return static_cast<int>(x.size()) - 1; }
};

struct FsCounts {
  bool mirror = false;
  float xmax = 0.0f, xmin = 0.0f, L = 0.0f;
  int G = 0, W = 0, wake_sheets = 0;
};

// Title of the wet model: the file name without a leading point and without its last four
// characters (the extension); empty when fewer than five characters remain.
[[nodiscard]] std::string wet_title(const std::string& name);

// Aspect-ratio test, orientation and copy of every wet hull part (marks deleted parts 1).
[[nodiscard]] int prepare_wet_parts(PlnPatches& pln, const DefaultValues& d, const PatchGrid& wet,
                                    std::vector<int>& deleted_parts, WetParts& wp);
// Waterlines from the hull parts of type 1 and -1 (reorders nothing in pln); 0, or ST_LIMIT
// with the message on the listing. Stops the run when a starboard patch comes first.
[[nodiscard]] int assemble_waterlines(const PlnPatches& pln, DefaultValues& d, const WetParts& wp,
                                      const std::vector<int>& deleted_parts, std::vector<Waterline>& wl);
// Mirror waterline, lengths, spacings, gap and wake panel counts.
[[nodiscard]] int count_panels(const PlnPatches& pln, const DefaultValues& d, std::vector<Waterline>& wl,
                               FsCounts& fc);

}  // namespace kelvo::mesh::detail
