/*
 * Stores the placement of the shape frame in panel_model::modes, then loads one (t, f) table for
 * each flexible mode. GET_SHAPES opens a file and reads its type, and READ_FT takes over the same
 * unit from that position, so the two depend on where the unit stands. Failures are reported on
 * msg_unit and end the run.
 */
#include "input/shapes.hpp"

#include "input/detail.hpp"

#include <cmath>

#include "input/input_files.hpp"
#include "platform/fio.hpp"
#include "platform/stop.hpp"

namespace kelvo::input {

using detail::free_line;

using detail::trimmed;
using detail::line;

namespace {
}  // namespace

void READ_FT(int read_unit, int msg_unit, std::string_view file, panel_model::ShapeRecord& table) {
  // Count: one item per non-blank line after the type.
  int n = 0;
  // A list-directed read skips blank lines and takes a whole line for its one item, so three pair
  // lines give n = 3. Whatever read fails first, normally at the end of the file, ends the count.
  for (;;) {
    std::string item;
    fio::Reader r(read_unit, "*");
    r >> item;
    if (r.finish() != 0) break;
    ++n;
  }
  (void)fio::REWIND(read_unit);
  {
    // The rewind went back to the type, which must be passed again or the first pair would be read
    // from it.
    std::string type;
    fio::Reader r(read_unit, "*");
    r >> type;
    (void)r.finish();
  }
  table.x.assign(static_cast<std::size_t>(n), 0.0f);
  table.w.assign(static_cast<std::size_t>(n), 0.0f);
  for (int i = 1; i <= n; ++i) {
    float t = 0, f = 0;
    fio::Reader r(read_unit, "*");
    r >> t >> f;
    if (r.finish() != 0) {
      line(msg_unit, "ERROR: Error detected in READ_FT:");
      free_line(msg_unit, "Cannot read (ti,fi) at line: ", i + 1);
      line(msg_unit, "in file: " + trimmed(file));
      STOP_PROGRAM(0);
    }
    table.x[static_cast<std::size_t>(i - 1)] = t;
    table.w[static_cast<std::size_t>(i - 1)] = f;
  }
  // Interpolation needs two entries with distinct abscissae on every interval.
  bool ascending = n >= 2;
  // Equal abscissae fail too: 0, 1, 1 is refused. The negated comparison also catches a NaN.
  for (int i = 1; i < n && ascending; ++i)
    if (!(table.x[static_cast<std::size_t>(i)] > table.x[static_cast<std::size_t>(i - 1)])) ascending = false;
  if (!ascending) {
    line(msg_unit, "ERROR: Error detected in READ_FT:");
    line(msg_unit, "The (ti,fi) table needs at least two entries in strictly ascending order of ti.");
    line(msg_unit, "in file: " + trimmed(file));
    STOP_PROGRAM(0);
  }
}

void GET_SHAPES(int msg_unit, int read_unit, int nmot, const std::vector<std::string>& names, float Tx, float Ty,
                float Tz, float phi, float theta, float psi) {
  panel_model::ModesModule& m = panel_model::modes;
  const float cf = std::cos(phi), sf = std::sin(phi);
  const float ct = std::cos(theta), st = std::sin(theta);
  const float cp = std::cos(psi), sp = std::sin(psi);
  // The angles are in radians. With phi = theta = 0 and psi a quarter turn the rows are (0,1,0),
  // (-1,0,0), (0,0,1), so (1,0,0) becomes (0,-1,0).
  const float M[3][3] = {{ct * cp, ct * sp, -st},
                         {sf * st * cp - cf * sp, sf * st * sp + cf * cp, sf * ct},
                         {cf * st * cp + sf * sp, cf * st * sp - sf * cp, cf * ct}};
  for (int i = 0; i < 3; ++i)
    for (int j = 0; j < 3; ++j) m.Rs[i][j] = M[i][j];
  m.cs[0] = Tx;
  m.cs[1] = Ty;
  m.cs[2] = Tz;
  // The frame is set by now, so it is also available with rigid modes alone; SHAPE_TABLE is then
  // left as it was.
  if (nmot <= 6) return;
  m.SHAPE_TABLE.assign(static_cast<std::size_t>(nmot - 6), {});
  for (int k = 7; k <= nmot; ++k) {
    panel_model::ShapeRecord& rec = m.SHAPE_TABLE[static_cast<std::size_t>(k - 7)];
    // Mode 9 takes entry 2. The checked access throws when there are fewer than nmot - 6 names.
    const std::string& name = names.at(static_cast<std::size_t>(k - 7));
    OPEN_INPUT_FILES(msg_unit, read_unit, name, "formatted");
    std::string type;
    fio::Reader r(read_unit, "*");
    r >> fio::chars(type, 10);
    if (r.finish() != 0) {
      line(msg_unit, "ERROR: Error detected in GET_SHAPES:");
      line(msg_unit, "Not able to read the shape definition of: " + trimmed(name));
      line(msg_unit, fio::last_iomsg());
      STOP_PROGRAM(0);
    }
    rec.type = type;
    // The type is read as a field of 10 characters, so it is trimmed for the comparison. Other
    // types stop here because READ_FT understands pairs only.
    if (trimmed(type) != "z(x)") {
      line(msg_unit, "ERROR: Error detected in GET_SHAPES:");
      line(msg_unit, "Shape definition: " + trimmed(type));
      line(msg_unit, "is not implemented....");
      STOP_PROGRAM(0);
    }
    READ_FT(read_unit, msg_unit, name, rec);
    (void)fio::CLOSE(read_unit);
  }
}

}  // namespace kelvo::input
