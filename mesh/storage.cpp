// Storage of the mesh generator (what the run may use, the message of a table that cannot be
// had) and the texts of values in messages.
#include <sys/resource.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>

#include "mesh/detail.hpp"
#include "mesh/mesh.hpp"

namespace kelvo::mesh::detail {

// Works out how many bytes the run may use and words the message for a table that does not fit. A
// positive mesh_data.storage_limit wins outright; otherwise the smallest of the soft address-space
// limit, the soft data limit and physical memory counts, and 1e300 stands in when none of them is
// known.
double storage_limit() {
  if (mesh_data.storage_limit > 0.0) return mesh_data.storage_limit;
  double limit = 0.0;
  auto take = [&limit](double v) {
    if (v > 0.0) limit = limit > 0.0 ? std::min(limit, v) : v;
  };
  for (int resource : {RLIMIT_AS, RLIMIT_DATA}) {
    rlimit r{};
    if (getrlimit(resource, &r) == 0 && r.rlim_cur != RLIM_INFINITY) take(static_cast<double>(r.rlim_cur));
  }
  const long pages = sysconf(_SC_PHYS_PAGES), page = sysconf(_SC_PAGESIZE);
  if (pages > 0 && page > 0) take(static_cast<double>(pages) * static_cast<double>(page));
  return limit > 0.0 ? limit : 1.0e300;
}

std::string value_text(float v) {
  char buf[32];
  std::snprintf(buf, sizeof buf, "%.7g", static_cast<double>(v));
  return buf;
}

std::string size_text(double bytes) {
  const char* unit[] = {"bytes", "kB", "MB", "GB", "TB", "PB", "EB"};
  int k = 0;
  // Units are decimal: 1500000 bytes are divided twice and print as "1.5 MB". The bound on k keeps
  // the index on the last unit, so larger sizes stay in EB.
  while (bytes >= 1000.0 && k < 6) {
    bytes /= 1000.0;
    ++k;
  }
  char buf[64];
  std::snprintf(buf, sizeof buf, k == 0 ? "%.0f %s" : "%.3g %s", bytes, unit[k]);
  return buf;
}

void report_no_storage(std::string_view what, long long n, std::size_t size) {
  // The product is taken in double, since the integer product of a huge count could overflow.
  err_line("ERROR: Not enough storage for " + std::string(what) + ": " + std::to_string(n) + " values of " +
           std::to_string(size) + " bytes (" + size_text(static_cast<double>(n) * static_cast<double>(size)) + ")");
}

}  // namespace kelvo::mesh::detail
