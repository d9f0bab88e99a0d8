/*
 * Runs the input readers of the loads, Fourier, setup and structure programs on one-line
 * &KELVO_INP texts and checks the items they hand back or the message they stop with. The run
 * helper builds a fresh folder, makes it the working directory, opens the listing, input and log
 * units and calls the reader passed in as a callback. Control comes back to the test after a
 * normal return and after a stop alike, with the returned flag telling which it was. The listing
 * text then shows whether the refusal was the intended one.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <sstream>

#include "platform/tests/scratch_files.hpp"
#include "input/program_inputs.hpp"
#include "platform/fio.hpp"
#include "platform/stop.hpp"

namespace {
namespace fs = std::filesystem;
namespace fio = kelvo::fio;
using namespace kelvo::input;

struct Outcome {
  bool returned = false;
  std::string listing;
};

// Writes the input text (and an optional mass file) to a fresh folder and calls reader there
// with the input on unit 20 and the log on unit 21; the listing (unit 6) goes to a file.
Outcome run(const std::string& name, const std::string& text, const std::function<void()>& reader,
            const std::string& mass = "") {
  const fs::path dir = kelvo::fio::test_support::work_root() / name;
  fs::remove_all(dir);
  fs::create_directories(dir);
  // The working directory belongs to the whole process. It is saved here and put back at the end
  // of run, so later tests don't start inside this case's folder.
  const fs::path old = fs::current_path();
  fs::current_path(dir);
  { std::ofstream("run.inp") << text; }
  if (!mass.empty()) std::ofstream("run.mass") << mass;
  Outcome o;
  const int status = kelvo::run_until_stop([&] {
    const auto spec = [](const char* file, const char* status) {
      fio::OpenSpec s;
      s.file = file;
      s.status = status;
      return s;
    };
    // A failing ASSERT leaves only the lambda, so the reader is skipped and o.returned stays
    // false.
    ASSERT_EQ(fio::OPEN(6, spec("run.LIS", "REPLACE")), 0);
    ASSERT_EQ(fio::OPEN(20, spec("run.inp", "OLD")), 0);
    ASSERT_EQ(fio::OPEN(21, spec("run.log_nml", "REPLACE")), 0);
    reader();
    o.returned = true;
  });
  // Both a return and a refusal give 0 here; another code means that the reader ended in some
  // other way.
  EXPECT_EQ(status, 0);
  std::ifstream f("run.LIS");
  std::stringstream s;
  s << f.rdbuf();
  o.listing = s.str();
  fs::current_path(old);
  return o;
}

// Text items are padded with blanks. Comparing one character more than the expected word, as in
// "hull.tvg " with 9 characters, proves that the value ends there and isn't a longer name.
std::string head(const std::string& s, std::size_t n) { return s.substr(0, n); }

TEST(ProgramInputs, AuxiliaryForceFileOfTheLoadTransfer) {
  struct Case {
    const char* name;
    const char* items;
    bool returns;
    const char* aux;
  };
  // With FILEPR and a Morison selection the name is built from the force file: FILEFRC 'run1'
  // gives run1_faux, and DETFRC 'b' with MOR_TOPSEL = 2 gives b_total.frc_faux. Without FILEPR the
  // result is "0", even though MOR_TOPSEL is 0; with FILEPR that same selection stops the run.
  const Case cases[] = {
      {"faux", "FILE_FAUX='f.dat', FILEPR='p', MOR_TOPSEL=1, FILEFRC='run1'", true, "run1_faux"},
      {"no_filepr", "FILE_FAUX='f.dat', MOR_TOPSEL=0", true, "0"},
      {"tavi_no_morison", "FILE_FAUX_TAVI='t.dat', FILEPR='p', MOR_TOPSEL=0", false, ""},
      {"detfrc", "FILE_FAUX='f', FILEPR='p', MOR_TOPSEL=2, DETFRC='b'", true, "b_total.frc_faux"},
  };
  for (const Case& c : cases) {
    LoadsInput in;
    Outcome o = run(c.name, std::string("&KELVO_INP ") + c.items + " /\n",
                    [&] { GET_INPUT_LOADS(20, 21, in); });
    EXPECT_EQ(o.returned, c.returns) << c.name << o.listing;
    if (c.returns) {
      EXPECT_EQ(head(in.FILE_AUX, std::strlen(c.aux) + 1), std::string(c.aux) + " ") << c.name;
    } else {
      EXPECT_NE(o.listing.find("ERROR: Load transfer of auxiliary forces needs morison model."), std::string::npos);
    }
  }
}

TEST(ProgramInputs, SetupRefusesNonFiniteRealItemsNamingTheElement) {
  struct Case {
    const char* name;
    const char* items;
    const char* named;  // the line naming the element; empty: the items are accepted
  };
  // Array items must be reported with their subscripts and scalars without. In XOFF = 1, 2, Inf
  // the third value is at fault, so the name is XOFF(3). The last case stays just inside the
  // single-precision range, whose upper end is about 3.4028E38, and must pass.
  const Case cases[] = {
      {"alength_nan", "ALENGTH = NaN", "       ALENGTH = NaN"},
      {"xoff_inf", "NOFFUDF = 3, XOFF = 1, 2, Inf", "       XOFF(3) = +Infinity"},
      {"diffgrid_nan", "DIFFGRIDSIZE = 0.5, NaN", "       DIFFGRIDSIZE(2) = NaN"},
      {"sea_depth_minf", "SEA_DEPTH = -Infinity", "       SEA_DEPTH = -Infinity"},
      {"load_cut_nan", "XLOAD1(2,5) = NaN", "       XLOAD1(2,5) = NaN"},
      {"damping_inf", "ADD_DAMP2(1,2,3) = -Inf", "       ADD_DAMP2(1,2,3) = -Infinity"},
      {"finite", "FILEJOU = 'run', ALENGTH = 3.4E38, XOFF = -1E-38, SEA_DEPTH = -1", ""},
  };
  for (const Case& c : cases) {
    SetupInput in;
    Outcome o = run(std::string("nonfinite_") + c.name, std::string("&KELVO_INP ") + c.items + " /\n",
                    [&] { GET_INPUT_SETUP(20, 21, in); });
    if (*c.named == '\0') {
      EXPECT_TRUE(o.returned) << c.name << o.listing;
      EXPECT_EQ(in.ALENGTH, 3.4e38f);
      continue;
    }
    EXPECT_FALSE(o.returned) << c.name;
    // The needle spans three consecutive lines, so the element must be named directly between the
    // heading and the rule it breaks.
    EXPECT_NE(o.listing.find(std::string("ERROR: Error detected in GET_INPUT_SETUP\n") + c.named +
                             "\n       every real input item must be a finite number\n"),
              std::string::npos)
        << c.name << "\n" << o.listing;
  }
}

// The refusal looks at the signed model number: 9 stops and -9 passes. The runs without a mass
// file set LOUTGLO = F, and the last run leaves it out and supplies the file.
TEST(ProgramInputs, FourierRefusesWaveModelNineAndReadsTheMassFile) {
  FourierInput in;
  Outcome o = run("iwave9", "&KELVO_INP IWAVE_MODEL = 9, LOUTGLO = F /\n", [&] { GET_INPUT_FOURIER(20, 21, in); });
  EXPECT_FALSE(o.returned);
  EXPECT_NE(o.listing.find("iwave_model =            9\nERROR: It is not allowed to do Fourier analysis"),
            std::string::npos)
      << o.listing;

  FourierInput neg;
  o = run("iwave-9", "&KELVO_INP IWAVE_MODEL = -9, LOUTGLO = F, DENSITY = 1025 /\n",
          [&] { GET_INPUT_FOURIER(20, 21, neg); });
  EXPECT_TRUE(o.returned) << o.listing;
  EXPECT_EQ(neg.DENSITY, 1025.0f);

  FourierInput m;
  o = run("mass", "&KELVO_INP FILE_MASS = 'run.mass', DENSITY = 2.0, NLOAD2 = 1 /\n",
          [&] { GET_INPUT_FOURIER(20, 21, m); },
          "&MASS_INP NLOAD2 = 3, XLOAD2 = 0,1,0, 0,2,0, 0,3,0 /\n");
  EXPECT_TRUE(o.returned) << o.listing;
  // The namelist says 1 and the mass file says 3. The mass file is read later and wins.
  EXPECT_EQ(m.NLOAD2, 3);
  // XLOAD2 fills in x, y, z triples, so (2,3) is the y of the third section, 3.
  EXPECT_EQ(m.XLOAD2(2, 3), 3.0f);
}

TEST(ProgramInputs, SetupAndStruHandBackTheirItems) {
  SetupInput s;
  Outcome o = run("setup", "&KELVO_INP FILE_TVG = 'hull.tvg', FILEJOU = 'run', INFMETH = 2, ISPLINE(2) = 0 /\n",
                  [&] { GET_INPUT_SETUP(20, 21, s); });
  EXPECT_TRUE(o.returned);
  EXPECT_EQ(head(s.FILE_TVG, 9), "hull.tvg ");
  EXPECT_EQ(s.INFMETH, 2);
  // ISPLINE counts from 0. Setting element 2 must leave element 0 at its default of 1.
  EXPECT_EQ(s.ISPLINE(0), 1);
  EXPECT_EQ(s.ISPLINE(2), 0);
  EXPECT_EQ(head(s.FILESTATUS, 4), "new ");

  // a journal prefix that names no file is refused, naming the item
  for (const char* prefix : {"", "out/", "C:\\runs\\"}) {
    SetupInput bad;
    o = run("setup_filejou", std::string("&KELVO_INP FILE_TVG = 'hull.tvg', FILEJOU = '") + prefix + "' /\n",
            [&] { GET_INPUT_SETUP(20, 21, bad); });
    EXPECT_FALSE(o.returned) << prefix;
    EXPECT_NE(o.listing.find(std::string("ERROR: FILEJOU = '") + prefix + "' in KELVO_INP"), std::string::npos)
        << o.listing;
  }

  StruInput t;
  o = run("stru", "&KELVO_INP NOMEGA = 0 /\n", [&] { GET_INPUT_STRU(20, 21, t); });
  EXPECT_TRUE(o.returned);
  // With no wave components there is nothing to derive from, so the period falls back to 0 and the
  // heading to -1.
  EXPECT_EQ(t.TZ, 0.0f);
  EXPECT_EQ(t.MAINHEADING, -1.0f);
  StruInput w;
  o = run("stru_waves", "&KELVO_INP NOMEGA = 2, PERIOD = 8, 9, BETA = 30, AMPLTD = 1.5 /\n",
          [&] { GET_INPUT_STRU(20, 21, w); });
  // The first component supplies the values: period 8 rather than 9, heading 30, and a height of
  // twice the amplitude, 2 x 1.5 = 3.
  EXPECT_EQ(w.TZ, 8.0f);
  EXPECT_EQ(w.MAINHEADING, 30.0f);
  EXPECT_EQ(w.HS, 3.0f);
}
}  // namespace
