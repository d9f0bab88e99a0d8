// SETUP_MAIN: the run of kelvo_setup from the program start to "FINISHED: SUCCESS", the
// pre-scan of the panel-model files and the store of the model placement.
#include "setup/setup_main.hpp"

#include <algorithm>
#include <cmath>
#include <ctime>
#include <limits>
#include <new>
#include <sstream>

#include "input/input_files.hpp"
#include "input/kelvo_inp_items.hpp"
#include "panel_model/sheet_kinds.hpp"
#include "platform/file_helpers.hpp"
#include "platform/fio.hpp"
#include "panel_model/bspline_filter.hpp"
#include "platform/stop.hpp"
#include "services/args.hpp"
#include "services/files.hpp"
#include "services/program.hpp"
#include "services/signals.hpp"
#include "services/stores.hpp"
#include "setup/basefl.hpp"
#include "setup/basefl_stage.hpp"
#include "setup/control_surface.hpp"
#include "setup/offbody.hpp"
#include "setup/seteqn1.hpp"
#include "setup/seteqn2.hpp"
#include "setup/seteqn.hpp"

namespace kelvo::setup {

SetupMainModule setup_main_state;
SetupProbe setup_probe;

namespace {

namespace pm = kelvo::panel_model;

constexpr int kMaxUserPoints = 10000;
// Sea-bottom image pairs of the base flow: every pair adds two (four for a half model) image
// points to each of the nb^2 + N nb kernel evaluations. The count the depth rule gives for a
// depth no less than the draft stays far below this for any hull of sensible proportions
// (5 waterline lengths over the depth); beyond it the images add nothing but run time.
constexpr int kMaxKernel = 1000;

std::string trimmed(std::string_view s) {
  const auto n = s.find_last_not_of(" \0", std::string_view::npos, 2);
  return n == std::string_view::npos ? std::string() : std::string(s.substr(0, n + 1));
}

template <class... T>
void lis_line(const T&... items) {
  fio::Writer w(jou_units.listing, "*");
  (w << ... << items);
  (void)w.finish();
}

// Message lines separated by '\n', one listing record each.
void lis_lines(const std::string& text) {
  std::istringstream in(text);
  std::string line;
  while (std::getline(in, line)) lis_line(line);
}

[[noreturn]] void stop_run() { STOP_PROGRAM(1); }

void after_step(SetupStep step) {
  if (setup_probe.after_step != nullptr) setup_probe.after_step(step);
}

float cpu_seconds() { return static_cast<float>(std::clock()) / static_cast<float>(CLOCKS_PER_SEC); }

bool is_zero_name(const std::string& s) { return trimmed(s) == "0"; }

// One panel-model file on the unit: header, then the patch records; every patch's node
// records but those of the last are skipped.
int scan_one(int unit, const std::string& name, int& npatch, long& ntot, int& isym, long& nnodes,
             std::string& message) {
  auto fail = [&](const std::string& what) {
    message = "ERROR: Unable to read the panel-model file " + name + "\n       " + what;
    return -1;
  };
  auto failed_read = [&]() { return fail(fio::last_iomsg()); };
  std::string head;
  {
    fio::Reader r(unit, "(A)");
    r >> fio::chars(head, 80);
    if (r.finish() != 0) return failed_read();
  }
  const bool current = head.compare(0, 7, "Version") == 0 && head.size() >= 11 && head.compare(8, 3, "2.0") == 0;
  if (current) {
    std::string title;
    fio::Reader r(unit, "(A)");
    r >> fio::chars(title, 80);
    if (r.finish() != 0) return failed_read();
  }
  {
    std::string code;
    fio::Reader r(unit, "*");
    r >> isym >> fio::chars(code, 1);
    if (r.finish() != 0) return failed_read();
  }
  {
    fio::Reader r(unit, "*");
    r >> npatch;
    if (r.finish() != 0) return failed_read();
  }
  if (current) {
    float placement[6];
    {
      fio::Reader r(unit, "*");
      r >> std::span<float>(placement, 6);
      if (r.finish() != 0) return failed_read();
    }
    bool order = false;
    fio::Reader r(unit, "*");
    r >> order;
    if (r.finish() != 0) return failed_read();
  }
  if (npatch < 0) return fail("the patch count is " + std::to_string(npatch) + "; expected 0 or more");
  for (int p = 1; p <= npatch; ++p) {
    int n1 = 0, n2 = 0, kp = 0, mp = 0;
    {
      fio::Reader r(unit, "*");
      r >> n1 >> n2 >> kp >> mp;
      if (r.finish() != 0) return failed_read();
    }
    if (n1 < 1 || n2 < 1)
      return fail("patch " + std::to_string(p) + " has " + std::to_string(n1) + " x " + std::to_string(n2) +
                  " elements; expected at least 1 x 1");
    // in 64 bits: element counts near the integer limit must not wrap
    const long nodes = (static_cast<long>(n1) + 1) * (static_cast<long>(n2) + 1);
    ntot += (static_cast<long>(n1) + 2) * (static_cast<long>(n2) + 2);
    nnodes += nodes;
    if (ntot > std::numeric_limits<int>::max())
      return fail("more than " + std::to_string(std::numeric_limits<int>::max()) + " unknowns");
    if (p == npatch) break;
    for (long k = 0; k < nodes; ++k) {
      float x = 0, y = 0, z = 0;
      fio::Reader r(unit, "*");
      r >> x >> y >> z;
      if (r.finish() != 0) return failed_read();
    }
  }
  return 0;
}

// Smallest n >= 1 with n depth >= 5 extent (the kernel count of the finite-depth images).
int kernel_count(float depth, float extent) {
  const float target = 5.0f * extent;
  if (!(target > depth)) return 1;
  const double guess = std::ceil(static_cast<double>(target) / static_cast<double>(depth));
  if (!(guess < 1e9)) return -1;
  int n = std::max(1, static_cast<int>(guess) - 1);
  while (static_cast<float>(n) * depth < target) ++n;
  return n;
}

void open_input_file(const std::string& prefix) {
  fio::OpenSpec spec;
  spec.file = prefix;
  spec.status = "OLD";
  spec.action = "READ";
  spec.form = "FORMATTED";
  if (fio::OPEN(jou_units.input, spec) == 0) return;
  int ios = 0;
  services::OPEN_FILE(jou_units.input, "", prefix, ".inp", "OLD", "FORMATTED", ios);
  if (ios != 0) {
    lis_line("ERROR: Unable to open rundata file");
    stop_run();
  }
}

// Checks of the input items that the main flow relies on, before any work is done.
void check_input(const input::SetupInput& in) {
  if (!(in.ALENGTH > 0.0f) || !std::isfinite(in.ALENGTH)) {
    lis_line("ERROR: Invalid length scale ALENGTH = ", in.ALENGTH);
    lis_line("       Every length is divided by ALENGTH; expected a positive value.");
    stop_run();
  }
  if (in.NOFFUDF < 0 || in.NOFFUDF > kMaxUserPoints) {
    lis_line("ERROR: Invalid number of user off-body points NOFFUDF = ", in.NOFFUDF);
    lis_line("       Expected 0 to ", kMaxUserPoints);
    stop_run();
  }
  if (in.N_KERNEL > kMaxKernel) {
    lis_line("ERROR: Invalid number of sea-bottom image pairs N_KERNEL = ", in.N_KERNEL);
    lis_line("       Expected at most ", kMaxKernel, " (0 or less: set from SEA_DEPTH and the waterline length)");
    stop_run();
  }
  if (check_infmeth(jou_units.listing, in.INFMETH) != 0) stop_run();
  if (check_infnmr(jou_units.listing, in.INFNMR) != 0) stop_run();
  // The border rows of the assemblies other than the default: 0 continuity and equality rows
  // at the sheet boundaries, 1 the vanishing second difference along each sheet's border, 2
  // reserved. Any other value would leave the border rows empty and the system singular.
  if (in.INFBND < 0 || in.INFBND > 2) {
    lis_line("ERROR: Invalid option for INFBND, INFBND = ", in.INFBND);
    lis_line("       Expected 0, 1 or 2.");
    stop_run();
  }
  // The filters are built last: a refinement they cannot take is refused before the work.
  if (in.B_FILTER && (in.H1 < 2 || in.H1 > 10 || in.H2 < 2 || in.H2 > 10)) {
    lis_line("ERROR: The B-spline filter of the free surface (B_FILTER) needs H1 and H2 from 2 to 10;");
    lis_line("       H1 = ", in.H1, ", H2 = ", in.H2);
    stop_run();
  }
}

// The counts of the pre-scan against what the tables and the dense systems can hold, before
// anything is allocated from them: the mirrored tables of IFSBC = 3 double the counts, and the
// assembly keeps one N x N matrix per problem (two with the known-value matrix of the other
// assemblies).
void check_model_size(const input::SetupInput& in, int npatch, int ntot, long nnodes, bool mirrored, int isym) {
  const long factor = mirrored ? 2 : 1;
  const long int_max = std::numeric_limits<int>::max();
  if (factor * ntot > int_max || factor * nnodes > int_max || factor * npatch > int_max) {
    lis_line("ERROR: The panel model " + trimmed(in.FILE_TVG) + " is too large for the tables of the set-up:");
    lis_line("       " + std::to_string(ntot) + " unknowns, " + std::to_string(nnodes) +
             " nodes (doubled by the mirror of IFSBC = 3); at most " + std::to_string(int_max));
    stop_run();
  }
  const double matrices = (isym != 0 ? 2.0 : 1.0) * (in.INFORDER == 1 ? 1.0 : 2.0);
  const double bytes = matrices * static_cast<double>(ntot) * static_cast<double>(ntot) * sizeof(float);
  if (const double memory = pm::physical_memory(); memory > 0 && bytes > memory) {
    std::ostringstream gb;
    gb.precision(3);
    gb << bytes / 1e9 << " GB, more than the " << memory / 1e9 << " GB";
    lis_line("ERROR: The panel model " + trimmed(in.FILE_TVG) + " has " + std::to_string(ntot) + " unknowns:");
    lis_line("       its equation systems need " + gb.str() + " of memory of this machine.");
    stop_run();
  }
}

void allocate_model(int npatch, int ntot, long nnodes, bool mirrored) {
  pm::GridDims d;
  d.nmot = jou_units.nmot;
  d.maxsh = mirrored ? 2 * npatch : npatch;
  d.maxn = static_cast<int>((mirrored ? 2 : 1) * nnodes);
  d.ntot = ntot;
  d.isym = mirrored ? 1 : 0;
  d.npan_dry = 0;
  d.npan = (mirrored ? 2 : 1) * ntot;
  try {
    pm::allocate_grid(pm::grid, d);
  } catch (const std::bad_alloc&) {
    lis_line("ERROR: Insufficient memory for allocation of", " arrays.");
    stop_run();
  }
  setup_main_state.maxsh = d.maxsh;
}

// A model without a wet hull panel (an interior element of a hull patch with its collocation
// point below the calm-water plane) has nothing to compute loads on: a hull meshed away or
// placed above the water would otherwise be set up as free surface alone.
void check_wet_hull(const input::SetupInput& in, const pm::Grid& g) {
  int off = 0;
  for (int p = 1; p <= g.npatch; ++p) {
    if (g.KP(p) == panel_model::kHullSheet)
      for (int k = off + 1; k <= off + g.NP(p); ++k)
        if (g.indom(k) != 0 && g.xct(3, k) < 0.0f) return;
    off += g.NP(p);
  }
  lis_line("ERROR: The panel model " + trimmed(in.FILE_TVG) + " has no wet hull panel:");
  lis_line("       no interior element of a hull patch (type 2) lies below the calm-water plane.");
  stop_run();
}

void read_model(const input::SetupInput& in) {
  const std::string tvg = trimmed(in.FILE_TVG);
  pm::TvgResult r;
  if (is_zero_name(in.FILE_FS)) {
    fio::OpenSpec spec;
    spec.file = tvg;
    spec.status = "OLD";
    spec.action = "READ";
    spec.form = "FORMATTED";
    if (fio::OPEN(jou_units.tvg, spec) != 0) {
      lis_line("ERROR: Unable to open mesh tvg file");
      lis_line(in.FILE_TVG);
      stop_run();
    }
    pm::READ_TVG(pm::grid, jou_units.tvg, in.ALENGTH, r);
  } else {
    pm::READ_TVG_PAIR(pm::grid, jou_units.tvg, tvg, trimmed(in.FILE_FS), in.ALENGTH, r);
  }
  (void)fio::CLOSE(jou_units.tvg);
  if (pm::write_tvg_report(jou_units.listing, r) != 0) stop_run();
  setup_main_state.ntail = r.tail_count;
  setup_main_state.model_checksum = pm::model_checksum(pm::grid);
}

// User off-body points: input length unit to the computation frame; a point within 0.001
// (input length unit) of the calm-water plane is put on it.
void place_user_points(input::SetupInput& in) {
  const pm::MeshTransform& t = pm::grid.mesh_transform;
  for (int i = 1; i <= in.NOFFUDF; ++i) {
    in.XOFF(i) /= in.ALENGTH;
    in.YOFF(i) /= in.ALENGTH;
    in.ZOFF(i) /= in.ALENGTH;
    pm::TRANSFORM_POINT(in.XOFF(i), in.YOFF(i), in.ZOFF(i), t.x0, t.y0, t.z0, t.angle_x, t.angle_y, t.angle_z,
                        t.rotate_first);
    if (std::fabs(in.ZOFF(i)) < 0.001f / in.ALENGTH) in.ZOFF(i) = 0.0f;
  }
}

constexpr const char* kJouExt[5] = {".jou1", ".jou1a", ".jou2", ".jou3", ".jou4"};
constexpr const char* kJouOffExt[5] = {".jou1off", ".jou1aoff", ".jou2off", ".jou3off", ".jouxoff"};

std::string upper(std::string s) {
  for (char& c : s)
    if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
  return s;
}

// Opens the journals of one set for writing under their temporary names (the guard renames
// them when the run has succeeded). FILESTATUS keeps its meaning for the final names: NEW
// refuses a journal that exists, before any file is made; REPLACE and UNKNOWN replace it.
void open_staged(JournalGuard& guard, const int (&units)[5], const char* const (&ext)[5], const char* what) {
  const input::SetupInput& in = *setup_main_state.input;
  const std::string status = upper(trimmed(in.FILESTATUS));
  auto fail = [&](const std::string& reason) {
    lis_line(std::string("ERROR: Could not open ") + what);
    lis_line("       " + reason);
    stop_run();
  };
  if (status != "NEW" && status != "REPLACE" && status != "UNKNOWN")
    fail("FILESTATUS = '" + trimmed(in.FILESTATUS) + "': expected NEW, OLD, REPLACE or UNKNOWN");
  std::string names[5];
  for (int k = 0; k < 5; ++k) {
    names[k] = journal_name(in.FILEJOU, ext[k]);
    if (status == "NEW" && fio::INQUIRE_FILE(names[k]).exists)
      fail(names[k] + " exists and FILESTATUS = 'NEW' does not replace it");
  }
  for (int k = 0; k < 5; ++k) {
    fio::OpenSpec spec;
    spec.file = guard.stage(names[k]);
    spec.status = "REPLACE";
    spec.form = "UNFORMATTED";
    guard.watch_unit(units[k]);
    if (fio::OPEN(units[k], spec) != 0) fail(fio::last_iomsg());
  }
}

void open_journals(JournalGuard& guard) {
  SetupMainModule& st = setup_main_state;
  const input::SetupInput& in = *st.input;
  const bool old = upper(trimmed(in.FILESTATUS)) == "OLD";
  const int units[5] = {jou_units.jou1, jou_units.jou1a, jou_units.jou2, jou_units.jou3, jou_units.jou4};
  const int off_units[5] = {jou_units.jou1off, jou_units.jou1aoff, jou_units.jou2off, jou_units.jou3off,
                            jou_units.jouxoff};
  if (!old) {
    open_staged(guard, units, kJouExt, "jou-file");
    if (st.noff > 0) open_staged(guard, off_units, kJouOffExt, "offbody point jou-file");
    return;
  }
  // Existing journals, opened for reading: never watched, never removed.
  int ierr = 0;
  input::OPEN_JOU_FILES(jou_units.listing, units, in.FILEJOU, 1, in.FILESTATUS, ierr);
  if (ierr < 0) {
    lis_line("ERROR: Could not open jou-file");
    lis_line("       " + fio::last_iomsg());
    stop_run();
  }
  if (st.noff <= 0) return;
  int ioff = 0;
  input::OPEN_JOU_FILES_OFF(jou_units.listing, off_units, in.FILEJOU, in.FILESTATUS, ierr, ioff);
  if (ierr < 0) {
    lis_line("ERROR: Could not open offbody point jou-file");
    lis_line("       " + fio::last_iomsg());
    stop_run();
  }
}

// The filter of one sheet, built and written with the set-up program's wording of the messages.
void write_filter(int lis, int h1, int h2, int np1, int np2, float eps, int unit, const std::string& file) {
  pm::BsplineFilter filter;
  pm::create_bspline_filter_2D(lis, h1, h2, np1, np2, eps, filter, pm::FilterWording::setup);
  pm::write_bspline_filter_2D(lis, unit, file, filter, pm::FilterWording::setup);
}

void write_filter_files(JournalGuard& guard) {
  SetupMainModule& st = setup_main_state;
  const input::SetupInput& in = *st.input;
  const pm::Grid& g = pm::grid;
  const float t0 = cpu_seconds();
  int nfs = 0;
  for (int k = 1; k <= st.npatch; ++k)
    if (g.KP(k) == panel_model::kFreeSurfaceSheet) ++nfs;
  if (nfs > MAX_FILTER_FILES) {
    lis_line("ERROR: Too many free-surface sheets for the filter file names: ", nfs);
    lis_line("       The names number the filters 05 to 99, so at most ", MAX_FILTER_FILES, " sheets fit.");
    stop_run();
  }
  st.filter_files.clear();
  int j = 0;
  for (int k = 1; k <= st.npatch; ++k) {
    if (g.KP(k) != panel_model::kFreeSurfaceSheet) continue;
    ++j;
    const int unit = GET_FREE_UNIT();
    const std::string name = filter_file_name(in.FILEJOU, j);
    st.filter_files.push_back(name);
    write_filter(jou_units.listing, in.H1, in.H2, g.NP1(k), g.NP2(k), -0.001f, unit, guard.stage(name));
    after_step(SetupStep::filter);
  }
  if (const int ios = write_filter_list(jou_units.jou2, st.filter_files); ios != 0)
    stop_after_journal_write(jou_units.listing, "SETUP", jou_units.jou2, ios);
  const float t1 = cpu_seconds();
  lis_line("Cpu time used for creating b-spline filter", t1 - t0);
}

void close_journals() {
  const SetupMainModule& st = setup_main_state;
  std::vector<int> units = {jou_units.jou1, jou_units.jou1a, jou_units.jou2, jou_units.jou3, jou_units.jou4};
  if (st.noff > 0)
    units.insert(units.end(), {jou_units.jou1off, jou_units.jou1aoff, jou_units.jou2off, jou_units.jou3off,
                               jou_units.jouxoff});
  // A journal whose last records cannot be written out is not complete.
  for (int u : units)
    if (const int ios = fio::CLOSE(u); ios != 0) stop_after_journal_write(jou_units.listing, "SETUP", u, ios);
}

}  // namespace

int scan_tvg_dims(int unit, std::string_view fs_file, int& npatch, int& ntot, int& isym, long& nnodes,
                  std::string& message) {
  npatch = ntot = 0;
  nnodes = 0;
  message.clear();
  const std::string hull = fio::INQUIRE_UNIT(unit).name;
  long sum = 0;
  int nhull = 0;
  const int hull_status = scan_one(unit, hull, nhull, sum, isym, nnodes, message);
  (void)fio::CLOSE(unit);
  if (hull_status != 0) return -1;
  const std::string fs = trimmed(fs_file);
  if (fs == "0") {
    npatch = nhull;
    ntot = static_cast<int>(sum);
    return 0;
  }
  fio::OpenSpec spec;
  spec.file = fs;
  spec.status = "OLD";
  spec.action = "READ";
  spec.form = "FORMATTED";
  if (fio::OPEN(unit, spec) != 0) {
    message = "ERROR: Unable to open free-surface tvg file\n" + fs + "\n" + fio::last_iomsg();
    return -1;
  }
  int nfs = 0;
  if (scan_one(unit, fs, nfs, sum, isym, nnodes, message) != 0) return -1;
  npatch = nhull + nfs;
  ntot = static_cast<int>(sum);
  return 0;
}


SeteqnArgs run_seteqn_args(int lis, int infinvs) {
  const SetupMainModule& st = setup_main_state;
  SeteqnArgs a;
  a.lis = lis;
  a.jou1 = jou_units.jou1;
  a.jou1a = jou_units.jou1a;
  a.jou2 = jou_units.jou2;
  a.jou4 = jou_units.jou4;
  a.isym = st.isym;
  a.npatch = st.npatch;
  a.ntot = st.ntot;
  a.ispline = &st.input->ISPLINE(0);
  a.infmeth = st.input->INFMETH;
  a.infinvs = infinvs;
  a.sea_depth = st.sea_depth;
  return a;
}

void set_mesh_transform(float x0, float y0, float z0, float angle1, float angle2, float angle3, bool order) {
  setup_main_state.placement = {x0, y0, z0, angle1, angle2, angle3, order};
}

void transform_point(float p[3]) {
  const ModelPlacement& m = setup_main_state.placement;
  pm::TRANSFORM_POINT(p[0], p[1], p[2], m.x0, m.y0, m.z0, m.angle1, m.angle2, m.angle3, m.order);
}

void attach_influence_grid() {
  SetupMainModule& st = setup_main_state;
  pm::Grid& g = pm::grid;
  // Reference length and area of every element, as the panel-velocity kernel scales them.
  const long slots = static_cast<long>(g.xct.extent(2));
  st.panel_ref.resize(2, slots);
  for (long k = 1; k <= slots; ++k) {
    st.panel_ref(1, k) = 1.0f;
    st.panel_ref(2, k) = g.panel_moments(1, k);
  }
  InfluenceGrid& v = st.influence_view;
  v = grid_influence_view(g, st.panel_ref);
  influence_attach(v);
}

void SETUP_MAIN() {
  setup_main_state = SetupMainModule{};
  SetupMainModule& st = setup_main_state;
  const int lis = jou_units.listing;

  // Program start: banner texts, standard units, file prefix, listing.
  services::ProgramTexts texts;
  services::PROGRAM_IDENT("kelvo_setup", texts);
  int in_unit = jou_units.input, lis_unit = jou_units.listing;
  services::STD_UNITS(1, in_unit, lis_unit);
  std::string value;
  int arg_status = 0;
  services::GetArgValue("INPUT", value, arg_status, 200);
  st.prefix = trimmed(value);
  if (st.prefix.empty()) st.prefix = "setup";
  services::put_key("OUTNAME", st.prefix + ".LIS");
  int start_status = 0;
  services::PROGRAM_START(texts, "SHORT", start_status);
  if ((start_status & 1) == 0) {
    services::PROGRAM_STOP(texts.id);
    stop_run();
  }
  // SIGTERM and SIGINT end the run with the listing's last line, the unfinished journals gone.
  services::install_interrupt_handler(lis);
  struct InterruptScope {
    ~InterruptScope() { services::remove_interrupt_handler(); }
  } interrupt_scope;

  // Namelist input: a file named like the prefix is preferred to <prefix>.inp.
  CHECK_INPUT_FILE(st.prefix + ".inp", lis);
  open_input_file(st.prefix);
  {
    fio::OpenSpec spec;
    spec.file = "setup_nml.log";
    spec.status = "REPLACE";
    spec.form = "FORMATTED";
    if (fio::OPEN(jou_units.nml_log, spec) != 0) {
      lis_line("ERROR: Unable to open file: ", "setup_nml.log");
      stop_run();
    }
  }
  input::SetupInput& in = st.input.emplace();
  in.XOFF.fill(0.0f);
  in.YOFF.fill(0.0f);
  in.ZOFF.fill(0.0f);
  input::GET_INPUT_SETUP(jou_units.input, jou_units.nml_log, in);
  (void)fio::CLOSE(jou_units.nml_log);
  check_input(in);
  float& depth = input::namelist_module.SEA_DEPTH;
  if (depth != 0.0f || std::isnan(depth)) depth /= in.ALENGTH;
  st.sea_depth = depth;

  // Sizes from the pre-scan, then the grid.
  {
    fio::OpenSpec spec;
    spec.file = trimmed(in.FILE_TVG);
    spec.status = "OLD";
    spec.action = "READ";
    spec.form = "FORMATTED";
    if (fio::OPEN(jou_units.tvg, spec) != 0) {
      lis_line("ERROR: Unable to open mesh tvg file");
      lis_line(in.FILE_TVG);
      stop_run();
    }
  }
  long nnodes = 0;
  std::string scan_message;
  if (scan_tvg_dims(jou_units.tvg, in.FILE_FS, st.npatch, st.ntot, st.isym, nnodes, scan_message) != 0) {
    (void)fio::CLOSE(jou_units.tvg);
    lis_lines(scan_message);
    stop_run();
  }
  (void)fio::CLOSE(jou_units.tvg);
  if (st.ntot <= 0) {
    lis_line("ERROR: The panel model " + trimmed(in.FILE_TVG) + " has no sheets, so there is no equation to set up.");
    stop_run();
  }
  const bool mirrored = in.IFSBC == 3 && st.isym == 1;
  check_model_size(in, st.npatch, st.ntot, nnodes, mirrored, st.isym);
  allocate_model(st.npatch, st.ntot, nnodes, mirrored);
  read_model(in);
  pm::Grid& g = pm::grid;
  st.npatch = g.npatch;
  st.ntot = g.ntot;
  st.isym = g.isym;
  pm::COUNT_PANEL_TYPES(g, g.types);
  attach_influence_grid();
  check_wet_hull(in, g);

  // Model summary.
  pm::STATIC(g, 0, 0, 0, st.hydro);
  const float draught = st.hydro.draft;
  if (st.sea_depth > 0.0f && st.sea_depth < draught) {
    lis_line("ERROR: The water depth SEA_DEPTH = ", st.sea_depth * in.ALENGTH, " is less than the draft of the model, ",
             draught * in.ALENGTH);
    lis_line("       The hull would reach below the sea bottom.");
    stop_run();
  }
  if (in.NOFFUDF > 0) place_user_points(in);
  if (pm::WRITE_GRID_INFO(lis, g) != 0) stop_run();
  if (pm::WRITE_PRINCIPAL_PARTICULARS(lis, st.hydro, g.waterline_xmax - g.waterline_xmin, g.mesh_transform,
                                      in.ALENGTH) != 0)
    stop_run();

  // Control surface and off-body points.
  st.noff = 0;
  st.nev = 0;
  if (in.INFWADD == 1) {
    if (in.CSNOELM(3) <= 1) {
      const pm::MeshTransform& t = g.mesh_transform;
      set_mesh_transform(t.x0, t.y0, t.z0, t.angle_x, t.angle_y, t.angle_z, t.rotate_first);
    }
    control_surface_stage(lis, in, draught);
    after_step(SetupStep::control_surface);
  }
  if (in.NOFFUDF > 0 || in.INFWADD > 0) {
    offbody_points_stage(lis, in, g.waterline_xmax, g.waterline_xmin, st.noff, st.nev);
    after_step(SetupStep::offbody_points);
  }

  // Journals; until the run completes the guard removes every journal it opened.
  JournalGuard guard;
  open_journals(guard);

  lis_line("Setting up the boundary integral equation ...");
  if (in.INFORDER == 1) {
    SETEQN(run_seteqn_args(lis, in.INFINVS));
  } else if (in.INFORDER == 0) {
    assembly_elements_stage(lis, in.INFBND, in.INFINVS);
  } else {
    assembly_continuity_stage(lis, in.INFBND, in.INFINVS);
  }
  after_step(SetupStep::assembly);
  if (st.nev > 0) {
    lis_line("Setting up off-body kinematics ...");
    offbody_rows_stage(lis);
    after_step(SetupStep::offbody_rows);
  }

  lis_line("Solving for the base-flow...");
  st.n_kernel = in.N_KERNEL;
  if (st.sea_depth > 0.0f) {
    if (st.n_kernel < 1) {
      st.n_kernel = kernel_count(st.sea_depth, g.waterline_xmax - g.waterline_xmin);
      if (st.n_kernel < 1 || st.n_kernel > kMaxKernel) {
        lis_line("ERROR: The water depth SEA_DEPTH is too small against the waterline length for the");
        lis_line("       sea-bottom images (at most ", kMaxKernel, " pairs): SEA_DEPTH / ALENGTH = ", st.sea_depth);
        stop_run();
      }
      lis_line(" n_kernel", st.n_kernel);
    }
  } else {
    st.n_kernel = 0;
  }
  in.N_KERNEL = st.n_kernel;
  base_flow_stage(lis, in, st.n_kernel, st.sea_depth);
  after_step(SetupStep::base_flow);
  if (st.noff > 0) {
    offbody_journal_stage(jou_units.jouxoff, in.INFWADD, st.isym);
    after_step(SetupStep::offbody_journal);
  }
  if (in.B_FILTER) write_filter_files(guard);

  close_journals();
  if (std::string message; guard.commit(message) != 0) {
    lis_line("ERROR: The journals of the run cannot be given their final names:");
    lis_line("       " + message);
    stop_run();
  }
  lis_line("Setup completed successfully.");
  lis_line("FINISHED: SUCCESS");
}

}  // namespace kelvo::setup
