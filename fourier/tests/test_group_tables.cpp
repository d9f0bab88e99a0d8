// The text tables of a heading group: the frequency order, the steady forces and responses,
// the point and sectional-load tables and the forced-motion column sort.
#include <cstdlib>

#include "fourier/group_tables.hpp"
#include "fourier/output_files.hpp"
#include "fourier/result_arrays.hpp"
#include "fourier/result_kinds.hpp"
#include "fourier/tests/fourier_fixture.hpp"

namespace kelvo::fourier::test {
namespace {

// The text files take their names, as at the end of a run.
void commit_outfiles() {
  // The tables become readable under their final names such as g.fmout only after this step, so it
  // has to follow write_tables and precede the first call of file(). A nonzero status fails the
  // test with the message text attached.
  std::string message;
  EXPECT_EQ(commit_result_files(message), 0) << message;
}

// The fixture fills the global module state by hand, with no grouping run before it. A test calls
// group(), sets the result kinds, allocates and fills the result arrays, writes the tables inside
// run_with_listing and reads them back with file().
class GroupTables : public InScratchDir {
 protected:
  // One speed group at 1.5 m/s and one heading; the group's three columns from two datasets
  // with frequencies (0.8, 0.4) and (0.6).
  void group(float heading_rad, int run_kind = 3) {
    datasets_module.NDATASETS = 1;
    datasets_module.datasets.resize(1);
    Dataset& d = datasets_module.datasets(1);
    d.run_kind = run_kind;
    d.XMTN = 1.0f;
    d.rel_points.resize(3, 2);
    // Moving point 2 to x = 10 sets its rows apart from those of point 1, which the expected rows
    // show at the origin.
    d.rel_points(1, 2) = 10.0f;
    d.pf_points.resize(3, 1);
    groups_module.NSPEEDS = groups_module.NHEADINGS = 1;
    groups_module.speed_groups.resize(1);
    groups_module.speed_groups(1).speed = 1.5f;
    groups_module.speed_groups(1).nsets = 1;
    groups_module.speed_groups(1).sets.resize(1);
    groups_module.speed_groups(1).sets(1) = 1;
    groups_module.headings.resize(1);
    groups_module.headings(1) = heading_rad;
    FourierMainModule& m = fourier_main_state;
    m.iv = m.ih = 1;
    m.NFREQ = 3;
    m.group_freq.resize(3);
    m.group_period.resize(3);
    m.group_slot.resize(3);
    // The order is deliberately unsorted. Ascending frequency takes the columns in the order 2, 3,
    // 1, while the inverse permutation would be 3, 1, 2, so applying the sort the wrong way round
    // cannot pass.
    const float w[3] = {0.8f, 0.4f, 0.6f};
    for (int i = 1; i <= 3; ++i) {
      m.group_freq(i) = w[i - 1];
      m.group_period(i) = 6.283185f / w[i - 1];
      // Before the sort each frequency points at its own result column. After it the slot still
      // names the column that holds the results, so slot 1 becomes 2 for the frequency 0.4.
      m.group_slot(i) = i;
    }
  }
  std::vector<std::string> file(const std::string& name) {
    // Closing the units first makes sure that buffered lines are on disk before the file is read.
    fio::close_all_units();
    return lines_of(name);
  }
};

TEST_F(GroupTables, RowsInAscendingFrequencyAndTheSteadyBlocks) {
  // This is -45 degrees, which the unsteady rows print as a whole number in an I6 field.
  group(-0.7853981f);
  result_kinds = {};
  result_kinds.NRM = 2;
  result_arrays = {};
  alloc_results(1, 1, 3, false, 0);
  ResultArrays& r = result_arrays;
  for (int c = 1; c <= 3; ++c) r.tf_relmot(2, c) = {0.0f, static_cast<float>(c)};  // point 2: amplitude = column
  // The steady values are entered as sums and written halved, going with the 2 passed to
  // write_tables: 30 becomes 15, -0.3 becomes -0.15 and 4 becomes 2 in the rows checked below.
  r.mean_force(1) = 30.0f;
  r.mean_disp(3) = -0.3f;
  r.mean_relmot(1) = 4.0f;
  // A result of -1 means that the body ran to its end without a program stop.
  ASSERT_EQ(run_with_listing([] {
              open_outfiles("g");
              write_tables(fourier_main_state, 2, false);
              commit_outfiles();
            }),
            -1);
  const FourierMainModule& m = fourier_main_state;
  EXPECT_EQ(m.group_freq(1), 0.4f);
  EXPECT_EQ(m.group_slot(1), 2);
  EXPECT_EQ(m.group_slot(3), 1);
  EXPECT_EQ(r.mean_force(1), 15.0f);  // the sum of two runs, averaged in place
  const auto fm = file("g.fmout");
  // header lines of the ship file: none here; the blank line, then the steady forces
  ASSERT_GE(fm.size(), 27u);
  // Lines are addressed by fixed position, so one header line more or less shifts the checks after
  // it. The size check above keeps the highest index used, 25, in range.
  EXPECT_EQ(fm[5], "    " + std::string(73, '-'));
  EXPECT_EQ(fm[6], std::string(33, ' ') + "STEADY    FORCES");
  EXPECT_EQ(fm[12], fio::fstr("(14X,F6.3,3ES12.3)", 1.5f, 15.0f, 0.0f, 0.0f));
  EXPECT_EQ(fm[17], std::string(33, ' ') + "STEADY    RESPONSES");
  // The third component of mean_disp is the first value of the response row, after the speed.
  EXPECT_EQ(fm[25], fio::fstr("(14X,F6.3,ES14.3,3X,ES15.3)", 1.5f, -0.15f, 0.0f));
  const auto rel = file("g.relout");
  // steady: 4 empty lines, 7 header lines, 2 rows, closing
  EXPECT_EQ(rel[5], std::string(22, ' ') + "STEADY RELATIVE MOTION");
  // Row 11 follows from the 4 empty and 7 header lines and belongs to point 1 at the origin.
  EXPECT_EQ(rel[11], fio::fstr("(14X,3F9.3,F12.3,F10.3)", 0.0f, 0.0f, 0.0f, 1.5f, 2.0f));
  // unsteady rows of point 2: columns 2, 3, 1 in ascending frequency, heading -45
  const std::size_t u = 14 + 4 + 7;
  // The steady block takes 14 lines, so the unsteady rows start at 14 + 4 + 7 = 25. Point 1 fills
  // three of them, one per frequency, and point 2 starts at 28. Its first row is frequency 0.4
  // from column 2, hence amplitude 2. The transfer function is purely imaginary and positive,
  // hence phase 90.
  EXPECT_EQ(rel[u + 3], fio::fstr("(5X,3F9.3,F8.3,I6,F9.3,ES12.3,I6)", 10.0f, 0.0f, 0.0f, 1.5f, -45, 6.283185f / 0.4f,
                                  2.0f, 90));
  // The amplitude field starts at character 55, after 5 blanks and fields of 27, 8, 6 and 9
  // characters. The highest frequency, 0.8, comes last and brings the amplitude of column 1.
  EXPECT_EQ(rel[u + 5].substr(55, 12), fio::fstr("(ES12.3)", 1.0f));
  EXPECT_EQ(rel.back(), "  " + std::string(77, '-'));
}

TEST_F(GroupTables, ResponsesWithoutForcesAndTheCalmMeans) {
  group(3.1415925f);
  result_kinds = {};
  result_kinds.FORCES_ON = false;
  result_kinds.NPF = 1;
  result_arrays = {};
  alloc_results(1, 1, 3, false, 0);
  result_arrays.mean_ptfor(1) = 100.0f;
  result_arrays.mean_ptfor(2) = -2.5f;
  ASSERT_EQ(run_with_listing([] {
              open_outfiles("g");
              write_tables(fourier_main_state, 2, false);
              commit_outfiles();
            }),
            -1);
  const auto fm = file("g.fmout");
  EXPECT_EQ(fm[1], "    " + std::string(73, '-'));  // right after the blank line of the file header
  const auto pf = file("g.ptfor");
  // The cut at 49 skips 14 blanks, three coordinates of 9 characters and the speed of 8. The sums
  // 100 and -2.5 appear halved, as 50 and -1.25.
  EXPECT_EQ(pf[11].substr(49), "      0.50000E+02     -0.12500E+01      0.00000E+00");
  // three unsteady tables, one closing line after the last
  int closing = 0;
  // Whole lines are compared, so rules of another length or indent are not counted.
  for (const std::string& l : pf) closing += l == "  " + std::string(77, '-') ? 1 : 0;
  EXPECT_EQ(closing, 3 * 4 + 1);
}

TEST_F(GroupTables, SectionalLoadRowsAndForcedColumns) {
  group(0.0f, 1);
  Dataset& d = datasets_module.datasets(1);
  d.NLOAD1 = 1;
  d.NLOAD2 = 1;
  d.cuts_x.resize(3, 1);
  d.cuts_y.resize(3, 1);
  d.cuts_z.resize(3, 1);
  groups_module.NMODE_GROUPS = 1;
  FourierMainModule& m = fourier_main_state;
  m.mode_start.fill(0);
  result_kinds = {};
  result_kinds.MOTIONS_ON = false;
  result_kinds.NSEC = 1;
  result_arrays = {};
  alloc_results(1, 1, 3, false, 0);
  // The value equals the column number, so after the sort each entry still tells which column it
  // came from.
  for (int c = 1; c <= 3; ++c) result_arrays.added_mass(3, c, 3) = static_cast<float>(c);
  ASSERT_EQ(run_with_listing([] {
              open_outfiles("g");
              write_tables(fourier_main_state, 1, true);
              commit_outfiles();
            }),
            -1);
  // the heave block now follows ascending frequency: columns 2, 3, 1
  EXPECT_EQ(result_arrays.added_mass(3, 1, 3), 2.0f);
  // The values themselves have moved inside the array, so code that reads added_mass after
  // write_tables finds it in ascending frequency.
  EXPECT_EQ(result_arrays.added_mass(3, 2, 3), 3.0f);
  EXPECT_EQ(result_arrays.added_mass(3, 3, 3), 1.0f);
  const auto ld = file("g.ldout");
  std::vector<std::string> labels;
  for (std::size_t i = 11; i < 15; ++i) labels.push_back(ld[i].substr(10, 3));
  EXPECT_EQ(labels, (std::vector<std::string>{"1.3", "1.5", "2.3", "2.5"}));
  EXPECT_EQ(ld[15], "       " + std::string(60, '-'));
}

TEST(TableFields, RowsAsTheFortranRuntimeWritesThem) {
  const std::string cmd = std::string(TABLE_FIELDS_F) + " > table_fields.txt";
  // The Fortran program writes the reference lines. It has to use the same values and formats in
  // the same order as the loop below, since the lines are compared by position.
  ASSERT_EQ(std::system(cmd.c_str()), 0);
  const auto f = lines_of("table_fields.txt");
  // The values probe the edges of the fields: zero, whose negation is a negative zero; a number
  // too wide for F9.3; 9.99995e-3, which rounds up to 1.000E-02 and so changes its exponent; and
  // -1.0e-11, which rounds to zero in an F field while its sign is still a question.
  const float v[6] = {0.0f, -0.5f, 1234.5678f, 12345678.0f, 9.99995e-3f, -1.0e-11f};
  std::vector<std::string> ours;
  for (float x : v) {
    ours.push_back(fio::fstr("(14X,3F9.3,F12.3,F10.3)", x, -x, 1.5f, 2.5f, x));
    ours.push_back(fio::fstr("(14X,3F9.3,F8.2,3E17.5)", x, 0.0f, 1.0f, 2.5f, x, -x, 100.0f));
    ours.push_back(fio::fstr("(5X,3F9.3,F8.3,I6,F9.3,ES12.3,I6)", x, 1.0f, 2.0f, 2.5f, -45, 6.283f, x, 179));
    ours.push_back(fio::fstr("(10X,I1,A,I1,2X,3F9.3,F10.3,ES14.3)", 1, ".", 3, x, 0.0f, -1.0f, 2.5f, x));
    // The scale factor 1P stands after the F fields on purpose. In Fortran it stays in force for
    // the fields that follow, and an F field under it would print ten times its value.
    ours.push_back(fio::fstr("(4X,F7.3,I6,F9.3,1P,3(E11.3,I5))", 2.5f, 1, 12.566f, x, 90, -x, -180, 0.0f, 0));
    ours.push_back(fio::fstr("(4X,F7.3,F7.3,1P,6E10.2)", 2.5f, 0.8f, x, -x, 1.0f, 0.0f, 1234.5f, -0.001f));
    ours.push_back(fio::fstr("(14X,F6.3,3ES12.3)", 1.5f, x, 0.0f, -x));
  }
  // Six values with seven formats each make 42 lines, and equal sizes have to be established
  // before the lines are indexed in pairs.
  ASSERT_EQ(f.size(), ours.size());
  for (std::size_t i = 0; i < f.size(); ++i) EXPECT_EQ(ours[i], f[i]) << i;
}

}  // namespace
}  // namespace kelvo::fourier::test
