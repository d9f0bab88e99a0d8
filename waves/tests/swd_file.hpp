#pragma once
// Test writer of SWD files (little-endian C stream, format 100) for the shape classes the
// reader takes, and the closed form of one Airy component in the caller's frame.
#include <array>
#include <cmath>
#include <complex>
#include <cstdint>
#include <fstream>
#include <functional>
#include <string>
#include <vector>

namespace swd_test {

using C = std::complex<double>;

struct Airy {
  double A = 1.0, k = 0.1, gamma = 0.0, delta = 0.0, d = -1.0, g = 9.81;
  [[nodiscard]] double omega() const { return std::sqrt(g * k * (d > 0 ? std::tanh(k * d) : 1.0)); }
  // Z(z) and dZ/dz
  void vertical(double z, double& Z, double& Zp) const {
    if (d > 0) {
      Z = std::cosh(k * (z + d)) / std::cosh(k * d);
      Zp = k * std::sinh(k * (z + d)) / std::cosh(k * d);
    } else {
      Z = std::exp(k * z), Zp = k * Z;
    }
  }
  // the temporal amplitudes at file time t: h, dh/dt, c, dc/dt
  void amplitudes(double t, C& h, C& ht, C& c, C& ct) const {
    const double w = omega();
    h = A * std::polar(1.0, w * t + delta);
    ht = C(0.0, w) * h;
    c = C(0.0, g * A / w) * std::polar(1.0, w * t + delta);
    ct = -g * h;
  }
};

// The kinematics of one component at a caller point: the file frame is reached by
// x = x0 + xa cos b + ya sin b, y = y0 - xa sin b + ya cos b, t = ta + t0.
struct Frame {
  double x0 = 0, y0 = 0, t0 = 0, beta_deg = 0;
};

struct Kin {
  double eta, phi, phit, slope[2], vel[3], acc[3];
};

inline Kin closed_form(const Airy& w, const Frame& f, double xa, double ya, double z, double ta) {
  const double b = f.beta_deg * M_PI / 180.0, cb = std::cos(b), sb = std::sin(b);
  const double x = f.x0 + xa * cb + ya * sb, y = f.y0 - xa * sb + ya * cb, t = ta + f.t0;
  const double kx = w.k * std::cos(w.gamma), ky = w.k * std::sin(w.gamma), om = w.omega();
  const double th = om * t - kx * x - ky * y + w.delta;
  double Z = 0, Zp = 0;
  w.vertical(z, Z, Zp);
  const double pa = w.g * w.A / om;
  Kin r{};
  r.eta = w.A * std::cos(th);
  r.phi = -pa * Z * std::sin(th);
  r.phit = -w.g * w.A * Z * std::cos(th);
  const double ex = w.A * kx * std::sin(th), ey = w.A * ky * std::sin(th);
  const double u = pa * Z * kx * std::cos(th), v = pa * Z * ky * std::cos(th), wz = -pa * Zp * std::sin(th);
  const double ax = -w.g * w.A * Z * kx * std::sin(th), ay = -w.g * w.A * Z * ky * std::sin(th);
  const double az = -w.g * w.A * Zp * std::cos(th);
  r.slope[0] = ex * cb - ey * sb, r.slope[1] = ex * sb + ey * cb;
  r.vel[0] = u * cb - v * sb, r.vel[1] = u * sb + v * cb, r.vel[2] = wz;
  r.acc[0] = ax * cb - ay * sb, r.acc[1] = ax * sb + ay * cb, r.acc[2] = az;
  return r;
}

// A file's header items and its amplitudes per step.
struct File {
  float magic = 37.0221f;
  int fmt = 100, shp = 1, amp = 1;
  std::string prog = "kelvo test writer", date = "2027-01-01", cid = "one component";
  float grav = 9.81f, lscale = 1.0f;
  int nstrip = 0, nsteps = 1;
  float dt = 0.1f;
  int order = 1;
  int n = 0, nx = 0, ny = 0;
  float dk = 0, dkx = 0, dky = 0, d = -1.0f;
  std::vector<std::array<float, 4>> airy;  // shape 6: amplitude, wave number, direction, phase
  // shape 3: the sea floor
  int nh = 0, nsf = 1;
  // fills h, ht, c, ct (each of the step's value count) at step i (time i dt)
  std::function<void(int, double, std::vector<C>&, std::vector<C>&, std::vector<C>&, std::vector<C>&)> steps;

  [[nodiscard]] int values() const { return (shp == 4 || shp == 5) ? (2 * ny + 1) * (nx + 1) : n + 1; }

  // Writes the file; drop_bytes cuts that many bytes off its end.
  void write(const std::string& path, std::size_t drop_bytes = 0) const {
    std::string b;
    auto put = [&](const void* p, std::size_t len) { b.append(static_cast<const char*>(p), len); };
    auto i32 = [&](int v) { const std::int32_t x = v; put(&x, 4); };
    auto f32 = [&](float v) { put(&v, 4); };
    auto chars = [&](std::string s, std::size_t len) { s.resize(len, ' '); put(s.data(), len); };
    f32(magic), i32(fmt), i32(shp), i32(amp);
    chars(prog, 30), chars(date, 20);
    i32(static_cast<int>(cid.size())), chars(cid, cid.size());
    f32(grav), f32(lscale), i32(nstrip), i32(nsteps), f32(dt), i32(order);
    switch (shp) {
      case 1: i32(n), f32(dk); break;
      case 2: i32(n), f32(dk), f32(d); break;
      case 3:
        i32(n), i32(nh), f32(dk), i32(0), i32(nsf);
        for (int i = 0; i < 2 * nsf; ++i) f32(-30.0f);
        break;
      case 4: i32(nx), i32(ny), f32(dkx), f32(dky); break;
      case 5: i32(nx), i32(ny), f32(dkx), f32(dky), f32(d); break;
      case 6:
        i32(static_cast<int>(airy.size())), f32(d);
        for (const auto& a : airy)
          for (float v : a) f32(v);
        break;
      default: break;
    }
    if (shp != 6 && steps) {
      const int nv = values();
      for (int i = 0; i < nsteps; ++i) {
        std::vector<C> h(nv), ht(nv), c(nv), ct(nv);
        steps(i, i * static_cast<double>(dt), h, ht, c, ct);
        auto field = [&](const std::vector<C>& v) {
          for (const C& z : v) f32(static_cast<float>(z.real())), f32(static_cast<float>(z.imag()));
        };
        field(h), field(ht);
        if (amp < 3) field(c), field(ct);
        if (shp == 3 && amp < 3 && nsf > 1)
          for (int j = 0; j < 4 * (nh + 1); ++j) f32(0.0f);
      }
    }
    b.resize(b.size() - std::min(drop_bytes, b.size()));
    std::ofstream(path, std::ios::binary).write(b.data(), static_cast<std::streamsize>(b.size()));
  }
};

// A file of one component: mode j of a long-crested shape (1, 2) or mode (jy, jx) of a
// short-crested one (4, 5), from the Airy component w at the steps' times.
inline File one_mode(int shp, const Airy& w, int jx, int jy, int nsteps, float dt) {
  File f;
  f.shp = shp, f.nsteps = nsteps, f.dt = dt, f.grav = static_cast<float>(w.g);
  f.d = static_cast<float>(w.d);
  int slot = jx;
  if (shp == 1 || shp == 2) {
    f.n = jx + 3;
    f.dk = static_cast<float>(w.k / jx);
  } else {
    f.nx = jx + 2, f.ny = std::abs(jy) + 1;
    const double kx = w.k * std::cos(w.gamma), ky = w.k * std::sin(w.gamma);
    f.dkx = static_cast<float>(kx / jx), f.dky = static_cast<float>(ky / jy);
    slot = (jy + f.ny) + (2 * f.ny + 1) * jx;
  }
  f.steps = [w, slot](int, double t, std::vector<C>& h, std::vector<C>& ht, std::vector<C>& c, std::vector<C>& ct) {
    w.amplitudes(t, h[slot], ht[slot], c[slot], ct[slot]);
  };
  return f;
}

}  // namespace swd_test
