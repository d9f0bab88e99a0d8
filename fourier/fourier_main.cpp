/*
 * Drives the run: it reads parameters and datasets, checks and sorts them, opens the outputs,
 * works through the headings of each speed group, then closes and names the result files. Control
 * passes through the function objects in FourierCalls, which share one FourierMainModule, so a
 * step finds its input in fields such as dataset, iv, ih and freq_offset. heading_group is the
 * core: it sizes the group arrays, analyses the datasets one after another into consecutive
 * frequency columns, then writes tables and interface records. The order matters, because
 * write_tables sorts the group arrays that later steps read.
 */
#include "fourier/fourier_main.hpp"

#include <cmath>
#include <cstdio>
#include <string>

#include "fourier/addmass_tables.hpp"
#include "fourier/analysis_driver.hpp"
#include "fourier/checks.hpp"
#include "fourier/datasets.hpp"
#include "fourier/group_tables.hpp"
#include "fourier/grouping.hpp"
#include "fourier/groups.hpp"
#include "fourier/listing_lines.hpp"
#include "fourier/parameters.hpp"
#include "fourier/output_files.hpp"
#include "fourier/result_arrays.hpp"
#include "fourier/result_file.hpp"
#include "fourier/result_kinds.hpp"
#include "fourier/run_notes.hpp"
#include "fourier/staged_files.hpp"
#include "platform/fio.hpp"
#include "platform/stop.hpp"
#include "services/args.hpp"
#include "services/files.hpp"
#include "services/program.hpp"
#include "services/signals.hpp"
#include "services/stores.hpp"

namespace kelvo::fourier {

FourierMainModule fourier_main_state;
GroupsModule groups_module;

namespace {

using listing_text::trimmed;

void line(std::string_view text) {
  fio::Writer w(LISTING_UNIT, "*");
  w << text;
  (void)w.finish();
}

// Tests for an empty entry first, since calling an empty std::function would throw without naming
// the routine. The caller sets dataset, iv, ih or freq_offset beforehand, as the state is the one
// argument.
void call(const FourierCall& routine, std::string_view name, FourierMainModule& m) {
  if (!routine) {
    line("ERROR: The routine " + std::string(name) + " is not available in this build of kelvo_fourier.");
    STOP_PROGRAM(1);
  }
  routine(m);
}

// Step 12.1: the panel count of the solver's panel geometry of dataset 1.
void geometry_panel_count(FourierMainModule& m, Dataset& d1) {
  fio::OpenSpec spec;
  spec.file = trimmed(d1.FILEPR) + "_geo";
  spec.status = "OLD";
  spec.action = "READ";
  spec.form = "FORMATTED";
  if (fio::OPEN(GEOMETRY_COUNT_UNIT, spec) == 0) {
    fio::Reader r(GEOMETRY_COUNT_UNIT, "*");
    r >> m.NLT;
    const int read = r.finish();
    (void)fio::CLOSE(GEOMETRY_COUNT_UNIT);
    // One readable integer is enough. The other two outcomes set NLT to 0, which keeps
    // heading_group away from the load-transfer calls, and leave a note for the end of the run.
    if (read == 0) return;
    m.NLT = 0;
    d1.FILEPR = name_field();
    line("WARNING: The panel count of the geometry file " + spec.file + " of dataset 1 cannot be read");
    line("Pressure data will not be handled");
    add_note("Left out: load transfer of every dataset (the panel count of " + spec.file + " cannot be read)");
    return;
  }
  m.NLT = 0;
  d1.FILEPR = name_field();
  line("WARNING: No geometry file found for dataset 1");
  line("Pressure data will not be handled");
  add_note("Left out: load transfer of every dataset (" + spec.file + " not found)");
}

void heading_group(FourierMainModule& m, SpeedGroup& g) {
  DatasetsModule& ds = datasets_module;
  GroupsModule& gr = groups_module;
  FourierParameters& p = fourier_parameters;

  // 15-16: the datasets of the heading.
  m.current_sets.fill(0);
  m.ncurrent = m.NFREQ = m.output_count = m.freq_offset = 0;
  m.mode_start.fill(0);
  for (int s = 1; s <= g.nsets; ++s) {
    const int d = g.sets(s);
    const Dataset& r = ds.datasets(d);
    // Headings are in radians, so 1e-4 is about 0.006 degrees. Only the first BETA of a dataset is
    // compared.
    if (std::fabs(gr.headings(m.ih) - r.BETA(1)) <= 1e-4f) {
      m.current_sets(++m.ncurrent) = d;
      // NFREQ counts stored columns, output_count the output frequencies. Two datasets with ILIN 3
      // and NOMEGA 4 give NFREQ 8 but output_count 2.
      m.NFREQ += r.NOMEGA;
      m.output_count += r.ILIN == 3 ? 1 : r.NOMEGA;
    }
  }
  // 17-19: group arrays, result arrays, the calm sea at the first heading.
  m.group_freq.resize(m.NFREQ);
  m.group_period.resize(m.NFREQ);
  m.group_slot.resize(m.NFREQ);
  // At the first heading calm_flag is still the 0 set for the speed group, so alloc_results and
  // calm_sea are told that calm means are not yet in use. The flag is raised to -1 further down,
  // after calm_sea has run; alloc_results sees it raised from the second heading on.
  call(m.calls.alloc_results, "alloc_results", m);
  if (g.calm_set > 0 && m.ih == 1) call(m.calls.calm_sea, "calm_sea", m);
  if (g.calm_set == 0) {
    line(" ");
    {
      fio::Writer w(LISTING_UNIT, "*");
      w << "No calm sea run for speed " << g.speed;
      (void)w.finish();
    }
    line("Attempting to compute mean values from wave runs ");
  }
  m.calm_flag = g.calm_set > 0 ? -1 : 0;

  // 20: every dataset of the heading.
  for (int s = 1; s <= m.ncurrent; ++s) {
    const int d = m.current_sets(s);
    m.dataset = d;
    call(m.calls.analyse_all, "analyse_all", m);
    const Dataset& r = ds.datasets(d);
    for (int j = 1; j <= r.NOMEGA; ++j) {
      // Columns freq_offset + 1 to freq_offset + NOMEGA belong to this dataset. group_slot starts
      // as the identity; write_tables permutes it with the frequencies, so that a sorted position
      // still leads to its stored column.
      m.group_freq(m.freq_offset + j) = r.omega(j);
      m.group_period(m.freq_offset + j) = r.PERIOD(j);
      m.group_slot(m.freq_offset + j) = m.freq_offset + j;
    }
    // The datasets of one mode are taken to be consecutive, and the offset of the first of each
    // block is recorded. With 12 datasets and 6 mode groups a block has 2, so s = 1, 3, 5 and so
    // on record; at 4 frequencies per dataset the second block starts at offset 8.
    if (r.run_kind == 1 && r.MODE >= 1 && r.MODE <= 6) {
      const int groups = gr.NMODE_GROUPS;
      const int per_group = groups > 0 ? m.ncurrent / groups : 0;
      if (per_group > 0 && (s - 1) % per_group == 0) m.mode_start[static_cast<std::size_t>(r.MODE - 1)] = m.freq_offset;
    }
    // This call needs the offset of the current dataset, so the offset moves on only afterwards.
    call(m.calls.write_addmass, "write_addmass", m);
    m.freq_offset += r.NOMEGA;
  }
  m.dataset = 0;

  // 21-24: tables, output frequencies, interface-file records.
  call(m.calls.write_tables, "write_tables", m);
  // Zero leaves the output frequencies to the first heading group. write_tables must come first,
  // because it puts group_freq in ascending order, and grfinit runs as soon as the list exists,
  // ahead of the first write_ktf. Once NFREQS is positive, later groups keep the list.
  if (p.NFREQS == 0) {
    p.NFREQS = ds.datasets(1).ILIN == 0 ? m.NFREQ : m.output_count;
    outfreqs_from_group(m, p.NFREQS, gr.outfreqs);
    call(m.calls.grfinit, "grfinit", m);
  }
  call(m.calls.write_ktf, "write_ktf", m);
  // Same rule for the load transfer, with the panel count as a second condition: with NLT 0
  // neither branch runs.
  if (p.NFREQS_LOAD == 0 && m.NLT > 0) {
    p.NFREQS_LOAD = ds.datasets(1).ILIN == 0 ? m.NFREQ : m.output_count;
    outfreqs_from_group(m, p.NFREQS_LOAD, gr.outfreqs_load);
    call(m.calls.grfinit_lt, "grfinit_lt", m);
    call(m.calls.write_ktf_lt, "write_ktf_lt", m);
  } else if (p.NFREQS_LOAD != 0 && m.NLT > 0) {
    call(m.calls.write_ktf_lt, "write_ktf_lt", m);
  }
  // 25
  call(m.calls.dealloc_results, "dealloc_results", m);
  m.group_freq = {};
  m.group_period = {};
  m.group_slot = {};
}

// This entry returns a bool and cannot go through call(), so it has its own test for being empty.
// end_failure is cleared first, or the failing step of an earlier unit could be reported again.
void end_record(FourierMainModule& m, int unit, bool report) {
  if (!m.calls.end_record) {
    line("ERROR: The routine IEND record is not available in this build of kelvo_fourier.");
    STOP_PROGRAM(1);
  }
  m.end_unit = unit;
  m.end_failure = 0;
  if (!m.calls.end_record(m) && report) {
    if (m.end_failure == 1) std::puts("WARNING: Error writing IEND card");
    if (m.end_failure == 2) std::puts("WARNING: Error in clos73");
  }
}

}  // namespace

void outfreqs_from_group(const FourierMainModule& m, int count, FArray<float, 1>& list) {
  const DatasetsModule& ds = datasets_module;
  list.resize(std::max(count, 0));
  if (ds.datasets(1).ILIN == 0) {
    for (int i = 1; i <= count && i <= m.NFREQ; ++i) list(i) = m.group_freq(i);
    return;
  }
  for (int i = 1; i <= count && i <= m.ncurrent; ++i) {
    // The exact float comparison below holds because group_freq was filled by copying these same
    // omegas; sorting changes their order, not their values.
    const float w = ds.datasets(m.current_sets(i)).omega(1);
    for (int k = 1; k <= m.NFREQ; ++k)
      if (m.group_freq(k) == w) {
        list(i) = m.group_freq(k);
        break;
      }
  }
}

// An entry that is already set keeps its routine. The lambdas read the shared state when they are
// called, not when they are bound.
void bind_default_calls(FourierCalls& c) {
  if (!c.bind_defaults) return;
  auto bind = [](FourierCall& entry, FourierCall routine) {
    if (!entry) entry = std::move(routine);
  };
  bind(c.check_combination, [](FourierMainModule&) { check_combination(); });
  bind(c.check_dataset, [](FourierMainModule& m) { environment_check(m.dataset); });
  bind(c.sort_data, [](FourierMainModule&) { sort_data(); });
  bind(c.print_datasets, [](FourierMainModule&) { print_datasets(); });
  bind(c.select_pressures, [](FourierMainModule&) { select_pressures(); });
  bind(c.open_outfiles, [](FourierMainModule& m) { open_outfiles(m.prefix); });
  bind(c.alloc_results,
       [](FourierMainModule& m) { alloc_results(m.iv, m.ih, m.NFREQ, m.calm_flag != 0, m.NLT); });
  bind(c.dealloc_results, [](FourierMainModule& m) { dealloc_results(m.iv, m.ih); });
  bind(c.write_addmass, [](FourierMainModule& m) {
    const Dataset& d = datasets_module.datasets(m.dataset);
    AddmassArgs a;
    a.unit = output_files.fmout;
    a.speed = groups_module.speed_groups(m.iv).speed;
    a.heading = groups_module.headings(m.ih);
    a.nc = d.NOMEGA;
    a.freq_offset = m.freq_offset;
    a.xmtn = d.XMTN;
    a.ymtn = d.YMTN;
    a.zmtn = d.ZMTN;
    a.run_kind = d.run_kind;
    a.mode = d.MODE;
    a.grav = d.GRAV;
    a.group_freq = &m.group_freq;
    a.group_period = &m.group_period;
    a.group_slot = &m.group_slot;
    write_addmass(a);
  });
  bind(c.grfinit, [](FourierMainModule& m) { grfinit(m.prefix); });
  bind(c.grfinit_lt, [](FourierMainModule& m) { grfinit_lt(m.load_prefix, m.NLT, m.skip_flag); });
  bind(c.write_ktf_lt, [](FourierMainModule& m) {
    write_ktf_lt(m.iv, m.out_counter_load, m.NFREQ, datasets_module.datasets(1).run_kind, m.NLT);
  });
  bind(c.write_ktf, [](FourierMainModule& m) {
    write_ktf(m.iv, m.out_counter, m.NFREQ, datasets_module.datasets(1).run_kind, m.mode_start);
  });
  if (!c.end_record) c.end_record = [](FourierMainModule& m) { return end_result_file(m.end_unit, m.end_failure); };
  bind(c.write_tables, [](FourierMainModule& m) { write_tables(m, m.ncurrent, m.calm_flag != 0); });
  bind(c.calm_sea, [](FourierMainModule& m) { calm_sea(m.iv, m.freq_offset, m.calm_flag != 0); });
  bind(c.analyse_all,
       [](FourierMainModule& m) { analyse_all(m.iv, m.dataset, m.freq_offset, m.calm_flag != 0); });
}

void FOURIER_MAIN() {
  FourierMainModule& m = fourier_main_state;
  bind_default_calls(m.calls);
  FourierParameters& p = fourier_parameters;
  DatasetsModule& ds = datasets_module;
  GroupsModule& gr = groups_module;

  // 1-4: identity, units, prefix, input log, listing.
  services::ProgramTexts texts;
  services::PROGRAM_IDENT("kelvo_fourier", texts);
  int in_unit = INPUT_UNIT, lis_unit = LISTING_UNIT;
  services::STD_UNITS(1, in_unit, lis_unit);
  std::string value;
  int status = 0;
  services::GetArgValue("INPUT", value, status, 96);
  if (trimmed(value).empty()) value = "fourier";
  value.resize(96, ' ');
  m.prefix = value;
  const std::string prefix = trimmed(m.prefix);
  m.load_prefix = prefix + "_load";
  m.load_prefix.resize(205, ' ');
  int ios = 0;
  services::OPEN_FILE(INPUT_LOG_UNIT, prefix, "", ".log_inp", "NEW", "FORMATTED", ios);
  services::put_key("OUTNAME", prefix + ".LIS");
  int start = 0;
  services::PROGRAM_START(texts, "SHORT", start);
  // An odd start value means go on; an even one ends with code 0 before the run scope and the
  // signal handler exist.
  if ((start & 1) == 0) {
    services::PROGRAM_STOP(texts.id);
    STOP_PROGRAM(0);
  }
  // A run that does not complete leaves none of its result files: a stop gives them up here,
  // SIGTERM and SIGINT in the handler, with the listing's last line naming the signal.
  run_notes = {};
  staged_files = {};
  result_file = {};
  services::install_interrupt_handler(LISTING_UNIT);
  struct RunScope {
    ~RunScope() {
      // The destructor also runs on the normal return, so commit_result_files has to come earlier
      // for the results to be kept.
      discard_result_files();
      services::remove_interrupt_handler();
    }
  } run_scope;
  // The input log holds every dataset's namelist echo: a run without it is refused.
  if (ios != 0) {
    line("ERROR: Unable to open file: " + prefix + ".log_inp");
    STOP_PROGRAM(1);
  }

  // 5-10: parameters, datasets, checks, groups, pressure points.
  get_fourier_args(INPUT_UNIT, LISTING_UNIT, m.prefix);
  rundata(status);
  // A single linear dataset with one frequency fixes both counts at once, so the interface files
  // can be set up before the group loop and the branches for a count of 0 in heading_group are not
  // taken.
  if (ds.NDATASETS == 1 && ds.datasets(1).NOMEGA == 1 && ds.datasets(1).ILIN == 0) {
    p.NFREQS = 1;
    p.NFREQS_LOAD = 1;
  }
  call(m.calls.check_combination, "check_combination", m);
  for (int d = 1; d <= ds.NDATASETS; ++d) {
    m.dataset = d;
    call(m.calls.check_dataset, "check_dataset", m);
  }
  m.dataset = 0;
  call(m.calls.sort_data, "sort_data", m);
  call(m.calls.print_datasets, "print_datasets", m);
  call(m.calls.select_pressures, "select_pressures", m);

  // 11-13: the interface files and the text tables.
  if (p.NFREQS >= 1) call(m.calls.grfinit, "grfinit", m);
  m.NLT = 0;
  if (ds.NDATASETS >= 1) {
    Dataset& d1 = ds.datasets(1);
    if (p.NFREQS_LOAD < 0) {
      d1.FILEPR = name_field();
      d1.FILEPF = name_field();
      result_kinds.NPF = 0;
    }
    if (trimmed(d1.FILEPR) != "0") {
      // Below 1 there is no frequency list yet, so only the panel count is fetched; a count of 0
      // has grfinit_lt called later, from the first heading group that finds panels.
      if (p.NFREQS_LOAD < 1)
        geometry_panel_count(m, d1);
      else
        call(m.calls.grfinit_lt, "grfinit_lt", m);
    }
  }
  call(m.calls.open_outfiles, "open_outfiles", m);
  m.current_sets.resize(std::max(ds.NDATASETS, 0));

  // 15-25: the groups.
  for (m.iv = 1; m.iv <= gr.NSPEEDS; ++m.iv) {
    m.calm_flag = 0;
    m.out_counter = m.out_counter_load = 0;
    for (m.ih = 1; m.ih <= gr.NHEADINGS; ++m.ih) heading_group(m, gr.speed_groups(m.iv));
  }
  m.iv = m.ih = 0;

  // 26-28: end records, the end.
  end_record(m, RESULT_FILE_UNIT, true);
  // A failure here prints no warning of its own, but one recorded in result_file still stops the
  // run below, before anything is committed.
  if (m.NLT > 0) end_record(m, LOAD_RESULT_FILE_UNIT, false);
  if (result_file.failed) {
    // a result file that could not be completed is gone: the run did not do its job
    line("ERROR: A result interface file could not be written; see the lines above.");
    STOP_PROGRAM(1);
  }
  // the complete run: every result file takes its name
  std::string message;
  // Files take their names only after the end records are written and no failure is recorded. The
  // notes and the success line follow, so they appear only for committed results.
  if (commit_result_files(message) != 0) {
    line(message);
    STOP_PROGRAM(1);
  }
  write_run_notes();
  line("FINISHED: SUCCESS");
  services::PROGRAM_STOP(texts.id);
}

}  // namespace kelvo::fourier
