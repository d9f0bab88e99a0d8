// Namelist input and output over a group description.
#include "platform/fio_detail.hpp"

namespace kelvo::fio {

int read_namelist(int, const NmlGroup&, NmlError* err) {
  if (err) *err = NmlError{ERR_READ, 0, {}, "namelist input not available"};
  return detail::set_error(ERR_READ, "namelist input not available");
}

int write_namelist(int, const NmlGroup&) { return detail::set_error(ERR_WRITE, "namelist output not available"); }

}  // namespace kelvo::fio
