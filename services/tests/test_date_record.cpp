// The DATE record: its four lines column by column, on formatted and unformatted interface
// files, the counter of records written and the write errors handed back.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "platform/fio.hpp"
#include "platform/tests/scratch_root.hpp"
#include "services/auxlib.hpp"
#include "services/config.hpp"
#include "services/date_record.hpp"

namespace kelvo::services {
namespace {

namespace fs = std::filesystem;
using Lines = std::vector<std::string>;

constexpr int kUnit = 33;

fs::path scratch(const std::string& name) {
  const fs::path d = fio::test_support::work_root() / name;
  fs::create_directories(d);
  return d;
}

// Platform facts of a lower-case computer with long processor and system texts.
void known_platform() {
  platform_facts = {};
  platform_facts.user = "naval.arch";
  installation_cache = {};
  installation_cache.known = true;
  installation_cache.installation = std::string("yard-hq hullcomputer01") + std::string(28, ' ');
  installation_cache.processor = std::string("x86_64 genuineintel xeon") + std::string(26, ' ');
  installation_cache.os = std::string("linux 6.1.0-28-amd64 smp") + std::string(26, ' ');
}

// The line against a column pattern: '9' a digit, 'X' an upper-case letter, '*' any character,
// anything else itself.
bool columns_match(const std::string& line, const std::string& pattern) {
  if (line.size() != pattern.size()) return false;
  for (std::size_t k = 0; k < line.size(); ++k) {
    const char c = line[k], p = pattern[k];
    const bool ok = p == '9' ? (c >= '0' && c <= '9') : p == 'X' ? (c >= 'A' && c <= 'Z') : (p == '*' || c == p);
    if (!ok) return false;
  }
  return true;
}
const std::string kLine1 = std::string(8, ' ') + "DATE:     99-XXX-9999         TIME:         99:99:99            ";

Lines date_lines(const std::string& program, const std::string& version, const std::string& release) {
  Lines l(4, std::string(72, '#'));
  DATE_LINES(program, version, release, 4, l);
  return l;
}

TEST(DateRecord, LinesColumnByColumn) {
  known_platform();
  const Lines l = date_lines("kelvo_fourier", "2.1       ", "31-Dec-2026");
  ASSERT_EQ(l.size(), 4U);
  for (const auto& x : l) EXPECT_EQ(x.size(), 72U);
  EXPECT_TRUE(columns_match(l[0], kLine1)) << l[0];
  EXPECT_EQ(l[1], std::string(8, ' ') + "PROGRAM:  QUOMA KELVO_FOURIER VERSION:      2.1 31-DEC-2026     ");
  // processor and system cut to 16 characters each, the pair cut at column 38
  EXPECT_EQ(l[2], std::string(8, ' ') + "COMPUTER: X86_64 GENUINEINLINUINSTALLATION: YARD-HQ HULLCOMP    ");
  EXPECT_EQ(l[3], std::string(8, ' ') + "USER:     NAVAL.ARCH          ACCOUNT:                          ");
  struct Cut {
    const char* program;
    const char* version;
    std::string field2;  // columns 19 to 38 of line 2
    std::string field4;  // columns 53 to 72 of line 2
  };
  for (const Cut& c : {Cut{"ABCDEFGHIJKLMNOPQ", "12345678  ", "QUOMA ABCDEFGHIJKLMN", "12345678 31-DEC-2026"},
                       Cut{"P", "1234567890", "QUOMA P             ", "123456789031-DEC-202"}}) {
    SCOPED_TRACE(c.program);
    const Lines m = date_lines(c.program, c.version, "31-dec-2026");
    EXPECT_EQ(m[1].substr(18, 20), c.field2);
    EXPECT_EQ(m[1].substr(52, 20), c.field4);
  }
  // fewer than four lines, or lines shorter than 72: blank
  for (const auto& [n, len] : {std::pair{3, 72}, std::pair{4, 71}}) {
    Lines b(static_cast<std::size_t>(n), std::string(static_cast<std::size_t>(len), '#'));
    DATE_LINES("P", "V", "R", n, b);
    for (const auto& x : b) EXPECT_EQ(x, std::string(static_cast<std::size_t>(len), ' '));
  }
}

// Both file forms: the header, four lines of 72 characters read back by the runtime, and the
// counter five records further.
TEST(DateRecord, WrittenOnBothForms) {
  known_platform();
  const fs::path dir = scratch("date_record_forms");
  Lines formatted_lines;
  for (const char* form : {"FORMATTED", "UNFORMATTED"}) {
    SCOPED_TRACE(form);
    const bool text = std::string(form) == "FORMATTED";
    const fs::path file = dir / (text ? "d.ktf" : "d.ktu");
    fio::OpenSpec spec;
    spec.file = file.string();
    spec.status = "REPLACE";
    spec.form = form;
    ASSERT_EQ(fio::OPEN(kUnit, spec), 0);
    int nrec = 7, ierr = -1;
    PUT_DATE_RECORD(kUnit, text ? -1 : 0, "kelvo_fourier", "2.1", "31-DEC-2026", nrec, ierr);
    EXPECT_EQ(ierr, 0);
    EXPECT_EQ(nrec, 12);
    ASSERT_EQ(fio::REWIND(kUnit), 0);
    std::string name(8, ' ');
    std::vector<float> head(4);
    Lines back(4, std::string(72, ' '));
    if (text) {
      fio::Reader r(kUnit, "(A8,4E16.8)");
      r >> name >> head;
      ASSERT_EQ(r.finish(), 0);
      for (auto& l : back) {
        fio::Reader t(kUnit, "(A72)");
        t >> l;
        ASSERT_EQ(t.finish(), 0);
      }
      std::string line;
      EXPECT_EQ(fio::read_line(kUnit, line), fio::IOSTAT_END);
      formatted_lines = back;
    } else {
      fio::UReader r(kUnit);
      r >> name >> head;
      ASSERT_EQ(r.finish(), 0);
      for (auto& l : back) {
        fio::UReader t(kUnit);
        t >> l;
        ASSERT_EQ(t.finish(), 0);
      }
      // the same lines as on the formatted file (the clock may have moved on in line 1)
      for (int k = 1; k < 4; ++k) EXPECT_EQ(back[k], formatted_lines[k]);
    }
    EXPECT_EQ(name, "DATE    ");
    EXPECT_EQ(head, (std::vector<float>{1.0F, 0.0F, 4.0F, 72.0F}));
    EXPECT_TRUE(columns_match(back[0], kLine1)) << back[0];
    EXPECT_EQ(back[1].substr(8, 10), "PROGRAM:  ");
    EXPECT_EQ(back[2].substr(38, 14), "INSTALLATION: ");
    EXPECT_EQ(back[3].substr(8, 5), "USER:");
    ASSERT_EQ(fio::CLOSE(kUnit), 0);
  }
}

// A file that cannot take the lines: the failure reaches ierr, not the end of the run.
TEST(DateRecord, WriteErrorReachesTheCaller) {
  if (!fs::exists("/dev/full")) GTEST_SKIP() << "no /dev/full on this machine";
  known_platform();
  for (const char* form : {"FORMATTED", "UNFORMATTED"}) {
    SCOPED_TRACE(form);
    fio::OpenSpec spec;
    spec.file = "/dev/full";
    spec.status = "OLD";
    spec.action = "WRITE";
    spec.form = form;
    ASSERT_EQ(fio::OPEN(kUnit, spec), 0);
    int nrec = 0, ierr = 0;
    PUT_DATE_RECORD(kUnit, std::string(form) == "FORMATTED" ? 1 : 0, "P", "V", "R", nrec, ierr);
    EXPECT_NE(ierr, 0);
    (void)fio::CLOSE(kUnit);
  }
}

}  // namespace
}  // namespace kelvo::services
