// Two-dimensional B-spline filters: the projector's properties, the filter file and the
// failures of every routine.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <random>
#include <vector>

#include "panel_model/bspline_filter.hpp"
#include "panel_model/tests/listing_capture.hpp"

namespace pm = kelvo::panel_model;
namespace lc = listing_capture;

namespace {

// A negative eps, as in the default, gives the dense form (ityp 1) with the full matrix in f.f;
// zero or a positive eps gives the sparse form (ityp 2) in idx, jdx and val.
pm::BsplineFilter make(int h1, int h2, int np1, int np2, float eps = -0.001f) {
  pm::BsplineFilter f;
  pm::create_bspline_filter_2D(6, h1, h2, np1, np2, eps, f);
  return f;
}

// The filter overwrites the array it is given, so x is taken by value and the caller's field stays
// available for comparison. Its size has to equal f.n, otherwise the routine stops.
std::vector<float> apply(const pm::BsplineFilter& f, std::vector<float> x) {
  pm::apply_bspline_filter_2D(6, f, static_cast<int>(x.size()), x.data());
  return x;
}

// The generator is seeded anew on every call, so the same n and seed give the same field again
// within one build.
std::vector<float> random_field(int n, unsigned seed) {
  std::mt19937 gen(seed);
  std::uniform_real_distribution<float> u(-1.0f, 1.0f);
  std::vector<float> x(n);
  for (float& v : x) v = u(gen);
  return x;
}

// Bitwise equality of n floats (empty arrays have no storage).
bool same_bits(const float* a, const float* b, std::size_t n) { return n == 0 || std::memcmp(a, b, n * sizeof(float)) == 0; }

double norm(const std::vector<float>& x) {
  double s = 0;
  for (float v : x) s += static_cast<double>(v) * v;
  return std::sqrt(s);
}

}  // namespace

// The weights are the coefficients of (1 + z + ... + z^(h-1))^3 divided by h^2, which makes 3h - 2
// of them. For h = 3 the cube has 1, 3, 6, 7, 6, 3, 1, so the middle weight is 7/9.
TEST(BsplineFilter, RefinementWeightsAreTheTwoScaleCoefficients) {
  // Quarters are exact in binary, so this case can be compared with == instead of a tolerance.
  const std::vector<float> h2 = {0.25f, 0.75f, 0.75f, 0.25f};
  EXPECT_EQ(pm::bspline_refinement_weights(2), h2);
  const auto& h3 = pm::bspline_refinement_weights(3);
  ASSERT_EQ(h3.size(), 7u);
  EXPECT_FLOAT_EQ(h3[3], 7.0f / 9.0f);
  for (int h = 2; h <= 10; ++h) {
    const auto& w = pm::bspline_refinement_weights(h);
    ASSERT_EQ(static_cast<int>(w.size()), 3 * h - 2) << h;
    double sum = 0;
    for (float v : w) sum += v;
    EXPECT_NEAR(sum, h, 1e-5 * h) << h;  // h^3 / h^2
  }
  // There are 36 ordered ways to write 7 as a sum of three numbers from 0 to 9, and 36 / 10^2 =
  // 0.36.
  const auto& h10 = pm::bspline_refinement_weights(10);
  EXPECT_FLOAT_EQ(h10[7], 0.36f);
}

// The eigenvalues of a projector are 0 and 1, so its trace equals its rank. With symmetry and F F
// = F this fixes the filter as an orthogonal projection onto a space of the coarse dimension.
TEST(BsplineFilter, DenseFilterIsASymmetricIdempotentProjectorOfTheCoarseRank) {
  struct Case {
    int h1, h2, np1, np2, rank;
  };
  // rank = nc1 nc2 with nc = ceil((np - 2) / h) + 2
  const Case cases[] = {{2, 2, 9, 7, 6 * 5}, {3, 2, 9, 7, 5 * 5}, {2, 3, 6, 8, 4 * 4}, {2, 2, 3, 3, 9}};
  // In the first case np = 9 gives ceil(7 / 2) + 2 = 6 and np = 7 gives ceil(5 / 2) + 2 = 5, hence
  // rank 30 for a matrix of order 63.
  for (const auto& c : cases) {
    const pm::BsplineFilter f = make(c.h1, c.h2, c.np1, c.np2);
    const int n = c.np1 * c.np2;
    ASSERT_EQ(f.ityp, 1);
    ASSERT_EQ(f.n, n);
    EXPECT_EQ(f.nnz, n * n);
    // asym and idem keep the largest deviation over the whole matrix, so a single wrong entry is
    // enough to fail the case.
    double trace = 0, asym = 0, idem = 0;
    for (int i = 1; i <= n; ++i) {
      trace += f.f(i, i);
      for (int j = 1; j <= n; ++j) {
        asym = std::max(asym, static_cast<double>(std::fabs(f.f(i, j) - f.f(j, i))));
        double ff = 0;
        for (int k = 1; k <= n; ++k) ff += static_cast<double>(f.f(i, k)) * f.f(k, j);
        idem = std::max(idem, std::fabs(ff - f.f(i, j)));
      }
    }
    EXPECT_NEAR(trace, c.rank, 1e-3) << c.h1 << c.h2 << " " << c.np1 << "x" << c.np2;
    EXPECT_LT(asym, 2e-5);
    EXPECT_LT(idem, 2e-5);
  }
}

TEST(BsplineFilter, FilterOfTheSameGridIsTheIdentity) {
  // Three splines with h = 2 leave ceil(1 / 2) + 2 = 3 coarse ones in each direction. The rank 9
  // then equals n, and a projector of full rank can only be the identity.
  const pm::BsplineFilter f = make(2, 2, 3, 3);
  for (int i = 1; i <= 9; ++i)
    for (int j = 1; j <= 9; ++j) EXPECT_NEAR(f.f(i, j), i == j ? 1.0f : 0.0f, 1e-5f);
}

TEST(BsplineFilter, KeepsLinearFieldsAndDampsTheAlternatingMode) {
  // Sizes and factors differ between the two directions, so exchanging them would change the
  // result.
  const int np1 = 12, np2 = 9;
  const pm::BsplineFilter f = make(2, 3, np1, np2);
  std::vector<float> lin(np1 * np2), alt(np1 * np2);
  for (int j = 1; j <= np2; ++j)
    for (int i = 1; i <= np1; ++i) {
      // The first index runs fastest in the flat array. The field lies between -2.75 and 4, so the
      // factor 6 in the tolerance below bounds its magnitude.
      lin[i - 1 + (j - 1) * np1] = 1.5f + 0.25f * i - 0.5f * j;  // quadratic splines reproduce it
      alt[i - 1 + (j - 1) * np1] = i % 2 == 0 ? 1.0f : -1.0f;
    }
  const auto lin_f = apply(f, lin);
  for (std::size_t k = 0; k < lin.size(); ++k) EXPECT_NEAR(lin_f[k], lin[k], 2e-5f * 6.0f) << k;
  // the interior coarse B-splines are orthogonal to the alternating mode (1/4 - 3/4 + 3/4 - 1/4):
  // only the sheet's edges keep a trace of it
  const auto alt_f = apply(f, alt);
  EXPECT_LT(norm(alt_f), 0.35 * norm(alt));
  // Four splines at each end are left out, which for np1 = 12 leaves i = 5 to 8.
  for (int j = 1; j <= np2; ++j)
    for (int i = 5; i <= np1 - 4; ++i) EXPECT_LT(std::fabs(alt_f[i - 1 + (j - 1) * np1]), 0.1f) << i << "," << j;
}

TEST(BsplineFilter, SparseFormGivesTheDenseResult) {
  const int np1 = 8, np2 = 7, n = np1 * np2;
  const pm::BsplineFilter dense = make(2, 2, np1, np2);
  const pm::BsplineFilter sparse = make(2, 2, np1, np2, 0.0f);
  ASSERT_EQ(sparse.ityp, 2);
  EXPECT_EQ(sparse.n, n);
  EXPECT_LE(sparse.nnz, n * (n + 1) / 2);
  for (int k = 0; k < sparse.nnz; ++k) {
    // The sparse form holds the lower triangle alone, row idx not below column jdx, both counted
    // from 1 while k counts from 0.
    ASSERT_LE(sparse.jdx[k], sparse.idx[k]);
    // An entry stands for itself and its mirror image. A diagonal entry is its own image, so it is
    // stored at half its value and adding both gives it once.
    const float full = dense.f(sparse.idx[k], sparse.jdx[k]);
    EXPECT_FLOAT_EQ(sparse.val[k], sparse.idx[k] == sparse.jdx[k] ? 0.5f * full : full);
  }
  const auto x = random_field(n, 7);
  const auto yd = apply(dense, x), ys = apply(sparse, x);
  for (int k = 0; k < n; ++k) EXPECT_NEAR(ys[k], yd[k], 1e-5f) << k;

  // a larger threshold keeps only the entries above it, with their mirror images implied
  const pm::BsplineFilter coarse = make(2, 2, np1, np2, 0.05f);
  EXPECT_LT(coarse.nnz, sparse.nnz);
  // The threshold is compared with the full value, before the diagonal is halved: a diagonal entry
  // of 0.08 counts although it is stored as 0.04.
  int expected = 0;
  for (int l = 1; l <= n; ++l)
    for (int m = l; m <= n; ++m) expected += std::fabs(dense.f(m, l)) > 0.05f ? 1 : 0;
  EXPECT_EQ(coarse.nnz, expected);
}

TEST(BsplineFilter, FileRoundTripKeepsEveryBit) {
  // One threshold for each form, because the two have different records in the file.
  for (float eps : {-1.0f, 0.01f}) {
    const pm::BsplineFilter f = make(3, 2, 7, 5, eps);
    // The writer takes its filter by non-const reference; f stays out of its reach and remains the
    // reference for the comparisons.
    pm::BsplineFilter copy = f;
    // The trailing blanks of the name are not part of the file's name, as the size query on the
    // next line relies on.
    pm::write_bspline_filter_2D(6, 41, "filter.jou05   ", copy);
    const auto size = std::filesystem::file_size("filter.jou05");
    // Dense: 36 header bytes, then n columns of 4n bytes with 8 bytes of markers; n = 35 gives 36
    // + 35 * 148 = 5216. Sparse: 12 bytes per entry for idx, jdx and val.
    if (f.ityp == 1) EXPECT_EQ(size, 36u + static_cast<unsigned>(f.n) * (4u * f.n + 8u));
    else EXPECT_EQ(size, 36u + 16u + 12u * static_cast<unsigned>(f.nnz));
    pm::BsplineFilter back;
    pm::read_bspline_filter_2D(6, 41, "filter.jou05", back);
    EXPECT_EQ(back.ityp, f.ityp);
    EXPECT_EQ(back.n, f.n);
    EXPECT_EQ(back.nnz, f.nnz);
    EXPECT_EQ(back.idx, f.idx);
    EXPECT_EQ(back.jdx, f.jdx);
    // The sizes must agree before the bitwise comparison, which would otherwise read past the end
    // of the shorter array.
    ASSERT_EQ(back.val.size(), f.val.size());
    EXPECT_TRUE(same_bits(back.val.data(), f.val.data(), f.val.size()));
    ASSERT_EQ(back.f.size(), f.f.size());
    EXPECT_TRUE(same_bits(back.f.data(), f.f.data(), f.f.size()));
    // the comparison sees one ulp
    if (f.ityp == 1) {
      back.f(2, 3) = std::nextafter(back.f(2, 3), 10.0f);
      EXPECT_FALSE(same_bits(back.f.data(), f.f.data(), f.f.size()));
    }
  }
}

TEST(BsplineFilter, FileLayoutIsThreeHeaderRecordsThenColumns) {
  pm::BsplineFilter f = make(2, 2, 3, 3);
  pm::write_bspline_filter_2D(6, 41, "layout.jou05", f);
  std::ifstream in("layout.jou05", std::ios::binary);
  std::vector<char> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  // Reads four bytes at a byte offset in the machine's own byte order; memcpy avoids any alignment
  // demand on the buffer.
  auto i32 = [&](std::size_t at) {
    std::int32_t v;
    std::memcpy(&v, bytes.data() + at, 4);
    return v;
  };
  // record k: marker 4, value, marker 4
  EXPECT_EQ(i32(0), 4);
  // Each header record takes 12 bytes, so the values ityp, n and nnz sit at 4, 16 and 28, and the
  // first column's marker at 36.
  EXPECT_EQ(i32(4), 1);
  EXPECT_EQ(i32(8), 4);
  EXPECT_EQ(i32(16), 9);
  EXPECT_EQ(i32(28), 81);
  EXPECT_EQ(i32(36), 36);  // first column: 9 reals
  float f11;
  std::memcpy(&f11, bytes.data() + 40, 4);
  EXPECT_EQ(f11, f.f(1, 1));
  EXPECT_EQ(i32(40 + 36), 36);
}

TEST(BsplineFilter, FailuresWriteTheirLinesAndStop) {
  struct Case {
    const char* name;
    std::function<void(int)> call;
    std::vector<std::string> lines;
  };
  pm::BsplineFilter small = make(2, 2, 4, 3);
  pm::write_bspline_filter_2D(6, 41, "good.jou05", small);
  {  // a file that ends inside its first column
    std::ifstream in("good.jou05", std::ios::binary);
    std::vector<char> b((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    // The cut keeps the header, the column's opening marker and 16 bytes, that is 4 of the 12
    // reals. The temporary stream closes at the end of the statement, so the file is complete
    // before it is read.
    std::ofstream("short.jou05", std::ios::binary).write(b.data(), 36 + 20);
  }
  const Case cases[] = {
      {"h1 = 1", [](int lu) { pm::BsplineFilter f; pm::create_bspline_filter_2D(lu, 1, 2, 5, 5, -1, f); },
       {"The requested filter is not implemented", "hfac =            1"}},
      {"h2 = 11", [](int lu) { pm::BsplineFilter f; pm::create_bspline_filter_2D(lu, 2, 11, 5, 5, -1, f); },
       {"hfac =           11"}},
      {"h1 = 0 first", [](int lu) { pm::BsplineFilter f; pm::create_bspline_filter_2D(lu, 0, 11, 5, 5, -1, f); },
       {"hfac =            0"}},
      {"missing file", [](int lu) { pm::BsplineFilter f; pm::read_bspline_filter_2D(lu, 42, "none.jou05  ", f); },
       {"ERROR: Error detected in 'read_bspline_filter_2D'", "Not able to open input file: none.jou05"}},
      {"short file", [](int lu) { pm::BsplineFilter f; pm::read_bspline_filter_2D(lu, 42, "short.jou05", f); },
       {"Not able to read data from file: short.jou05"}},
      {"size mismatch", [&](int lu) { std::vector<float> x(11); pm::apply_bspline_filter_2D(lu, small, 11, x.data()); },
       {"Size of filter does not match number of splines", "Number of splines =           11",
        "Size of filter    =           12"}},
      {"destroy twice", [](int lu) {
         // Destroying resets ityp to 0, which is also the state of a fresh filter, so the second
         // call meets an unknown type and stops.
         pm::BsplineFilter f = make(2, 2, 3, 3);
         pm::destroy_bspline_filter_2D(lu, f);
         EXPECT_EQ(f.ityp, 0);
         EXPECT_EQ(f.n, 0);
         EXPECT_EQ(f.nnz, 0);
         pm::destroy_bspline_filter_2D(lu, f);
       },
       {"ERROR: Error detected in 'destroy_bspline_filter_2D'", "Unknown ityp:            0"}},
      {"write unknown ityp", [](int lu) { pm::BsplineFilter f; pm::write_bspline_filter_2D(lu, 43, "empty.jou05", f); },
       {"Unknown ityp:            0"}},
  };
  // Every run reopens the listing with REPLACE, so a line written by an earlier case cannot
  // satisfy a later one.
  for (const auto& c : cases) {
    const auto o = lc::run(c.call);
    EXPECT_TRUE(o.stopped) << c.name;
    for (const auto& l : c.lines) EXPECT_TRUE(lc::has(o, l)) << c.name << ": " << l << "\n" << o.text;
  }
}

TEST(BsplineFilter, SetupProgramWording) {
  // The Outcome holds a copy of the listing text, so o can still be checked after the next run has
  // replaced the same file.
  const auto o = lc::run([](int lu) {
    pm::BsplineFilter f;
    pm::create_bspline_filter_2D(lu, 2, 12, 5, 5, -1, f, pm::FilterWording::setup);
  });
  // the wording is the call's: the next call without it has the solver's lines again
  const auto next = lc::run([](int lu) { pm::BsplineFilter f; pm::create_bspline_filter_2D(lu, 2, 12, 5, 5, -1, f); });
  EXPECT_FALSE(lc::has(next, "[create_bspline_filter_2D]")) << next.text;
  EXPECT_TRUE(o.stopped);
  EXPECT_TRUE(lc::has(o, " [create_bspline_filter_2D]\n")) << o.text;
  EXPECT_TRUE(lc::has(o, "ERROR: The requested filter is not implemented, hfac=          12")) << o.text;
}

namespace {

// Adds the bit patterns of the reals as signed 32-bit integers, so a one-bit change in one value
// changes the sum. 900 patterns of up to 2^31 overflow 32 bits, hence the 64-bit total.
long long bit_sum(const pm::BsplineFilter& f) {
  long long s = 0;
  auto bits = [](float v) {
    std::int32_t b;
    std::memcpy(&b, &v, 4);
    return static_cast<long long>(b);
  };
  if (f.ityp == 1) {
    for (float v : f.f) s += bits(v);
  } else {
    for (int k = 0; k < f.nnz; ++k) s += f.idx[k] + f.jdx[k] + bits(f.val[k]);
  }
  return s;
}

}  // namespace

TEST(BsplineFilter, FortranRuntimeReadsWhatWeWriteAndWritesWhatWeRead) {
  for (float eps : {-1.0f, 0.02f}) {
    pm::BsplineFilter f = make(2, 2, 6, 5, eps);
    pm::write_bspline_filter_2D(6, 41, "ours.jou05", f);
    // The program reads the first file, writes the second and prints its five numbers to
    // fortran.out. The relative names tie all of them to the current directory.
    const std::string cmd = std::string(FILTER_FILE_F) + " ours.jou05 theirs.jou05 > fortran.out 2>&1";
    ASSERT_EQ(std::system(cmd.c_str()), 0) << cmd;
    std::ifstream out("fortran.out");
    // With zeros left by missing output the checks fail: ityp has to be 1 or 2, and ios has to be
    // negative.
    int ityp = 0, n = 0, nnz = 0, ios = 0;
    long long total = 0;
    out >> ityp >> n >> nnz >> total >> ios;
    EXPECT_EQ(ityp, f.ityp);
    EXPECT_EQ(n, f.n);
    EXPECT_EQ(nnz, f.nnz);
    EXPECT_EQ(total, bit_sum(f));
    EXPECT_LT(ios, 0);  // the file ends after its last record
    pm::BsplineFilter back;
    pm::read_bspline_filter_2D(6, 41, "theirs.jou05", back);
    EXPECT_EQ(back.ityp, f.ityp);
    EXPECT_EQ(back.nnz, f.nnz);
    EXPECT_EQ(bit_sum(back), bit_sum(f));
    EXPECT_EQ(std::filesystem::file_size("theirs.jou05"), std::filesystem::file_size("ours.jou05"));
  }
}
