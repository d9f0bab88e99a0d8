// Format texts: parsing (once per text, cached) and the formatted transfer engines.
#include "platform/fio_detail.hpp"

namespace kelvo::fio::detail {

namespace {
class StubOut final : public OutEngine {
 public:
  void put(const Item&) override {}
  int finish() override { return ERR_FORMAT_SYNTAX; }
};
class StubIn final : public InEngine {
 public:
  void get(const Item&) override {}
  int finish() override { return ERR_FORMAT_SYNTAX; }
};
}  // namespace

std::unique_ptr<OutEngine> make_format_output(ChannelRef, std::string_view, bool) {
  return std::make_unique<StubOut>();
}
std::unique_ptr<InEngine> make_format_input(ChannelRef, std::string_view, bool) {
  return std::make_unique<StubIn>();
}

}  // namespace kelvo::fio::detail
