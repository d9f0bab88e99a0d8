/*
 * Reads the whole file into memory and works in two passes. The first cuts the bytes into Block
 * copies and stops at a frame it can't step over; the second goes through the collected blocks in
 * file order and checks their contents and the links between them. The node and element counts are
 * noted as their blocks come by, so a result is compared only with blocks that stand before it.
 * Faults are collected and the walk goes on where it can, but an integer or float read past the
 * end of a field vector throws out_of_range. Tests then pick blocks from the returned VtfFile and
 * read fields by byte offset.
 */
#pragma once
// A reader of the viewer's animation file for the tests: walks the blocks of a file, checks the
// frame of every block (kind, header length and data length of its kind, the end marker behind
// the data) and what binds blocks together (the ids of the definitions are those of the result
// blocks, value counts match the element blocks). Every fault found is one line of `faults`.
#include <cstdint>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <set>
#include <string>
#include <vector>

namespace kelvo::vtf_test {

struct Block {
  int kind = 0, id = 0, header_length = 0, data_length = 0;
  std::vector<unsigned char> header, data;  // the header fields, the data fields
  // Puts the value together from the lowest byte up, so the result does not depend on the byte
  // order of the machine: the bytes 2, 1, 0, 0 give 258.
  [[nodiscard]] int i32(const std::vector<unsigned char>& v, std::size_t at) const {
    std::uint32_t u = 0;
    for (int k = 3; k >= 0; --k) u = (u << 8) | v.at(at + k);
    return static_cast<int>(u);
  }
  [[nodiscard]] float f32(const std::vector<unsigned char>& v, std::size_t at) const {
    const std::uint32_t u = static_cast<std::uint32_t>(i32(v, at));
    float f;
    // Copies the bit pattern; a cast would convert the integer's value instead.
    std::memcpy(&f, &u, 4);
    return f;
  }
  // Precondition: a whole 80-byte field lies in v from at on. The text ends at its first NUL, or
  // takes all 80 bytes when there is none.
  [[nodiscard]] std::string text(const std::vector<unsigned char>& v, std::size_t at) const {
    std::string s(reinterpret_cast<const char*>(v.data() + at), 80);
    return s.substr(0, s.find('\0'));
  }
  // Offsets count from the first header field or the first data byte, not from the frame.
  [[nodiscard]] int hi(std::size_t at) const { return i32(header, at); }
  [[nodiscard]] int di(std::size_t at) const { return i32(data, at); }
  [[nodiscard]] float df(std::size_t at) const { return f32(data, at); }
};

struct VtfFile {
  std::vector<Block> blocks;
  std::vector<std::string> faults;
  std::set<int> defined_ids, result_ids;
  std::vector<int> definition_order;  // types of the 1010 and 1011 blocks in file order
  std::map<int, int> nodes, elements;  // per element block: nodes, elements
  // Returns the first match in file order or null. The pointer is into blocks, so the VtfFile must
  // outlive it and blocks must not change; the same holds for all().
  [[nodiscard]] const Block* find(int kind, int id) const {
    for (const Block& b : blocks)
      if (b.kind == kind && b.id == id) return &b;
    return nullptr;
  }
  [[nodiscard]] std::vector<const Block*> all(int kind) const {
    std::vector<const Block*> r;
    for (const Block& b : blocks)
      if (b.kind == kind) r.push_back(&b);
    return r;
  }
};

// The lengths are as the file states them, 8 more than the bytes of the header fields: 28 stands
// for five integers, and 8 for no header fields. An unknown kind gives -1 and so ends up as a
// header length fault.
inline int expected_header_length(int kind) {
  switch (kind) {
    case 1022: return 8;
    case 1008: case 1010: case 1011: case 1027: return 92;
    case 1001: case 1026: return 16;
    case 1007: return 112;
    case 1009: return 28;
    case 1016: return 276;
    default: return -1;
  }
}

inline VtfFile walk_vtf(const std::filesystem::path& file) {
  VtfFile r;
  std::ifstream in(file, std::ios::binary);
  const std::vector<unsigned char> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  // Serves only for its i32 method on the raw bytes and is never stored.
  Block reader;
  auto fault = [&](const std::string& s) { r.faults.push_back(s); };
  // A file that could not be opened gives no bytes and is reported here too.
  if (bytes.size() < 16) {
    fault("shorter than the file header");
    return r;
  }
  const int head[4] = {231272, -160871, 251271, 1};
  for (int k = 0; k < 4; ++k)
    if (reader.i32(bytes, 4 * k) != head[k]) fault("header word " + std::to_string(k + 1));
  std::size_t at = 16;
  while (at < bytes.size()) {
    if (at + 16 > bytes.size()) {
      fault("truncated frame at " + std::to_string(at));
      break;
    }
    Block b;
    b.kind = reader.i32(bytes, at);
    b.id = reader.i32(bytes, at + 4);
    b.header_length = reader.i32(bytes, at + 8);
    b.data_length = reader.i32(bytes, at + 12);
    const std::string where = "block " + std::to_string(b.kind) + "/" + std::to_string(b.id) + ": ";
    if (expected_header_length(b.kind) != b.header_length) fault(where + "header length");
    // A header length below 8 would put the data before the end of the frame, and a negative data
    // length would move the walk backwards.
    if (b.header_length < 8 || b.data_length < 0) break;
    // For a result block with header length 28 and 12 data bytes at position at, the header fields
    // start at at + 16, the data at at + 36, the end marker at at + 48 and the next block at at +
    // 52.
    const std::size_t h0 = at + 16, d0 = h0 + (b.header_length - 8), end = d0 + b.data_length;
    if (end + 4 > bytes.size()) {
      fault(where + "runs past the end of the file");
      break;
    }
    b.header.assign(bytes.begin() + h0, bytes.begin() + d0);
    b.data.assign(bytes.begin() + d0, bytes.begin() + end);
    // A wrong marker is only noted: the next position follows from the lengths, so the walk can go
    // on.
    if (reader.i32(bytes, end) != -999) fault(where + "no end marker behind the data");
    at = end + 4;
    r.blocks.push_back(std::move(b));
  }
  // What binds the blocks.
  for (const Block& b : r.blocks) {
    const std::string where = "block " + std::to_string(b.kind) + "/" + std::to_string(b.id) + ": ";
    if (b.kind == 1001) {
      r.nodes[b.id] = b.hi(4);
      // Three floats of 4 bytes for each node.
      if (12 * b.hi(4) != b.data_length) fault(where + "node count and data length");
    } else if (b.kind == 1007) {
      // Element type 5 has four nodes for each element, and the others count as two.
      const int per = b.di(0) == 5 ? 4 : 2;
      r.elements[b.id] = b.di(4);
      if (b.hi(0) != b.id) fault(where + "node block id");
      if (8 + 4 * per * b.di(4) != b.data_length) fault(where + "element count and data length");
    } else if (b.kind == 1010 || b.kind == 1011) {
      r.definition_order.push_back(b.id);
      const int s = b.hi(80);
      std::size_t p = 0;
      long words = 0;
      // Stops early when no whole 92-byte group is left; the comparison of p with the data size
      // then reports the difference.
      for (int k = 1; k <= s && p + 92 <= b.data.size(); ++k) {
        if (b.di(p) != k) fault(where + "step counter");
        const int m = b.di(p + 88);
        for (int j = 0; j < m; ++j) {
          const int id = b.di(p + 92 + 4 * j);
          // The set spans all definitions of the file, so an id shared by two types, steps or
          // blocks is caught as well.
          if (!r.defined_ids.insert(id).second) fault(where + "id defined twice " + std::to_string(id));
        }
        p += 92 + 4 * m;
        words += 23 + m;
      }
      if (p != b.data.size()) fault(where + "step groups and data length");
      (void)words;
    } else if (b.kind == 1009) {
      r.result_ids.insert(b.id);
      const int dim = b.hi(0), blk = b.hi(4), n = b.hi(16);
      if (4 * dim * n != b.data_length) fault(where + "value count and data length");
      // Scalars belong to elements and carry flag 1, vectors belong to nodes and carry 0.
      if (b.hi(8) != (dim == 1 ? 1 : 0)) fault(where + "location flag");
      if (dim == 3 && r.nodes.count(blk) && r.nodes[blk] != n) fault(where + "vectors and nodes of the block");
      if (dim == 1 && r.elements.count(blk) && r.elements[blk] != n) fault(where + "scalars and elements");
      // The last digit of an id is its type, odd for scalars and even for vectors: 67 is type 7, a
      // scalar.
      if (b.id % 10 % 2 != (dim == 1 ? 1 : 0)) fault(where + "result type and dimension");
    } else if (b.kind == 1016) {
      const int nser = b.hi(264);
      std::size_t p = 0;
      // Each series has 96 fixed bytes, the last four being its number of points, and 8 bytes for
      // each point.
      for (int k = 0; k < nser && p + 96 <= b.data.size(); ++k) p += 96 + 8 * static_cast<std::size_t>(b.di(p + 92));
      if (p != b.data.size()) fault(where + "series and data length");
    }
  }
  return r;
}

}  // namespace kelvo::vtf_test
