// The run parameters of kelvo_stru: defaults, the keys against the namelist, the older fixed
// form and its counts, and the scaling items of the solver's and the snapshot input.
#include <sstream>
#include <string>
#include <vector>

#include "stru/tests/stru_fixture.hpp"

namespace kelvo::stru::test {
namespace {

// Checks what STRU_INPUT and READ_SNAPSHOT_SCALES leave in the shared stru_parameters and
// snapshot_scales, what they list, and whether they return or stop the run. A test writes its
// input files with spit, runs the reader under run_with_listing, then compares the globals and the
// listing; -1 means the reader returned, another value is its stop status. Since the globals
// outlive a read, the loops over cases call reset() before each pass. Apart from the absent file,
// the run parameters are read through read() from run.inp; the snapshot tests write a solver file
// and a snapshot file under one prefix.
class StruInputRead : public StruCase {
 protected:
  // STRU_INPUT on run.inp with the keys: the stop status (-1 when it returned).
  int read(const std::string& text, const std::vector<std::string>& keys = {}) {
    // File and keys must both be in place before the call, since STRU_INPUT takes its prefix as an
    // argument but its keys from the state set here. Calling without keys sets an empty list.
    spit("run.inp", text);
    set_keys(keys);
    // The prefix goes in without ".inp"; the reader adds it, as its messages about run.inp show.
    return run_with_listing([] { STRU_INPUT(10, STRU_LISTING_UNIT, "run", stru_parameters); });
  }
};

// FILPRE is the one item given and no key is set, so the other values checked here are defaults.
// WAVEAM(1) = -1 is what remains when neither the key nor the namelist gives an amplitude.
TEST_F(StruInputRead, DefaultsOfANamelistThatGivesOnlyFilpre) {
  ASSERT_EQ(read("&STRU_PARAMETERS FILPRE = 'model' /\n"), -1);
  const StruParameters& p = stru_parameters;
  EXPECT_EQ(services::trimmed(p.GRIPRE), "load");
  EXPECT_EQ(services::trimmed(p.FILPRE), "model");
  EXPECT_EQ(p.ISEANA, 1);
  EXPECT_EQ(p.DISTOL, 50.0f);
  EXPECT_EQ(p.ANGTOL, 40.0f);
  EXPECT_EQ(p.IFLGRA, 1);
  EXPECT_EQ(p.ISTATIC, 1);
  EXPECT_EQ(p.NTNK, 1);
  EXPECT_FALSE(p.LFORM);
  EXPECT_FALSE(p.LIN_SNAP);
  EXPECT_EQ(p.WL_PRES, 1);
  EXPECT_EQ(p.WAVEAM(1), -1.0f);
  EXPECT_EQ(p.WL_PRES_XMIN, -1.0e30f);
  EXPECT_EQ(p.WL_PRES_XMAX, 1.0e30f);
  EXPECT_EQ(p.NPOINT, 0);
  EXPECT_EQ(p.MOR_TOPSEL, 0);
  EXPECT_EQ(p.NSTEP, 0);
}

// A key replaces the default and a namelist item replaces the key: /PRESSURE_SCALING=off gives
// WL_PRES 2, but with WL_PRES = 3 in the group the result is 3.
TEST_F(StruInputRead, KeysAndTheNamelistItemsThatOverrideThem) {
  // A case needs at least one key, because the trace below takes keys.front(). Non-empty items end
  // with a comma, since FILPRE follows them in the same group.
  struct Case {
    std::vector<std::string> keys;
    std::string items;
    bool lin_snap;
    int wl_pres;
    float waveam;
  };
  const std::vector<Case> cases = {
      {{"/SNAP=lin"}, "", true, 1, -1.0f},
      {{"/SNAP=quad"}, "", false, 1, -1.0f},
      {{"/SNAP=lin"}, "LIN_SNAP = F,", false, 1, -1.0f},
      {{"/PRESSURE_SCALING=off"}, "", false, 2, -1.0f},
      {{"/PRESSURE_SCALING=on"}, "", false, 1, -1.0f},
      {{"/PRESSURE_SCALING=off"}, "WL_PRES = 3,", false, 3, -1.0f},
      {{"/STRETCH_AMP=2.5"}, "", false, 1, 2.5f},
      {{"/STRETCH_AMP=2.5"}, "WAVEAM = 0.75,", false, 1, 0.75f},
      {{"/SNAP=lin", "/PRESSURE_SCALING=OFF", "/STRETCH_AMP=4"}, "", true, 2, 4.0f},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.keys.front() + " " + c.items);
    reset();
    ASSERT_EQ(read("&STRU_PARAMETERS " + c.items + " FILPRE = 'm' /\n", c.keys), -1);
    EXPECT_EQ(stru_parameters.LIN_SNAP, c.lin_snap);
    EXPECT_EQ(stru_parameters.WL_PRES, c.wl_pres);
    EXPECT_EQ(stru_parameters.WAVEAM(1), c.waveam);
  }
}

TEST_F(StruInputRead, EveryItemOfTheGroup) {
  // Array items without a subscript fill from the first element, first index fastest: ACCPT = 1,
  // 2, 3 puts 3 in ACCPT(3,1). ZEROPT uses the section (1:3,1) instead, so its 5 lands in
  // ZEROPT(2,1).
  ASSERT_EQ(read("&STRU_PARAMETERS LIN_SNAP = T, WL_PRES = 3, WL_PRES_XMIN = -5, WL_PRES_XMAX = 7,\n"
                 " GRIPRE = 'snap', FILPRE = 'ship', ISEANA = 4, DISTOL = 20, ANGTOL = 15, IFLGRA = 0,\n"
                 " LFORM = T, ISTATN = 3, NTNK = 2, TNKNUM = 11, 12, RHOTAN = 1.025, 0.85,\n"
                 " NACCPT = 1, ACCUSR = 11, ACCPT = 1, 2, 3, NZERPT = 1, ZERUSR = 12, ZEROPT(1:3,1) = 4, 5, 6,\n"
                 " NPOINT = 3, NODEN = 101, 102, 103, MOR_TOPSEL = 9, TSTART = 1.5, TLAST = 3.5, DELT = 0.5,\n"
                 " NSTEP = 4, NON_COMPLEX = 1, ISTATIC = 0 /\n"),
            -1);
  const StruParameters& p = stru_parameters;
  EXPECT_TRUE(p.LIN_SNAP);
  EXPECT_EQ(p.WL_PRES, 3);
  EXPECT_EQ(p.WL_PRES_XMIN, -5.0f);
  EXPECT_EQ(p.WL_PRES_XMAX, 7.0f);
  EXPECT_EQ(services::trimmed(p.GRIPRE), "snap");
  EXPECT_EQ(services::trimmed(p.FILPRE), "ship");
  EXPECT_EQ(p.ISEANA, 4);
  EXPECT_EQ(p.DISTOL, 20.0f);
  EXPECT_EQ(p.ANGTOL, 15.0f);
  EXPECT_EQ(p.IFLGRA, 0);
  EXPECT_TRUE(p.LFORM);
  EXPECT_EQ(p.ISTATN, 3);
  EXPECT_EQ(p.NTNK, 2);
  EXPECT_EQ(p.TNKNUM(2), 12);
  // 1.025 has no exact binary form, so the expected value must be a float literal; against the
  // double 1.025 the equality would fail.
  EXPECT_EQ(p.RHOTAN(1), 1.025f);
  EXPECT_EQ(p.ACCUSR(1), 11);
  EXPECT_EQ(p.ACCPT(3, 1), 3.0f);
  EXPECT_EQ(p.ZERUSR(1), 12);
  EXPECT_EQ(p.ZEROPT(2, 1), 5.0f);
  EXPECT_EQ(p.NPOINT, 3);
  EXPECT_EQ(p.NODEN(3), 103) << "NODEN holds more than one node";
  EXPECT_EQ(p.MOR_TOPSEL, 9);
  EXPECT_EQ(p.TSTART, 1.5);
  EXPECT_EQ(p.TLAST, 3.5);
  EXPECT_EQ(p.DELT, 0.5);
  EXPECT_EQ(p.NSTEP, 4);
  EXPECT_EQ(p.NON_COMPLEX, 1);
  EXPECT_EQ(p.ISTATIC, 0);
}

// The fixed form up to the point-force nodes: a label line before every value.
std::string fixed_head(int ntnk, int npoint, const std::string& nodes) {
  std::ostringstream s;
  s << "prefix of the results\nsnapres\nprefix of the model\nhull\nsuperelement\n 3\ndistol\n 25.0\nangtol\n 30.0\n"
    << "iflgra\n 0\nformatted\n 1\nistatn\n 2\nntnk\n " << ntnk << "\n";
  // The label and its rows go together: with no tanks neither is written, and the npoint label
  // follows the count directly.
  if (ntnk >= 1) {
    s << "tanks\n";
    // Row i holds the number 10 + i and a density formed by writing i after "1.": tank 2 is "12
    // 1.2". The digits are text, so tank 10 would get 1.10, the same density as tank 1.
    for (int i = 1; i <= ntnk; ++i) s << " " << 10 + i << " 1." << i << "\n";
  }
  s << "npoint\n " << npoint << "\n";
  // The caller's node text must match npoint and bring its own line ends; a mismatch is how a test
  // gets a file that runs out of nodes.
  if (npoint > 0) s << "nodes\n" << nodes;
  return s.str();
}

TEST_F(StruInputRead, FixedFormWhenTheFileHoldsNoNamelist) {
  // The three nodes are spread over two lines, so the reader has to go on to the next line until
  // NPOINT values are found. /SNAP=lin is set to show that keys also count with the fixed form.
  ASSERT_EQ(read(fixed_head(2, 3, " 501 502\n 503\n") + "naccpt\n 0\nnzerpt\n 2\nzero points\n 11 1.0 2.0 3.0\n 12 4.0 5.0 6.0\n",
                 {"/SNAP=lin"}),
            -1);
  const StruParameters& p = stru_parameters;
  EXPECT_EQ(services::trimmed(p.GRIPRE), "snapres");
  EXPECT_EQ(services::trimmed(p.FILPRE), "hull");
  EXPECT_EQ(p.ISEANA, 3);
  EXPECT_EQ(p.DISTOL, 25.0f);
  EXPECT_EQ(p.ANGTOL, 30.0f);
  EXPECT_EQ(p.IFLGRA, 0);
  // The fixed form gives this switch as the integer 1, where the namelist takes T.
  EXPECT_TRUE(p.LFORM);
  EXPECT_EQ(p.ISTATN, 2);
  EXPECT_EQ(p.NTNK, 2);
  EXPECT_EQ(p.TNKNUM(2), 12);
  EXPECT_EQ(p.RHOTAN(2), 1.2f);
  EXPECT_EQ(p.NPOINT, 3);
  EXPECT_EQ(p.NODEN(1), 501);
  EXPECT_EQ(p.NODEN(2), 502);
  EXPECT_EQ(p.NODEN(3), 503) << "every node of NPOINT has its own place";
  EXPECT_EQ(p.NACCPT, 0);
  EXPECT_EQ(p.NZERPT, 2);
  EXPECT_EQ(p.ZERUSR(2), 12);
  // The second index is the point: the row " 12 4.0 5.0 6.0" is the second one and fills
  // ZEROPT(1..3, 2).
  EXPECT_EQ(p.ZEROPT(1, 2), 4.0f);
  EXPECT_EQ(p.ZEROPT(3, 2), 6.0f);
  // the items the fixed form has not keep their defaults and keys
  EXPECT_TRUE(p.LIN_SNAP);
  EXPECT_EQ(p.ISTATIC, 1);
  EXPECT_EQ(p.WAVEAM(1), -1.0f);
}

// After the nodes the file may end anywhere without stopping the run. A group that is cut short
// counts as 0: two accelerations announced with one row give NACCPT 0, while a complete group
// before the cut keeps its count, as in the last case (1, 0).
TEST_F(StruInputRead, FixedFormThatEndsAfterItsNodesOrInItsPoints) {
  struct Case {
    std::string tail;
    int naccpt, nzerpt;
  };
  const std::vector<Case> cases = {
      {"", 0, 0},
      {"naccpt\n", 0, 0},
      {"naccpt\n 2\naccelerations\n 11 1 2 3\n", 0, 0},
      {"naccpt\n 1\naccelerations\n 11 1 2 3\n", 1, 0},
      {"naccpt\n 1\naccelerations\n 11 1 2 3\nnzerpt\n 2\nzero points\n 11 1 2 3\n", 1, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.tail);
    reset();
    ASSERT_EQ(read(fixed_head(1, 1, " 7\n") + c.tail), -1);
    EXPECT_EQ(stru_parameters.NACCPT, c.naccpt);
    EXPECT_EQ(stru_parameters.NZERPT, c.nzerpt);
    EXPECT_EQ(stru_parameters.NODEN(1), 7);
  }
}

TEST_F(StruInputRead, InputThatStopsTheRun) {
  // Holds 101 node numbers, one more than NODEN has places. All of them are supplied, so the stop
  // comes from the count and not from the end of the file.
  std::string many;
  for (int k = 1; k <= 101; ++k) {
    many.push_back(' ');
    many.append(std::to_string(k));
  }
  // A value that is present but not a number stops the run, unlike a missing value after the same
  // label, which leaves the count at 0.
  std::string bad_naccpt = fixed_head(0, 0, "");
  bad_naccpt.append("naccpt\n x\n");
  struct Case {
    std::string text;
    std::string line;
  };
  // The size limits hold for both forms. The nodes are not optional like the later groups: two
  // announced and one given is a read error.
  const std::vector<Case> cases = {
      {fixed_head(0, 101, many + "\n"), "ERROR: NPOINT = 101 in run.inp is larger than 100, the places of NODEN"},
      {"&STRU_PARAMETERS NPOINT = 101 /\n", "ERROR: NPOINT = 101 in run.inp is larger than 100, the places of NODEN"},
      {fixed_head(101, 0, ""), "ERROR: NTNK = 101 in run.inp is larger than 100, the places of TNKNUM and RHOTAN"},
      {"&STRU_PARAMETERS NZERPT = 200 /\n", "ERROR: NZERPT = 200 in run.inp is larger than 100"},
      {fixed_head(0, 2, " 5\n"), "ERROR: Unable to read rundata file run.inp, line"},
      {"prefix\nload\nmodel\n", "ERROR: Unable to read rundata file run.inp, line 3: expected FILPRE"},
      {bad_naccpt, "expected NACCPT"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.line);
    reset();
    EXPECT_EQ(read(c.text), 0);
    EXPECT_TRUE(has_line(listing(), c.line));
  }
  reset();
  set_keys({});
  // Called directly because read() would write run.inp first; here no file of the prefix may
  // exist.
  EXPECT_EQ(run_with_listing([] { STRU_INPUT(10, STRU_LISTING_UNIT, "absent", stru_parameters); }), 0);
  // the message as it stands on its line, the file and the reason on the next
  const std::vector<std::string> lis = listing();
  const auto at = std::find(lis.begin(), lis.end(), " ERROR: Unable to open rundata file");
  ASSERT_NE(at, lis.end());
  // Guards the dereference of the following line; the check before it must come first, as at + 1
  // is not valid when at is the end.
  ASSERT_NE(at + 1, lis.end());
  EXPECT_EQ(*(at + 1), "        absent.inp (the key /INPUT=absent): No such file or directory");
}

class SnapshotScalesRead : public StruCase {};

// The scale is SC_MAS / SC_LEN, here 8 / 2 = 4. The prefix is passed with trailing blanks, which
// must be dropped for snapsolve.inp and snapsnapshots.inp to be found.
TEST_F(SnapshotScalesRead, SolverItemsAndTheMassPerLengthScale) {
  spit("snapsolve.inp", "&KELVO_INP FILEPR = 'press', IRESTYP = 3, HS = 4.5, TZ = 8.5, MAINHEADING = 30.0,\n"
                        " SEA_DEPTH = 120.0 /\n");
  spit("snapsnapshots.inp", "&SNAPSHOT_DATA FILE = 'solve.inp', PREFIX = 'snap', TIME = 1, 2, SC_LEN = 2, SC_MAS = 8,\n"
                            " TSTART = 4, NSTEP = 0 /\n");
  // Set to a value other than the snapshot group's NSTEP = 0, so an overwrite by that group would
  // show.
  stru_parameters.NSTEP = 6;
  ASSERT_EQ(run_with_listing([] { READ_SNAPSHOT_SCALES("snap   "); }), -1);
  const SnapshotScales& s = snapshot_scales;
  EXPECT_EQ(services::trimmed(s.FILEPR), "press");
  EXPECT_EQ(s.IRESTYP, 3);
  EXPECT_EQ(s.HS, 4.5f);
  EXPECT_EQ(s.TZ, 8.5f);
  EXPECT_EQ(s.MAINHEADING, 30.0f);
  EXPECT_EQ(s.SEA_DEPTH, 120.0f);
  EXPECT_EQ(s.SC_LEN, 2.0f);
  EXPECT_EQ(s.SC_MAS, 8.0f);
  EXPECT_EQ(s.mass_length_scale, 4.0f);
  EXPECT_EQ(stru_parameters.NSTEP, 6) << "the snapshot group's times are its own";
  const auto l = listing();
  EXPECT_TRUE(has_line(l, "Read panel pressure file name from _solve.inp"));
  EXPECT_TRUE(has_line(l, "Panel pressure file name:press"));
  EXPECT_TRUE(has_line(l, "Read mass/length scaling factors from _snapshots.inp"));
  EXPECT_TRUE(has_line(l, "sc_len: "));
  EXPECT_FALSE(has_line(l, "Error: The file name containg panel pressure is not specified."));
}

// A missing FILEPR is listed as an error yet the reader returns. Files that cannot be opened stop
// with 1, unreadable or unusable contents with 0.
TEST_F(SnapshotScalesRead, DefaultsAndFailures) {
  // no FILEPR and no scales: the run goes on with the note and scale 1
  spit("asolve.inp", "&KELVO_INP HS = 1 /\n");
  spit("asnapshots.inp", "&SNAPSHOT_DATA FILE = 'x' /\n");
  ASSERT_EQ(run_with_listing([] { READ_SNAPSHOT_SCALES("a"); }), -1);
  EXPECT_TRUE(has_line(listing(), "Error: The file name containg panel pressure is not specified."));
  EXPECT_EQ(snapshot_scales.mass_length_scale, 1.0f);
  EXPECT_EQ(snapshot_scales.SEA_DEPTH, -1.0f);

  struct Case {
    std::string prefix;
    int stop;
    std::string line;
  };
  spit("bsolve.inp", "&KELVO_INP HS = 1 /\n");
  spit("csolve.inp", "&KELVO_INP HS = 1 /\n");
  // SC_LENGTH is not an item of the group, so the namelist read itself fails before a scale is
  // checked.
  spit("csnapshots.inp", "&SNAPSHOT_DATA SC_LENGTH = 3 /\n");
  spit("dsolve.inp", "&KELVO_INP HS = 1 /\n");
  spit("dsnapshots.inp", "&SNAPSHOT_DATA SC_LEN = 0, SC_MAS = 2 /\n");
  // Case b has its solver file, so it gets as far as the missing snapshot file. NaN needs a case
  // of its own because it compares false with everything, so a test for values <= 0 would not
  // catch it. In g the length 2 is valid, which makes SC_MAS the scale reported.
  const std::vector<Case> cases = {
      {"missing", 1, "ERROR: Unable to open inp-file for dataset no. missingsolve.inp"},
      {"b", 1, "ERROR: Unable to open inp-file for dataset no. bsnapshots.inp"},
      {"c", 0, "Error: Error while reading snapshot namelist."},
      {"d", 0, "ERROR: SC_LEN =   0.00000000     in dsnapshots.inp: a scale must be a positive finite number"},
      {"e", 0, "ERROR: SC_LEN =              NaN in esnapshots.inp: a scale must be a positive finite number"},
      {"f", 0, "ERROR: SC_MAS =  -1.00000000     in fsnapshots.inp: a scale must be a positive finite number"},
      {"g", 0, "ERROR: SC_MAS =         Infinity in gsnapshots.inp: a scale must be a positive finite number"},
  };
  // These prefixes need a readable solver input, or the run would stop at that file before
  // reaching the scales.
  for (const char* p : {"e", "f", "g"}) spit(std::string(p) + "solve.inp", "&KELVO_INP HS = 1 /\n");
  spit("esnapshots.inp", "&SNAPSHOT_DATA SC_LEN = NaN /\n");
  spit("fsnapshots.inp", "&SNAPSHOT_DATA SC_MAS = -1 /\n");
  spit("gsnapshots.inp", "&SNAPSHOT_DATA SC_LEN = 2, SC_MAS = Inf /\n");
  for (const Case& c : cases) {
    SCOPED_TRACE(c.prefix);
    reset();
    EXPECT_EQ(run_with_listing([&] { READ_SNAPSHOT_SCALES(c.prefix); }), c.stop);
    EXPECT_TRUE(has_line(listing(), c.line)) << c.line;
    if (c.prefix == "missing") {
      const auto l = listing();
      // Compares the entire line, leading blank included, so stray blanks inside or after the file
      // name would fail here.
      EXPECT_NE(std::find(l.begin(), l.end(), " ERROR: Unable to open inp-file for dataset no. missingsolve.inp"), l.end())
          << "the name without the blanks of its field";
      EXPECT_TRUE(has_line(listing(), "       Cannot open file 'missingsolve.inp': No such file or directory: the "
                                      "time-domain results of <GRIPRE>G1.KTF are read with the solver's input "
                                      "<GRIPRE>solve.inp and the snapshot input <GRIPRE>snapshots.inp"));
    }
    if (c.prefix == "c") {
      EXPECT_TRUE(has_line(listing(), "       Check the input of *_snapshot.inp."));
    }
  }
}

}  // namespace
}  // namespace kelvo::stru::test
