// The unit table of the result files and the names and the detailed panel they are opened with.
#include "solver/files/result_files.hpp"

#include <limits>
#include <span>
#include <string_view>
#include <vector>

#include "panel_model/panel_model.hpp"
#include "solver/core/arrays_detail.hpp"

namespace kelvo::solver {

// Holds the result-file state that the run shares, with helpers that pick the detailed panel and
// form two file names. The helpers work from their arguments alone and do not touch result_files.
ResultFilesModule result_files;

void nearest_detail_panel(const panel_model::Grid& g, const float p[3], int& k, int& j) {
  float best = std::numeric_limits<float>::max();
  int panels = 0;
  for (int s = 1; s <= g.npatch; ++s) {
    const int n1 = g.NP1(s), n2 = g.NP2(s), off = panel_model::unknown_offset(g, s);
    if (g.MP(s) == 0 || g.KP(s) == panel_model::kFreeSurfaceSheet) {
      // A sheet passed over still advances the count, so j stays a number over all sheets: 5 by 4
      // points add 3 x 2 = 6.
      panels += (n1 - 2) * (n2 - 2);
      continue;
    }
    for (int b = 2; b <= n2 - 1; ++b)
      for (int a = 2; a <= n1 - 1; ++a) {
        // Counted before the indom test, so a point skipped there still takes a number.
        ++panels;
        const int q = off + a + (b - 1) * n1;
        if (g.indom(q) == 0) continue;
        float d = 0;
        for (int i = 1; i <= 3; ++i) d += (g.xct(i, q) - p[i - 1]) * (g.xct(i, q) - p[i - 1]);
        if (d < best) {
          best = d;
          k = q;
          j = panels;
        }
      }
  }
}

std::string offbody_file_name(std::string_view FILEFRC) {
  std::string s = trimmed(FILEFRC);
  s = s.size() < 5 ? std::string() : s.substr(0, s.size() - 4);
  return derived_name(s, ".off");
}

std::string greenwater_file_name(std::string_view FILEREL) {
  std::string s = trimmed(FILEREL);
  // 189 characters and the 11 of the suffix make 200.
  if (s.size() >= 190) s.resize(189);
  return s + "_greenwater";
}

}  // namespace kelvo::solver
