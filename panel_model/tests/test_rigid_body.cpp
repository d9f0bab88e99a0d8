#include <gtest/gtest.h>

#include <cmath>
#include <numbers>

#include "panel_model/panel_model.hpp"
#include "panel_model/rigid_body.hpp"

namespace {
using namespace kelvo::panel_model;

struct M6 {
  float v[36] = {};
  float& operator()(int i, int j) { return v[(i - 1) + 6 * (j - 1)]; }
  float operator()(int i, int j) const { return v[(i - 1) + 6 * (j - 1)]; }
  static M6 identity() {
    M6 m;
    for (int i = 1; i <= 6; ++i) m(i, i) = 1.0f;
    return m;
  }
};

M6 point_mass(float m) {
  M6 a;
  for (int i = 1; i <= 3; ++i) a(i, i) = m;
  return a;
}

TEST(MassFrame, ConversionCases) {
  int status = -5;
  // zero record: unchanged
  M6 a = point_mass(2.0f);
  a(4, 4) = 3.0f;
  const M6 before = a;
  const FrameRecord zero = {0, 0, 0, 0, 0, 0};
  MASS_FRAME_CONVERT2(zero, a.v, status);
  EXPECT_EQ(status, 0);
  for (int k = 0; k < 36; ++k) EXPECT_FLOAT_EQ(a.v[k], before.v[k]);

  // a point mass on the old origin seen from a new origin at height h
  const float m = 3.0f, h = 2.0f;
  M6 p = point_mass(m);
  const FrameRecord up = {0, 0, h, 0, 0, 0};
  MASS_FRAME_CONVERT2(up, p.v, status);
  EXPECT_EQ(status, 0);
  EXPECT_FLOAT_EQ(p(1, 1), m);
  EXPECT_FLOAT_EQ(p(4, 4), m * h * h);
  EXPECT_FLOAT_EQ(p(5, 5), m * h * h);
  EXPECT_FLOAT_EQ(p(6, 6), 0.0f);
  EXPECT_FLOAT_EQ(p(1, 5), -m * h);
  EXPECT_FLOAT_EQ(p(5, 1), -m * h);
  EXPECT_FLOAT_EQ(p(2, 4), m * h);
  EXPECT_FLOAT_EQ(p(4, 2), m * h);
  EXPECT_FLOAT_EQ(p(3, 3), m);
  EXPECT_FLOAT_EQ(p(1, 2), 0.0f);

  // yaw by 90 degrees: surge mass becomes sway mass
  M6 s;
  s(1, 1) = 5.0f;
  const FrameRecord yaw = {0, 0, 0, 0, 0, static_cast<float>(std::numbers::pi / 2)};
  MASS_FRAME_CONVERT2(yaw, s.v, status);
  EXPECT_NEAR(s(1, 1), 0.0f, 1e-5f);
  EXPECT_NEAR(s(2, 2), 5.0f, 1e-5f);

  // a general symmetric matrix stays symmetric
  M6 g;
  for (int i = 1; i <= 6; ++i)
    for (int j = i; j <= 6; ++j) g(i, j) = g(j, i) = 1.0f / static_cast<float>(i + j);
  const FrameRecord any = {1.0f, -2.0f, 0.5f, 0.1f, -0.2f, 0.3f};
  MASS_FRAME_CONVERT2(any, g.v, status);
  for (int i = 1; i <= 6; ++i)
    for (int j = 1; j <= 6; ++j) EXPECT_NEAR(g(i, j), g(j, i), 1e-5f * (1.0f + std::fabs(g(i, j))));
}

TEST(MassFrame, RotationAgreesWithTransformPoint) {
  // inp2int passes negated angles so that R is the rotation TRANSFORM_POINT applies
  const float a1 = 0.3f, a2 = -0.4f, a3 = 0.7f;
  const FrameRecord rec = {0, 0, 0, -a1, -a2, -a3};
  M6 T;
  int status = 0;
  MASS_FRAME_MATRIX2(rec, T.v, status);
  float x = 1.0f, y = 2.0f, z = 3.0f;
  TRANSFORM_POINT(x, y, z, 0, 0, 0, a1, a2, a3, 0);
  const float v[3] = {1, 2, 3};
  for (int i = 1; i <= 3; ++i) {
    const float r = T(i, 1) * v[0] + T(i, 2) * v[1] + T(i, 3) * v[2];
    EXPECT_NEAR(r, i == 1 ? x : (i == 2 ? y : z), 1e-5f);
  }
}

TEST(RigidTransform, InverseAndItsCheck) {
  struct Case {
    const char* name;
    M6 t;
    int status;
  };
  M6 rot;
  rot(1, 2) = -1.0f;
  rot(2, 1) = 1.0f;
  rot(3, 3) = 1.0f;
  rot(4, 5) = -1.0f;
  rot(5, 4) = 1.0f;
  rot(6, 6) = 1.0f;
  M6 bad = M6::identity();
  bad(3, 3) = 2.0f;
  M6 frame;
  int s = 0;
  const FrameRecord rec = {1.0f, 2.0f, -3.0f, 0.2f, 0.1f, -0.5f};
  MASS_FRAME_MATRIX2(rec, frame.v, s);
  const Case cases[] = {{"identity", M6::identity(), 0}, {"yaw90", rot, 0}, {"stretched", bad, -1}, {"frame", frame, 0}};
  for (const Case& c : cases) {
    M6 inv;
    int status = 9;
    INVERT_RIGID_TRANSFORM(c.t.v, inv.v, status);
    EXPECT_EQ(status, c.status) << c.name;
    for (int i = 1; i <= 6; ++i)
      for (int j = 1; j <= 6; ++j) {
        const int bi = (i - 1) / 3, bj = (j - 1) / 3;
        const int ti = 3 * bi + (j - 1) % 3 + 1, tj = 3 * bj + (i - 1) % 3 + 1;
        EXPECT_EQ(inv(i, j), c.t(ti, tj)) << c.name;  // each block transposed in place
      }
  }
}

TEST(RigidBodyMatvec, InertiaLoads) {
  M6 mm;
  for (int i = 1; i <= 6; ++i)
    for (int j = 1; j <= 6; ++j) mm(i, j) = static_cast<float>(i == j ? 10 + i : i - j);
  const M6 I = M6::identity();
  const float vel[6] = {0, 0, 0, 0.1f, 0.2f, 0.3f};
  const float acc[6] = {1, 2, 3, 4, 5, 6};
  float out[6];
  RIGID_BODY_MATVEC(0, mm.v, vel, acc, I.v, I.v, out);
  for (int i = 1; i <= 6; ++i) {
    float s = 0;
    for (int j = 1; j <= 6; ++j) s += mm(i, j) * acc[j - 1];
    EXPECT_FLOAT_EQ(out[i - 1], s);
  }
  // point mass m at (0, 0, 1) turning about z: the centripetal term vanishes
  const float m = 2.0f;
  M6 pm = point_mass(m);
  const FrameRecord below = {0, 0, -1.0f, 0, 0, 0};  // mass at z = 1 seen from z = -1 ... origin shift
  int st = 0;
  MASS_FRAME_CONVERT2(below, pm.v, st);
  const float w[6] = {0, 0, 0, 0, 0, 1.0f};
  const float zero[6] = {};
  RIGID_BODY_MATVEC(1, pm.v, w, zero, I.v, I.v, out);
  for (float o : out) EXPECT_NEAR(o, 0.0f, 1e-5f);
  // the torsional moment alone comes from the second transform
  M6 t2 = I;
  t2(4, 1) = 1.0f;
  float out2[6];
  RIGID_BODY_MATVEC(0, mm.v, vel, acc, I.v, I.v, out);
  RIGID_BODY_MATVEC(0, mm.v, vel, acc, I.v, t2.v, out2);
  for (int i = 0; i < 6; ++i) {
    if (i == 3) {
      EXPECT_NE(out2[i], out[i]);
    } else {
      EXPECT_EQ(out2[i], out[i]);
    }
  }
}

TEST(Inp2int, CutTransformsAndConvertedMatrices) {
  kelvo::FArray<float, 2> pts({1, 3}, {1, 2});
  kelvo::FArray<float, 1> heights({1, 2});
  pts(1, 1) = 1.0f;
  pts(3, 1) = 0.5f;
  pts(1, 2) = 2.0f;
  heights(1) = 3.0f;
  heights(2) = 0.0f;
  M6 body = point_mass(4.0f);
  kelvo::FArray<float, 3> cuts({1, 6}, {1, 6}, {1, 2});
  for (int i = 1; i <= 3; ++i) cuts(i, i, 2) = 1.0f;
  inp2int(0.0f, 0.0f, 1.0f, 0.0f, 0.0f, 0.0f, 2, pts, heights, {body.v, &cuts});
  // body: point mass on the old origin seen from z = 1
  EXPECT_FLOAT_EQ(body(4, 4), 4.0f);
  EXPECT_FLOAT_EQ(body(1, 5), -4.0f);
  EXPECT_FLOAT_EQ(cuts(1, 5, 2), -1.0f);
  // cut 1: the transform about its point with off-diagonal blocks exchanged:
  // upper-right block of T is -S(r), so the lower-left of the stored matrix is -S(r)
  const auto& ct = rigid_body.cut_transform;
  EXPECT_FLOAT_EQ(ct(5, 3, 1), 1.0f);   // -S(r)(2,3) = x0
  EXPECT_FLOAT_EQ(ct(4, 2, 1), 0.5f);   // -S(r)(1,2) = z0
  EXPECT_FLOAT_EQ(ct(1, 5, 1), 0.0f);
  EXPECT_FLOAT_EQ(rigid_body.cut_torsion_transform(4, 2, 1), 3.0f);  // torsion height
  EXPECT_EQ(rigid_body.cut_transform.extent(3), 2);
}
}  // namespace
