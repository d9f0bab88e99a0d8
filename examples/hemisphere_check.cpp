/*
 * Parses numeric records out of a text result file, scales them to dimensionless coefficients and
 * measures them against a built-in table, a force relation, stored values or a second series.
 * read_ktf is the base: read_fourier_results joins its records into FourierResults, whose entries
 * table_row and haskind_rows then judge through hulme_at. The series checks rest on read_series
 * instead, and triad_bandwidth stands apart as a timing loop. Readers report failure by returning
 * false with a message in error.
 */
#include "examples/hemisphere_check.hpp"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <fstream>
#include <map>
#include <numbers>
#include <sstream>
#include <thread>

namespace kelvo::examples {

namespace {

constexpr double pi = std::numbers::pi;

// Hulme (1982), heave of a floating hemisphere in deep water; 1.5 lies between his 1.4 and 1.6.
struct HulmeEntry {
  double K, A, B;
};
constexpr HulmeEntry hulme_table[] = {
    {0.3, 0.7157, 0.3254}, {0.6, 0.5381, 0.3271}, {1.0, 0.4284, 0.2484}, {1.4, 0.3924, 0.1756},
    {1.5, 0.390, 0.161},   {1.6, 0.3871, 0.1469}, {2.0, 0.3884, 0.1031},
};

bool numbers_of(const std::string& text, std::vector<double>& out) {
  std::istringstream in(text);
  double x = 0;
  while (in >> x) out.push_back(x);
  // Reading must have stopped at the end of the text: "1 2 x" stops at x and gives false, while a
  // blank text gives true and adds nothing.
  return in.eof();
}

// w is the 1-based word number, so it must be at least 1 and no larger than the record's word
// count.
int word_int(const KtfRecord& r, std::size_t w) { return static_cast<int>(std::lround(r.words[w - 1])); }

}  // namespace

bool read_ktf(const std::filesystem::path& file, const std::vector<std::string>& names,
              std::vector<KtfRecord>& records, std::string& error) {
  std::ifstream in(file);
  if (!in) {
    error = "cannot read " + file.string();
    return false;
  }
  records.clear();
  std::string line;
  int line_no = 0;
  // Points into records, which would dangle if the vector grew. It cannot grow meanwhile, because
  // the loop takes only continuation lines until this is null again.
  KtfRecord* open = nullptr;  // the wanted record still taking words
  std::size_t want = 0;
  auto broken = [&](const std::string& why) {
    error = file.string() + " line " + std::to_string(line_no) + ": " + why;
    return false;
  };
  while (std::getline(in, line)) {
    ++line_no;
    // A character in the first column starts a record; continuation lines begin with a blank.
    const bool header = !line.empty() && line[0] != ' ';
    if (open != nullptr) {
      if (header) return broken("record " + open->name + " ends after " + std::to_string(open->words.size()) + " of " +
                                std::to_string(want) + " words");
      if (!numbers_of(line, open->words)) return broken("not numbers");
      if (open->words.size() >= want) open = nullptr;
      continue;
    }
    if (!header) continue;
    // The name fills the first eight columns, padded with blanks that must go before it is
    // compared with names.
    const std::string name = line.substr(0, std::min<std::size_t>(8, line.size()));
    const std::string trimmed = name.substr(0, name.find_last_not_of(' ') + 1);
    if (std::find(names.begin(), names.end(), trimmed) == names.end()) continue;
    KtfRecord r{trimmed, {}};
    if (line.size() <= 8 || !numbers_of(line.substr(8), r.words) || r.words.empty())
      return broken("record " + trimmed + " without its word count");
    // The count includes its own word, and only its magnitude gives the length. With a count of 16
    // and 4 numbers on the header line, the record stays open until 12 more have been read.
    want = static_cast<std::size_t>(std::lround(std::fabs(r.words[0])));
    records.push_back(std::move(r));
    if (records.back().words.size() < want) open = &records.back();
  }
  if (open != nullptr) return broken("record " + open->name + " cut short");
  return true;
}

bool read_fourier_results(const std::filesystem::path& file, double radius, FourierResults& res,
                          std::string& error) {
  std::vector<KtfRecord> records;
  if (!read_ktf(file, {"WGLOBDEF", "WDRESREF", "W1MATRIX", "W1EXFORC"}, records, error)) return false;
  // Cleared only after the parse has succeeded, so an unreadable or broken file leaves the
  // caller's results as they were.
  res = FourierResults{};
  std::map<int, double> by_reference, by_number;  // WDRESREF words 2 and 9 to the frequency
  std::map<int, double> added_mass, damping;      // frequency number to A33, B33
  std::map<int, std::pair<double, double>> force;  // reference number to X3 (re, im)
  for (const KtfRecord& r : records) {
    const std::size_t n = r.words.size();
    if (r.name == "WGLOBDEF" && n >= 3) {
      res.grav = r.words[1];
      res.density = r.words[2];
    } else if (r.name == "WDRESREF" && n >= 10) {
      by_reference[word_int(r, 2)] = r.words[9];
      by_number[word_int(r, 9)] = r.words[9];
    } else if (r.name == "W1MATRIX" && n >= 42) {
      // group j = 3 (heave) from word 19, component 3 in its third word
      if (word_int(r, 6) == 12) added_mass[word_int(r, 5)] = r.words[20];
      if (word_int(r, 6) == 21) damping[word_int(r, 5)] = r.words[20];
    } else if (r.name == "W1EXFORC" && n >= 16 && r.words[0] > 0) {
      // Only records with a positive word count get here; read_ktf also accepts a negative count,
      // and such a record is dropped.
      force[word_int(r, 3)] = {r.words[8], r.words[9]};
    }
  }
  // Both values start at 0, so this also catches a file without the record, before they are used
  // as divisors below.
  if (!(res.grav > 0 && res.density > 0)) {
    error = file.string() + ": no WGLOBDEF record with gravity and density";
    return false;
  }
  const double mass_scale = 2.0 / 3.0 * pi * res.density * radius * radius * radius;
  // The map runs in ascending frequency number, which fixes the order of heave whatever the order
  // of records in the file.
  for (const auto& [k, A33] : added_mass) {
    const auto w = by_number.find(k);
    const auto b = damping.find(k);
    if (w == by_number.end() || b == damping.end()) {
      error = file.string() + ": added mass of frequency " + std::to_string(k) + " without its frequency or damping";
      return false;
    }
    const double omega = w->second;
    res.heave.push_back({omega, omega * omega * radius / res.grav, A33 / mass_scale, b->second / (mass_scale * omega)});
  }
  for (const auto& [k, x] : force) {
    const auto w = by_reference.find(k);
    if (w == by_reference.end()) {
      error = file.string() + ": exciting force of reference " + std::to_string(k) + " without its frequency";
      return false;
    }
    const double omega = w->second;
    // The phase lies between -180 and 180 degrees: parts (3, 4) give amplitude 5 and phase 53.13.
    res.exciting.push_back({omega, omega * omega * radius / res.grav, std::hypot(x.first, x.second),
                            std::atan2(x.second, x.first) * 180.0 / pi});
  }
  return true;
}

bool hulme_at(double K, double& A, double& B) {
  // The table's K values lie much further apart than the tolerance (K = 1.0 takes 0.999 to 1.001),
  // so at most one entry matches. Without a match A and B keep their values.
  for (const HulmeEntry& e : hulme_table)
    if (std::fabs(K - e.K) <= 1e-3 * e.K) {
      A = e.A;
      B = e.B;
      return true;
    }
  return false;
}

double haskind_heave_force(double B33, double omega, double density, double grav) {
  return std::sqrt(2.0 * density * grav * grav * grav * B33 / (omega * omega * omega));
}

bool table_row(const HeaveCoefficients& c, double percent, TableRow& row) {
  row = TableRow{};
  row.measured = c;
  if (!hulme_at(c.K, row.A_ref, row.B_ref)) return false;
  row.dA = 100.0 * (c.A - row.A_ref) / row.A_ref;
  // B falls to 0.1031 at K = 2, where a difference of 0.0034 would be 3.3 per cent of the local
  // value; against the fixed 0.34 it counts as 1 per cent.
  row.dB = 100.0 * (c.B - row.B_ref) / hulme_largest_B;
  row.pass = std::fabs(row.dA) <= percent && std::fabs(row.dB) <= percent;
  return true;
}

bool haskind_rows(const FourierResults& r, double radius, double percent, std::vector<HaskindRow>& rows) {
  rows.clear();
  const double mass_scale = 2.0 / 3.0 * pi * r.density * radius * radius * radius;
  std::vector<ExcitingForce> sorted = r.exciting;
  // The phase test below compares neighbouring rows and needs ascending K, whereas r.exciting is
  // ordered by reference number.
  std::sort(sorted.begin(), sorted.end(), [](const ExcitingForce& a, const ExcitingForce& b) { return a.K < b.K; });
  for (const ExcitingForce& x : sorted) {
    double A = 0, B = 0;
    if (!hulme_at(x.K, A, B)) return false;
    // Multiplying by mass_scale and omega undoes the scaling of B, giving the dimensional B33 that
    // the relation takes.
    HaskindRow row{x, haskind_heave_force(B * mass_scale * x.omega, x.omega, r.density, r.grav), 0, false};
    row.diff = 100.0 * (x.amplitude - row.haskind) / row.haskind;
    row.pass = std::fabs(row.diff) <= percent;
    rows.push_back(row);
  }
  // Runs after all rows exist, since each is compared with its successor; it can only withdraw a
  // pass. Phases of 30 and 20 degrees fail the first row. The last row has no successor, and
  // writing i + 1 on the left keeps an empty list from wrapping below zero.
  for (std::size_t i = 0; i + 1 < rows.size(); ++i)
    if (std::fabs(rows[i].measured.phase_deg) > std::fabs(rows[i + 1].measured.phase_deg)) rows[i].pass = false;
  return true;
}

bool read_stored_coefficients(const std::filesystem::path& file, std::vector<StoredCoefficients>& values,
                              std::string& error) {
  std::ifstream in(file);
  if (!in) {
    error = "cannot read " + file.string();
    return false;
  }
  values.clear();
  std::string line;
  while (std::getline(in, line)) {
    std::istringstream f(line.substr(0, line.find('#')));
    StoredCoefficients v;
    // Blank and comment-only lines yield no K and are passed over; once K is read, the other three
    // numbers are required.
    if (!(f >> v.K)) continue;
    if (!(f >> v.A >> v.B >> v.tolerance)) {
      error = file.string() + ": a line is not \"K A B tolerance\"";
      return false;
    }
    values.push_back(v);
  }
  if (values.empty()) {
    error = file.string() + ": no stored value";
    return false;
  }
  return true;
}

bool scaled_difference(const std::filesystem::path& a, const std::filesystem::path& b, int column, double factor,
                       double& largest_difference, double& largest_scaled, std::string& error) {
  std::vector<std::vector<double>> ra, rb;
  // Passing column as the least record length makes the index column - 1 valid in each row of both
  // series.
  if (!read_series(a, column, ra, error) || !read_series(b, column, rb, error)) return false;
  if (ra.size() != rb.size() || ra.empty()) {
    error = a.string() + " and " + b.string() + " differ in their number of records (or have none)";
    return false;
  }
  largest_difference = largest_scaled = 0;
  const auto c = static_cast<std::size_t>(column - 1);
  for (std::size_t i = 0; i < ra.size(); ++i) {
    // The allowance is 1e-4 up to |t| = 1 and grows in proportion beyond: at t = 50 it is 0.005.
    if (std::fabs(ra[i][0] - rb[i][0]) > 1e-4 * std::max(1.0, std::fabs(ra[i][0]))) {
      error = a.string() + " and " + b.string() + " differ in the time of record " + std::to_string(i + 1);
      return false;
    }
    const double s = factor * ra[i][c];
    largest_difference = std::max(largest_difference, std::fabs(rb[i][c] - s));
    largest_scaled = std::max(largest_scaled, std::fabs(s));
  }
  return true;
}

bool largest_drift(const std::filesystem::path& file, int column, double& drift, std::string& error) {
  std::vector<std::vector<double>> rows;
  if (!read_series(file, column, rows, error)) return false;
  if (rows.empty()) {
    error = file.string() + ": no record";
    return false;
  }
  const auto c = static_cast<std::size_t>(column - 1);
  drift = 0;
  // The first record is compared with itself as well, so a series of one record has drift 0.
  for (const auto& r : rows) drift = std::max(drift, std::fabs(r[c] - rows.front()[c]));
  return true;
}

// n must not be 0 when repeats is positive, because the loop takes indices modulo n.
double triad_bandwidth(std::size_t n, int repeats, int threads) {
  const auto parts = static_cast<std::size_t>(std::max(1, threads));
  std::vector<double> a(n, 0.0), b(n, 1.0), c(n, 2.0);
  // each thread's run of elements, first touched by that thread
  auto pass = [&](double s) {
    std::vector<std::thread> team;
    for (std::size_t t = 0; t < parts; ++t)
      team.emplace_back([&, t] {
        // Each run ends where the next begins, so no element is missed or written twice: 10
        // elements in 4 parts give 0-2, 2-5, 5-7 and 7-10, the end excluded.
        const std::size_t i0 = n * t / parts, i1 = n * (t + 1) / parts;
        for (std::size_t i = i0; i < i1; ++i) a[i] = b[i] + s * c[i];
      });
    for (auto& th : team) th.join();
  };
  // This pass is not timed, so the cost of first use stays out of the best time.
  pass(1.0);
  double best = 1e300;
  for (int r = 0; r < repeats; ++r) {
    const double s = 1.0 + 1e-3 * r;
    const auto t0 = std::chrono::steady_clock::now();
    pass(s);
    const auto t1 = std::chrono::steady_clock::now();
    best = std::min(best, std::chrono::duration<double>(t1 - t0).count());
    b[r % n] = a[(r + 1) % n];  // keeps the passes from being folded into one
  }
  // For a million elements and a best pass of 0.002 s this gives 1.2e10 bytes per second.
  return 3.0 * 8.0 * static_cast<double>(n) / best;
}

}  // namespace kelvo::examples
