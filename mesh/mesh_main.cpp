// Program control of kelvo_mesh and the mesh driver: parameters and patch description in,
// placement of the vessel, wet and dry meshing, the panel models and their geometry files out.
#include <cmath>
#include <cstdio>
#include <filesystem>

#include "mesh/detail.hpp"
#include "mesh/mesh.hpp"
#include "platform/fio.hpp"
#include "platform/stop.hpp"

namespace kelvo::mesh {

MeshData mesh_data;

void lis_line(std::string_view text) {
  fio::Writer w(UNIT_LIS, "*");
  w << text;
  (void)w.finish();
}

void lis_line(std::string_view text, long long number) {
  fio::Writer w(UNIT_LIS, "*");
  w << text << number;
  (void)w.finish();
}

namespace {
// The line as the listing shows it (a leading blank), on stderr.
void to_stderr(std::string_view text, const std::string& number = "") {
  std::string line(" ");
  line += text;
  if (!number.empty()) line += " " + number;
  line += '\n';
  std::fflush(stdout);
  std::fwrite(line.data(), 1, line.size(), stderr);
  std::fflush(stderr);
}
}  // namespace

void err_line(std::string_view text) {
  lis_line(text);
  to_stderr(text);
}

void err_line(std::string_view text, long long number) {
  lis_line(text, number);
  to_stderr(text, std::to_string(number));
}

void remove_written_files() {
  std::vector<std::string>& written = mesh_data.written;
  std::string removed;
  for (const std::string& f : written) {
    std::error_code ec;
    if (std::filesystem::remove(f, ec)) removed += " " + f;
  }
  written.clear();
  if (!removed.empty()) lis_line("The files written by this run have been removed:" + removed);
}

namespace {
std::string trimmed(const std::string& s) {
  const auto e = s.find_last_not_of(' ');
  return e == std::string::npos ? std::string() : s.substr(0, e + 1);
}
}  // namespace

namespace {
// Storage the meshing holds at its peak, estimated from the counts before anything is
// allocated: four node grids of the largest patch size over all patches (the wet and the dry
// grid, the oriented wet parts and the panel model), three reals per node, the work tables of
// the hull meshing and the free-surface block. False, with the counts and the sizes on the
// listing, when that is more than the run may use.
[[nodiscard]] bool mesh_storage_fits(const PlnPatches& pln, const DefaultValues& d) {
  int maxnx = 1, maxnz = 1;
  for (int p = 1; p <= std::min(pln.npatch, MAXPATCH); ++p) {
    maxnx = std::max(maxnx, d.NBX(p) + 1);
    maxnz = std::max(maxnz, d.NBZ(p) + 1);
  }
  const double L = std::max({pln.maxcurv2, pln.maxpts, maxnx, maxnz});
  const double reals = 4.0 * 3.0 * maxnx * maxnz * std::max(pln.npatch, 0) + 3.0 * L * L + 7.0 * L +
                       2.0 * 3.0 * MAXL * MAXL;
  const double bytes = reals * sizeof(float), limit = detail::storage_limit();
  if (bytes <= limit) return true;
  err_line("ERROR: The mesh needs about " + detail::size_text(bytes) + " of storage for " +
           std::to_string(pln.npatch) + " patches of up to NBX = " + std::to_string(maxnx - 1) + " by NBZ = " +
           std::to_string(maxnz - 1) + " panels; the run may use " + detail::size_text(limit));
  return false;
}

// The placed points keep the hull's shape in single precision only while the shifts stay
// within a thousand times the larger of the hull's size and its largest coordinate; a shift
// beyond (a draft of 1e30, say) is refused, naming it.
[[nodiscard]] bool placement_keeps_shape(const PlnPatches& pln, const Placement& pl) {
  float lo[3] = {INFINITY, INFINITY, INFINITY}, hi[3] = {-INFINITY, -INFINITY, -INFINITY}, size = 0.0f;
  for (int p = 1; p <= pln.npatch; ++p)
    for (int k = 1; k <= pln.ncurves(p); ++k)
      for (int j = 1; j <= pln.npts(k, p); ++j) {
        const float c[3] = {pln.x(j, k, p), pln.y(j, k, p), pln.z(j, k, p)};
        for (int a = 0; a < 3; ++a) {
          lo[a] = std::min(lo[a], c[a]);
          hi[a] = std::max(hi[a], c[a]);
          size = std::max(size, std::fabs(c[a]));
        }
      }
  for (int a = 0; a < 3; ++a)
    if (hi[a] >= lo[a]) size = std::max(size, hi[a] - lo[a]);
  if (!(size > 0.0f)) return true;
  for (auto [name, v] : {std::pair<const char*, float>{"DX", pl.DX}, {"DY", pl.DY}, {"DZ", pl.DZ}}) {
    if (std::fabs(v) <= 1000.0f * size) continue;
    err_line(std::string("ERROR: The placement moves the hull by ") + name + " = " + detail::value_text(v) +
             ", more than 1000 times its size " + detail::value_text(size) +
             ", which single precision cannot hold; check DRAFTA, DRAFTF, BASELINE, SINK and the translation");
    return false;
  }
  return true;
}
}  // namespace

// Placement: with USE_TRANSLATION false the origin is the midpoint of the perpendiculars at the
// mean draft (DX = (x_ap + x_fp) / 2, DZ = -SINK); then wet part, dry part, free surface, the
// panel models, their geometry files and the interface files, stopping at the first step that
// fails.
int mesh_driver(MeshData& md) {
  DefaultValues& d = md.d;
  PlnPatches& pln = md.pln;
  if (!d.USE_TRANSLATION) {
    d.DX = (pln.x_ap + pln.x_fp) / 2.0f;
    d.DZ = -d.SINK;
  }
  const Placement pl{d.DX, d.DY, d.DZ, d.HEEL, d.TRIM, d.ROTZ, d.ROTATE_FIRST};
  if (!placement_keeps_shape(pln, pl)) return ST_GEOMETRY;
  if (!mesh_storage_fits(pln, d)) return ST_NO_MEMORY_HULL;
  int st = mesh_hull(pln, pl, d, md.wet_grid);
  if (st < 0) return st;
  bool has_dry = false;
  st = mesh_sheets(pln, d, md.dry_grid, has_dry);
  if (st < 0) return st;
  const OutputNames names = output_names(d.FILPRE);

  TvgModel wet_model;
  st = mesh_fs(pln, d, pl, md.wet_grid, md.deleted_parts, names.tvg, wet_model);
  if (st < 0) return st;
  st = write_tvg(UNIT_TVG, names.tvg, wet_model);
  if (st < 0) return st;
  if (has_dry) {
    st = write_tvg_dry(UNIT_TVG, names.dry_tvg, pln, d, pl, md.dry_grid, md.deleted_parts);
    if (st < 0) return st;
  }
  st = tvg2geo_mesh(UNIT_TVG, names.tvg, UNIT_GEO, names.geo);
  if (st < 0) return st;
  if (has_dry) {
    st = tvg2geo_mesh(UNIT_TVG, names.dry_tvg, UNIT_GEO, names.dry_geo);
    if (st < 0) return st;
  }

  // Interface files, with the placement as the panel model records it.
  TvgModel written;
  st = read_tvg_file(UNIT_TVG, names.tvg, written);
  if (st < 0) return st;
  Placement back = written.placement;
  d.DX = back.DX;
  d.DY = back.DY;
  d.DZ = back.DZ;
  d.HEEL = back.HEEL;
  d.TRIM = back.TRIM;
  d.ROTZ = back.ROTZ;
  d.ROTATE_FIRST = back.ROTATE_FIRST;
  if (has_dry) {
    st = write_fem(UNIT_TVG, names.dry_tvg, UNIT_GEO, panel_model::kHullSheet, 7301, back);
    if (st < 0) return st;
  }
  st = write_fem(UNIT_TVG, names.tvg, UNIT_GEO, panel_model::kHullSheet, 7302, back);
  if (st < 0) return st;
  st = write_fem(UNIT_TVG, names.tvg, UNIT_GEO, panel_model::kFreeSurfaceSheet, 7303, back);
  if (st < 0) return st;
  if (int s = write_fem_hier(names.tvg, UNIT_GEO, 7310, pln.isym); s < 0) return s;
  if (int s = write_fem_hier2(names.tvg, UNIT_GEO, 7320); s < 0) return s;
  // the free surface in the placed frame, shifted back in x only
  d.TRIM = d.DY = d.DZ = d.HEEL = d.ROTZ = 0.0f;
  const Placement x_only{d.DX, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f, d.ROTATE_FIRST};
  return write_fem(UNIT_TVG, names.tvg, UNIT_GEO, panel_model::kFreeSurfaceSheet, 7373, x_only);
}

void MESH_MAIN(const MeshKeys& keys) {
  MeshData& md = mesh_data;
  if (keys.program_start) {
    if (!keys.program_start()) STOP_PROGRAM(1);
  } else {
    fio::OpenSpec spec;
    spec.file = "kelvo_mesh.lis";
    spec.status = "REPLACE";
    spec.action = "WRITE";
    if (fio::OPEN(UNIT_LIS, spec) != 0) STOP_PROGRAM(1);
  }
  if (!keys.baseline_refused.empty()) {
    lis_line("WARNING:");
    lis_line("The argument /BASELINE=" + trimmed(keys.baseline_refused) +
             " is not a number; it is ignored and BASELINE is taken from the defaults file");
  }
  std::string input = trimmed(keys.INPUT), ext_name;
  if (input.empty()) {
    input = "defaults";
    ext_name = "defaultsext";
  }
  std::string output = trimmed(keys.OUTPUT);
  if (output.empty()) output = input;
  std::string mode = trimmed(keys.MODE).substr(0, 5);
  for (char& c : mode)
    if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
  if (mode.empty()) mode = "INTER";
  const bool batch = mode == "BATCH";

  md.mesh_status = get_defaults(input, output, ext_name, md.d);
  DefaultValues& d = md.d;
  if (keys.baseline_given) d.BASELINE = keys.BASELINE;

  if (!batch) {
    lis_line("Give name of pln-file (including extension):");
    d.FILNAM = ask_text(UNIT_STDIN, UNIT_LIS, d.FILNAM);
  } else if (md.mesh_status != 0) {
    err_line("ERROR: Error reading defaults file");
    STOP_PROGRAM(1);
  }
  for (;;) {
    fio::OpenSpec spec;
    spec.file = trimmed(d.FILNAM);
    spec.status = "OLD";
    spec.action = "READ";
    if (fio::OPEN(UNIT_PLN, spec) == 0) break;
    if (batch) {
      err_line("ERROR: Pln-file not found");
      STOP_PROGRAM(1);
    }
    lis_line("Give name of pln-file:");
    bool at_end = false;
    d.FILNAM = ask_text(UNIT_STDIN, UNIT_LIS, d.FILNAM, &at_end);
    if (at_end) {
      err_line("ERROR: Pln-file not found, and standard input has ended");
      STOP_PROGRAM(1);
    }
  }
  const int rs = readgeom(UNIT_LIS, UNIT_PLN, md.pln);
  (void)fio::CLOSE(UNIT_PLN);
  if (rs != 0) STOP_PROGRAM(1);
  PlnPatches& pln = md.pln;
  if (pln.npatch > MAXPATCH) {
    err_line("ERROR: Too many patches");
    err_line("Maximum allowed is", MAXPATCH);
    STOP_PROGRAM(1);
  }
  if (check_pln(pln, trimmed(d.FILNAM)) != 0) STOP_PROGRAM(1);
  md.deleted_parts.assign(static_cast<std::size_t>(std::max(pln.npatch, 0)), 0);
  if (!batch) {
    ask_defaults(UNIT_STDIN, UNIT_LIS, pln.npatch, d);
    if (put_defaults(UNIT_DEFAULTS, output, d) != 0) STOP_PROGRAM(1);
  }
  if (check_defaults(d, pln.npatch) != 0) STOP_PROGRAM(1);

  // Drafts and baseline become a vertical position and a trim (positive bow down).
  d.DRAFTA += d.BASELINE;
  d.DRAFTF += d.BASELINE;
  if (pln.x_fp == pln.x_ap) {
    err_line("ERROR: The aft and fore perpendiculars of the pln-file " + trimmed(d.FILNAM) +
             " are at the same x (they must differ to give the trim); x = " + detail::value_text(pln.x_ap));
    STOP_PROGRAM(1);
  }
  d.TRIM += std::atan((d.DRAFTF - d.DRAFTA) / (pln.x_fp - pln.x_ap));
  d.SINK -= (d.DRAFTA + d.DRAFTF) / 2.0f;
  if (!std::isfinite(d.TRIM) || !std::isfinite(d.SINK)) {
    err_line("ERROR: The drafts DRAFTA = " + detail::value_text(d.DRAFTA) + " and DRAFTF = " +
             detail::value_text(d.DRAFTF) + " (BASELINE included) give no finite trim and sink");
    STOP_PROGRAM(1);
  }

  md.mesh_status = mesh_driver(md);
  if (md.mesh_status < 0) {
    err_line("ERROR: Mesh generation failed, status", md.mesh_status);
    remove_written_files();
    STOP_PROGRAM(1);
  }
  md.written.clear();
  for (int i = 1; i <= pln.npatch; ++i) {
    const int v = md.deleted_parts[i - 1];
    for (int side : {1, -1}) {
      if (v != side && v != 2) continue;
      lis_line("WARNING:");
      lis_line(side == 1 ? "Mesh on wetted area of part no." : "Mesh on dry area of part no.", i);
      lis_line("has been deleted");
    }
  }
  lis_line("FINISHED: SUCCESS");
}

}  // namespace kelvo::mesh
