#pragma once
// Shared by the slamming tests: one-based double tables from a list of values.
#include <vector>

#include "platform/farray.hpp"

namespace kelvo::solver::test {

template <class Real = double>
FArray<Real, 1> table(const std::vector<double>& v) {
  FArray<Real, 1> t(static_cast<long>(v.size()));
  for (std::size_t i = 0; i < v.size(); ++i) t(static_cast<long>(i) + 1) = static_cast<Real>(v[i]);
  return t;
}

}  // namespace kelvo::solver::test
