// Writers and readers of the base-flow journal records (.jou3, .jou3off and the .jou4 mode
// records).
#include "panel_model/jou3.hpp"

#include <algorithm>
#include <cstddef>
#include <span>

#include "platform/fio.hpp"
#include "panel_model/journals.hpp"
#include "panel_model/panel_model.hpp"

namespace kelvo::panel_model {

// Each call writes or reads one unformatted record in which the values of one unknown or point lie
// together. Writers test every column before they start the record, so a refused one leaves the
// file as it was. Readers of reals go through read_reals, which insists on the exact count, and
// only then split the values into columns. The records carry no tag, so they must be read in the
// order they were written: in .jou3 the base flow, then the checksum.
int write_jou3_record(int unit, int N, const FArray<float, 1>& phi, const FArray<float, 1>& vx,
                      const FArray<float, 1>& vy, const FArray<float, 1>& vz, const FArray<float, 1>& dvxdx,
                      const FArray<float, 1>& dvydy, const FArray<float, 1>& wflux) {
  for (const auto* c : {&phi, &vx, &vy, &vz, &dvxdx, &dvydy, &wflux})
    if (!all_finite(std::span<const float>(c->data(), static_cast<std::size_t>(N)))) return JOU_NOT_FINITE;
  fio::UWriter w(unit);
  for (int l = 1; l <= N; ++l) w << phi(l) << vx(l) << vy(l) << vz(l) << dvxdx(l) << dvydy(l) << wflux(l);
  return w.finish();
}

namespace {
// Reads one record of exactly n reals.
int read_reals(int unit, std::vector<float>& v, std::size_t n, const char* what, std::string& message) {
  // The vector gets its full size first, since that size sets how many reals are asked for from
  // the record.
  v.assign(n, 0.0f);
  fio::UReader r(unit);
  if (n > 0) r >> v;
  // Taken before finish, which ends the record; what is left over shows a record that is too long.
  const long long rest = r.remaining();
  const int ios = r.finish();
  if (ios == fio::ERR_SHORT_RECORD) {
    message = std::string("ERROR: The ") + what + " record holds fewer than " + std::to_string(n) + " values";
    return -3;
  }
  if (ios != 0) {
    message = std::string("ERROR: The ") + what + " record cannot be read: " + fio::last_iomsg();
    return ios;
  }
  if (rest > 0) {
    // The bytes asked for plus those left, over 4 per real: n = 7 with 8 bytes left reports (28 +
    // 8) / 4 = 9 values.
    message = std::string("ERROR: The ") + what + " record holds " +
              std::to_string((static_cast<long long>(n) * 4 + rest) / 4) + " values, expected " + std::to_string(n);
    return -3;
  }
  return 0;
}
}  // namespace

int read_jou3_record(int unit, int N, Jou3Record& r, std::string& message) {
  std::vector<float> v;
  const int ios = read_reals(unit, v, 7 * static_cast<std::size_t>(N), ".jou3 base-flow", message);
  if (ios != 0) return ios;
  // The columns are resized only after a good read, so on failure r keeps its earlier contents.
  for (auto* c : {&r.phi, &r.vx, &r.vy, &r.vz, &r.dvxdx, &r.dvydy, &r.wflux}) c->assign(N, 0.0f);
  for (int l = 0; l < N; ++l) {
    // Seven values to an unknown: the third one (l = 2) starts at v[14].
    const float* p = &v[7 * static_cast<std::size_t>(l)];
    r.phi[l] = p[0];
    r.vx[l] = p[1];
    r.vy[l] = p[2];
    r.vz[l] = p[3];
    r.dvxdx[l] = p[4];
    r.dvydy[l] = p[5];
    r.wflux[l] = p[6];
  }
  return 0;
}

std::uint64_t model_checksum(const Grid& g) {
  std::uint64_t h = 14695981039346656037ULL;
  auto add = [&h](const void* p, std::size_t n) {
    const auto* b = static_cast<const unsigned char*>(p);
    // Works on bytes in memory order, so 0.0 and -0.0 give different sums, and so does the same
    // data in another byte order.
    for (std::size_t i = 0; i < n; ++i) h = (h ^ b[i]) * 1099511628211ULL;
  };
  add(&g.npatch, sizeof g.npatch);
  long nodes = 0;  // the nodes of the sheets as read: (NP1 - 1)(NP2 - 1) a sheet
  for (int p = 1; p <= g.npatch; ++p) {
    // Hashing the counts as well tells apart models that have the same nodes divided differently
    // into sheets.
    add(&g.NP1(p), sizeof(int));
    add(&g.NP2(p), sizeof(int));
    // Spline coefficients outnumber the nodes by one in each direction: a 6 x 5 sheet has 5 * 4 =
    // 20 nodes, hence 60 coordinates.
    nodes += (static_cast<long>(g.NP1(p)) - 1) * (static_cast<long>(g.NP2(p)) - 1);
  }
  // grid_nodes is allocated for maxn nodes, so only the used part is hashed; otherwise the sum
  // would change with the allocation. The minimum keeps the read inside the array.
  const std::size_t n = std::min(g.grid_nodes.size(), static_cast<std::size_t>(3 * nodes));
  add(g.grid_nodes.data(), n * sizeof(float));
  // A sum of 0 is mapped to 1, so that 0 can stand for no checksum.
  return h == 0 ? 1 : h;
}

int write_checksum_record(int unit, std::uint64_t sum) {
  fio::UWriter out(unit);
  out.bytes(&sum, sizeof sum);
  return out.finish();
}

int read_checksum_record(int unit, std::uint64_t& sum, std::string& message) {
  fio::UReader in(unit);
  const long long len = in.remaining();
  // A negative length means there was no record to open. The reader is still finished before 1 is
  // returned, and message is left alone.
  if (len < 0) {
    (void)in.finish();
    return 1;
  }
  // The length is checked before any byte is taken, so sum keeps its value when the record has the
  // wrong size.
  if (len != static_cast<long long>(sizeof sum)) {
    (void)in.finish();
    message = "ERROR: The .jou3 checksum record holds " + std::to_string(len) + " bytes, expected 8";
    return -3;
  }
  in.bytes(&sum, sizeof sum);
  return in.finish();
}

int write_jou3off_record(int unit, int noff, const FArray<float, 1>& phi, const FArray<float, 1>& u,
                         const FArray<float, 1>& v, const FArray<float, 1>& w) {
  for (const auto* c : {&phi, &u, &v, &w})
    if (!all_finite(std::span<const float>(c->data(), static_cast<std::size_t>(noff))))
      return JOU_NOT_FINITE;
  fio::UWriter out(unit);
  for (int i = 1; i <= noff; ++i) out << phi(i) << u(i) << v(i) << w(i);
  return out.finish();
}

int read_jou3off_record(int unit, int noff, std::vector<float>& phi, std::vector<float>& u, std::vector<float>& v,
                        std::vector<float>& w, std::string& message) {
  std::vector<float> all;
  const int ios = read_reals(unit, all, 4 * static_cast<std::size_t>(noff), ".jou3off base-flow", message);
  if (ios != 0) return ios;
  // As in read_jou3_record, the outputs change only once the whole record has been accepted.
  for (auto* c : {&phi, &u, &v, &w}) c->assign(noff, 0.0f);
  for (int i = 0; i < noff; ++i) {
    phi[i] = all[4 * i];
    u[i] = all[4 * i + 1];
    v[i] = all[4 * i + 2];
    w[i] = all[4 * i + 3];
  }
  return 0;
}

// Writes the record of a single mode, without its number; the caller has to keep the modes in
// order.
int write_mode_record(int unit, int N, const FArray<float, 1>& vx, const FArray<float, 1>& vy,
                      const FArray<float, 1>& vz) {
  for (const auto* c : {&vx, &vy, &vz})
    if (!all_finite(std::span<const float>(c->data(), static_cast<std::size_t>(N)))) return JOU_NOT_FINITE;
  fio::UWriter w(unit);
  for (int i = 1; i <= N; ++i) w << vx(i) << vy(i) << vz(i);
  return w.finish();
}

int read_mode_record(int unit, int N, std::vector<float>& dvx, std::vector<float>& dvy, std::vector<float>& dvz,
                     std::string& message) {
  std::vector<float> all;
  const int ios = read_reals(unit, all, 3 * static_cast<std::size_t>(N), ".jou4 mode", message);
  if (ios != 0) return ios;
  for (auto* c : {&dvx, &dvy, &dvz}) c->assign(N, 0.0f);
  for (int i = 0; i < N; ++i) {
    // Three values to an unknown: the second one (i = 1) takes entries 3, 4 and 5.
    dvx[i] = all[3 * i];
    dvy[i] = all[3 * i + 1];
    dvz[i] = all[3 * i + 2];
  }
  return 0;
}

}  // namespace kelvo::panel_model
