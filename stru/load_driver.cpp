// The load-transfer driver: one load interface file per superelement type.
#include "stru/load_driver.hpp"

#include <algorithm>
#include <array>
#include <limits>
#include <map>
#include <memory>
#include <new>
#include <cmath>
#include <string>
#include <vector>

#include "database/records.hpp"
#include "interface_files/decodt.hpp"
#include "interface_files/element_geometry.hpp"
#include "interface_files/geometry_access.hpp"
#include "platform/fio.hpp"
#include "platform/rounded_pi.hpp"
#include "services/date_record.hpp"
#include "services/files.hpp"
#include "services/load_names.hpp"
#include "services/text.hpp"
#include "stru/hydro_results.hpp"
#include "stru/ktf_record.hpp"
#include "stru/loaded_faces.hpp"
#include "stru/rigid_body_loads.hpp"
#include "stru/tank_loads.hpp"
#include "stru/staged_files.hpp"
#include "stru/structural_model.hpp"
#include "stru/stru_input.hpp"
#include "stru/td_results.hpp"

namespace kelvo::stru {

namespace ifl = kelvo::interface_files;

namespace {

constexpr int kListing = STRU_LISTING_UNIT;
// A wave length at or below this is treated as no wave: the load-case table does not count it and
// the table of load sums leaves its period blank.
constexpr float kShortWave = 1.0e-5F;

void line(const std::string& text) { (void)fio::write_line(kListing, " " + text); }

// The first line of every failure report of the driver.
void failure_head(int status) {
  line("");
  line("");
  fio::Writer w(kListing, "(4X,A,I3)");
  w << "*** ERROR IN ROUTINE LFVOLU. IERR =" << status;
  (void)w.finish();
}

void failure_value(const std::string& text, int value) {
  fio::Writer w(kListing, "(A,I3)");
  w << text << value;
  (void)w.finish();
}

std::string unit_kind(bool formatted) { return formatted ? "FORMATTED" : "UNFORMATTED"; }

// The line after a failure report that names the load file and the cause.
void file_line(const std::string& name) { line("       LOAD FILE " + name + ": " + fio::last_iomsg()); }

// Everything the driver keeps while it walks the hierarchy.
struct Walk {
  const DriverOptions& o;
  LoadFile file;
  int type = 0;
  std::vector<float> buffer = std::vector<float>(16, 0.0F);
  std::string file_name;   // the load file, its final name

  // Writes one record of count values; status -5 with its report when the write fails.
  int put(const std::string& name, std::vector<float> values, int count) {
    // PUT_KTF_RECORD writes its padding zeros into the values themselves, so the vector must have
    // room for them first: a count of 9 needs 12 places. The vector is taken by value, which keeps
    // the caller's copy as it was.
    values.resize(std::max<std::size_t>(values.size(), ((count + 3) / 4) * 4), 0.0F);
    int st = 0;
    PUT_KTF_RECORD(file.unit, file.formatted, name, values, count, file.lines, st);
    return st == 0 ? 0 : write_failure(name, st);
  }

  // The report of a record that could not be written; status -5.
  int write_failure(const std::string& name, int st) {
    // Also serves records that other routines wrote (DATE, BRIGAC, BEUSLO). The I/O status st goes
    // to the listing only; the caller gets DRIVER_WRITE whatever the cause was.
    failure_head(DRIVER_WRITE);
    {
      fio::Writer w(kListing, "(A,A,A,A,I4)");
      w << "        ERROR WRITING " << name << "-CARD ON " << unit_kind(file.formatted) + " UNIT" << file.unit;
      (void)w.finish();
    }
    {
      fio::Writer w(kListing, "(A,I4,A,I3)");
      w << "              LINO =" << file.lines << " IER =" << st;
      (void)w.finish();
    }
    file_line(file_name);
    return DRIVER_WRITE;
  }

  void unit_line(const std::string& what, int status_value) {
    // The word passed in also picks the status shown in the heading, so it must be exactly OPENING
    // for an open failure; any other text is reported as a close failure. The caller still has to
    // set the result status itself.
    failure_head(what == "OPENING" ? DRIVER_OPEN : DRIVER_CLOSE);
    {
      fio::Writer w(kListing, "(A,A,I4)");
      w << "        ERROR " + what + " LOAD FILE FOR SUPERELEMENT" << " NUMBER:" << type;
      (void)w.finish();
    }
    {
      fio::Writer w(kListing, "(14X,A,I4,A,I3)");
      w << "ON " + unit_kind(file.formatted) + " UNIT" << file.unit << ", IOS =" << status_value;
      (void)w.finish();
    }
    file_line(file_name);
  }
};

// The pressures of the frequency-domain results as the element writers take them.
FrequencyPressures frequency_pressures() {
  const HydroResults& h = hydro_results;
  FrequencyPressures p;
  p.nw = h.nfreq;
  p.nh = h.nheading;
  // The arrays get at least one place in each direction even when there are no results. The loops
  // below run to the real counts, so such a spare place is not filled from the results.
  const int entries = std::max(h.entries, 1);
  p.pr = FArray<float, 3>({1, entries}, {1, std::max(p.nw, 1)}, {1, std::max(p.nh, 1)});
  p.pi = FArray<float, 3>({1, entries}, {1, std::max(p.nw, 1)}, {1, std::max(p.nh, 1)});
  p.wavelength = FArray<float, 1>({1, std::max(p.nw, 1)});
  for (int iw = 1; iw <= p.nw; ++iw) p.wavelength(iw) = h.wave_length(iw);
  for (int ih = 1; ih <= p.nh; ++ih)
    for (int iw = 1; iw <= p.nw; ++iw)
      for (int l = 1; l <= h.entries; ++l) {
        p.pr(l, iw, ih) = h.pressure(l, iw, ih).real();
        p.pi(l, iw, ih) = h.pressure(l, iw, ih).imag();
      }
  return p;
}

ElementLoadCall element_call(int iel, int ext, int occ, int nocc, const LoadedFaces& faces) {
  ElementLoadCall call;
  call.element = iel;
  call.external = ext;
  call.occ = occ;
  call.nocc = nocc;
  // Only the address is kept, so the faces must outlive the call structure; both callers hold them
  // in the same loop pass.
  call.faces = &faces;
  return call;
}

// The tank list and table before the superelements, with its listing; false when the run
// goes on without tank loads (no tank in the model).
bool tank_setup(int nse, const PanelFrame& frame, float froude, TankSet& tanks, int& status) {
  status = 0;
  if (hydro_results.time_domain) {
    TANK_ACCELERATIONS_TD(nse, frame, tanks, status);
  } else {
    TANK_ACCELERATIONS_FD(nse, frame, froude, tanks, status);
  }
  // Has to come before the general status test: a model without tanks is turned into status 0 with
  // a false return, so the run goes on. A false return with a status other than 0 ends the run in
  // TOVRE.
  if (status == TANK_NONE) {
    status = 0;
    line("NOTE: The structural model has no tank load case: no tank pressures are transferred.");
    return false;
  }
  if (status != 0) return false;
  line("");
  line("        " + std::string(40, '-'));
  line("        DATA FOR NON-EMPTY TANKS          ");
  line("        " + std::string(40, '-'));
  {
    fio::Writer w(kListing, "(A,I3,A,A/A)");
    w << "The number of non-empty tanks is" << static_cast<int>(tanks.tanks.size()) << ". The reference "
      << "points for computing tank pressure are" << "presented for each tank as follows.";
    (void)w.finish();
  }
  const StruParameters& p = stru_parameters;
  auto listed_in = [](int tank, int n, const FArray<int, 1>& users) {
    for (int k = 1; k <= n; ++k)
      if (users(k) == tank) return true;
    return false;
  };
  // a reference point: given by the user when the tank is listed, else computed
  auto point = [&](int tank, int n, const FArray<int, 1>& users, const char* what, const char* computed,
                   const Vec3& v) {
    // The user's list decides only the wording; the coordinates printed are those in the tank set
    // either way.
    line(listed_in(tank, n, users) ? std::string("The ") + what + " reference point, given as input, is:"
                                   : std::string(computed));
    fio::Writer w(kListing, "(3E12.4)");
    w << v[0] << v[1] << v[2];
    (void)w.finish();
  };
  // Position k ties together the tank number, its zero-pressure point and its acceleration point,
  // so the three lists must keep the same order.
  for (std::size_t k = 0; k < tanks.tanks.size(); ++k) {
    const int tank = tanks.tanks[k];
    {
      fio::Writer w(kListing, "(A,I3,A)");
      w << "Tank load case No. " << tank << ":";
      (void)w.finish();
    }
    line(std::string(19, '-'));
    point(tank, p.NZERPT, p.ZERUSR, "zero pressure",
          hydro_results.time_domain
              ? "The zero pressure reference point as one of the corner in the roof of the circumscribing cube of "
                "the tank is by the program computed to be:"
              : "The zero pressure reference point in the center of the roof of the circumscribing cube of the "
                "tank is by the program computed to be:",
          tanks.zero_point[k]);
    point(tank, p.NACCPT, p.ACCUSR, "acceleration",
          "The acceleration reference point in the centre of the circumscribing cube is by the program computed "
          "to be:",
          tanks.acc_point[k]);
    line("");
    line(std::string(19, '-'));
    line("");
  }
  return true;
}

// The density of tank `tank`: that of the RHOTAN entry whose TNKNUM is the tank; 0 when none.
float tank_density(int tank) {
  const StruParameters& p = stru_parameters;
  // NTNK is capped at MAX_TANKS so the search stays within the tables. The first matching entry
  // wins when a tank is listed twice, and the 0 returned without a match makes tank_loads skip the
  // tank.
  for (int k = 1; k <= std::min(p.NTNK, MAX_TANKS); ++k)
    if (p.TNKNUM(k) == tank) return p.RHOTAN(k);
  return 0.0F;
}

// The slender-element loads of one occurrence: per instant a BELOAD1 record for each element
// and a BNLOAD record for each node.
int slender_loads(Walk& w, int occ, int nocc) {
  const TdStore& s = td_store;
  for (int j = 1; j <= s.NSETS; ++j) {
    // Load cases run through the occurrences first and then the instants: with nocc = 3,
    // occurrence 2 at instant 4 gets 1 + 1 + 3 * 3 = 11. nocc must therefore be the full number of
    // occurrences of the type, or numbers of different instants would collide.
    const float lc = static_cast<float>(1 + (occ - 1) + nocc * (j - 1));
    for (int e = 1; e <= s.NBELOAD; ++e) {
      std::vector<float> r = {lc, 1, 0, 1, static_cast<float>(s.TD_ELEM_NO(e)), s.TD_ELEM_POS(1, e, j),
                              s.TD_ELEM_POS(2, e, j), 6, 0};
      // The same three load components are entered twice, in places 10 to 15; with the nine
      // leading values and the closing zero this makes the 16 values that the record is written
      // with.
      for (int rep = 0; rep < 2; ++rep)
        for (int c = 1; c <= 3; ++c) r.push_back(s.TD_ELEM_LOAD(c, e, j));
      r.push_back(0);
      if (int st = w.put("BELOAD1", r, 16); st != 0) return st;
    }
    for (int n = 1; n <= s.NBNLOAD; ++n) {
      std::vector<float> r = {lc, 1, 0, 0, static_cast<float>(s.TD_NODE_NO(n)), 6};
      for (int c = 1; c <= 6; ++c) r.push_back(s.TD_NODE_LOAD(c, n, j));
      if (int st = w.put("BNLOAD", r, 12); st != 0) return st;
    }
  }
  return 0;
}

void grand_total(int total) {
  for (int i = 0; i < 3; ++i) line("");
  fio::Writer w(kListing, "(4X,A,I6,A)");
  // The line is printed for a total of 0 as well; it then merely lacks the word WARNING.
  w << (total >= 1 ? "  WARNING: A GRAND TOTAL OF " : "  *** A GRAND TOTAL OF ") << total
    << " LEGAL ELEMENTS DID NOT MATCH WITH ANY PANEL OF THE WAVE-LOAD MODEL,";
  (void)w.finish();
  line("      NO PRESSURE HAVE BEEN TRANSFERRED TO THESE ELEMENTS.");
}

void load_sums_table(const LoadSums& sums) {
  const HydroResults& h = hydro_results;
  line("");
  line("    SUM OF LOADS WRITTEN TO THE LOADS INTERFACE FILES");
  line("    -------------------------------------------------");
  line("    (SHELL/SOLID STRUCTURAL MODEL)");
  line("");
  line("    HDG - WAVE HEADING (DEGREES)");
  line("    WL  - WAVE LENGTH");
  line("    OMG - ANGULAR WAVE FREQUENCY (RAD/S)");
  line("    FRQ - WAVE FREQUENCY (HZ)");
  line("    PER - WAVE PERIOD (S)");
  line("");
  line("    DYNAMIC:");
  line("       HDG       WL      OMG      FRQ      PER             FX          FY          FZ"
       "          MX          MY          MZ");
  const float pi = rounded_pi::kPi;
  // Frequencies beyond kSumWavelengths are not listed, since the loop stops at the smaller of that
  // limit and nfreq.
  for (int ih = 1; ih <= h.nheading; ++ih)
    for (int iw = 1; iw <= std::min(h.nfreq, kSumWavelengths); ++iw) {
      const float wl = h.wave_length(iw);
      const float omega = h.omega(iw);
      const float f = omega / (2.0F * pi);
      {
        // Without a period the second format puts 9 blanks where the first has its fifth number,
        // so the load columns stay aligned. The choice here and the test before the period is
        // written must use the same condition, or every later value would meet the wrong edit
        // descriptor.
        fio::Writer w(kListing, wl > kShortWave ? "(2F10.2,3F9.3,7X,A,6(1P,E12.4))" : "(2F10.2,2F9.3,9X,7X,A,6(1P,E12.4))");
        w << h.heading(ih) * 180.0F / pi << wl << omega << f;
        if (wl > kShortWave) w << (f != 0.0F ? 1.0F / f : 0.0F);
        w << " RE  ";
        for (int c = 1; c <= 6; ++c) w << sums.sum(c, iw, ih).real();
        (void)w.finish();
      }
      fio::Writer w(kListing, "(54X,A,6(1P,E12.4))");
      w << " IM  ";
      for (int c = 1; c <= 6; ++c) w << sums.sum(c, iw, ih).imag();
      (void)w.finish();
      line("");
    }
}

}  // namespace

std::vector<int> image_codes(int layout) {
  // Layouts 3, 2 and 1 stand for four, two and one pressure entries a panel, so the length of the
  // list equals the entries per panel. A value outside these falls back to one.
  if (layout == 3) return {1, 2, 3, 4};
  if (layout == 2) return {1, 2};
  return {1};
}

void panels_of_results(PanelGeometry& panels) {
  const HydroResults& h = hydro_results;
  panels.resize(h.NPANEL);
  for (int k = 1; k <= h.NPANEL; ++k) {
    panels.area(k) = h.area(k);
    for (int a = 1; a <= 3; ++a) {
      panels.centroid(a, k) = h.centroid(a, k);
      panels.normal(a, k) = h.normal(a, k);
      for (int c = 1; c <= 4; ++c) panels.corners(a, c, k) = h.corner(a, c, k);
    }
  }
}

namespace {

// The tank pressures of one occurrence: for each tank with a density every element carrying the
// tank's load. 0, or the status of a failed write after its report.
int tank_loads(Walk& walk, const FaceLoadModel& model, const TankSet& tanks, int occ, int nocc, int nelem) {
  const HydroResults& h = hydro_results;
  int status = 0;
  for (std::size_t k = 0; k < tanks.tanks.size() && status == 0; ++k) {
    const int tank = tanks.tanks[k];
    const float rho_g = tank_density(tank) * h.g;
    // The negated comparison also catches a NaN, which would pass a plain test for being too
    // small. Zero, negative and denormal products are skipped too, so a tank without a density
    // entry ends up here.
    if (!(rho_g >= std::numeric_limits<float>::min())) {
      // The property load is looked at again for each occurrence of the type, so the warning is
      // limited to the first one.
      if (occ == 1) {
        fio::Writer w(kListing, "(A,I5,A/A)");
        w << " WARNING: No tank-identification number of the input matches property load" << tank << ";"
          << " no tank pressure is transferred to it.";
        (void)w.finish();
      }
      continue;
    }
    int lc = tank;
    // The tank number is set as the load case before the element records are read, so that
    // element_faces finds the elements carrying this tank's load.
    ifl::GEOLLC("PUT", lc);
    const ifl::ElementRecordReads reads = model_record_reads();
    for (int iel = 1; iel <= nelem && status == 0; ++iel) {
      int ext = 0;
      LoadedFaces faces;
      if (!element_faces(reads, iel, ext, faces)) continue;
      const ElementLoadCall call = element_call(iel, ext, occ, nocc, faces);
      PressureLoadResult pr;
      if (h.time_domain) {
        TANK_LOADS_TD(model, call, rho_g, tanks, static_cast<int>(k), stru_parameters.ISTATIC, walk.file, pr);
      } else {
        TANK_LOADS_FD(model, call, rho_g, tanks, static_cast<int>(k), walk.file, pr);
      }
      // A status other than 0 ends both the element loop and the tank loop through their
      // conditions, so the load case is still put back below.
      if (pr.status != 0) status = walk.write_failure("BEUSLO", pr.status);
    }
  }
  // The load case goes back to 1 on success and on failure alike, because TOVRE reads the
  // elements' ordinary pressure loads right after this.
  int one = 1;
  ifl::GEOLLC("PUT", one);
  return status;
}

}  // namespace

// Prepares once what all types share (panels, their index, pressures, frame, tanks) and then
// writes one file per type: IDENT, the date, the rigid-body loads, then for each occurrence the
// tank pressures, the wave pressures and, for one type in the time domain, the slender-element
// loads, and last IEND. hydro_results, and td_store in the time domain, must be filled before the
// call. The first failure is reported on the listing, set in result.status and ends the run, with
// the counts reached so far left in result.
void TOVRE(const DriverOptions& o, DriverResult& result) {
  result = {};
  const HydroResults& h = hydro_results;
  line("1");
  line("");
  line("    MATCHING INFORMATION BETWEEN PANEL AND SHELL STRUCTURAL MODELS");
  line("    " + std::string(63, '-'));
  line("");
  line("");
  int nse = 0;
  ifl::GEONUM(nse);

  PanelGeometry panels;
  panels_of_results(panels);
  const std::vector<int> images = image_codes(h.PRESSURE_LAYOUT);
  // Built after the panels are filled. The face models of all occurrences point to this index and
  // to the panels, so both have to live until the loops are done.
  const PanelIndex index(panels, images);
  const FrequencyPressures pressures = h.time_domain ? FrequencyPressures{} : frequency_pressures();
  LoadSums sums(std::max(h.nheading, 1));
  PanelFrame frame;
  for (int i = 0; i < 3; ++i) {
    // The rotation is stored column by column: T(2,1) goes to place 1 and T(1,2) to place 3.
    // Swapping i and j here would turn the frame the opposite way.
    for (int j = 0; j < 3; ++j) frame.rotation[static_cast<std::size_t>(i + 3 * j)] = h.T(i + 1, j + 1);
    frame.translation[static_cast<std::size_t>(i)] = h.t[i];
  }
  TankSet tanks;
  bool has_tanks = false;
  if (o.tanks) {
    int st = 0;
    // Running out of memory is reported under its own status, apart from the statuses the tank
    // routines return.
    try {
      has_tanks = tank_setup(nse, frame, o.froude, tanks, st);
    } catch (const std::bad_alloc&) {
      failure_head(DRIVER_TANKS);
      failure_value("        ERROR RETURN FROM DAKROL-DHS, IERDHS =", save_load_common.error);
      result.status = DRIVER_TANKS;
      return;
    }
    if (st != 0) {
      // the work size of the tank table: 100 tanks, 6 values per instant, or 9 per heading and wave length
      const int work = h.time_domain ? 100 * 6 * td_store.NSETS : 9 * 100 * h.nheading * h.nfreq;
      line("This transfer of tank pressures is terminated");
      line("due to lack of available memory resources");
      fio::Writer w(kListing, "(1X,A,I6)");
      w << "The requested number of variables is:" << work;
      (void)w.finish();
      result.status = DRIVER_TANK_SETUP;
      return;
    }
  }
  int nonzero_waves = 0;
  for (int iw = 1; iw <= h.nfreq; ++iw) nonzero_waves += h.wave_length(iw) > kShortWave ? 1 : 0;

  // Also used when the open itself failed, hence the test for an open unit. The status of this
  // close is dropped so that the first cause stands.
  auto fail = [&](int status) {
    result.status = status;
    if (fio::unit_is_open(o.unit)) (void)fio::CLOSE(o.unit);
  };

  for (int ise = 1; ise <= nse; ++ise) {
    int type = 0, nocc = 0, nelem = 0, nnode = 0, nload = 0;
    ifl::GEOSEL(ise, type, nocc, nelem, nnode, nload);
    // The first type follows the heading printed above, so a page mark is written only from the
    // second type on.
    if (ise > 1) line("1");
    {
      fio::Writer w(kListing, "(A,I6/A/A,I6)");
      w << "    SUPELELEMENT  TYPE  NUMBER    :" << type << "" << "    NUMBER OF ACTUAL OCCURENCES   :" << nocc;
      (void)w.finish();
    }
    if (!h.time_domain) LOAD_CASE_TABLE(nocc, h.nheading, nonzero_waves, 1, 0, 1, 0, kListing);

    // The line count starts at 0 for each file, so the LINO of a failure report refers to the file
    // of this type alone.
    Walk walk{o, LoadFile{o.unit, o.LFORM, 0}, type, std::vector<float>(16, 0.0F), {}};
    std::string name;
    int ierr = 0;
    services::FILNUM('L', type, name, ierr);
    if (ierr != 0) {
      failure_head(DRIVER_FILE_NAME);
      failure_value("        ERROR RETURN FROM FILNUM, IER =", ierr);
      return fail(DRIVER_FILE_NAME);
    }
    // written under a working name; the files take their names when the run is complete
    walk.file_name = services::FILE_NAME(services::trimmed(o.FILPRE), services::trimmed(name), o.file_type);
    fio::OpenSpec spec;
    spec.file = stage_file(walk.file_name);
    spec.status = "REPLACE";
    spec.form = o.LFORM ? "FORMATTED" : "UNFORMATTED";
    if (const int ios = fio::OPEN(o.unit, spec); ios != 0) {
      walk.unit_line("OPENING", ios);
      return fail(DRIVER_OPEN);
    }
    // Counted once the file is open, so a file that fails later is included and one that could not
    // be opened is not.
    ++result.files;
    if (int st = walk.put("IDENT", {1, static_cast<float>(type), 0, 0}, 4); st != 0) return fail(st);
    int nrec = 0;
    services::PUT_DATE_RECORD(o.unit, o.LFORM ? 1 : 0, o.program, o.version, o.release, nrec, ierr);
    // The date writer keeps its own count. It is added before the error test, so the failure
    // report shows the lines that were written up to then.
    walk.file.lines += nrec;
    if (ierr != 0) {
      return fail(walk.write_failure("DATE", ierr));
    }

    // The rigid-body loads are written once per type, ahead of the occurrence loop; the routine
    // gets nocc instead of an occurrence number.
    RigidBodyCall rigid;
    rigid.ise = ise;
    rigid.nocc = nocc;
    rigid.gravity = o.fluctuating_gravity;
    rigid.froude = o.froude;
    rigid.file = &walk.file;
    int rigid_status = 0;
    if (h.time_domain) {
      RIGID_BODY_LOADS_TD(rigid, rigid_status);
    } else {
      RIGID_BODY_LOADS_FD(rigid, rigid_status);
    }
    if (rigid_status != 0) return fail(walk.write_failure("BRIGAC", rigid_status));

    int unmatched_type = 0;
    for (int occ = 1; occ <= nocc; ++occ) {
      // Must come before GEOTRA, which is given g.current; g refers to the shared geometry model,
      // so it shows the occurrence just selected.
      ifl::GEOCUR(ise, occ);
      const ifl::GeometryModel& g = ifl::geometry_model;
      std::array<float, 9> rotation{};
      ifl::GEOTRA(g.t, g.current, rotation);
      bool reflected = false;
      float a = 0, b = 0, c = 0, det = 0;
      // Tells whether the occurrence is a mirror image, which the face model takes as reflection
      // 1. A rotation that cannot be decomposed ends the run, with its determinant and nine values
      // on the listing.
      ifl::DECODT(rotation, 3, 3, 1, 0.001F, 0.01F, reflected, a, b, c, det, ierr);
      if (ierr != 0) {
        failure_head(DRIVER_TRANSFORMATION);
        fio::Writer w(kListing, "(A,I3/A,2I6,A,1P,E12.4/(3E12.4))");
        w << "        ERROR RETURN FROM RUTINE DECODT, IER =" << ierr << "        TYPE, OCCURRENCE:" << type << occ
          << " DETERMINANT:" << det;
        for (float v : rotation) w << v;
        (void)w.finish();
        return fail(DRIVER_TRANSFORMATION);
      }
      FaceLoadModel model;
      model.nodes = [](int node, std::array<float, 3>& xyz) {
        int ext = 0;
        ifl::GEONOD(node, ext, std::span<float, 3>(xyz));
      };
      model.panels = &panels;
      model.index = &index;
      model.images = images;
      model.frame = frame;
      model.reflection = reflected ? 1 : 0;
      // The tank pressures precede the wave pressures, and tank_loads leaves load case 1 selected
      // for the reads that follow.
      if (has_tanks) {
        const int st = tank_loads(walk, model, tanks, occ, nocc, nelem);
        if (st != 0) return fail(st);
      }
      const ifl::ElementRecordReads reads = model_record_reads();

      int unmatched_occ = 0;
      std::vector<int> nodes(kMaxFaceNodes + 7, 0);
      for (int iel = 1; iel <= nelem; ++iel) {
        int ext = 0, etype = 0, nn = 0;
        // The node list is reused for all elements, so it is cleared to keep the numbers of a
        // larger element from staying behind those of a smaller one.
        std::fill(nodes.begin(), nodes.end(), 0);
        ifl::GEOELE(iel, ext, etype, nn, nodes);
        if (etype == 4 || etype == 15) continue;
        int side = 0;
        ifl::ELEMENT_PRESSURE_LOAD(reads, iel, side);
        // Side 0 means that the element has no pressure load in the model; it is neither matched
        // nor counted.
        if (side == 0) continue;
        LoadedFaces faces;
        // Only the first nn entries are passed on, and a negative nn becomes an empty list instead
        // of a huge length.
        LOACON(etype, std::span<const int>(nodes.data(), static_cast<std::size_t>(std::max(nn, 0))), side, faces);
        // Status -1 just passes over the element, while any other negative status ends the run, so
        // this test has to come first.
        if (faces.status == -1) continue;
        if (faces.status < 0) {
          failure_head(DRIVER_LOADED_FACES);
          failure_value("        ERROR RETURN FROM LOACON, IER =", faces.status);
          return fail(DRIVER_LOADED_FACES);
        }
        const ElementLoadCall call = element_call(iel, ext, occ, nocc, faces);
        PressureLoadResult pr;
        // The load sums go to the frequency-domain writer alone, which is why their table is
        // printed only for frequency-domain results.
        if (h.time_domain) {
          PRESSURE_LOADS_TD(model, o.pressure, call, td_store.TD_PRESSURE, td_store.NSETS, walk.file, pr);
        } else {
          BEUDYN(model, o.pressure, call, pressures, walk.file, sums, pr);
        }
        if (pr.status != 0) {
          // a record of the element's pressure loads could not be written
          failure_head(DRIVER_PRESSURE_LOADS);
          failure_value("        ERROR RETURN FROM BEUDYN, IER =", pr.status);
          file_line(walk.file_name);
          return fail(DRIVER_PRESSURE_LOADS);
        }
        // Counts each loaded element in each occurrence, also one with faces that found no panel.
        ++result.loaded;
        // An element adds 1 however many of its faces are unmatched, but again in each occurrence:
        // one element unmatched in three occurrences gives 3 in the grand total.
        if (pr.unmatched > 0) ++unmatched_occ;
      }
      unmatched_type += unmatched_occ;
      // The slender-element loads belong to the one type named by MOR_TOPSEL and are repeated for
      // each of its occurrences, with load-case numbers that depend on occ.
      if (h.time_domain && o.MOR_TOPSEL == type && td_store.NSETS > 0) {
        if (int st = slender_loads(walk, occ, nocc); st != 0) return fail(st);
      }
    }
    // The closing record holds one value, which is padded to a line of four zeros.
    if (int st = walk.put("IEND", {0}, 1); st != 0) return fail(st);
    const int close_status = fio::CLOSE(o.unit);
    // Returns directly and not through fail, because the close has already been tried.
    if (close_status != 0) {
      walk.unit_line("CLOSING", close_status);
      result.status = DRIVER_CLOSE;
      return;
    }
    // Added after the file is closed, so a type that fails on the way does not enter the total.
    result.unmatched += unmatched_type;
  }
  grand_total(result.unmatched);
  if (o.fluctuating_gravity && !h.time_domain) load_sums_table(sums);
}

}  // namespace kelvo::stru
