// Records of the force series files and the variables lines of their headers.
#include "solver/files/force_records.hpp"

#include <algorithm>
#include <cmath>
#include <vector>

#include "platform/fio.hpp"
#include "solver/core/messages.hpp"

namespace kelvo::solver {

// Scales nondimensional forces to ship size and writes them as fixed-width text records, one
// routine for each layout. Each routine gathers its values in a local buffer before writing, so a
// record is scaled completely before it goes out. The only state carried between calls is the
// table index in force_records, which lets the auxiliary-force search resume where it last
// stopped.
ForceRecordsModule force_records;

namespace {

constexpr const char* kForceFormat = "(F14.6,1P,100E14.6)";
constexpr const char* kForceContinuation = "(14X,1P,100E14.6)";

void check_force_write(int ios) {
  if (ios != 0) stop_after_write_failure("ERROR: Not able to write into force file.");
}

}  // namespace

std::string variables_line(char letter, int nmot) {
  std::string line = " variables=t";
  for (int k = 1; k <= nmot; ++k) {
    line += ',';
    line += letter;
    line += std::to_string(k);
  }
  line += ",wav";
  // The line starts with 12 characters, modes 1 to 9 add 3 each, modes 10 to 99 add 4 each and the
  // ending adds 4. So 48 modes give 199 characters and 49 give 203, which are cut.
  if (line.size() > VARIABLES_LINE_LENGTH) line.resize(VARIABLES_LINE_LENGTH);
  return line;
}

void build_variables_lines(int nmot) {
  force_records.FORCE_VARIABLES_LINE = fit(variables_line('f', nmot), VARIABLES_LINE_LENGTH);
  force_records.MOTION_VARIABLES_LINE = fit(variables_line('d', nmot), VARIABLES_LINE_LENGTH);
}

void WRITE_FORCE_RECORD(int unit, float time, std::span<const float> F, float eta, float x, float y, float z, int n,
                        float s) {
  const int nv = std::max(n, 0);
  std::vector<float> rec(static_cast<std::size_t>(nv) + 1, 0.0f);
  const float s3 = s * s * s, s4 = s3 * s;
  // Components beyond the end of F count as zero, so n may exceed the length of F.
  auto f = [&](int i) { return i <= static_cast<int>(F.size()) ? F[static_cast<std::size_t>(i - 1)] : 0.0f; };
  const float f1 = s3 * f(1), f2 = s3 * f(2), f3 = s3 * f(3);
  const float px = s * x, py = s * y, pz = s * z;
  // Moving the moment subtracts r x F, using the already scaled point and forces. With s = 2, y =
  // 1, F3 = 1 and the rest 0, f3 is 8 and py is 2, so m4 is -16.
  const float m4 = s4 * f(4) - (py * f3 - pz * f2);
  const float m5 = s4 * f(5) - (pz * f1 - px * f3);
  const float m6 = s4 * f(6) - (px * f2 - py * f1);
  const float six[6] = {f1, f2, f3, m4, m5, m6};
  for (int i = 1; i <= nv; ++i) rec[static_cast<std::size_t>(i - 1)] = i <= 6 ? six[i - 1] : s3 * f(i);
  rec[static_cast<std::size_t>(nv)] = s * eta;
  fio::Writer w(unit, kForceFormat);
  w << time << std::span<const float>(rec);
  check_force_write(w.finish());
}

void WRITE_POINT_FORCE_RECORD(int unit, int form, float time, const FArray<float, 2>& points,
                              const FArray<float, 2>& forces, float force_scale, float b, float M) {
  if (form != 0 && form != 1) return;
  const int m = static_cast<int>(forces.size() / 3);
  const int np = m + 2;
  // positions and forces of all points, the two couple points last
  std::vector<float> pos(3 * static_cast<std::size_t>(np), 0.0f), frc(3 * static_cast<std::size_t>(np), 0.0f);
  for (int j = 1; j <= m; ++j)
    for (int i = 1; i <= 3; ++i) {
      pos[3 * (j - 1) + (i - 1)] = points(i, j);
      frc[3 * (j - 1) + (i - 1)] = forces(i, j) * force_scale;
    }
  // The width b must not be zero. For M = 100 and b = 20 the pair is 5 at y = 10 and -5 at y =
  // -10, which gives 10 * 5 + 10 * 5 = 100. force_scale is not applied to it.
  const float fc = M / b;
  pos[3 * m + 1] = b / 2.0f;
  frc[3 * m + 2] = fc;
  pos[3 * (m + 1) + 1] = -b / 2.0f;
  frc[3 * (m + 1) + 2] = -fc;
  if (form == 0) {
    for (int j = 0; j < np; ++j) {
      fio::Writer w(unit, "(F14.6,1P,12E11.3)");
      w << time << std::span<const float>(&pos[3 * j], 3) << std::span<const float>(&frc[3 * j], 3);
      (void)w.finish();
    }
    return;
  }
  // Three points plus the couple give 15 values: 12 go on the first line and 3 on the next.
  const std::size_t first = std::min<std::size_t>(12, frc.size());
  {
    fio::Writer w(unit, "(F14.6,1P,12E11.3)");
    w << time << std::span<const float>(frc.data(), first);
    (void)w.finish();
  }
  if (frc.size() > first) {
    fio::Writer w(unit, "(14X,1P,12E11.3)");
    w << std::span<const float>(frc.data() + first, frc.size() - first);
    (void)w.finish();
  }
}

void WRITE_AUX_FORCE_RECORD(int unit, float t, float eta, float rho, float g, float L, int w,
                            const FArray<float, 1>& T, const FArray<float, 3>& A) {
  const float tscale = std::sqrt(L / g);
  const float fscale = rho * g * L * L * L;
  const float mscale = fscale * L;
  const int K = static_cast<int>(T.size());
  int k = 0;
  float v = 0.0f;
  if (K < 2) {
    k = 1;  // one tabulated time: its row at every time
    v = 0.0f;
  } else if (t > T(K)) {
    // Past the last tabulated time, weight 0 selects row K, so the last row is held.
    k = K;
    v = 0.0f;
    force_records.aux_index = K;
  } else if (t <= 0.0f) {
    // At or before time zero, weight 1 on row k - 1 selects the first row; the stored index is
    // left alone.
    k = 2;
    v = 1.0f;
  } else {
    // The lower limit 2 keeps row k - 1 inside the table. The search only steps forward, so the
    // times passed in must not decrease between calls.
    k = std::clamp(force_records.aux_index, 2, K);
    while (k <= K && t > T(k)) ++k;
    force_records.aux_index = k;
    const float dt = T(k) - T(k - 1);
    // v is the weight of the earlier row: for times 10 and 20 and t = 12 it is 0.8, leaving 0.2
    // for the later row. Equal times would divide by zero and take the later row instead.
    v = dt != 0.0f ? (T(k) - t) / dt : 0.0f;
  }
  std::vector<float> vals(6 * static_cast<std::size_t>(std::max(w, 0)) + 1);
  for (int j = 1; j <= w; ++j)
    for (int c = 1; c <= 6; ++c) {
      const float a = K < 2 ? A(c, j, 1) : v * A(c, j, k - 1) + (1.0f - v) * A(c, j, k);
      vals[6 * (j - 1) + (c - 1)] = a * (c <= 3 ? fscale : mscale);
    }
  vals.back() = eta * L;
  const float tout = t * tscale;
  // Four locations and eta make 25 values on one line. Five locations make 31, split into 24 here
  // and 7 on the continuation.
  if (w <= 4) {
    fio::Writer wr(unit, kForceFormat);
    wr << tout << std::span<const float>(vals);
    check_force_write(wr.finish());
    return;
  }
  {
    fio::Writer wr(unit, kForceFormat);
    wr << tout << std::span<const float>(vals.data(), 24);
    check_force_write(wr.finish());
  }
  fio::Writer wr(unit, kForceContinuation);
  wr << std::span<const float>(vals.data() + 24, vals.size() - 24);
  check_force_write(wr.finish());
}

}  // namespace kelvo::solver
