#pragma once
// Helpers of the array dimensioning, used only inside the solver folder.
#include <functional>
#include <initializer_list>
#include <new>
#include <string>
#include <string_view>
#include <vector>

#include "platform/farray.hpp"
#include "solver/core/arrays.hpp"

namespace kelvo::solver {

// Modes the input tables hold (MFFB and the quadratic damping table have 100 entries a mode).
inline constexpr int kMaxModes = 100;

// The text without trailing blanks.
std::string trimmed(std::string_view s);
// A file-name item counts as given when it is neither "0" nor blank.
bool given(std::string_view file);

// One list-directed line on the unit (its write status is not looked at: the listing).
void free_text(int unit, std::string_view text);
// The listing lines of an error, then the stop (status 0).
[[noreturn]] void arraydim_error(int lis, const std::vector<std::string>& lines);
// "ERROR: Not able to write into debug.log." and the stop.
[[noreturn]] void debug_write_error(int lis);

// Allocates arrays one by one, each after a test that its byte size neither overflows nor
// exceeds the limit; the first failure writes the routine's report to the listing and stops
// the run (arrays already allocated stay). Every allocated array is named in `names`.
class ArrayAllocator {
 public:
  enum Routine { kArraydim, kArraydimoff };
  ArrayAllocator(int lis, std::vector<std::string>& names, long long limit, Routine routine)
      : lis_(lis), names_(names), limit_(limit), routine_(routine) {}

  template <class T, int R, class... B>
    requires(sizeof...(B) == R)
  void operator()(const char* name, FArray<T, R>& a, B... b) {
    check_size(sizeof(T), {Bounds(b).extent()...});
    try {
      a.resize(Bounds(b)...);
    } catch (const std::bad_alloc&) {
      fail();
    }
    names_.emplace_back(name);
  }

  // Arrays that another folder sizes: the extents of the largest of them (4-byte elements),
  // then the sizing itself.
  void sized_elsewhere(const char* name, std::initializer_list<long long> largest, const std::function<void()>& f);

  // The report of a failed allocation and the stop.
  [[noreturn]] void fail();

 private:
  void check_size(long long element_bytes, std::initializer_list<long long> extents);

  int lis_;
  std::vector<std::string>& names_;
  long long limit_;
  Routine routine_;
};

// The allocation steps of SET_ARRAYDIM after the counts.
void allocate_first_group(const SetArraydimArgs& a, SolverArraysModule& m, ArrayAllocator& alloc);
void allocate_second_group(const SetArraydimArgs& a, SolverArraysModule& m, ArrayAllocator& alloc);
// The arrays that start at zero.
void zero_working_arrays(SolverArraysModule& m);

}  // namespace kelvo::solver
