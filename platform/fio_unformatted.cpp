// Unformatted transfers: sequential records with 4-byte little-endian length markers as
// gfortran writes them, direct-access records of RECL bytes, and stream access.
//
// A sequential record is one or more subrecords, each its data between a leading and a
// trailing marker holding the data length. A record longer than the largest subrecord
// (2147483639 bytes) is split: a negative leading marker says that another subrecord
// follows, a negative trailing marker that one precedes. Records are streamed: the writer
// puts a placeholder marker first and fills it in when the subrecord's length is known, the
// reader moves through the subrecords as the items ask for data, so a record is never held
// in memory as a whole.
#include <algorithm>
#include <cstring>

#include "platform/fio.hpp"
#include "platform/fio_detail.hpp"
#include "platform/fio_unit.hpp"

namespace kelvo::fio {

using detail::Access;
using detail::Unit;
using detail::find_unit;
using detail::set_error;

namespace {

void put_marker(unsigned char* m, long long v) {
  const auto u = static_cast<std::uint32_t>(static_cast<std::int32_t>(v));
  m[0] = static_cast<unsigned char>(u & 0xff);
  m[1] = static_cast<unsigned char>((u >> 8) & 0xff);
  m[2] = static_cast<unsigned char>((u >> 16) & 0xff);
  m[3] = static_cast<unsigned char>((u >> 24) & 0xff);
}

long long get_marker(const unsigned char* m) {
  const std::uint32_t u = static_cast<std::uint32_t>(m[0]) | (static_cast<std::uint32_t>(m[1]) << 8) |
                          (static_cast<std::uint32_t>(m[2]) << 16) | (static_cast<std::uint32_t>(m[3]) << 24);
  return static_cast<std::int32_t>(u);
}

std::string record_where(const Unit& u, long long rec) {
  return " (file '" + u.name + "', record " + std::to_string(rec) + ")";
}

int damaged(const Unit& u) {
  return set_error(ERR_UNFORMATTED_STRUCTURE,
                   "Damaged record marker in unformatted file" + record_where(u, u.line + 1));
}

// Reads one marker at the unit's position: 0; IOSTAT_END when eof_allowed and the file ends
// right there; the structure error when the marker is cut.
int read_marker(Unit& u, long long& v, bool eof_allowed) {
  unsigned char m[4];
  const long long r = u.read_bytes(m, 4);
  if (r < 0) return static_cast<int>(-r);
  if (r == 0 && eof_allowed) return IOSTAT_END;
  if (r != 4) return damaged(u);
  v = get_marker(m);
  return 0;
}

int write_marker(Unit& u, long long v) {
  unsigned char m[4];
  put_marker(m, v);
  return u.write_bytes(m, 4);
}

int patch_marker(Unit& u, long long off, long long v) {
  unsigned char m[4];
  put_marker(m, v);
  return u.patch(off, m, 4);
}

// Sets the cursor to the record whose leading marker (value lead) was just read and finds the
// length of the whole record, walking over the markers of its subrecords without reading
// their data.
int start_record(Unit& u, long long lead) {
  auto& c = u.urec;
  c = {};
  c.active = true;
  c.first = true;
  c.sub_len = c.sub_left = lead < 0 ? -lead : lead;
  c.more_subs = lead < 0;
  c.total = c.sub_len;
  if (!c.more_subs) return 0;
  long long off = u.tell() + c.sub_len;
  bool more = true;
  while (more) {
    unsigned char m[8];
    if (u.peek_at(off, m, 8) != 8) return damaged(u);
    const long long next = get_marker(m + 4);
    const long long len = next < 0 ? -next : next;
    c.total += len;
    more = next < 0;
    off += 8 + len;
  }
  return 0;
}

// Leaves the current subrecord (all of it read) through its trailing marker; when another
// follows, enters it.
int next_subrecord(Unit& u) {
  auto& c = u.urec;
  long long trail = 0;
  if (const int rc = read_marker(u, trail, false); rc != 0) return rc;
  const long long tlen = trail < 0 ? -trail : trail;
  if (tlen != c.sub_len || (trail < 0) == c.first) return damaged(u);
  if (!c.more_subs) {
    c.active = false;
    return 0;
  }
  long long lead = 0;
  if (const int rc = read_marker(u, lead, false); rc != 0) return rc;
  c.first = false;
  c.sub_len = c.sub_left = lead < 0 ? -lead : lead;
  c.more_subs = lead < 0;
  return 0;
}

}  // namespace

// =============================================================================================
UWriter::UWriter(int unit, IoOptions opt) : unit_(unit), opt_(opt) {
  Unit* u = detail::transfer_unit(unit, false, false, iostat_);
  if (u == nullptr) return;
  if (u->access == Access::Direct) {
    if (opt_.rec < 1) {
      iostat_ = set_error(ERR_RECORD_RANGE, "Record number " + std::to_string(opt_.rec) +
                                                " out of range for direct access" + u->where_record());
    }
    return;
  }
  if (opt_.rec != 0) {
    iostat_ = set_error(ERR_MIXED_ACCESS, "Record number given for a sequential unit" + u->where_record());
    return;
  }
  if (u->access == Access::Sequential) {
    sub_start_ = u->tell();
    iostat_ = write_marker(*u, 0);
  }
}

UWriter::~UWriter() {
  if (!finished_) (void)finish();
}

UWriter& UWriter::bytes(const void* p, std::size_t n) {
  if (finished_ || iostat_ != 0 || n == 0) return *this;
  Unit* u = find_unit(unit_);
  if (u == nullptr) {
    iostat_ = set_error(ERR_OPEN_REQUIRED, "Unit " + std::to_string(unit_) + " closed during a transfer");
    return *this;
  }
  if (u->access == Access::Direct) {
    if (static_cast<long long>(buf_.size() + n) > u->recl) {
      iostat_ = set_error(ERR_RECORD_LENGTH, "Unformatted record longer than RECL=" + std::to_string(u->recl) +
                                                 record_where(*u, opt_.rec));
      return *this;
    }
    const auto* c = static_cast<const unsigned char*>(p);
    buf_.insert(buf_.end(), c, c + n);
    return *this;
  }
  if (u->access == Access::Stream) {
    iostat_ = u->write_bytes(p, n);
    sub_len_ += static_cast<long long>(n);
    return *this;
  }
  const long long max_sub = detail::max_subrecord_length();
  const char* c = static_cast<const char*>(p);
  while (n > 0) {
    if (sub_len_ == max_sub) {
      // The subrecord is full and more data follows: close it and open the next one.
      if ((iostat_ = patch_marker(*u, sub_start_, -max_sub)) != 0) return *this;
      if ((iostat_ = write_marker(*u, sub_count_ == 0 ? max_sub : -max_sub)) != 0) return *this;
      ++sub_count_;
      sub_start_ = u->tell();
      sub_len_ = 0;
      if ((iostat_ = write_marker(*u, 0)) != 0) return *this;
    }
    const std::size_t take = static_cast<std::size_t>(std::min<long long>(static_cast<long long>(n), max_sub - sub_len_));
    if ((iostat_ = u->write_bytes(c, take)) != 0) return *this;
    sub_len_ += static_cast<long long>(take);
    c += take;
    n -= take;
  }
  return *this;
}

int UWriter::finish() {
  if (finished_) return iostat_;
  finished_ = true;
  Unit* u = find_unit(unit_);
  if (u == nullptr) return iostat_;
  if (u->access == Access::Direct) {
    if (iostat_ != 0) return iostat_;
    // A short record is padded with zero bytes to RECL.
    buf_.resize(static_cast<std::size_t>(u->recl), 0);
    if ((iostat_ = u->seek((opt_.rec - 1) * u->recl)) != 0) return iostat_;
    iostat_ = u->write_bytes(buf_.data(), buf_.size());
    u->line = static_cast<long>(opt_.rec);
    return iostat_;
  }
  if (u->access == Access::Stream) return iostat_;
  if (sub_start_ < 0) return iostat_;
  // Even after an error the record is closed, so that the file keeps its structure.
  int rc = patch_marker(*u, sub_start_, sub_len_);
  if (rc == 0) rc = write_marker(*u, sub_count_ == 0 ? sub_len_ : -sub_len_);
  ++u->line;
  if (iostat_ == 0) iostat_ = rc;
  return iostat_;
}

// =============================================================================================
UReader::UReader(int unit, IoOptions opt) : unit_(unit), opt_(opt) {
  Unit* u = detail::transfer_unit(unit, false, true, iostat_);
  if (u == nullptr) return;
  if (u->access == Access::Direct) {
    if (opt_.rec < 1) {
      iostat_ = set_error(ERR_RECORD_RANGE, "Record number " + std::to_string(opt_.rec) +
                                                " out of range for direct access" + u->where_record());
      return;
    }
    const long long off = (opt_.rec - 1) * u->recl;
    if (off >= u->file_size()) {
      iostat_ = set_error(ERR_NONEXISTENT_RECORD, "Non-existing record number" + record_where(*u, opt_.rec));
      return;
    }
    iostat_ = u->seek(off);
    loaded_ = iostat_ == 0;
    return;
  }
  if (opt_.rec != 0) {
    iostat_ = set_error(ERR_MIXED_ACCESS, "Record number given for a sequential unit" + u->where_record());
    return;
  }
  if (u->access == Access::Stream) {
    loaded_ = true;
    return;
  }
  if (u->after_eof) {
    iostat_ = set_error(IOSTAT_END, "End of file" + record_where(*u, u->line + 1));
    return;
  }
  long long lead = 0;
  iostat_ = read_marker(*u, lead, true);
  if (iostat_ == IOSTAT_END) {
    u->after_eof = true;
    set_error(IOSTAT_END, "End of file" + record_where(*u, u->line + 1));
    return;
  }
  if (iostat_ == 0) iostat_ = start_record(*u, lead);
  loaded_ = iostat_ == 0;
}

UReader::~UReader() {
  if (!finished_) (void)finish();
}

UReader& UReader::bytes(void* p, std::size_t n) {
  if (finished_ || iostat_ != 0 || !loaded_ || n == 0) return *this;
  Unit* u = find_unit(unit_);
  if (u == nullptr) {
    iostat_ = set_error(ERR_OPEN_REQUIRED, "Unit " + std::to_string(unit_) + " closed during a transfer");
    return *this;
  }
  char* c = static_cast<char*>(p);
  if (u->access == Access::Direct) {
    if (static_cast<long long>(pos_ + n) > u->recl) {
      iostat_ = set_error(ERR_SHORT_RECORD, "Unformatted read of " + std::to_string(pos_ + n) +
                                                " bytes from a record of " + std::to_string(u->recl) +
                                                record_where(*u, opt_.rec));
      return *this;
    }
    const long long r = u->read_bytes(c, n);
    if (r < 0) {
      iostat_ = static_cast<int>(-r);
      return *this;
    }
    // The last record of a file may end early: its missing bytes read as zeros.
    std::memset(c + r, 0, n - static_cast<std::size_t>(r));
    pos_ += n;
    return *this;
  }
  if (u->access == Access::Stream) {
    const long long r = u->read_bytes(c, n);
    if (r < 0) {
      iostat_ = static_cast<int>(-r);
    } else if (static_cast<std::size_t>(r) < n) {
      iostat_ = set_error(IOSTAT_END, "End of file (file '" + u->name + "', byte " +
                                          std::to_string(u->tell() + 1) + ")");
    }
    pos_ += static_cast<std::size_t>(std::max<long long>(r, 0));
    return *this;
  }
  auto& cur = u->urec;
  if (static_cast<long long>(pos_ + n) > cur.total) {
    iostat_ = set_error(ERR_SHORT_RECORD, "Unformatted read of " + std::to_string(pos_ + n) +
                                              " bytes from a record of " + std::to_string(cur.total) +
                                              record_where(*u, u->line + 1));
    return *this;
  }
  while (n > 0) {
    if (cur.sub_left == 0) {
      if ((iostat_ = next_subrecord(*u)) != 0) return *this;
      if (!cur.active) {
        iostat_ = damaged(*u);
        return *this;
      }
      continue;
    }
    const std::size_t take = static_cast<std::size_t>(std::min<long long>(static_cast<long long>(n), cur.sub_left));
    const long long r = u->read_bytes(c, take);
    if (r < 0) {
      iostat_ = static_cast<int>(-r);
      return *this;
    }
    if (static_cast<std::size_t>(r) != take) {
      iostat_ = damaged(*u);
      return *this;
    }
    cur.sub_left -= static_cast<long long>(take);
    pos_ += take;
    c += take;
    n -= take;
  }
  return *this;
}

long long UReader::remaining() const {
  if (!loaded_) return -1;
  const Unit* u = find_unit(unit_);
  if (u == nullptr) return -1;
  if (u->access == Access::Direct) return u->recl - static_cast<long long>(pos_);
  if (u->access == Access::Stream) return -1;
  return u->urec.total - static_cast<long long>(pos_);
}

int UReader::finish() {
  if (finished_) return iostat_;
  finished_ = true;
  Unit* u = find_unit(unit_);
  if (u == nullptr || !loaded_ || u->access != Access::Sequential) {
    if (u != nullptr && loaded_ && u->access == Access::Direct) u->line = static_cast<long>(opt_.rec);
    return iostat_;
  }
  // Skip what the items left of the record, checking its markers on the way.
  auto& cur = u->urec;
  if (iostat_ == 0 || iostat_ == ERR_SHORT_RECORD) {
    while (cur.active) {
      int rc = u->seek(u->tell() + cur.sub_left);
      cur.sub_left = 0;
      if (rc == 0) rc = next_subrecord(*u);
      if (rc != 0) {
        cur.active = false;
        if (iostat_ == 0) iostat_ = rc;
        break;
      }
    }
  }
  cur = {};
  ++u->line;
  return iostat_;
}

}  // namespace kelvo::fio
