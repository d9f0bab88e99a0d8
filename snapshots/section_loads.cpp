// The section-load file <PREFIX>_HsOutPut: per snapshot its number, one line per slender-element
// section (beam element, offsets, line loads) and one line per node (forces, node number),
// written list-directed from the second force triple of the slender-element series.
#include <string>

#include "platform/fio.hpp"
#include "platform/stop.hpp"
#include "snapshots/snapshots.hpp"

namespace kelvo::snapshots {

namespace {

[[noreturn]] void write_failed() {
  const std::string cause = fio::last_iomsg();
  for (const std::string& text : {std::string("ERROR: Not able to write into file."),
                                  "       " + snapshot_module.section_name + " cannot be written: " + cause}) {
    fio::Writer w(LISTING_UNIT, "*");
    w << text;
    (void)w.finish();
  }
  STOP_PROGRAM(0);
}

}  // namespace

void PUT_SECTION_LOADS(int i) {
  const SnapshotModule& m = snapshot_module;
  if (!m.slender) return;
  const float s = m.SC_LEN, ms = m.SC_MAS;
  {
    fio::Writer w(SECTION_LOAD_UNIT, "*");
    w << i;
    if (w.finish() != 0) write_failed();
  }
  const SectionTable& t = m.sections;
  const std::vector<float>& v = m.slender_force.selected;
  for (int k = 1; k <= t.nsec; ++k) {
    const float* rec = v.data() + 7 * (k - 1);  // first triple, wetted fraction, second triple
    const SectionLoad l = section_load(t.index(k), t.count(k), t.length(k), rec[3], rec + 4, s, ms);
    fio::Writer w(SECTION_LOAD_UNIT, "*");
    w << t.element(k) << l.start << l.end << l.q[0] << l.q[1] << l.q[2];
    if (w.finish() != 0) write_failed();
  }
  for (int k = 1; k <= t.nnode; ++k) {
    const float* f = v.data() + 7 * t.nsec + 6 * (k - 1) + 3;  // the second triple
    fio::Writer w(SECTION_LOAD_UNIT, "*");
    w << f[0] * ms * s << f[1] * ms * s << f[2] * ms * s << t.node(k);
    if (w.finish() != 0) write_failed();
  }
}

}  // namespace kelvo::snapshots
