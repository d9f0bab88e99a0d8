/*
 * Writes the animation file as a sequence of blocks to the one file held in VTF_STATE. vtf_create
 * opens it and writes the opening blocks and the definitions for all steps; the other writers then
 * append blocks in the order they are called, until vtf_close. A block is composed in a Bytes
 * buffer with its lengths ahead of its contents, so each length formula must match the fields
 * written after it. Results are tied to their definitions only through vtf_result_id, which both
 * sides compute from the same block count. Failures go to stderr as messages and the caller gets
 * no return value.
 */
#include "services/vtf.hpp"

#include <bit>
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

namespace kelvo::services {

// Shared by all writers without a lock, so calls must take turns. A null file means that none is
// open.
VtfModule VTF_STATE;

namespace {

// Counted as the file states it, 8 more than the five integers of the header. frame() adds the 8
// itself, which is why result_values takes them off first.
constexpr int RESULT_HEADER_BYTES = 28;

// One block (or a piece of one) composed in memory and written in one go.
class Bytes {
 public:
  // Writes the low byte first on any machine: 258 becomes 2, 1, 0, 0. The shifts work on the
  // unsigned value, so negative numbers keep their two's complement bytes.
  void i32(std::int32_t v) {
    const auto u = static_cast<std::uint32_t>(v);
    for (int k = 0; k < 4; ++k) buf_.push_back(static_cast<unsigned char>(u >> (8 * k)));
  }
  void f32(float v) { i32(static_cast<std::int32_t>(std::bit_cast<std::uint32_t>(v))); }
  // The text cut to 79 characters, NULs up to 80 bytes.
  void text(const char* s) {
    // A null text is treated as empty. Stopping at 79 leaves room for at least one NUL.
    const std::size_t n = s == nullptr ? 0 : strnlen(s, VTF_TEXT - 1);
    buf_.insert(buf_.end(), s, s + n);
    buf_.insert(buf_.end(), VTF_TEXT - n, 0);
  }
  // header_bytes counts the header fields alone, data_bytes the data without the end marker.
  // Callers append the marker themselves.
  void frame(int kind, int id, int header_bytes, int data_bytes) {
    i32(kind);
    i32(id);
    i32(header_bytes + 8);
    i32(data_bytes);
  }
  // Writes the bytes and empties the buffer; false on a short write.
  [[nodiscard]] bool put(std::FILE* f) {
    // With no file open this gives false, so the writer prints its message and does not crash.
    bool ok = f != nullptr;
    if (ok && !buf_.empty()) ok = std::fwrite(buf_.data(), 1, buf_.size(), f) == buf_.size();
    // Without the flush a full disk would show up only at some later block or at the close, and
    // the message would name the wrong one.
    if (ok) ok = std::fflush(f) == 0;
    // Emptied after a failure too, so that the next block does not start with the bytes of this
    // one.
    buf_.clear();
    return ok;
  }

 private:
  std::vector<unsigned char> buf_;
};

void message(const char* line) {
  std::fputs(line, stderr);
  std::fputc('\n', stderr);
}

// A result definition of the given type over the animation steps: the blocks whose kind
// carries it (kinds 1 and 3 scalar, 2 and 3 vector).
struct StepTable {
  // Step k, counted from 1, is first + (k - 1) * interval. kinds points to the caller's nb values,
  // which must stay valid while the table is used.
  int nb, first, interval, s_count;
  float dt;
  const int* kinds;
};

void result_definition(Bytes& b, bool vector, int type, const char* name, const StepTable& t) {
  // The count has to be known before the frame is written, since the data length depends on it.
  int m = 0;
  for (int k = 0; k < t.nb; ++k)
    if (t.kinds[k] == 3 || t.kinds[k] == (vector ? 2 : 1)) ++m;
  // A step group has 23 fixed words: the counter, 20 for the 80-byte name, the time and the id
  // count. Two steps with one block give 4 * 2 * (23 + 1) = 192 bytes.
  b.frame(vector ? VTF_VECTOR_DEF : VTF_SCALAR_DEF, type, VTF_TEXT + 4, 4 * t.s_count * (23 + m));
  b.text(name);
  b.i32(t.s_count);
  for (int k = 1; k <= t.s_count; ++k) {
    const int s = t.first + (k - 1) * t.interval;
    const float time = static_cast<float>(s) * t.dt;
    char step_name[VTF_TEXT];
    std::snprintf(step_name, sizeof step_name, "Time = %.3f(sec)   Step:", static_cast<double>(time));
    b.i32(k);
    b.text(step_name);
    b.f32(time);
    b.i32(m);
    // Must select the same blocks as the count of m above, or the ids would not fit the stated
    // length.
    for (int blk = 1; blk <= t.nb; ++blk)
      if (t.kinds[blk - 1] == 3 || t.kinds[blk - 1] == (vector ? 2 : 1)) b.i32(vtf_result_id(t.nb, s, blk, type));
  }
  b.i32(VTF_END_MARKER);
}

// Reads dim * n floats, for vectors the three components of one node after another. The id uses
// the count stored by vtf_create, so block and step must be ones that call defined.
void result_values(const float* v, int n, int block, int step, int type, int dim) {
  Bytes b;
  b.frame(VTF_RESULTS, vtf_result_id(VTF_STATE.NB, step, block, type), RESULT_HEADER_BYTES - 8, 4 * dim * n);
  b.i32(dim);
  b.i32(block);
  b.i32(dim == 1 ? 1 : 0);
  b.i32(0);
  b.i32(n);
  for (int k = 0; k < dim * n; ++k) b.f32(v[k]);
  b.i32(VTF_END_MARKER);
  if (!b.put(VTF_STATE.file)) message(dim == 1 ? "Error writing scalar result" : "Error writing vector result");
}

}  // namespace

// Steps and blocks count from 1. Ids stay distinct while block is at most nb and type is a single
// digit: nb 2, step 3, block 2, type 7 gives 10 * (2 * 2 + 2) + 7 = 67.
int vtf_result_id(int nb, int step, int block, int type) { return 10 * ((step - 1) * nb + block) + type; }

void vtf_create(const char* file, const char* geometry, const int& nb, const int* kinds, const float& dt,
                const int& first, const int& interval, const int& last, const int& s_count, const int& slamming) {
  (void)last;  // the steps are first + (k - 1) interval, k = 1 .. s_count, the last of them being last
  // Checked before anything is changed: a new count would shift the ids of results still to be
  // written to the open file.
  if (VTF_STATE.file != nullptr) {
    message("File already open!");
    message("Error creating VTF file:");
    message(file);
    return;
  }
  VTF_STATE.NB = nb;
  VTF_STATE.file = std::fopen(file, "wb");
  if (VTF_STATE.file == nullptr) {
    message("Error creating VTF file:");
    message(file);
    return;
  }
  std::FILE* f = VTF_STATE.file;
  Bytes b;
  for (int w : VTF_HEADER) b.i32(w);
  // A failed write leaves the file open, so vtf_close is still needed before another vtf_create.
  if (!b.put(f)) {
    message("Error creating VTF file:");
    message(file);
    return;
  }
  b.frame(VTF_INTERNALSTRING, 30001, 0, VTF_TEXT);
  b.text("KELVO");
  b.i32(VTF_END_MARKER);
  if (!b.put(f)) {
    message("Error writing INTERNALSTRING:");
    message("KELVO");
    return;
  }
  // The data is 104 bytes, made of two integers' worth around an 80-byte text, the float and four
  // integers, followed by the nb block numbers.
  b.frame(VTF_GEOMETRY, 1, VTF_TEXT + 4, 104 + 4 * nb);
  b.text(geometry);
  b.i32(1);
  b.i32(1);
  b.text(" ");
  b.f32(0.0f);
  b.i32(nb);
  b.i32(0);
  b.i32(-1);
  b.i32(-1);
  for (int k = 1; k <= nb; ++k) b.i32(k);
  b.i32(VTF_END_MARKER);
  if (!b.put(f)) {
    message("Error writing *GLVIEWGEOMETRY block");
    return;
  }
  // A file without steps, such as one that holds only plots, ends its opening part here.
  if (s_count < 1) return;

  const StepTable t{nb, first, interval, s_count, dt, kinds};
  struct Def {
    int type;
    const char* name;
  };
  static constexpr Def scalars[] = {{1, "Total Pressure"},
                                    {3, "Radiation Pressure"},
                                    {5, "Froude-Krylov and Hydrostatic Pressure"},
                                    {7, "Total Dynamic Pressure"},
                                    {9, "Slamming Pressure"}};
  static constexpr Def vectors[] = {{2, "Total Wave elevation/Displacement"},
                                    {4, "Radiated Wave elevation/Displacement"},
                                    {6, "Incoming Wave elevation/Displacement"}};
  for (const Def& d : scalars) {
    // Slamming pressure is defined only for the value 1, so writing type 9 results otherwise
    // leaves them without a definition.
    if (d.type == 9 && slamming != 1) continue;
    result_definition(b, false, d.type, d.name, t);
    if (!b.put(f)) {
      message("Error writing *GLVIEWSCALAR");
      return;
    }
  }
  for (const Def& d : vectors) {
    result_definition(b, true, d.type, d.name, t);
    if (!b.put(f)) {
      message("Error writing *GLVIEWVECTOR");
      return;
    }
  }
  // Each step takes 96 bytes: the counter, an 80-byte text, the time and two integers.
  b.frame(VTF_TRANSFORM_DEF, 1, VTF_TEXT + 4, 96 * s_count);
  b.text("Transformation matrix for external geometry");
  b.i32(s_count);
  for (int k = 1; k <= s_count; ++k) {
    const int s = first + (k - 1) * interval;
    b.i32(k);
    b.text(" ");
    b.f32(static_cast<float>(s) * dt);
    b.i32(1);
    // The step number is also the id that vtf_write_transformations gives its block, which links
    // the two.
    b.i32(s);
  }
  b.i32(VTF_END_MARKER);
  if (!b.put(f)) message("Error writing *GLVIEWTRANSFORMATION");
}

void vtf_write_nodes_elements(const char* name, const int& block, const int& n, const float* xyz, const int& m,
                              const int* connectivity, const int& element_type) {
  // Every type other than VTF_LINE is written with four nodes for each element, so connectivity
  // must hold 4 * m numbers.
  const int per = element_type == VTF_LINE ? 2 : 4;
  Bytes b;
  b.frame(VTF_NODES, block, 8, 12 * n);
  b.i32(0);
  b.i32(n);
  for (int k = 0; k < 3 * n; ++k) b.f32(xyz[k]);
  b.i32(VTF_END_MARKER);
  // The elements refer to these nodes and are not written without them.
  if (!b.put(VTF_STATE.file)) {
    message("Error writing nodes");
    return;
  }
  b.frame(VTF_ELEMENTS, block, 4 + VTF_TEXT + 12 + 8, 8 + 4 * per * m);
  b.i32(block);
  b.text(name);
  for (int k = 0; k < 3; ++k) b.f32(-1.0f);
  b.i32(0);
  b.i32(1);
  b.i32(element_type);
  b.i32(m);
  for (int k = 0; k < per * m; ++k) b.i32(connectivity[k]);
  b.i32(VTF_END_MARKER);
  if (!b.put(VTF_STATE.file)) message("Error writing elements");
}

void vtf_write_scalar(const float* values, const int& n, const int& block, const int& step, const int& type) {
  result_values(values, n, block, step, type, 1);
}

void vtf_write_vector(const float* values, const int& n, const int& block, const int& step, const int& type) {
  result_values(values, n, block, step, type, 3);
}

// Opens a block that several calls fill. The length covers all series in advance: 3 series of 2
// points give 8 * 3 * (2 + 12) = 336 bytes, and no end marker is written yet.
void vtf_write_2dplot_header(const int& b, const int& a, const char* job_name) {
  Bytes out;
  out.frame(VTF_PLOT, 1, 3 * VTF_TEXT + 24 + 4, 8 * b * (a + 12));
  const std::string job = std::string("Job name: ") + (job_name == nullptr ? "" : job_name);
  out.text(job.c_str());
  out.text("Time (s)");
  out.text("Value");
  for (int k = 0; k < 6; ++k) out.f32(3.0e38f);
  out.i32(b);
  if (!out.put(VTF_STATE.file)) message("Error writing 2dplotseries");
}

// Must be called b times with the a and b of the header and no other block in between, the call
// with i equal to b last, as it writes the end marker.
void vtf_write_2dplot(const int& i, const float* values, const int& a, const int& b, const char* name) {
  Bytes out;
  out.text(name);
  for (int k = 0; k < 3; ++k) out.f32(1.0f);
  out.i32(a);
  for (int k = 0; k < a; ++k) {
    // values holds all a x values and then all a y values; the file takes them in pairs.
    out.f32(values[k]);
    out.f32(values[a + k]);
  }
  if (i == b) out.i32(VTF_END_MARKER);
  if (!out.put(VTF_STATE.file)) message("Error writing 2dplotseries");
}

// Takes twelve floats in the order given, the 48 bytes of the frame.
void vtf_write_transformations(const int& code, const int& step, const float* matrix) {
  Bytes b;
  b.frame(VTF_TRANSFORM_VALUES, step, 8, 48);
  b.i32(-1);
  b.i32(code);
  for (int k = 0; k < 12; ++k) b.f32(matrix[k]);
  b.i32(VTF_END_MARKER);
  if (!b.put(VTF_STATE.file)) message("Error writing transformation matrices");
}

void vtf_close() {
  // Makes a second close, or one after a failed open, do nothing.
  if (VTF_STATE.file == nullptr) return;
  std::fclose(VTF_STATE.file);
  VTF_STATE.file = nullptr;
  VTF_STATE.NB = 0;
}

}  // namespace kelvo::services
