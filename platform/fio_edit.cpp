// Number editing for formatted, list-directed and namelist transfers.
#include "platform/fio_detail.hpp"

namespace kelvo::fio::detail {

void edit_integer(std::string& out, long long v, const Edit& e) { (void)out; (void)v; (void)e; }
void edit_real(std::string& out, double v, Kind kind, const Edit& e) { (void)out; (void)v; (void)kind; (void)e; }
void edit_logical(std::string& out, bool v, const Edit& e) { (void)out; (void)v; (void)e; }
int read_integer_field(std::string_view, const Edit&, long long&) { return ERR_INPUT_CONVERSION; }
int read_real_field(std::string_view, const Edit&, Kind, void*) { return ERR_INPUT_CONVERSION; }
int read_logical_field(std::string_view, bool&) { return ERR_INPUT_CONVERSION; }

}  // namespace kelvo::fio::detail
