// The program on damaged inputs: scales that are not positive finite numbers, non-finite values
// in the series, files that cannot be written whole. Each run fails with exit status 1, a line
// that names the item or the file and the cause, and no result file; a complete run names the
// records it took for instants that lie between them.
#include <cerrno>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <sys/wait.h>

#include "snapshots/tests/snap_fixture.hpp"

namespace kelvo::snapshots::test {
namespace {

class DamagedInputs : public InScratchDir {
 protected:
  // The program with the arguments, through the shell (setup: commands before it); its exit
  // status, the listing.
  struct Run {
    int exit_status = -1;
    std::vector<std::string> listing;
  };
  static Run run_program(const std::string& args, const std::string& setup = "") {
    const std::string cmd = setup + "exec '" + std::string(KELVO_SNAPSHOTS_PROGRAM) + "' " + args +
                            " < /dev/null > out.txt 2>&1";
    const int rc = std::system(("sh -c \"" + cmd + "\"").c_str());
    Run r;
    r.exit_status = WIFEXITED(rc) ? WEXITSTATUS(rc) : -1;
    r.listing = lines_of("Kelvo_snapshots.lis");
    return r;
  }
  static bool ends_with_lines(const std::vector<std::string>& listing, const std::vector<std::string>& parts) {
    if (listing.size() < parts.size()) return false;
    for (std::size_t k = 0; k < parts.size(); ++k)
      if (listing[listing.size() - parts.size() + k].find(parts[k]) == std::string::npos) return false;
    return true;
  }
  static std::string text(const std::vector<std::string>& lines) {
    std::string t;
    for (const std::string& l : lines) t += l + "\n";
    return t;
  }
  // The last lines of a listing, for a failure's message.
  static std::string tail(const std::vector<std::string>& lines) {
    return text(std::vector<std::string>(lines.end() - std::min<std::ptrdiff_t>(6, std::ssize(lines)), lines.end()));
  }
};

// A pressure file whose record at `time` holds `value` for panel 3.
void damage_pressure(float time, const std::string& value) {
  std::vector<std::string> lines = lines_of("press");
  for (std::string& l : lines) {
    std::istringstream in(l);
    float t = 0;
    if (!(in >> t) || t != time) continue;
    std::ostringstream out;
    out << " " << t;
    for (int k = 1; k <= 4; ++k) out << " " << (k == 3 ? value : std::to_string(k + t));
    l = out.str();
  }
  std::string all;
  for (const std::string& l : lines) all += l + "\n";
  spit("press", all);
}

TEST_F(DamagedInputs, EachFailsNamingTheItemOrTheFile) {
  struct Case {
    const char* what;
    std::string input;                          // snaps.inp
    std::string args;
    std::function<void()> damage;               // after the small run is written
    std::vector<std::string> last_lines;        // parts of the listing's last lines
  };
  const auto none = [] {};
  const std::string head = "&SNAPSHOT_DATA FILE = 'run.inp', TIME = 0.5, 1.0";
  const Case cases[] = {
      {"SC_LEN NaN", head + ", SC_LEN = NaN /\n", "", none,
       {"ERROR: SC_LEN =              NaN (item SC_LEN of snaps.inp): a scale must be a positive finite number"}},
      {"SC_LEN 0", head + ", SC_LEN = 0 /\n", "", none, {"ERROR: SC_LEN =   0.00000000     (item SC_LEN of snaps.inp)"}},
      {"SC_MAS -1", head + ", SC_MAS = -1 /\n", "", none, {"ERROR: SC_MAS =  -1.00000000     (item SC_MAS of snaps.inp)"}},
      {"SC_MAS Inf", head + ", SC_MAS = Inf /\n", "", none, {"ERROR: SC_MAS =         Infinity (item SC_MAS of snaps.inp)"}},
      {"the key LENGTH_SCALE 0", head + " /\n", "/LENGTH_SCALE=0", none,
       {"ERROR: SC_LEN =   0.00000000     (item SC_LEN of snaps.inp or the key /LENGTH_SCALE)"}},
      {"the key MASS_SCALE of a plain list", "run.inp\n 0.5\n", "/MASS_SCALE=-2", none,
       {"ERROR: SC_MAS =  -2.00000000     (the key /MASS_SCALE)"}},
      {"the key LENGTH_SCALE not a number", head + " /\n", "/LENGTH_SCALE=abc", none,
       {"ERROR: The key /LENGTH_SCALE is not a number: a scale must be a positive finite number"}},
      {"the key MASS_SCALE not a number, of a plain list", "run.inp\n 0.5\n", "/MASS_SCALE=xyz", none,
       {"ERROR: The key /MASS_SCALE is not a number: a scale must be a positive finite number"}},
      {"NaN in the pressure record taken", head + " /\n", "", [] { damage_pressure(1.0f, "NaN"); },
       {"ERROR: A value of a snapshot is not a finite number",
        "Snapshot 2 at 1: the pressure of panel 3 in the record at 1 of press is nan"}},
      {"Inf in the pressure record nearest the instant", "&SNAPSHOT_DATA FILE = 'run.inp', TIME = 1.1 /\n", "",
       [] { damage_pressure(1.0f, "-Infinity"); },
       {"ERROR: A value of a snapshot is not a finite number",
        "Snapshot 1 at 1.1: the pressure of panel 3 in the record at 1 of press is -inf"}},
      {"NaN in the motions", head + " /\n", "", [] {
         SolverRun r;
         r.motion = true;
         r.motion_values = {1, 2, 3, std::nanf(""), 5, 6};
         r.write();
       },
       {"ERROR: A value of a snapshot is not a finite number",
        "Snapshot 1 at 0.5: value 4 of the six in the record at 0.5 of mot is nan"}},
      {"NaN in the area of a panel", head + " /\n", "", [] {
         std::vector<std::string> geo = lines_of("press_geo");
         geo[7 * 2] = " NaN";  // the area of panel 2
         spit("press_geo", text(geo));
       },
       {"ERROR: Geometry file press_geo, lines 9 to 15: the corners, centre, normal or area of panel 2 are not finite",
        "ERROR: Error opening geometry file"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    for (const char* f : {"snapG1.KTF", "snapG1.KTF.part", "Kelvo_snapshots.lis"}) fs::remove(f);
    SolverRun().write();
    c.damage();
    spit("snaps.inp", c.input);
    const Run r = run_program("/INPUT=snaps " + c.args);
    EXPECT_EQ(r.exit_status, 1);
    EXPECT_TRUE(ends_with_lines(r.listing, c.last_lines)) << tail(r.listing);
    EXPECT_FALSE(fs::exists("snapG1.KTF"));
    EXPECT_FALSE(fs::exists("snapG1.KTF.part"));
  }
}

// The items SC_LEN and SC_MAS of the namelist replace the scales of the keys: keys that are no
// numbers do not matter then, and the file's scales stand.
TEST_F(DamagedInputs, KeysTheNamelistReplacesAreNotLookedAt) {
  SolverRun().write();
  spit("snaps.inp", "&SNAPSHOT_DATA FILE = 'run.inp', TIME = 0.5, SC_LEN = 2.0, SC_MAS = 16.0 /\n");
  const Run r = run_program("/INPUT=snaps /LENGTH_SCALE=abc /MASS_SCALE=xyz");
  EXPECT_EQ(r.exit_status, 0) << tail(r.listing);
  EXPECT_TRUE(ends_with_lines(r.listing, {"FINISHED: SUCCESS"})) << tail(r.listing);
  EXPECT_FALSE(std::any_of(r.listing.begin(), r.listing.end(),
                           [](const std::string& l) { return l.find("ERROR") != std::string::npos; }))
      << text(r.listing);
  // the scales of the file: gravity * SC_LEN and density * SC_MAS / SC_LEN^3 in WGLOBDEF
  const auto glob = named(ktf_records("snapG1.KTF"), "WGLOBDEF");
  ASSERT_EQ(glob.size(), 1u);
  ASSERT_GE(glob[0].words.size(), 3u);
  EXPECT_FLOAT_EQ(static_cast<float>(glob[0].words[1]), 9.81f * 2.0f);
  EXPECT_FLOAT_EQ(static_cast<float>(glob[0].words[2]), 1.0f * 16.0f / 8.0f);
}

// A result file that cannot be written whole (here: the process's file-size limit, under which
// the listing stays) is named with the cause; neither it nor its working copy remains, and an
// older result file stays as it was.
TEST_F(DamagedInputs, AFullDiskLeavesNoResultFile) {
  SolverRun run;
  run.npan = 200;
  run.times.clear();
  for (int k = 0; k <= 20; ++k) run.times.push_back(0.5f * static_cast<float>(k));
  run.write();
  spit("snapG1.KTF", "older run\n");
  spit("snaps.inp", "&SNAPSHOT_DATA FILE = 'run.inp', TSTART = 0, TLAST = 10, DELT = 0.5, NSTEP = 20 /\n");
  const Run r = run_program("/INPUT=snaps", "trap '' XFSZ; ulimit -f 200; ");
  EXPECT_EQ(r.exit_status, 1);
  EXPECT_TRUE(ends_with_lines(r.listing, {"ERROR: Error writing to load output file",
                                          "snapG1.KTF cannot be written (under its working name snapG1.KTF.part): "}))
      << tail(r.listing);
  EXPECT_NE(r.listing.back().find(std::strerror(EFBIG)), std::string::npos) << r.listing.back();
  EXPECT_EQ(lines_of("snapG1.KTF"), std::vector<std::string>{"older run"});
  EXPECT_FALSE(fs::exists("snapG1.KTF.part"));
  EXPECT_FALSE(fs::exists("snapG1.KTF.bak"));
  // without the limit the same run completes
  EXPECT_EQ(run_program("/INPUT=snaps").exit_status, 0);
  EXPECT_EQ(named(ktf_records("snapG1.KTF"), "IEND").size(), 1u);
}

// Instants between the stored records are written from the nearest ones, and the listing says
// which: a line for each such snapshot, and the count.
TEST_F(DamagedInputs, TheListingNamesTheRecordsWritten) {
  SolverRun run;
  run.motion = true;
  run.write();
  const struct {
    const char* what;
    std::string times;
    std::vector<std::string> last_lines;
  } cases[] = {
      {"between the records", "0.6, 1.0, 1.9",
       {"Snapshot 1 at 0.6 is written from the records at 0.5 (pressures), 0.5 (motions)",
        "Snapshot 3 at 1.9 is written from the records at 2 (pressures), 2 (motions)",
        "3 snapshots written, 2 of them from the nearest records at another time", "Succesful completion",
        "FINISHED: SUCCESS"}},
      {"on the records", "0.5, 1.0",
       {"2 snapshots written, each from records at its instant", "Succesful completion", "FINISHED: SUCCESS"}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    spit("snaps.inp", "&SNAPSHOT_DATA FILE = 'run.inp', TIME = " + c.times + " /\n");
    const Run r = run_program("/INPUT=snaps");
    EXPECT_EQ(r.exit_status, 0);
    EXPECT_TRUE(ends_with_lines(r.listing, c.last_lines)) << tail(r.listing);
  }
}

}  // namespace
}  // namespace kelvo::snapshots::test
