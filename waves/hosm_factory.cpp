/*
 * Reads the fixed sequence of header items at the start of a binary coefficient file and uses them
 * to choose which wave-field class to construct. hosm_swd_allocate calls get_swd_data, which fills
 * the shared hosm_swd_f.header and returns a code, and the switch on that code builds the object.
 * The constructor gets the file name rather than the parsed header.
 */
#include "waves/hosm_factory.hpp"

#include <cstdint>
#include <fstream>

#include "platform/stop.hpp"
#include "waves/iwave_messages.hpp"
#include "waves/wave_files.hpp"

namespace kelvo::waves {

HosmFactoryModule hosm_swd_f;

namespace {

using detail::list_line;

constexpr const char* kQuery = "ERROR in HOSM_swd_f :: get_swd_data";

}  // namespace

int get_swd_data(const std::string& file_name) {
  HosmHeader& h = hosm_swd_f.header;
  // Clears the items of the previous query, since header is shared by all calls.
  h = HosmHeader{};
  const std::string name = detail::trimmed_name(file_name);
  std::ifstream in(name, std::ios::binary);
  if (!in) {
    list_line(6, kQuery);
    list_line(6, "Not able to open:");
    list_line(6, name);
    STOP_PROGRAM(0);
  }
  // the end of the file inside the header is a failed read as well
  auto raw = [&](void* p, std::size_t n) {
    in.read(static_cast<char*>(p), static_cast<std::streamsize>(n));
    if (!in) {
      list_line(6, kQuery);
      list_line(6, "Not able to read data from:", name);
      STOP_PROGRAM(0);
    }
  };
  auto i32 = [&] { std::int32_t v = 0; raw(&v, 4); return static_cast<int>(v); };
  auto f32 = [&] { float v = 0; raw(&v, 4); return v; };
  auto text = [&](std::size_t n) { std::string s(n, ' '); if (n > 0) raw(s.data(), n); return s; };
  // The comma operator runs left to right, so the reads follow the file's order; function
  // arguments would not guarantee that.
  h.prog = text(20), h.date = text(20);
  h.fmt = i32();
  if (h.fmt != 1 && h.fmt != 2) {
    list_line(6, kQuery);
    list_line(6, "Unknown fmt flag:", h.fmt);
    STOP_PROGRAM(0);
  }
  h.nid = i32();
  if (h.nid < 0) {  // no text has a negative length
    list_line(6, kQuery);
    list_line(6, "Not able to read data from:", name);
    STOP_PROGRAM(0);
  }
  // nid is the byte length of cid; with 0 nothing is read and cid stays empty.
  h.cid = text(static_cast<std::size_t>(h.nid));
  h.grav = f32(), h.aux_real = f32();
  h.nx = i32(), h.ny = i32(), h.order = i32();
  h.depth = f32(), h.dkx = f32(), h.dky = f32(), h.dt = f32();
  h.nsteps = i32();
  // ny = 0 gives class 1, ny = 32 gives class 2.
  h.dim_class = h.ny > 0 ? 2 : 1;
  // No object reads a long-crested file of fmt 2: refused here, where the flag is read.
  if (h.dim_class == 1 && h.fmt == 2) {
    list_line(6, kQuery);
    list_line(6, "Unknown fmt flag:", h.fmt);
    STOP_PROGRAM(0);
  }
  return h.dim_class == 2 ? 2 : 1;
}

void hosm_swd_allocate(std::unique_ptr<HOSM_SWD>& obj, const std::string& file_name, float x0, float y0, float t0,
                       float beta_deg, const HosmAllocateOptions& o) {
  // The old object is destroyed before the new one is built, so the two never coexist.
  obj.reset();
  hosm_swd_f.effective = o;
  // A nonzero request skips the header query and yields 0, which ends in the default branch.
  hosm_swd_f.impl_swd = o.impl_request != 0 ? 0 : get_swd_data(file_name);
  const HosmOptions c{o.rho, o.nx_request, o.ny_request, o.msg_unit};
  switch (hosm_swd_f.impl_swd) {
    case 1:
      obj = std::make_unique<HOSM_swd_1d>(file_name, x0, y0, t0, beta_deg, c);
      break;
    case 2:
      obj = std::make_unique<HOSM_swd_2d>(file_name, x0, y0, t0, beta_deg, c);
      break;
    default:
      list_line(6, "Programming error detected in HOSM_swd_f_def::hosm_swd_allocate");
      list_line(6, "impl_swd is not automatically assigned!");
      STOP_PROGRAM(0);
  }
}

}  // namespace kelvo::waves
