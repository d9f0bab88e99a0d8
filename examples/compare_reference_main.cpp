// kelvo_compare_reference <run folder> <reference folder> [--refresh] <file>...
// Compares the named files of a run with the stored reference (exit 0 when every check passes,
// 1 with one line per difference), or with --refresh writes the run's records and summary
// numbers into the reference.
#include <cstdio>
#include <string>
#include <vector>

#include "examples/reference_compare.hpp"

int main(int argc, char** argv) {
  if (argc < 4) {
    std::fprintf(stderr, "usage: kelvo_compare_reference <run folder> <reference folder> [--refresh] <file>...\n");
    return 2;
  }
  bool refresh = false;
  std::vector<std::string> files;
  for (int k = 3; k < argc; ++k) {
    const std::string a = argv[k];
    if (a == "--refresh")
      refresh = true;
    else
      files.push_back(a);
  }
  if (refresh) {
    std::string error;
    if (kelvo::examples::refresh_reference(argv[1], argv[2], files, error) != 0) {
      std::fprintf(stderr, "ERROR: %s\n", error.c_str());
      return 1;
    }
  }
  const kelvo::examples::CompareResult r = kelvo::examples::compare_with_reference(argv[1], argv[2], files);
  for (const std::string& f : r.failures) std::fprintf(stderr, "DIFFERS: %s\n", f.c_str());
  if (r.passed()) std::printf("%zu files match the reference in %s\n", files.size(), argv[2]);
  return r.passed() ? 0 : 1;
}
