// Writer and reader of the off-body point file .jouxoff.
#include "panel_model/jouxoff.hpp"

#include <new>

#include "platform/fio.hpp"

namespace kelvo::panel_model {

// Sends the off-body tables out as a run of short records and reads them back under checks of
// length, count and index. The source struct only borrows pointers, so the data it was made from
// must outlive it. Writer and reader walk the records in the same order; a change to one needs the
// same change in the other and in the JOUXOFF_REC lengths. In the reader a fault in the file
// travels up as false with a message and a failed allocation as an exception, and read_jouxoff
// turns both into a status.
JouxoffSource jouxoff_source(const JouxoffData& d) {
  const OffBodyTables& t = d.tables;
  JouxoffSource s;
  s.NOFF = d.NOFF;
  s.NOFFUDF = d.NOFFUDF;
  s.NEV = d.NEV;
  s.NINT = d.NINT;
  s.NC = d.NC;
  s.cs_flag = d.cs_flag;
  s.NCS1 = d.NCS1;
  s.NCS2 = d.NCS2;
  s.off_type = &t.off_type;
  s.off_index = &t.off_index;
  s.off_elem = &t.off_elem;
  s.off_xyz = &t.off_xyz;
  s.user_mirror = &d.user_mirror;
  s.fp_xyz = &t.fp_xyz;
  s.oel_nodes = &t.oel_nodes;
  s.oel_sub = &t.oel_sub;
  s.oel_uv = &t.oel_uv;
  s.oel_flag = &d.oel_flag;
  s.oel_symflag = &t.oel_symflag;
  s.oel_h = &t.oel_h;
  s.osub_node = &t.osub_node;
  s.osub_index = &t.osub_index;
  s.cs_panel_area = &d.cs_panel_area;
  s.cs_panel_normal = &d.cs_panel_normal;
  s.cs_wl_length = &d.cs_wl_length;
  s.cs_wl_normal = &d.cs_wl_normal;
  return s;
}

int write_jouxoff(int unit, const JouxoffSource& s, bool mirrored) {
  int ios = 0;
  // Writes its arguments as one record. Once ios is set, later calls return at once, so the loops
  // below need no tests of their own and the first failing status is the one returned.
  auto rec = [&](auto&&... items) {
    if (ios != 0) return;
    fio::UWriter w(unit);
    (w << ... << items);
    ios = w.finish();
  };
  rec(s.NOFF, s.NOFFUDF);
  for (int i = 1; i <= s.NOFF; ++i)
    rec((*s.off_type)(i), (*s.off_index)(i), (*s.off_elem)(i), (*s.off_xyz)(1, i), (*s.off_xyz)(2, i),
        (*s.off_xyz)(3, i));
  if (mirrored)
    for (int i = 1; i <= s.NOFFUDF; ++i) rec((*s.user_mirror)(i));
  rec(s.NEV);
  for (int j = 1; j <= s.NEV; ++j) rec((*s.fp_xyz)(1, j), (*s.fp_xyz)(2, j), (*s.fp_xyz)(3, j));
  rec(s.NINT);
  for (int j = 1; j <= s.NINT; ++j) {
    const auto& n = *s.oel_nodes;
    const auto& b = *s.oel_sub;
    // Eleven items of 4 bytes, 44 in all, which is what JOUXOFF_REC_CELL adds up to.
    rec(n(1, j), n(2, j), n(3, j), n(4, j), b(1, j), b(2, j), b(3, j), b(4, j), (*s.oel_uv)(1, j),
        (*s.oel_uv)(2, j), (*s.oel_flag)(j));
  }
  if (mirrored)
    for (int j = 1; j <= s.NINT; ++j) rec((*s.oel_symflag)(j), (*s.oel_h)(j));
  rec(s.NC);
  for (int k = 1; k <= s.NC; ++k) rec((*s.osub_node)(k), (*s.osub_index)(k));
  rec(s.cs_flag);
  // With a flag below 1 the flag record is the last one, and the cs_ pointers are not dereferenced
  // and may stay null.
  if (s.cs_flag >= 1) {
    rec(s.NCS1);
    for (int i = 1; i <= s.NCS1; ++i) {
      const auto& nv = *s.cs_panel_normal;
      rec((*s.cs_panel_area)(i), nv(1, i), nv(2, i), nv(3, i));
    }
    rec(s.NCS2);
    for (int i = 1; i <= s.NCS2; ++i) {
      const auto& nv = *s.cs_wl_normal;
      rec((*s.cs_wl_length)(i), nv(1, i), nv(2, i));
    }
  }
  return ios;
}

namespace {

// Thrown by alloc and caught in read_jouxoff, so read_all needs no test after each allocation.
struct NoMemory {};

// One reading pass: each record is read whole and must have its exact length; the first fault
// ends the pass with the message.
class JouxoffReader {
 public:
  // The expectations and the message are kept by reference and must outlive the reader. The file
  // name is looked up once for the messages, with the unit number used when the runtime has no
  // name.
  JouxoffReader(int unit, const JouxoffExpect& e, std::string& message) : unit_(unit), e_(e), msg_(message) {
    const auto q = fio::INQUIRE_UNIT(unit);
    file_ = q.name.empty() ? "unit " + std::to_string(unit) : q.name;
  }

  // Reads the next record into the items; false after a fault.
  template <class... T>
  bool rec(const char* what, long bytes, T&... items) {
    // Counted before the read, so a fault names the record being read, from 1 on; checks made on
    // its values afterwards name the same one.
    ++record_;
    fio::UReader r(unit_);
    (r >> ... >> items);
    const long long left = r.remaining();
    const int ios = r.finish();
    if (ios == fio::IOSTAT_END) return bad(std::string("the file ends before the ") + what);
    if (ios == fio::ERR_SHORT_RECORD)
      return bad(std::string("the ") + what + " record is shorter than " + std::to_string(bytes) + " bytes");
    if (ios != 0) return bad(std::string("the ") + what + " record cannot be read: " + fio::last_iomsg());
    // Only looked at after a good status. A surplus means that the file has another layout, and
    // reading on would assign values to the wrong items.
    if (left != 0)
      return bad(std::string("the ") + what + " record is longer than " + std::to_string(bytes) + " bytes");
    return true;
  }

  bool count(const char* what, int n) {
    if (n >= 0) return true;
    return bad(std::string(what) + " is " + std::to_string(n) + ", expected 0 or more");
  }

  // An index value at entry `entry` of `what`, expected in lo..hi.
  bool index(const char* what, int entry, int value, int lo, int hi) {
    // An empty range such as 1..0 refuses any value, so an index into a table with no entries is
    // caught without a special case.
    if (value >= lo && value <= hi) return true;
    return bad(std::string(what) + " of entry " + std::to_string(entry) + " is " + std::to_string(value) +
               ", expected " + std::to_string(lo) + " to " + std::to_string(hi));
  }

  template <class T, class... B>
  void alloc(FArray<T, sizeof...(B)>& a, B... b) {
    // The running byte count is compared by division before each multiplication, so it cannot
    // overflow: 4-byte reals with bounds 3 and 1000 go 4, 12, 12000. An extent of 0 skips the
    // division and makes the count 0.
    long long n = sizeof(T);
    for (const Bounds x : {Bounds(b)...}) {
      const long long ext = x.extent();
      if (ext > 0 && n > e_.max_array_bytes / ext) throw NoMemory{};
      n *= ext;
    }
    if (n > e_.max_array_bytes) throw NoMemory{};
    try {
      a.resize(b...);
    } catch (const std::bad_alloc&) {
      // Gives a failed resize the same path as a size over max_array_bytes, so the caller sees one
      // status for both.
      throw NoMemory{};
    }
  }

  bool bad(const std::string& why) {
    msg_ = "ERROR: Off-body point file '" + file_ + "', record " + std::to_string(record_) + ": " + why + ".";
    return false;
  }

 private:
  int unit_;
  const JouxoffExpect& e_;
  std::string& msg_;
  std::string file_;
  long record_ = 0;
};

bool read_all(JouxoffReader& r, const JouxoffExpect& e, JouxoffData& d) {
  OffBodyTables& t = d.tables;
  const bool mirrored = e.isym > 0;
  if (!r.rec("header", JOUXOFF_REC_HEADER, d.NOFF, d.NOFFUDF)) return false;
  // The counts must pass before alloc takes its extents from them.
  if (!r.count("NOFF", d.NOFF) || !r.count("NOFFUDF", d.NOFFUDF)) return false;
  if (!r.index("NOFFUDF", 1, d.NOFFUDF, 0, d.NOFF)) return false;
  r.alloc(t.off_type, Bounds(d.NOFF));
  r.alloc(t.off_index, Bounds(d.NOFF));
  r.alloc(t.off_elem, Bounds(d.NOFF));
  r.alloc(t.off_xyz, Bounds(3), Bounds(d.NOFF));
  // Sized in a full model too, but the file holds values for it only in a half model.
  r.alloc(d.user_mirror, Bounds(d.NOFFUDF));
  for (int i = 1; i <= d.NOFF; ++i) {
    if (!r.rec("off-body point", JOUXOFF_REC_POINT, t.off_type(i), t.off_index(i), t.off_elem(i), t.off_xyz(1, i),
               t.off_xyz(2, i), t.off_xyz(3, i)))
      return false;
    // The type decides at the end which index of the point counts: off_index for 1, off_elem for 2
    // and 3. Those two cannot be checked here, since NEV and NINT come later in the file.
    if (!r.index("the point type", i, t.off_type(i), 1, 3)) return false;
  }
  if (mirrored)
    for (int u = 1; u <= d.NOFFUDF; ++u)
      if (!r.rec("user-point mirror", JOUXOFF_REC_MIRROR_FLAG, d.user_mirror(u))) return false;

  if (!r.rec("NEV", JOUXOFF_REC_COUNT, d.NEV) || !r.count("NEV", d.NEV)) return false;
  // With NEV = 0 the array stays unallocated; the upper bounds formed from NEV further down are
  // then below 1, so no reference to it passes.
  if (d.NEV > 0) {
    r.alloc(t.fp_xyz, Bounds(3), Bounds(d.NEV));
    for (int j = 1; j <= d.NEV; ++j)
      if (!r.rec("evaluation point", JOUXOFF_REC_EVAL, t.fp_xyz(1, j), t.fp_xyz(2, j), t.fp_xyz(3, j))) return false;
  }

  if (!r.rec("NINT", JOUXOFF_REC_COUNT, d.NINT) || !r.count("NINT", d.NINT)) return false;
  if (d.NINT > 0) {
    r.alloc(t.oel_nodes, Bounds(4), Bounds(d.NINT));
    r.alloc(t.oel_sub, Bounds(4), Bounds(d.NINT));
    r.alloc(t.oel_uv, Bounds(2), Bounds(d.NINT));
    r.alloc(d.oel_flag, Bounds(d.NINT));
    for (int j = 1; j <= d.NINT; ++j) {
      auto& n = t.oel_nodes;
      auto& b = t.oel_sub;
      if (!r.rec("interpolation", JOUXOFF_REC_CELL, n(1, j), n(2, j), n(3, j), n(4, j), b(1, j), b(2, j), b(3, j),
                 b(4, j), t.oel_uv(1, j), t.oel_uv(2, j), d.oel_flag(j)))
        return false;
      // Checked at once because ntot comes from the caller; the sub-point numbers of the same
      // record have to wait for NC.
      for (int k = 1; k <= 4; ++k)
        if (!r.index("a corner unknown of the interpolation table", j, n(k, j), 1, e.ntot)) return false;
    }
    if (mirrored) {
      r.alloc(t.oel_symflag, Bounds(d.NINT));
      r.alloc(t.oel_h, Bounds(d.NINT));
      for (int j = 1; j <= d.NINT; ++j)
        if (!r.rec("interpolation mirror", JOUXOFF_REC_CELL_MIRROR, t.oel_symflag(j), t.oel_h(j))) return false;
    }
  }

  if (!r.rec("NC", JOUXOFF_REC_COUNT, d.NC) || !r.count("NC", d.NC)) return false;
  if (d.NC > 0) {
    r.alloc(t.osub_node, Bounds(d.NC));
    r.alloc(t.osub_index, Bounds(d.NC));
    for (int k = 1; k <= d.NC; ++k) {
      if (!r.rec("sub-point", JOUXOFF_REC_SUB, t.osub_node(k), t.osub_index(k))) return false;
      // A sub-point uses 14 evaluation points in a row: with NEV = 100 the last start allowed is
      // 87, covering 87..100.
      if (!r.index("the unknown above the sub-point", k, t.osub_node(k), 1, e.ntot) ||
          !r.index("the first evaluation point of the sub-point", k, t.osub_index(k), 1,
                   d.NEV - JOUXOFF_SUB_EVALS + 1))
        return false;
    }
  }

  if (!r.rec("control-surface flag", JOUXOFF_REC_COUNT, d.cs_flag)) return false;
  // For a flag other than infwadd the reading ends here: NCS1 and NCS2 stay 0, and table records
  // that follow are left unread on the unit.
  if (d.cs_flag > 0 && d.cs_flag == e.infwadd) {
    if (!r.rec("NCS1", JOUXOFF_REC_COUNT, d.NCS1) || !r.count("NCS1", d.NCS1)) return false;
    r.alloc(d.cs_panel_area, Bounds(d.NCS1));
    r.alloc(d.cs_panel_normal, Bounds(3), Bounds(d.NCS1));
    for (int i = 1; i <= d.NCS1; ++i)
      if (!r.rec("control-surface panel", JOUXOFF_REC_CS_PANEL, d.cs_panel_area(i), d.cs_panel_normal(1, i),
                 d.cs_panel_normal(2, i), d.cs_panel_normal(3, i)))
        return false;
    if (!r.rec("NCS2", JOUXOFF_REC_COUNT, d.NCS2) || !r.count("NCS2", d.NCS2)) return false;
    r.alloc(d.cs_wl_length, Bounds(d.NCS2));
    r.alloc(d.cs_wl_normal, Bounds(2), Bounds(d.NCS2));
    for (int i = 1; i <= d.NCS2; ++i)
      if (!r.rec("control-surface waterline", JOUXOFF_REC_CS_SEGMENT, d.cs_wl_length(i), d.cs_wl_normal(1, i),
                 d.cs_wl_normal(2, i)))
        return false;
    // The panels may number no more than the points that are not user points: NOFF = 50 with
    // NOFFUDF = 10 allows 40.
    if (!r.index("NCS1", 1, d.NCS1, 0, d.NOFF - d.NOFFUDF)) return false;
  }

  // The indices of the points, now that the tables they point into are known.
  for (int i = 1; i <= d.NOFF; ++i) {
    // These checks run after the last read, so the record number in their messages is that of the
    // last record; the entry number tells the point. For type 1 with NEV = 100 the start may be at
    // most 94.
    if (t.off_type(i) == 1) {
      if (!r.index("the first evaluation point of the off-body point", i, t.off_index(i), 1,
                   d.NEV - JOUXOFF_POINT_EVALS + 1))
        return false;
    } else if (!r.index("the interpolation record of the off-body point", i, t.off_elem(i), 1, d.NINT)) {
      return false;
    }
  }
  // Here 0 is a legal entry, a corner without a sub-point; the loop after this one is stricter for
  // the records that type 3 points use, where all four must exist.
  for (int j = 1; j <= d.NINT; ++j)
    for (int k = 1; k <= 4; ++k)
      if (!r.index("a sub-point of the interpolation table", j, t.oel_sub(k, j), 0, d.NC)) return false;
  // Must follow the first loop, which has shown off_elem to lie in 1..NINT before it serves as an
  // index here.
  for (int i = 1; i <= d.NOFF; ++i)
    if (t.off_type(i) == 3)
      for (int k = 1; k <= 4; ++k)
        if (!r.index("a sub-point of the off-body point", i, t.oel_sub(k, t.off_elem(i)), 1, d.NC)) return false;
  return true;
}

}  // namespace

int read_jouxoff(int unit, const JouxoffExpect& e, JouxoffData& d, std::string& message) {
  // Clears the counts and arrays of an earlier read. After a failure d holds whatever was read up
  // to the fault, so only JOUXOFF_OK makes it usable.
  d = JouxoffData{};
  message.clear();
  JouxoffReader r(unit, e, message);
  try {
    return read_all(r, e, d) ? JOUXOFF_OK : JOUXOFF_BAD;
  } catch (const NoMemory&) {
    // The message is still empty here, since bad() is the one place that fills it.
    return JOUXOFF_NO_MEMORY;
  }
}

}  // namespace kelvo::panel_model
