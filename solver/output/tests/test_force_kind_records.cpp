// Per-kind force records: the vector every kind is formed from, the flags that group the
// slamming kinds, the scaling; and the nearest slender-element nodes of the auxiliary forces.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <functional>
#include <string>
#include <vector>

#include "platform/fio.hpp"
#include "solver/output/force_kind_records.hpp"
#include "solver/core/tests/series_reader.hpp"
#include "solver/core/tests/solver_fixture.hpp"

namespace kelvo::solver::test {
namespace {

// Every source array gets its own signed values, one output step is written to a file per wanted
// kind, and the records are read back and compared with sums formed here in double. The fixture
// holds the sources and the argument block points at them, so a test changes flags or data and
// then calls write_step. A record is the time, the N modes and the wave elevation, which makes
// nine fields. The node search at the end stands apart and compares whole text lines.
constexpr int N = 7;  // six rigid modes and one flexible mode

class ForceKindRecords : public InScratchDir {
 protected:
  void SetUp() override {
    InScratchDir::SetUp();
    fm.allocate(N, 2);
    // x runs on through all the fills, so no two arrays hold the same sequence, and a sum taken
    // from the wrong source shows up.
    float x = 0.0f;
    auto fill = [&](auto& arr) {
      for (auto& e : arr) {
        x += 0.013f;
        // The factor is -1, 0 or 1: x = 0.013 gives 0, 0.026 gives 0.026 and 0.039 gives -0.039.
        e = x * ((static_cast<int>(x * 100) % 3) - 1.0f);
      }
    };
    for (auto* arr : {&fm.FINERT, &fm.FHULLB, &fm.FHULLC}) fill(*arr);
    fill(fm.rudder_forces);
    fill(fm.FORCE_SETS);
    fill(fm.prop_forces);
    fill(fm.dll_forces);
    fill(stored);
    fill(M);
    fill(VM);
    fill(Bl);
    fill(Cl);
    for (auto* arr : {&w, &fmosc, &fmv, &lp[0], &lp[1], &lp[2], &sdisbc, &svelbc}) fill(*arr);
    fill(sacc);
    a.nmot = N;
    // With rho, g and L all 1 the records show the unscaled vectors; the scaling has its own test.
    a.rho = 1.0f;
    a.g = 1.0f;
    a.L = 1.0f;
    a.t_out = 3.5f;
    a.wav = 0.25f;
    a.IFOUT = &ifout;
    a.units = units;
    a.w = &w;
    a.sacc = &sacc;
    a.M = &M;
    a.VM = &VM;
    a.stored = &stored;
    a.forces = &fm;
    a.osc.FM_OSC = &fmosc;
    a.osc.FM = &fmv;
    for (int i = 0; i < 3; ++i) a.osc.local_parts[i] = &lp[i];
    a.osc.B_loc = &Bl;
    a.osc.C_loc = &Cl;
    a.osc.sdis_bc = &sdisbc;
    a.osc.svel_bc = &svelbc;
  }
  // Opens the file of every kind whose flag asks for it, writes one step, returns the records.
  std::vector<std::vector<std::string>> write_step() {
    for (int k = 1; k <= kForceKinds; ++k) {
      // Unit 0 marks a kind without a file. It is reset on each call, as the flags may have
      // changed since the last step.
      units[k - 1] = 0;
      if (force_file_wanted(ifout, k)) {
        units[k - 1] = 200 + k;
        EXPECT_EQ(open_text(units[k - 1], "kind" + std::to_string(k)), 0);
      }
    }
    WRITE_FORCE_KINDS(a);
    std::vector<std::vector<std::string>> out(kForceKinds);
    for (int k = 1; k <= kForceKinds; ++k)
      if (units[k - 1]) {
        // The file is closed before it is read, so that the whole record is in it. Kinds without a
        // file keep an empty list.
        EXPECT_EQ(fio::CLOSE(units[k - 1]), 0);
        out[k - 1] = lines_of("kind" + std::to_string(k));
      }
    return out;
  }
  // Σj m(i, j) sacc(l, j), in double
  double mv(const FArray<float, 2>& m, int i) const {
    double s = 0;
    for (int j = 1; j <= N; ++j) s += double(m(i, j)) * sacc(a.l, j);
    return s;
  }
  ForceModule fm;
  // Column k of stored belongs to kind k; the second index of sacc is the mode, the first the
  // history level.
  FArray<float, 2> stored{N, 40}, M{N, N}, VM{N, N}, Bl{N, N}, Cl{N, N}, sacc{{1, 5}, N};
  FArray<float, 1> w{N}, fmosc{N}, fmv{N}, lp[3] = {FArray<float, 1>(N), FArray<float, 1>(N), FArray<float, 1>(N)},
                    sdisbc{N}, svelbc{N};
  FArray<int, 1> ifout{{1, 40}};
  int units[kForceKinds] = {};
  ForceKindsArgs a;
};

TEST_F(ForceKindRecords, EveryKindIsFormedFromItsSources) {
  for (int k = 1; k <= kForceKinds; ++k) ifout(k) = 1;
  struct Run {
    int ILIN, D3;
  };
  // The three runs reach the three branches of kind 23, and ILIN also switches the inertia vector
  // of kind 1.
  for (const Run run : {Run{0, 0}, Run{3, 1}, Run{0, 1}}) {
    SCOPED_TRACE(run.ILIN * 10 + run.D3);
    a.ILIN = run.ILIN;
    a.D3_OSCILLATION_MOMENTS = run.D3;
    const auto rec = write_step();
    for (int k = 1; k <= kForceKinds; ++k) {
      SCOPED_TRACE(k);
      std::vector<double> want{3.5};
      // Terms may cancel: 5 and -4.9 leave 0.1, but the rounding is that of 9.9, so the tolerance
      // has to follow the sum of magnitudes.
      std::vector<double> mag{0};  // size of the terms of every value: the rounding it may carry
      for (int i = 1; i <= N; ++i) {
        double x = 0, m = 0;
        auto add = [&](double t) {
          x += t;
          m += std::abs(t);
        };
        // Each product is added on its own, so that mag counts it; adding the finished row sum
        // would hide cancellation inside it.
        auto sub_mv = [&](const FArray<float, 2>& mat) {
          for (int j = 1; j <= N; ++j) add(-double(mat(i, j)) * sacc(a.l, j));
        };
        switch (k) {
          case 1: add(run.ILIN ? double(fm.FINERT(i)) : 0.0); sub_mv(M); break;
          // Here the mode is the second index, unlike in the other force tables.
          case 4: for (int r = 1; r <= 100; ++r) add(fm.rudder_forces(r, i)); break;
          case 8: add(stored(i, 8)); sub_mv(VM); break;
          case 9: for (int c = 1; c <= 4; ++c) add(fm.FORCE_SETS(i, c)); break;
          case 10: add(fm.prop_forces(i, 1)); add(fm.prop_forces(i, 2)); break;
          case 11: add(fm.FHULLB(i)); add(fm.FHULLC(i)); break;
          // Without the moment flag the oscillation force is taken as it is. With it, a run with
          // non-zero ILIN sums FM and the three local parts, while ILIN 0 subtracts the restoring,
          // damping and VM products from FM.
          case 23:
            if (run.D3 == 0) add(fmosc(i));
            else if (run.ILIN != 0) for (double t : {fmv(i), lp[0](i), lp[1](i), lp[2](i)}) add(t);
            else {
              add(fmv(i));
              for (int j = 1; j <= N; ++j)
                for (double t : {double(Cl(i, j)) * sdisbc(j), double(Bl(i, j)) * svelbc(j), double(VM(i, j)) * sacc(5, j)})
                  add(-t);
            }
            break;
          // The sum of kinds 34 to 38, not column 33 of stored. It covers the rigid modes only, so
          // mode 7 stays 0 here and in those five kinds.
          case 33: if (i <= 6) for (int c = 34; c <= 38; ++c) add(stored(i, c)); break;
          case 34: case 35: case 36: case 37: case 38: add(i <= 6 ? stored(i, k) : 0.0); break;
          case 39: add(w(i)); break;
          case 40: for (int c = 1; c <= 10; ++c) add(fm.dll_forces(i, c)); break;
          default: add(stored(i, k));
        }
        want.push_back(x);
        mag.push_back(m);
      }
      mag.push_back(0);
      want.push_back(0.25);
      ASSERT_EQ(rec[k - 1].size(), 1u);
      const auto got = fields(rec[k - 1][0]);
      ASSERT_EQ(got.size(), want.size());
      for (std::size_t i = 0; i < want.size(); ++i)
        EXPECT_NEAR(got[i], want[i], 2e-6 * std::abs(want[i]) + 1e-6 * mag[i] + 1e-6) << i;
    }
  }
}

TEST_F(ForceKindRecords, KindOneIsZeroWithZeroAccelerations) {
  ifout(1) = 1;
  // FINERT and M keep their non-zero fill, so a zero record also shows that ILIN 0 leaves FINERT
  // out.
  for (auto& e : sacc) e = 0.0f;
  a.ILIN = 0;
  const auto rec = write_step();
  EXPECT_EQ(fields(rec[0][0]), (std::vector<double>{3.5, 0, 0, 0, 0, 0, 0, 0, 0.25}));
}

TEST_F(ForceKindRecords, SlammingKindsFollowTheFlagOfTheFirst) {
  struct Case {
    int flag;  // the one kind whose flag is set
    std::vector<int> written;
  };
  // Flag 24 alone brings 25 and 26 with it and flag 27 brings 28 and 29, whereas setting 25 or 29
  // alone writes nothing. Kind 7 stands for the kinds that follow their own flag.
  for (const Case& c : {Case{24, {24, 25, 26}}, Case{25, {}}, Case{27, {27, 28, 29}}, Case{29, {}}, Case{7, {7}}}) {
    SCOPED_TRACE(c.flag);
    // The fixture lives through all the cases, so the flag of the previous case has to be cleared.
    for (int k = 1; k <= kForceKinds; ++k) ifout(k) = 0;
    ifout(c.flag) = 1;
    const auto rec = write_step();
    for (int k = 1; k <= kForceKinds; ++k) {
      const bool want = std::find(c.written.begin(), c.written.end(), k) != c.written.end();
      EXPECT_EQ(rec[k - 1].size(), want ? 1u : 0u) << k;
    }
  }
}

TEST_F(ForceKindRecords, ScaledLikeTheTotalForce) {
  ifout(2) = 1;
  // A single unit entry makes the factor readable: 1 x 0.5 x 2 x 2^3 = 8 for rho, g and L cubed.
  // The elevation scales with L alone, 0.25 x 2 = 0.5.
  for (int i = 1; i <= N; ++i) stored(i, 2) = i == 1 ? 1.0f : 0.0f;
  a.L = 2.0f;
  a.rho = 0.5f;
  a.g = 2.0f;
  const auto rec = write_step();
  EXPECT_EQ(fields(rec[1][0]), (std::vector<double>{3.5, 8, 0, 0, 0, 0, 0, 0, 0.5}));
}

class FauxNodes : public InScratchDir {};

TEST_F(FauxNodes, NearestNodeOfEveryLocation) {
  FArray<float, 2> pts(3, 4), xyz(3, 3);
  FArray<int, 1> nums(3);
  const float node[3][3] = {{0, 0, 0}, {2, 0, 0}, {4, 0, 0}};
  for (int q = 1; q <= 3; ++q) {
    // The numbers 11, 21 and 31 differ from the indices 1 to 3, so writing an index instead of a
    // node number would fail.
    nums(q) = 10 * q + 1;
    for (int c = 1; c <= 3; ++c) xyz(c, q) = node[q - 1][c - 1];
  }
  const float loc[4][3] = {{1, 0, 0}, {3.9f, 0.1f, 0}, {2, 0, -0.5f}, {1005, 0, 0}};  // a tie, near, on, far
  for (int p = 1; p <= 4; ++p)
    for (int c = 1; c <= 3; ++c) pts(c, p) = loc[p - 1][c - 1];
  struct Case {
    int mor_topsel, n;
    std::vector<std::string> lines;
  };
  // The point halfway between the first two nodes takes the earlier one, 11, and the far point
  // gets 0. With mor_topsel 0 each location still gets a line, holding 0; with n = 0 the file is
  // empty.
  for (const Case& c : {Case{1, 4, {"          11", "          31", "          21", "           0"}},
                        Case{0, 2, {"           0", "           0"}}, Case{1, 0, {}}}) {
    ASSERT_EQ(open_text(70, "faux"), 0);
    FAUX_NEAREST_NODES(70, c.n, pts, 100, c.mor_topsel, nums, xyz);
    ASSERT_EQ(fio::CLOSE(70), 0);
    EXPECT_EQ(lines_of("faux"), c.lines) << c.mor_topsel << " " << c.n;
  }
}

}  // namespace
}  // namespace kelvo::solver::test
