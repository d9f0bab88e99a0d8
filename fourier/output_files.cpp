/*
 * Opens the text files that the result kinds of the run call for and records their units in
 * output_files. open_outfiles reads datasets_module and result_kinds, so both must be filled
 * before the call. A unit left at 0 tells later code that the file is not written.
 */
#include "fourier/output_files.hpp"

#include <string>

#include "fourier/datasets.hpp"
#include "fourier/listing_lines.hpp"
#include "fourier/result_kinds.hpp"
#include "fourier/staged_files.hpp"
#include "platform/fio.hpp"
#include "platform/stop.hpp"
#include "services/files.hpp"

namespace kelvo::fourier {

OutputFilesModule output_files;

namespace {

using listing_text::trimmed;

constexpr int FIRST_UNIT = 31;

}  // namespace

void open_outfiles(std::string_view prefix_text) {
  OutputFilesModule& o = output_files;
  // Clears the units of an earlier call, so that a file not opened this time reads 0.
  o = OutputFilesModule{};
  const std::string prefix = trimmed(prefix_text);
  const DatasetsModule& ds = datasets_module;
  const ResultKinds& k = result_kinds;
  const int npatch = ds.NDATASETS >= 1 ? ds.datasets(1).npatch : 0;
  int next = FIRST_UNIT;
  auto open = [&](std::string_view extension, bool header) {
    // Units follow the order of opening from 31: without sectional loads .relout gets 33, after
    // .fmout and .mean.
    const int unit = next++;
    int ios = 0;
    open_result_file(unit, services::FILE_NAME("", prefix, extension), ios);
    if (ios != 0) {
      // every table of the run goes to this file: a run without it is refused
      fio::Writer w(LISTING_UNIT, "*");
      w << "ERROR: Unable to open file: " + prefix + std::string(extension);
      (void)w.finish();
      STOP_PROGRAM(1);
    }
    // At most npatch + 35 header lines are copied, fewer when shippar_lines is shorter.
    if (header)
      for (int i = 0; i < npatch + 35 && i < static_cast<int>(ds.shippar_lines.size()); ++i)
        (void)fio::write_line(unit, ds.shippar_lines[static_cast<std::size_t>(i)]);
    return unit;
  };
  o.fmout = open(".fmout", true);
  (void)fio::write_line(o.fmout, "");
  o.mean = open(".mean", false);
  if (k.NSEC > 0) {
    o.ldout = open(".ldout", true);
    static constexpr const char* kinds[5] = {".ld_inertia", ".ld_gravity", ".ld_hydsta", ".ld_fk", ".ld_rad"};
    // Dataset 1 decides for the whole run: ILOUT(1) for .ld_inertia up to ILOUT(5) for .ld_rad.
    for (int i = 0; i < 5; ++i)
      if (ds.datasets(1).ILOUT(i + 1) == 1) o.ld_kind[i] = open(kinds[i], true);
  }
  if (k.NRM > 0) o.relout = open(".relout", true);
  if (k.NWE > 0) o.welout = open(".welout", true);
  if (k.NOFF > 0) o.offout = open(".offout", true);
  if (k.NSEL > 0) o.prout = open(".prout", true);
  if (k.NPF > 0) o.ptfor = open(".ptfor", true);
}

}  // namespace kelvo::fourier
