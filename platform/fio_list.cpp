// List-directed transfers: reading values separated by blanks, commas and line ends, and
// writing them in the layout gfortran's runtime uses.
#include "platform/fio_detail.hpp"

namespace kelvo::fio::detail {
namespace {
class PendingOut final : public OutEngine {
 public:
  void put(const Item&) override {}
  int finish() override { return set_error(ERR_WRITE, "list-directed output not available"); }
};
class PendingIn final : public InEngine {
 public:
  void get(const Item&) override {}
  int finish() override { return set_error(ERR_READ, "list-directed input not available"); }
};
}  // namespace

std::unique_ptr<OutEngine> make_list_output(ChannelRef) { return std::make_unique<PendingOut>(); }
std::unique_ptr<InEngine> make_list_input(ChannelRef) { return std::make_unique<PendingIn>(); }

}  // namespace kelvo::fio::detail
