// The interactive mode of the program, fed through standard input, with the answers saved for
// the next run; and the finite-element interface files of the mesh.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "mesh/mesh.hpp"
#include "platform/fio.hpp"
#include "platform/stop.hpp"

namespace kelvo::mesh {
namespace {
namespace fs = std::filesystem;

// Runs the mesh program and its writers, then checks the files they leave. The fixture gives each
// test an empty directory of its own with the Wigley example input in it, so the relative names in
// the tests resolve there. Dialogue tests put answer lines in a file, run the program on them and
// read the saved defaults, listing and model back. Interface tests write T files directly or
// through a batch run and split them into records with read_fem. The global mesh_data and the open
// units outlive a test, so the fixture resets the one and closes the other.
class MeshDialogue : public ::testing::Test {
 protected:
  void SetUp() override {
    const auto* info = ::testing::UnitTest::GetInstance()->current_test_info();
    dir_ = fs::current_path() / (std::string(info->test_suite_name()) + "." + info->name());
    // Files left by an earlier run would satisfy the exists checks even if the program wrote
    // nothing, so the directory is emptied first.
    fs::remove_all(dir_);
    fs::create_directories(dir_);
    // The old directory has to be noted before the change, because TearDown returns to it and the
    // next test builds its own path from the current directory.
    old_ = fs::current_path();
    fs::current_path(dir_);
    mesh_data = MeshData{};
    for (const auto& e : fs::directory_iterator(fs::path(KELVO_SOURCE_DIR) / "examples" / "wigley" / "input"))
      fs::copy_file(e.path(), e.path().filename(), fs::copy_options::overwrite_existing);
  }
  void TearDown() override {
    // Units are closed while the test's directory is still current, also after a failed ASSERT
    // that skipped the rest of the test body.
    fio::close_all_units();
    fs::current_path(old_);
    mesh_data = MeshData{};
  }
  static void write_text(const std::string& name, const std::string& text) { std::ofstream(name) << text; }
  static std::string read_text(const std::string& name) {
    std::ifstream in(name);
    std::stringstream ss;
    ss << in.rdbuf();
    return ss.str();
  }
  // Runs the program in the interactive mode with the answer lines on standard input.
  static int run_interactive(const std::string& answers, const std::string& input = "", const std::string& output = "") {
    write_text("answers", answers);
    fio::OpenSpec spec;
    spec.file = "answers";
    spec.status = "OLD";
    spec.action = "READ";
    // -1 keeps a missing answer file apart from the 0 that the tests expect of a completed run.
    if (fio::OPEN(UNIT_STDIN, spec) != 0) return -1;
    MeshKeys keys;
    keys.INPUT = input;
    keys.OUTPUT = output;
    // The program runs inside this process, so a stop in it has to come back as a status instead
    // of ending the test executable.
    const int status = run_until_stop([&] { MESH_MAIN(keys); });
    (void)fio::CLOSE(UNIT_STDIN);
    return status;
  }
  // Reads a saved file with the program's own reader, so the checks see what the next run would
  // get. EXPECT is used because the ASSERT macros cannot stand in a function that returns a value.
  static DefaultValues saved(const std::string& name) {
    DefaultValues d;
    std::string out = name;
    EXPECT_EQ(get_defaults(name, out, "", d), 0) << read_text(name);
    return d;
  }
  fs::path dir_, old_;
};

// Returns n copies of the line, each ended by a newline; with the default argument every one is an
// empty answer, as in lines(3) for three questions left as offered.
std::string lines(int n, const std::string& line = "") {
  std::string s;
  for (int k = 0; k < n; ++k) s += line + "\n";
  return s;
}
// Made up of 9 questions on the prefix and the placement, 3 on the patch and 10 on the free
// surface: 9 + 3 + 10 = 22. A new question in the dialogue changes this count and the answer lists
// below.
constexpr int QUESTIONS = 22;  // after the pln-file name, for a patch description of one patch

TEST_F(MeshDialogue, EmptyAnswersKeepEveryValueOffered) {
  // a pln-file name longer than 80 characters, the order flag set, a baseline in the file
  const std::string long_name = std::string(90, 'w') + ".pln", long_prefix = "kept" + std::string(84, 'p');
  fs::copy_file("wigley.pln", long_name);
  write_text("mine.inp", "&DEFAULT_VALUES\n FILNAM='" + long_name + "',\n FILPRE='" + long_prefix +
                             "',\n DRAFTA=6.25, DRAFTF=6.25, TRIM=10.0, ROTATE_FIRST=T, BASELINE=0.5,\n"
                             " NBX=30, NBZ=8, MINWK=4, KUTTA=0, C_DIST=0.3\n/\n");
  // The extra line answers the question for the pln-file name, which comes before the 22 others.
  ASSERT_EQ(run_interactive(lines(1 + QUESTIONS), "mine.inp"), 0) << read_text("kelvo_mesh.lis");
  const DefaultValues d = saved("mine.inp");
  // Comparing one character more than the name proves that it ends there: a name cut short or run
  // on would not have a blank in that place.
  EXPECT_EQ(d.FILNAM.substr(0, long_name.size() + 1), long_name + " ");  // saved whole
  EXPECT_EQ(d.FILPRE.substr(0, long_prefix.size() + 1), long_prefix + " ");
  EXPECT_TRUE(d.ROTATE_FIRST);
  EXPECT_NEAR(d.TRIM * DEG, 10.0f, 1e-4f);  // degrees in the file, radians once read
  EXPECT_EQ(d.NBX(1), 30);
  EXPECT_EQ(d.NBZ(1), 8);
  EXPECT_EQ(d.MINWK, 4);
  EXPECT_EQ(d.KUTTA, 0);
  EXPECT_FLOAT_EQ(d.C_DIST, 0.3f);   // not asked, saved as read
  // With the baseline of 0.5 added the value would be 6.75, and each further save and read would
  // add it again.
  EXPECT_FLOAT_EQ(d.DRAFTA, 6.25f);  // the drafts as given, before the baseline is added
  EXPECT_EQ(d.BASELINE, 0.0f);       // never saved
  // A saved BASELINE=0 would pass the check on the value, so the text of the file is searched as
  // well.
  EXPECT_EQ(read_text("mine.inp").find("BASELINE"), std::string::npos);
  EXPECT_TRUE(fs::exists(long_prefix + ".tvg"));
}

TEST_F(MeshDialogue, AnswersReplaceTheDefaultsAndAreSaved) {
  // no defaults file: the built-in defaults are offered and the answers go to OUTPUT
  std::string a = "wigley.pln\n";
  a += "answered\n";             // prefix
  a += "6.0\n6.5\n";             // drafts
  a += "0.25\n";                 // sink
  a += "\n";                     // horizontal displacement kept
  a += "\n2.0\n";                // rotation kept, trim 2 degrees
  a += "1.5\n";                  // heel
  a += "1\n";                    // rotate first
  a += "24\n8\n0\n";             // panels and end-curve handling of the patch
  // In order: MINWK, MINREC, EXTEND, SCRAD, RAD, A, C, MIN_ASPECT, NWL and KUTTA. The answers are
  // told apart by position alone, so one line too many or too few shifts all that follow.
  a += "-4\n3\n0.05\n0.8\n4.0\n80\n0.4\n0.02\n0\n1\n";
  ASSERT_EQ(run_interactive(a, "none", "saved.inp"), 0) << read_text("kelvo_mesh.lis");
  const DefaultValues d = saved("saved.inp");
  EXPECT_EQ(d.FILNAM.substr(0, 11), "wigley.pln ");
  EXPECT_EQ(d.FILPRE.substr(0, 9), "answered ");
  EXPECT_FLOAT_EQ(d.DRAFTA, 6.0f);
  EXPECT_FLOAT_EQ(d.DRAFTF, 6.5f);
  EXPECT_FLOAT_EQ(d.SINK, 0.25f);
  EXPECT_EQ(d.DY, 0.0f);
  EXPECT_EQ(d.ROTZ, 0.0f);
  EXPECT_NEAR(d.TRIM * DEG, 2.0f, 1e-4f);
  EXPECT_NEAR(d.HEEL * DEG, 1.5f, 1e-4f);
  EXPECT_TRUE(d.ROTATE_FIRST);
  EXPECT_EQ(d.NBX(1), 24);
  EXPECT_EQ(d.NBZ(1), 8);
  EXPECT_EQ(d.END_CURVE_METHOD(1), 0);
  EXPECT_EQ(d.NBX(2), 40);  // patches beyond the description keep their defaults
  EXPECT_EQ(d.MINWK, -4);
  EXPECT_EQ(d.MINREC, 3);
  EXPECT_FLOAT_EQ(d.EXTEND, 0.05f);
  EXPECT_FLOAT_EQ(d.SCRAD, 0.8f);
  EXPECT_FLOAT_EQ(d.RAD, 4.0f);
  EXPECT_FLOAT_EQ(d.A, 80.0f);
  EXPECT_FLOAT_EQ(d.C, 0.4f);
  EXPECT_FLOAT_EQ(d.MIN_ASPECT, 0.02f);
  EXPECT_EQ(d.NWL, 0);
  EXPECT_EQ(d.KUTTA, 1);
  TvgModel m;
  ASSERT_EQ(read_tvg_file(UNIT_TVG, "answered.tvg", m), 0);
  // Hull parts come after the free-surface parts, so the last part is the single hull patch, with
  // the 24 by 8 panels answered above.
  EXPECT_EQ(m.parts.back().n1, 24);
  EXPECT_EQ(m.parts.back().n2, 8);
  EXPECT_TRUE(m.placement.ROTATE_FIRST);
  EXPECT_NEAR(m.placement.HEEL * DEG, 1.5f, 1e-4f);
  // the questions and the values offered are on the listing
  const std::string lis = read_text("kelvo_mesh.lis");
  for (const char* text : {" Give prefix for output files", " Body part no.   1", " Give c:", " No:  Give 0",
                           "/default=         6/ ", " A smaller value will give a denser grid "})
    EXPECT_NE(lis.find(text), std::string::npos) << text;
}

TEST_F(MeshDialogue, DefaultsFileWithExtensionIsSavedBackUnderItsOwnName) {
  // only "defaults.inp" exists: the answers go back to it, not to a new file "defaults"; the
  // extension file is merged for reading, and the saved group replaces the merged lines
  write_text("defaultsext", " NBZ=9\n");
  ASSERT_EQ(run_interactive(lines(1 + QUESTIONS)), 0) << read_text("kelvo_mesh.lis");
  EXPECT_FALSE(fs::exists("defaults"));
  const DefaultValues d = saved("defaults.inp");
  EXPECT_EQ(d.NBZ(1), 9);
  EXPECT_EQ(d.FILPRE.substr(0, 7), "wigley ");
  // The extension file is input only: saving must leave it byte for byte as the test wrote it.
  EXPECT_EQ(read_text("defaultsext"), " NBZ=9\n");
}

TEST_F(MeshDialogue, ProgramReadsItsAnswersFromStandardInput) {
  // the built program in the interactive mode (no MODE key), answers piped in
  write_text("answers", "wigley.pln\npiped\n" + lines(QUESTIONS - 1));
  // Going through the shell tests what the in-process runs pass by: the reading of the
  // command-line keys and the real standard input. The program path is quoted because it may
  // contain blanks.
  const std::string cmd = std::string("\"") + KELVO_MESH_PROGRAM + "\" /INPUT=defaults.inp /OUTPUT=saved.inp < answers";
  const int rc = std::system(cmd.c_str());
  ASSERT_EQ(rc, 0) << read_text("kelvo_mesh.lis");
  EXPECT_TRUE(fs::exists("piped.tvg"));
  EXPECT_EQ(saved("saved.inp").FILPRE.substr(0, 6), "piped ");
  EXPECT_NE(read_text("kelvo_mesh.lis").find("Give prefix for output files"), std::string::npos);
  // the defaults file that was read stays as it was
  EXPECT_EQ(saved("defaults.inp").FILPRE.substr(0, 7), "wigley ");
}

TEST_F(MeshDialogue, PatchWithoutPanelCountIsOfferedThePreviousOne) {
  // All answers are empty, so the counts checked for patch 2 can only come from what was offered.
  write_text("answers", lines(9) + lines(6) + "\n\n");
  write_text("prompts", "");
  fio::OpenSpec in;
  in.file = "answers";
  in.status = "OLD";
  in.action = "READ";
  // ask_defaults is called without MESH_MAIN here, so the test itself opens both units it needs;
  // TearDown closes them.
  ASSERT_EQ(fio::OPEN(UNIT_STDIN, in), 0);
  fio::OpenSpec out;
  out.file = "prompts";
  out.status = "REPLACE";
  out.action = "WRITE";
  ASSERT_EQ(fio::OPEN(UNIT_LIS, out), 0);
  DefaultValues d;
  d.NBX(1) = 17;
  // A count of 0 means none was given for patch 2; the offer then falls back on patch 1, hence 17
  // and 5 below.
  d.NBX(2) = 0;
  d.NBZ(1) = 5;
  d.NBZ(2) = 0;
  d.ROTATE_FIRST = false;
  ask_defaults(UNIT_STDIN, UNIT_LIS, 2, d);
  EXPECT_EQ(d.NBX(2), 17);
  EXPECT_EQ(d.NBZ(2), 5);
  EXPECT_FALSE(d.ROTATE_FIRST);
  EXPECT_EQ(d.MINWK, 6);
}

// ---------------------------------------------------------------------------------------------
// Interface files.

struct FemRecord {
  // Always 8 characters, trailing blanks included, so comparisons have to spell out "GNODE   ".
  std::string name;
  std::vector<float> v;
};

// Splits an interface file into records. Text in the first 8 columns starts a new record; 8 blanks
// continue the one before, whose values are appended. The first line must therefore carry a name.
std::vector<FemRecord> read_fem(const std::string& name) {
  std::vector<FemRecord> out;
  std::ifstream in(name);
  for (std::string l; std::getline(in, l);) {
    if (l.substr(0, 8) != std::string(8, ' ')) out.push_back({l.substr(0, 8), {}});
    // After the name only whole fields of 16 columns may follow; a value that outgrew its field
    // would break this.
    EXPECT_EQ((l.size() - 8) % 16, 0u) << l;
    for (std::size_t c = 8; c + 16 <= l.size(); c += 16) {
      float v = 0;
      fio::Reader r(l.substr(c, 16), "(E16.8)");
      r >> v;
      EXPECT_EQ(r.finish(), 0) << l;
      out.back().v.push_back(v);
    }
  }
  return out;
}

// Three parts of one panel each, the hull part between two free-surface parts. Picking out type 3
// must skip the middle one and still number nodes and elements without a gap.
TvgModel fem_model() {
  TvgModel m;
  m.isym = 1;
  auto part = [](int ktype, float x0) {
    TvgPart p;
    p.n1 = 1;
    p.n2 = 1;
    p.ktype = ktype;
    p.flag = ktype == 3 ? 0 : 1;
    // Nodes run along the first direction fastest: (x0, 0), (x0 + 1, 0), (x0, 1), (x0 + 1, 1).
    p.x = {x0, x0 + 1, x0, x0 + 1};
    p.y = {0, 0, 1, 1};
    p.z = {-1, -1, 0, 0};
    return p;
  };
  m.parts = {part(3, 0.0f), part(2, 5.0f), part(3, 2.0f)};
  m.placement = {1.0f, 0.5f, -2.0f, 0.1f, 0.2f, 0.3f, false};
  return m;
}

TEST_F(MeshDialogue, PartFileHoldsNodesElementsAndLoadsOfOneType) {
  fs::create_directories("run");
  const TvgModel m = fem_model();
  ASSERT_EQ(write_tvg(UNIT_TVG, "run/model.tvg", m), 0);
  const Placement pl = m.placement;
  ASSERT_EQ(write_fem(UNIT_TVG, "run/model.tvg", UNIT_GEO, 3, 7303, pl), 0);
  ASSERT_TRUE(fs::exists("run/T7303.FEM"));
  const std::string text = read_text("run/T7303.FEM");
  // the name in 8 columns, then every value as a real in 16 columns
  EXPECT_EQ(text.substr(0, 73), std::string("IDENT   ") + "  1.00000000E+00" + "  7.30300000E+03" + "  0.00000000E+00" +
                                    "  0.00000000E+00\n");
  const std::vector<FemRecord> r = read_fem("run/T7303.FEM");
  std::map<std::string, int> count;
  for (const FemRecord& x : r) ++count[x.name];
  EXPECT_EQ(count["GNODE   "], 8);
  EXPECT_EQ(count["GCOORD  "], 8);
  EXPECT_EQ(count["GELMNT1 "], 2);
  EXPECT_EQ(count["BEUSLO  "], 2);
  EXPECT_EQ(count["GELREF1 "], 2);
  EXPECT_EQ(r.back().name, "IEND    ");
  EXPECT_EQ(r[r.size() - 2].name, "BNBCD   ");
  EXPECT_EQ(r[r.size() - 2].v, (std::vector<float>{1, 6, 4, 4, 4, 4, 4, 4}));
  // nodes first, each GNODE followed by its GCOORD; coordinates back in the frame of the
  // patch description: placing them again gives the panel-model nodes
  for (int n = 1; n <= 8; ++n) {
    // Record 0 is IDENT, so node n has its GNODE at 2n - 1 and its GCOORD at 2n; the 8 nodes fill
    // records 1 to 16 and the elements start at 17.
    const FemRecord& g = r[2 * n - 1];
    const FemRecord& c = r[2 * n];
    EXPECT_EQ(g.v, (std::vector<float>{float(n), float(n), 6, 123456}));
    ASSERT_EQ(c.name, "GCOORD  ");
    float x = c.v[1], y = c.v[2], z = c.v[3];
    transform_point(x, y, z, pl);
    // Nodes 1 to 4 belong to part 0 and 5 to 8 to part 2. Node 6, for example, is point (6 - 1) %
    // 4 = 1 of part 2.
    const TvgPart& p = m.parts[n <= 4 ? 0 : 2];
    const int k = (n - 1) % 4;
    EXPECT_NEAR(x, p.x[k], 1e-5f);
    EXPECT_NEAR(y, p.y[k], 1e-5f);
    EXPECT_NEAR(z, p.z[k], 1e-5f);
  }
  const FemRecord& e1 = r[17];
  const FemRecord& e2 = r[20];
  ASSERT_EQ(e1.name, "GELMNT1 ");
  // The last four values go round the panel, 2, 1, 3, 4, and not in storage order, which would
  // cross it. The second element has the same circuit with 4 added.
  EXPECT_EQ(e1.v, (std::vector<float>{1, 1, 24, 0, 2, 1, 3, 4}));
  EXPECT_EQ(e2.v, (std::vector<float>{2, 2, 24, 0, 6, 5, 7, 8}));
  EXPECT_EQ(r[18].v, (std::vector<float>{1, 3, 0, 0, 1, 1, 0, 1, -1, 0, 0, 0}));
  EXPECT_EQ(r[19].v, (std::vector<float>{1, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0}));

  // a type without parts: IDENT, BNBCD and IEND only
  ASSERT_EQ(write_fem(UNIT_TVG, "run/model.tvg", UNIT_GEO, 4, 7301, pl), 0);
  const std::vector<FemRecord> empty = read_fem("run/T7301.FEM");
  ASSERT_EQ(empty.size(), 3u);
  EXPECT_EQ(empty[1].name, "BNBCD   ");
}

TEST_F(MeshDialogue, AssemblyFilesWithAndWithoutMirrorImages) {
  struct Case {
    int isym;
    int stat, tran, hier;
    // The expected first HIERARCH record. Its eighth value counts the members listed after it and
    // its first is 8 plus that count: 8 + 3 = 11 without mirror images, 8 + 6 = 14 with them.
    std::vector<float> assembly;
  };
  for (const Case& c : {Case{0, 4, 3, 4, {11, 1, 7310, 1, 2, 0, 0, 3, 2, 3, 4, 0}},
                        Case{1, 4, 6, 7, {14, 1, 7310, 1, 2, 0, 0, 6, 2, 3, 4, 5, 6, 7}}}) {
    ASSERT_EQ(write_fem_hier("model.tvg", UNIT_GEO, 7310, c.isym), 0);
    const std::vector<FemRecord> r = read_fem("T7310.FEM");
    std::map<std::string, int> count;
    std::vector<std::vector<float>> hier, tran;
    for (const FemRecord& x : r) {
      ++count[x.name];
      if (x.name == "HIERARCH") hier.push_back(x.v);
      if (x.name == "HSUPTRAN") tran.push_back(x.v);
    }
    EXPECT_EQ(count["HSUPSTAT"], c.stat);
    EXPECT_EQ(count["HSUPTRAN"], c.tran);
    EXPECT_EQ(count["HIERARCH"], c.hier);
    EXPECT_EQ(hier[0], c.assembly);
    for (std::size_t k = 1; k < hier.size(); ++k) {
      const int e = static_cast<int>(hier[k][1]);
      // Members 5 to 7 are the mirror images of 2 to 4 and refer to the same files: member 6 is
      // 7302 again, with 2 as its fourth value for the second use.
      const float t = e == 2 || e == 5 ? 7301 : e == 3 || e == 6 ? 7302 : 7303;
      EXPECT_EQ(hier[k], (std::vector<float>{8, float(e), t, e <= 4 ? 1.0f : 2.0f, 1, float(e), 1, 0}));
    }
    for (const auto& t : tran) {
      ASSERT_EQ(t.size(), 20u);
      EXPECT_EQ(t[7], t[1] >= 5 ? -1.0f : 1.0f);  // second diagonal value: y negated for the mirrors
    }
  }
  ASSERT_EQ(write_fem_hier2("model.tvg", UNIT_GEO, 7320), 0);
  const std::vector<FemRecord> r = read_fem("T7320.FEM");
  ASSERT_EQ(r.size(), 10u);
  // The same layout with two members, 2 and 3: 8 + 2 = 10 values.
  EXPECT_EQ(r[6].v, (std::vector<float>{10, 1, 7320, 1, 2, 0, 0, 2, 2, 3}));
  EXPECT_EQ(r[8].v, (std::vector<float>{8, 3, 7302, 1, 1, 3, 1, 0}));
}

TEST_F(MeshDialogue, InterfaceFilesSitBesideThePanelModel) {
  // The directory ends at the last separator of either kind, so a path that mixes both keeps
  // everything up to it unchanged.
  for (auto [tvg, fem] : std::vector<std::pair<std::string, std::string>>{
           {"C:\\work\\run1.tvg", "C:\\work\\T7302.FEM"},
           {"run1.tvg", "T7302.FEM"},
           {"work/sub/run1.tvg", "work/sub/T7302.FEM"},
           {"C:\\work/sub\\run1.tvg", "C:\\work/sub\\T7302.FEM"}})
    EXPECT_EQ(fem_file_name(tvg, 7302), fem) << tvg;
  // Numbers below 1000 are filled with zeros to four digits.
  EXPECT_EQ(fem_file_name("a.tvg", 12), "T0012.FEM");
}

TEST_F(MeshDialogue, TransomExampleIsMeshedWithItsWakeAndRecords) {
  for (const auto& e : fs::directory_iterator(fs::path(KELVO_SOURCE_DIR) / "examples" / "transom" / "input"))
    fs::copy_file(e.path(), e.path().filename(), fs::copy_options::overwrite_existing);
  MeshKeys keys;
  keys.INPUT = "defaults.inp";
  keys.MODE = "BATCH";
  ASSERT_EQ(run_until_stop([&] { MESH_MAIN(keys); }), 0) << read_text("kelvo_mesh.lis");
  TvgModel m;
  ASSERT_EQ(read_tvg_file(UNIT_TVG, "transom.tvg", m), 0);
  EXPECT_EQ(m.isym, 0);
  ASSERT_EQ(m.parts.size(), 5u);
  const std::vector<int> types = {3, 3, 3, 2, 2};
  for (std::size_t k = 0; k < 5; ++k) EXPECT_EQ(m.parts[k].ktype, types[k]) << k;
  EXPECT_EQ(m.parts[1].n1, 4);  // the wake block: 4 panels across the transom
  ASSERT_EQ(m.transom_edges.size(), 4u);
  // The second entry is a part number counted from 1, so 4 and 5 are the hull parts at indices 3
  // and 4.
  for (const auto& r : m.transom_edges) EXPECT_TRUE(r[1] == 4 || r[1] == 5) << r[1];
  for (std::size_t k = 3; k < 5; ++k) {
    EXPECT_EQ(m.parts[k].n1, 30);
    EXPECT_EQ(m.parts[k].n2, 10);
    for (float z : m.parts[k].z) EXPECT_LE(z, 1e-4f);
  }
  for (const char* f : {"transom.geo", "transom_dry.tvg", "transom_dry.geo", "T7301.FEM", "T7310.FEM"})
    EXPECT_TRUE(fs::exists(f)) << f;
}

TEST_F(MeshDialogue, RunWritesTheInterfaceFiles) {
  write_text("batch.inp", "&DEFAULT_VALUES\n FILNAM='wigley.pln', FILPRE='out/w', DRAFTA=6.25, DRAFTF=6.25,\n"
                          " NBX=20, NBZ=6, TRIM=1.0\n/\n");
  fs::create_directories("out");
  MeshKeys keys;
  keys.INPUT = "batch.inp";
  keys.MODE = "BATCH";
  ASSERT_EQ(run_until_stop([&] { MESH_MAIN(keys); }), 0) << read_text("kelvo_mesh.lis");
  for (const char* f : {"out/T7301.FEM", "out/T7302.FEM", "out/T7303.FEM", "out/T7310.FEM", "out/T7320.FEM",
                        "out/T7373.FEM"})
    EXPECT_TRUE(fs::exists(f)) << f;
  TvgModel m;
  ASSERT_EQ(read_tvg_file(UNIT_TVG, "out/w.tvg", m), 0);
  // T7373 has the records of T7303 with the free surface shifted back in x only
  const std::vector<FemRecord> a = read_fem("out/T7303.FEM"), b = read_fem("out/T7373.FEM");
  ASSERT_EQ(a.size(), b.size());
  int nodes = 0;
  // Starts after IDENT, which holds the file's own number and so differs between the two files.
  for (std::size_t k = 1; k < a.size(); ++k) {
    ASSERT_EQ(a[k].name, b[k].name);
    if (a[k].name != "GCOORD  ") {
      EXPECT_EQ(a[k].v, b[k].v);
      continue;
    }
    const TvgPart& fs0 = m.parts[0];
    // The first free-surface part is written first, so the running count of GCOORD records is also
    // the index into its nodes; beyond its size only the names are compared.
    if (nodes < static_cast<int>(fs0.x.size())) {
      EXPECT_NEAR(b[k].v[1], fs0.x[nodes] + m.placement.DX, 1e-3f);
      EXPECT_NEAR(b[k].v[2], fs0.y[nodes], 1e-4f);
      EXPECT_EQ(b[k].v[3], 0.0f);
    }
    ++nodes;
  }
  // the wet hull mapped back: below the draft of the pln-file, trim taken out
  for (const FemRecord& x : read_fem("out/T7302.FEM"))
    if (x.name == "GCOORD  ") {
      // The trimmed waterline climbs above the draft by tan(1 degree), about 0.0175 per unit of
      // length; the margin of 0.9 covers some 51 units.
      EXPECT_LT(x.v[3], 6.25f + 0.9f) << x.v[1];
    }
}

}  // namespace
}  // namespace kelvo::mesh
