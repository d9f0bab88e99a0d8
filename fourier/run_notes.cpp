/*
 * Collects what a run must still report at its end. A reader that fails leaves a reason in the
 * shared run_notes, which the next take_reason hands over and empties; notes pile up in the same
 * object until write_run_notes prints them. note_window feeds that list too, so its warning
 * appears at once and again among the closing lines.
 */
#include "fourier/run_notes.hpp"

#include <algorithm>
#include <cmath>
#include <cstdio>

#include "fourier/listing_lines.hpp"
#include "fourier/parameters.hpp"

namespace kelvo::fourier {

RunNotesModule run_notes;

namespace {

std::string seconds(float t) {
  char buf[32];
  std::snprintf(buf, sizeof buf, "%.3f", static_cast<double>(t));
  return buf;
}

}  // namespace

void note_reason(std::string text) { run_notes.reason = std::move(text); }

std::string take_reason(std::string_view otherwise) {
  std::string r = run_notes.reason.empty() ? std::string(otherwise) : run_notes.reason;
  run_notes.reason.clear();
  return r;
}

void add_note(std::string text) { run_notes.notes.push_back(std::move(text)); }

void note_window(int idat, std::string_view file, float first, float last, float dt) {
  auto& w = run_notes.windows;
  // Datasets count from 1, so 0 or less has no slot and is dropped.
  if (idat < 1) return;
  if (w.size() < static_cast<std::size_t>(idat)) w.resize(static_cast<std::size_t>(idat));
  RunNotesModule::Window& k = w[static_cast<std::size_t>(idat - 1)];
  const std::string name = listing_text::trimmed(file);
  if (!k.set) {
    k = {true, first, last, dt, name};
    return;
  }
  const float step = k.dt > 0.0f ? k.dt : dt;
  // With dt 0.1 and NFILTER 4 the slack is 3 records: a start may differ by up to 0.35 s, an end
  // by only 0.05 s.
  const int slack = std::max(fourier_parameters.NFILTER, 1) - 1;
  const bool same_end = std::fabs(last - k.last) <= 0.5f * step;
  const bool same_start = std::fabs(first - k.first) <= (0.5f + static_cast<float>(slack)) * step;
  if (same_end && same_start) return;
  const std::string why = same_end ? "the series start at different times"
                                   : "the series end at different times (one of them is shorter)";
  const std::string text = "Series of dataset " + std::to_string(idat) + " fitted over different windows: " + name +
                           " from " + seconds(first) + " to " + seconds(last) + " s, " + k.file + " from " +
                           seconds(k.first) + " to " + seconds(k.last) + " s; " + why;
  listing_text::line("WARNING: " + text);
  add_note(text);
}

void write_run_notes() {
  for (const std::string& n : run_notes.notes) listing_text::line("WARNING: " + n);
}

}  // namespace kelvo::fourier
