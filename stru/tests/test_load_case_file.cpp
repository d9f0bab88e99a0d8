// The load-case description file: its cards against gfortran writing the same formats, the
// frequency-domain cards per heading (encounter frequencies, load-case numbers) and the
// time-domain ones, and when the file does not stay.
#include <cmath>
#include <filesystem>
#include <string>
#include <vector>

#include "platform/tests/test_format_support.hpp"
#include "stru/load_case_file.hpp"
#include "stru/staged_files.hpp"
#include "stru/tests/stru_fixture.hpp"

namespace kelvo::stru::test {
namespace {

namespace ft = kelvo::fio::format_testing;

class LoadCaseFile : public StruCase {
 protected:
  // The file written under its working name, which takes its name as at the end of a run.
  static void write(const LoadCaseFileInput& in, int& status) {
    // The commit follows whatever status the writing gave, so a case that writes no file also goes
    // through it. Without it the text would stay under the working name.
    WRITE_LOAD_CASE_FILE(in, status);
    std::string message;
    EXPECT_EQ(commit_staged_files(message), 0) << message;
  }
  // The callback has to write to unit 40. The file is read back after the unit is closed, when all
  // lines are in it.
  static std::vector<std::string> card_lines(const std::function<void()>& write) {
    fio::OpenSpec spec;
    spec.file = "cards.txt";
    spec.status = "REPLACE";
    EXPECT_EQ(fio::OPEN(40, spec), 0);
    write();
    EXPECT_EQ(fio::CLOSE(40), 0);
    return lines_of("cards.txt");
  }
};

// Each card written by a Fortran program with the card's format, line by line, against ours.
TEST_F(LoadCaseFile, CardsAsGfortranWritesTheirFormats) {
  KELVO_NEED_GFORTRAN();
  const std::vector<float> lohi = {2, 0, 7, 2, 2, 0, 0, 0, 2};
  // Eight values fit on a line, so this card takes a second one with three values.
  const std::vector<float> seas = {1, 0, 1, 7, 1, 180.0F, 3.25F, 8.5F, -1.0F, 3, 0};   // 8 + 3 values
  // Values on both sides of where G10.4 changes form: 0.0012345, 0.03 and 1234567 need an
  // exponent, while 0.1234567 and 12.5 do not.
  const std::vector<float> frlo = {1, 0, 1, 0.1234567F, 12.5F, 0.0012345F, 1234567.0F, 0.5F, 7.0F, 0.03F};
  const std::vector<double> lcom = {1, 0, 2, 1, 1, 201};
  const std::vector<double> tilo = {1, 0, 2, 10.0, 0.05, 20.0};
  // A name without a format of its own, which shows the general format; nine values leave one for
  // the second line.
  const std::vector<double> other = {1, 0, 2, 1.5, 2.5, 3.25, 4.5, 5.5, 6.5};
  const std::vector<std::string> ours = card_lines([&] {
    PUT_CARD("LOHI", lohi, 9, 40);
    PUT_CARD("SEAS", seas, 11, 40);
    PUT_CARD("FRLO", frlo, 10, 40);
    PUT_CARD_D("LCOM", lcom, 6, 40);
    PUT_CARD_D("TILO", tilo, 6, 40);
    PUT_CARD_D("XXXX", other, 9, 40);
  });
  // the Fortran program: the same formats, the same splitting of the values into lines
  std::string src = "program cards\n  implicit none\n";
  // Appends a write statement for the values from a up to but not including b, so a card of two
  // lines takes two calls.
  auto real_line = [&](const std::string& fmt, const std::string& name, const std::vector<float>& v, std::size_t a,
                       std::size_t b) {
    src += "  write(*, '" + fmt + "') '" + name + "'";
    for (std::size_t i = a; i < b; ++i) src += ", " + ft::f_real(v[i]);
    src += "\n";
  };
  auto double_line = [&](const std::string& fmt, const std::string& name, const std::vector<double>& v,
                         std::size_t a, std::size_t b) {
    src += "  write(*, '" + fmt + "') '" + name + "'";
    for (std::size_t i = a; i < b; ++i) src += ", " + ft::f_double(v[i]);
    src += "\n";
  };
  // One value of width 5 and seven of width 10. After the name and a blank, value n from the
  // second on starts at column 10 (n - 1), counted from 0; the substr calls in the later tests
  // rely on this.
  const std::string single = "(A4,1X, F5.0,7G10.4)";
  // LOHI has room for nine narrow values and stays on one line.
  real_line("(A4,1X,9F5.0,3G10.4)", "LOHI", lohi, 0, 9);
  real_line(single, "SEAS", seas, 0, 8);
  real_line(single, "    ", seas, 8, 11);
  real_line(single, "FRLO", frlo, 0, 8);
  real_line(single, "    ", frlo, 8, 10);
  // LCOM differs from the general format in its sixth value, written with one decimal: the
  // load-case count 201 appears as 201.0.
  double_line("(A4,1X, F5.0,4G10.4,F10.1,2G10.4)", "LCOM", lcom, 0, 6);
  double_line("(A4,1X, F5.0,2G10.4,3F10.3,2G10.4)", "TILO", tilo, 0, 6);
  double_line("(A4,1X, F5.0,4G10.4,F10.4,2G10.4)", "XXXX", other, 0, 8);
  double_line("(A4,1X, F5.0,4G10.4,F10.4,2G10.4)", "    ", other, 8, 9);
  src += "end program cards\n";
  std::string out;
  const std::string err = ft::run_fortran("stru_load_case_cards", src, out);
  ASSERT_TRUE(err.empty()) << err;
  std::vector<std::string> theirs = ft::split_lines(out);
  EXPECT_EQ(ours, theirs);
}

TEST_F(LoadCaseFile, FrequencyDomainCardsPerHeading) {
  struct Case {
    const char* what;
    std::vector<float> headings, waves;
    float U, depth;
  };
  const float pi = 3.1415927F;
  const std::vector<Case> cases = {
      {"two headings, three wave lengths, one of them 0", {0.0F, 0.5F}, {50.0F, 0.0F, 120.0F}, 5.0F, 40.0F},
      {"U = 0 in deep water", {0.25F}, {30.0F, 90.0F}, 0.0F, -1.0F},
      {"heading pi", {pi}, {60.0F}, 4.0F, -1.0F},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    reset();
    LoadCaseFileInput in;
    in.ISEANA = 3;
    in.headings = c.headings;
    in.wave_lengths = c.waves;
    in.U = c.U;
    in.g = 9.81F;
    in.depth = c.depth;
    in.FILPRE = "m";
    int status = -5;
    write(in, status);
    ASSERT_EQ(status, 0);
    // The name is the prefix, S, the value of ISEANA and the extension.
    const std::vector<std::string> lines = lines_of("mS3.FEM");
    // Wave lengths of practically zero get no frequency, so the first case has two per heading and
    // not three.
    std::vector<double> kept;
    for (float l : c.waves)
      if (l > 1e-5F) kept.push_back(l);
    const std::size_t d = kept.size();
    std::size_t at = 0;
    for (std::size_t ih = 0; ih < c.headings.size(); ++ih) {
      // Each heading takes five lines, SEAS being two of them; the check keeps the indexing below
      // within the file.
      ASSERT_LT(at + 4, lines.size());
      EXPECT_EQ(lines[at].substr(0, 4), "LOHI");
      EXPECT_EQ(lines[at + 1].substr(0, 4), "SEAS");
      // The sixth value of SEAS is the heading in degrees.
      EXPECT_NEAR(std::stod(lines[at + 1].substr(50, 10)), c.headings[ih] * 180.0 / 3.1415927, 0.01);
      EXPECT_EQ(std::stod(lines[at + 2].substr(5, 5)), static_cast<double>(c.depth)) << "SEAS values 9 and 10";
      const std::string& frlo = lines[at + 3];
      const std::string& lcom = lines[at + 4];
      ASSERT_EQ(frlo.substr(0, 4), "FRLO");
      ASSERT_EQ(lcom.substr(0, 4), "LCOM");
      EXPECT_EQ(frlo.size(), 30 + 10 * d) << "one frequency per kept wave length";
      for (std::size_t w = 0; w < d; ++w) {
        // f = (k U cos(beta) + omega) / 2 pi in double
        const double k = 2.0 * 3.14159265358979 / kept[w];
        const double omega = c.depth > 0 ? std::sqrt(9.81 * k * std::tanh(k * c.depth)) : std::sqrt(9.81 * k);
        // Encounter frequency in hertz. For heading pi, wave length 60 and U = 4, k is 0.1047 and
        // omega 1.0136, so f = (1.0136 - 0.4189) / 2 pi, about 0.0947.
        const double f = (k * c.U * std::cos(static_cast<double>(c.headings[ih])) + omega) / (2.0 * 3.14159265358979);
        // The card has four significant digits, which sets the relative tolerance.
        EXPECT_NEAR(std::stod(frlo.substr(30 + 10 * w, 10)), f, 5e-4 * f + 1e-6);
        // Load cases are numbered through all headings: with two frequencies each, the second
        // heading starts at 2 * 1 + 0 + 1 = 3.
        EXPECT_EQ(std::stod(lcom.substr(30 + 10 * w, 10)), static_cast<double>(d * ih + w + 1));
      }
      at += 5;
    }
    // No lines may follow the last heading.
    EXPECT_EQ(at, lines.size());
  }
}

TEST_F(LoadCaseFile, TimeDomainCardsAndWhenTheFileStays) {
  snapshot_scales.MAINHEADING = 180.0F;
  snapshot_scales.HS = 3.0F;
  snapshot_scales.TZ = 7.5F;
  snapshot_scales.SEA_DEPTH = 200.0F;
  // Twenty steps of 0.5 from 10 end on 20, so the three times and the step count agree.
  stru_parameters.TSTART = 10.0;
  stru_parameters.DELT = 0.5;
  stru_parameters.TLAST = 20.0;
  stru_parameters.NSTEP = 20;
  LoadCaseFileInput in;
  in.time_domain = true;
  in.FILPRE = "td";
  int status = -5;
  write(in, status);
  ASSERT_EQ(status, 0);
  const std::vector<std::string> lines = lines_of("tdS1.FEM");
  ASSERT_EQ(lines.size(), 5U) << "SEAS on two lines";
  EXPECT_EQ(lines[0].substr(0, 4), "LOHI");
  EXPECT_EQ(lines[1].substr(0, 4), "SEAS");
  EXPECT_EQ(lines[2].substr(0, 10), "      200.") << "values 9 to 11, the first in F5.0";
  EXPECT_EQ(lines[3].substr(0, 4), "LCOM");
  // NSTEP + 1 load cases, as both ends of the time span count.
  EXPECT_EQ(std::stod(lines[3].substr(50, 10)), 21.0);
  EXPECT_EQ(lines[4].substr(0, 4), "TILO");
  // The fourth value of TILO is the start time.
  EXPECT_EQ(std::stod(lines[4].substr(30, 10)), 10.0);

  // NSTEP 0: the file goes; frequency-domain results as real and imaginary parts: too
  stru_parameters.NSTEP = 0;
  // A new prefix, so that the file written above cannot be mistaken for this one.
  in.FILPRE = "td0";
  write(in, status);
  // Writing no file is not an error.
  EXPECT_EQ(status, 0);
  EXPECT_FALSE(std::filesystem::exists("td0S1.FEM"));
  stru_parameters.NON_COMPLEX = 1;
  const std::vector<float> headings = {0.0F}, waves = {100.0F};
  LoadCaseFileInput fd;
  fd.headings = headings;
  fd.wave_lengths = waves;
  fd.FILPRE = "nc";
  write(fd, status);
  EXPECT_FALSE(std::filesystem::exists("ncS1.FEM"));
  stru_parameters.NON_COMPLEX = 0;
  fd.FILPRE = "c";
  write(fd, status);
  EXPECT_TRUE(std::filesystem::exists("cS1.FEM"));
  // an older file of a run that writes none is kept as the backup
  write(fd, status);
  EXPECT_TRUE(std::filesystem::exists("cS1.FEM.bak"));
  // A run without a file of its own must not leave the older one under its name, where it would be
  // taken for a current result.
  stru_parameters.NON_COMPLEX = 1;
  write(fd, status);
  EXPECT_FALSE(std::filesystem::exists("cS1.FEM"));
  EXPECT_TRUE(std::filesystem::exists("cS1.FEM.bak"));
}

// A file that cannot be written whole (a full disk: its working name leads to /dev/full) gives
// the status of the write; neither it nor its working file remains.
TEST_F(LoadCaseFile, AFileThatCannotBeWrittenDoesNotStay) {
  if (!std::filesystem::exists("/dev/full")) GTEST_SKIP() << "no /dev/full on this machine";
  // With NSTEP 0 no file would be written at all, and the failing write would not be reached.
  stru_parameters.NSTEP = 20;
  stru_parameters.DELT = 0.5;
  stru_parameters.TLAST = 10.0;
  // The working name is the final name with .part added. Opening it follows the link, and writes
  // to this device fail for lack of space.
  std::filesystem::create_symlink("/dev/full", "fullS1.FEM.part");
  LoadCaseFileInput in;
  in.time_domain = true;
  in.FILPRE = "full";
  int status = 0;
  // Called without the fixture's helper because the status has to be checked before the commit.
  WRITE_LOAD_CASE_FILE(in, status);
  EXPECT_NE(status, 0);
  std::string message;
  // The commit succeeds because the failed file is no longer among those waiting for their final
  // name.
  EXPECT_EQ(commit_staged_files(message), 0);
  EXPECT_FALSE(std::filesystem::exists("fullS1.FEM"));
  // Looks at the link itself, whereas exists would follow it to the device.
  EXPECT_FALSE(std::filesystem::is_symlink("fullS1.FEM.part"));
}

}  // namespace
}  // namespace kelvo::stru::test
