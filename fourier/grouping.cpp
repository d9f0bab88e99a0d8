/*
 * Sorts the datasets of a run into groups of one speed each and finds the frequency range they
 * share. sort_data first shrinks and renumbers the list in datasets_module, because the groups
 * store dataset numbers, which a later removal would shift. The distinct headings come next, then
 * the groups, then the removal of speeds that lack a heading. The range is taken last, so that
 * only the remaining speeds narrow it. Results go to groups_module, messages and the period
 * interval to the listing.
 */
#include "fourier/grouping.hpp"

#include <algorithm>
#include <cmath>
#include <limits>
#include <string>
#include <vector>

#include "fourier/datasets.hpp"
#include "fourier/groups.hpp"
#include "fourier/listing_lines.hpp"
#include "fourier/parameters.hpp"
#include "platform/fio.hpp"
#include "platform/stop.hpp"

namespace kelvo::fourier {

namespace {

using listing_text::line;

constexpr float TOL = 1.0e-4f;
// Marks a calm-sea run in the heading list: it sorts after real headings in radians and exceeds
// the limit of 360 that sort_data passes to distinct.
constexpr float CALM_HEADING = 100000.0f;

bool skipped(const Dataset& d) {
  // Trailing blanks do not count, so "0" padded with blanks is skipped and "01" is not; a blank
  // name gives npos and is kept.
  const auto n = d.input_file.find_last_not_of(' ');
  return n == 0 && d.input_file[0] == '0';
}

// The distinct values of a sorted list: a value more than TOL above the one before it starts a
// new one (the first of each run is kept); values above limit are not counted.
std::vector<float> distinct(const std::vector<float>& sorted, float limit) {
  std::vector<float> out;
  for (std::size_t i = 0; i < sorted.size(); ++i) {
    const bool fresh = i == 0 || sorted[i] - sorted[i - 1] > TOL;
    // The first value passes whatever the limit, so a list of calm-sea runs alone still gives one
    // heading, 100000.
    if (fresh && (i == 0 || sorted[i] <= limit)) out.push_back(sorted[i]);
  }
  return out;
}

// A count below 1 leaves the list as it was, and a count of 1 gives wmin alone. A count of 5 from
// 0.4 to 1.2 gives 0.4, 0.6, 0.8, 1.0, 1.2; the steps are summed, so the last value can differ
// from wmax by rounding.
void evenly_spaced(int count, FArray<float, 1>& list, float wmin, float wmax) {
  if (count < 1) return;
  list.resize(count);
  list(1) = wmin;
  if (count >= 2) {
    const float step = (wmax - wmin) / static_cast<float>(count - 1);
    for (int i = 2; i <= count; ++i) list(i) = list(i - 1) + step;
  }
}

}  // namespace

void sort_data() {
  DatasetsModule& m = datasets_module;
  GroupsModule& g = groups_module;

  // 1: the skipped datasets go.
  {
    std::vector<Dataset> kept;
    for (int i = 1; i <= m.NDATASETS; ++i)
      if (!skipped(m.datasets(i))) kept.push_back(std::move(m.datasets(i)));
    m.NDATASETS = static_cast<int>(kept.size());
    m.datasets.resize(m.NDATASETS);
    for (int i = 1; i <= m.NDATASETS; ++i) m.datasets(i) = std::move(kept[static_cast<std::size_t>(i - 1)]);
  }
  if (m.NDATASETS == 0) {
    line("ERROR: None of datasets is valid, please check input.");
    STOP_PROGRAM(0);
  }

  // 2-4: distinct speeds and headings.
  std::vector<float> speeds, headings;
  for (int i = 1; i <= m.NDATASETS; ++i) {
    const Dataset& d = m.datasets(i);
    speeds.push_back(d.SPEEDX);
    headings.push_back(d.calm_run ? CALM_HEADING : d.BETA(1));
  }
  std::sort(speeds.begin(), speeds.end());
  std::sort(headings.begin(), headings.end());
  const std::vector<float> speed_values = distinct(speeds, std::numeric_limits<float>::max());
  const std::vector<float> heading_values = distinct(headings, 360.0f);
  g.NHEADINGS = static_cast<int>(heading_values.size());
  g.headings.resize(g.NHEADINGS);
  for (int h = 1; h <= g.NHEADINGS; ++h) g.headings(h) = heading_values[static_cast<std::size_t>(h - 1)];

  // 5: one group per speed.
  std::vector<SpeedGroup> groups;
  for (float s : speed_values) {
    SpeedGroup sg;
    sg.speed = s;
    sg.sets.resize(m.NDATASETS);
    for (int i = 1; i <= m.NDATASETS; ++i) {
      const Dataset& d = m.datasets(i);
      if (std::fabs(d.SPEEDX - s) > TOL) continue;
      // A calm-sea run stays out of sets and so out of the heading check and the range below; of
      // two at one speed, the later number is kept.
      if (d.calm_run)
        sg.calm_set = i;
      else
        sg.sets(++sg.nsets) = i;
    }
    groups.push_back(std::move(sg));
  }

  // 6: a speed with a heading that has no dataset is dropped.
  for (SpeedGroup& sg : groups) {
    for (int h = 1; h <= g.NHEADINGS; ++h) {
      bool found = false;
      for (int k = 1; k <= sg.nsets && !found; ++k)
        found = std::fabs(m.datasets(sg.sets(k)).BETA(1) - g.headings(h)) <= TOL;
      if (found) continue;
      // Zero members mark the group for erase_if below. A speed with only a calm-sea run also ends
      // here, at its first heading.
      sg.nsets = 0;
      line("ERROR: Heading ", g.headings(h) * 180.0f / PI, " missing for speed ", sg.speed, "m/s");
      line("Skipping this speed");
      break;
    }
  }
  std::erase_if(groups, [](const SpeedGroup& sg) { return sg.nsets == 0; });
  g.NSPEEDS = static_cast<int>(groups.size());
  g.speed_groups.resize(g.NSPEEDS);
  for (int s = 1; s <= g.NSPEEDS; ++s) g.speed_groups(s) = std::move(groups[static_cast<std::size_t>(s - 1)]);

  // 7: the period range that every speed and heading covers.
  const float big = std::numeric_limits<float>::max();
  g.common_wmin = -big;
  g.common_wmax = big;
  for (int s = 1; s <= g.NSPEEDS; ++s) {
    const SpeedGroup& sg = g.speed_groups(s);
    std::vector<float> lo(static_cast<std::size_t>(g.NHEADINGS), 1.0e15f), hi(static_cast<std::size_t>(g.NHEADINGS), -1.0f);
    for (int k = 1; k <= sg.nsets; ++k) {
      const Dataset& d = m.datasets(sg.sets(k));
      float wmin = big, wmax = -big;
      for (int j = 1; j <= d.NOMEGA; ++j) {
        wmin = std::min(wmin, d.omega(j));
        wmax = std::max(wmax, d.omega(j));
      }
      for (int h = 1; h <= g.NHEADINGS; ++h) {
        if (std::fabs(d.BETA(1) - g.headings(h)) > TOL) continue;
        auto& l = lo[static_cast<std::size_t>(h - 1)];
        auto& u = hi[static_cast<std::size_t>(h - 1)];
        // Datasets of one heading are joined: 0.3 to 0.8 and 0.7 to 1.2 count as 0.3 to 1.2.
        l = std::min(l, wmin);
        u = std::max(u, wmax);
      }
    }
    // Across headings, and then across speeds, only the overlap counts: 0.3 to 1.2 and 0.4 to 1.5
    // leave 0.4 to 1.2.
    const float group_lo = *std::max_element(lo.begin(), lo.end());
    const float group_hi = *std::min_element(hi.begin(), hi.end());
    g.common_wmin = std::max(g.common_wmin, group_lo);
    g.common_wmax = std::min(g.common_wmax, group_hi);
  }

  // 8-9: the listing and the output frequencies.
  constexpr float TWO_PI = PI + PI;
  line(" ");
  line("============ Period interval =========");
  line("Shortest period in dataset: ", TWO_PI / g.common_wmax, "s");
  line("Longest  period in dataset :", TWO_PI / g.common_wmin, "s");
  line(" ");
  const FourierParameters& p = fourier_parameters;
  evenly_spaced(p.NFREQS, g.outfreqs, g.common_wmin, g.common_wmax);
  evenly_spaced(p.NFREQS_LOAD, g.outfreqs_load, g.common_wmin, g.common_wmax);
}

}  // namespace kelvo::fourier
