// The Writer and Reader statements: each picks its channel (a unit or an internal file) and
// its engine (formatted or list-directed), then hands every item to the engine.
#include <string>

#include "platform/fio.hpp"
#include "platform/fio_detail.hpp"

namespace kelvo::fio {
namespace {

using detail::ChannelRef;
using detail::Item;

// True for the list-directed format "*" (blanks around it allowed).
bool is_list_format(std::string_view f) {
  // An empty or all-blank format has no first non-blank, so it is not list-directed and goes to
  // the format engine. For " * " both searches stop at index 1, the character there is '*', and
  // the result is true; "(*)" gives 0 and 2 and is false.
  const auto b = f.find_first_not_of(' ');
  if (b == std::string_view::npos) return false;
  const auto e = f.find_last_not_of(' ');
  return b == e && f[b] == '*';
}

// A failed channel lookup is not handled here: ref carries its iostat into the engine. The advance
// flag reaches only the format engine, so it has no effect on list-directed output.
std::unique_ptr<detail::OutEngine> out_engine(ChannelRef ref, std::string_view format, bool advance) {
  if (is_list_format(format)) return detail::make_list_output(std::move(ref));
  return detail::make_format_output(std::move(ref), format, advance);
}

std::unique_ptr<detail::InEngine> in_engine(ChannelRef ref, std::string_view format, bool advance) {
  if (is_list_format(format)) return detail::make_list_input(std::move(ref));
  return detail::make_format_input(std::move(ref), format, advance);
}

// An internal input file holding its own copy of the text: the statement may be given a
// temporary (Reader(line.substr(10), ...)), which would be gone before the items are read.
class OwnedInternalInput final : public detail::TextChannel {
 public:
  // in_ is built from the member text_, not from the parameter, so it reads the copy that lives as
  // long as this object.
  explicit OwnedInternalInput(std::string_view text) : text_(text), in_(detail::internal_input(text_)) {}
  int read_record(std::string& rec) override { return in_->read_record(rec); }
  int write_record(std::string_view rec, bool advance) override { return in_->write_record(rec, advance); }
  [[nodiscard]] std::size_t max_record() const override { return in_->max_record(); }
  [[nodiscard]] std::string where() const override { return in_->where(); }
  [[nodiscard]] long line() const override { return in_->line(); }
  // Answered here instead of being forwarded like the other calls: this channel stands for an
  // internal file whatever in_ would say.
  [[nodiscard]] bool internal() const override { return true; }

 private:
  std::string text_;  // before in_, which views it
  std::unique_ptr<detail::TextChannel> in_;
};

template <class T>
Item item_of(Kind k, const T* p, std::size_t n = 1, std::size_t len = 0) {
  // Item has one pointer type for both directions, so const is cast away here. The output
  // operators pass pointers to const data through this, so an output engine must only read through
  // them.
  return Item{k, const_cast<T*>(p), n, len};
}

}  // namespace

// ---------------------------------------------------------------------------------------------
Writer::Writer(int unit, std::string_view format, IoOptions opt) {
  ChannelRef ref;
  ref.ch = detail::unit_text_channel(unit, false, opt, ref.iostat);
  // A null channel without a status becomes an error here, so the engine never gets a null channel
  // together with iostat 0.
  if (ref.ch == nullptr && ref.iostat == 0) ref.iostat = ERR_OPEN_REQUIRED;
  engine_ = out_engine(std::move(ref), format, opt.advance);
}

Writer::Writer(std::string& text, std::string_view format, std::size_t len) {
  ChannelRef ref;
  ref.owned = detail::internal_output(text, len);
  // ch only borrows what owned holds. Moving ref into the engine keeps ch valid, since moving a
  // unique_ptr leaves its object in place.
  ref.ch = ref.owned.get();
  engine_ = out_engine(std::move(ref), format, true);
}

Writer::~Writer() {
  // Completes a statement whose caller never called finish(). The status is dropped here, so a
  // caller who needs it must call finish() first.
  if (!finished_ && engine_) (void)engine_->finish();
}

Writer& Writer::item(const Item& it) {
  const detail::QuietConversions quiet;
  // Items sent after finish() are ignored without an error.
  if (!finished_ && engine_) engine_->put(it);
  return *this;
}

// The item points at the by-value parameter, which is gone when the operator returns, so the
// engine must be done with it within put().
Writer& Writer::operator<<(int v) { return item(item_of(Kind::Integer, &v)); }
Writer& Writer::operator<<(long long v) { return item(item_of(Kind::Integer8, &v)); }
Writer& Writer::operator<<(float v) { return item(item_of(Kind::Real, &v)); }
Writer& Writer::operator<<(double v) { return item(item_of(Kind::Double, &v)); }
Writer& Writer::operator<<(std::complex<float> v) { return item(item_of(Kind::Complex, &v)); }
Writer& Writer::operator<<(bool v) { return item(item_of(Kind::Logical, &v)); }
Writer& Writer::operator<<(std::string_view v) {
  const std::string s(v);
  return item(item_of(Kind::Character, &s));
}
// The whole span travels as one item: {4, 5, 6} gives a single put() with n = 3, and an empty span
// still makes a call, with n = 0.
Writer& Writer::operator<<(std::span<const int> v) {
  return item(item_of(Kind::Integer, v.data(), v.size()));
}
Writer& Writer::operator<<(std::span<const long long> v) {
  return item(item_of(Kind::Integer8, v.data(), v.size()));
}
Writer& Writer::operator<<(std::span<const float> v) {
  return item(item_of(Kind::Real, v.data(), v.size()));
}
Writer& Writer::operator<<(std::span<const double> v) {
  return item(item_of(Kind::Double, v.data(), v.size()));
}
Writer& Writer::operator<<(std::span<const std::string> v) {
  return item(item_of(Kind::Character, v.data(), v.size()));
}

// Only the first call reports the engine's status; later calls return 0 even if the first returned
// an error.
int Writer::finish() {
  if (finished_) return 0;
  // Set before the engine runs, so the destructor will not finish a second time even if the engine
  // throws.
  finished_ = true;
  return engine_ ? engine_->finish() : 0;
}

// ---------------------------------------------------------------------------------------------
Reader::Reader(int unit, std::string_view format, IoOptions opt) {
  ChannelRef ref;
  ref.ch = detail::unit_text_channel(unit, true, opt, ref.iostat);
  if (ref.ch == nullptr && ref.iostat == 0) ref.iostat = ERR_OPEN_REQUIRED;
  engine_ = in_engine(std::move(ref), format, opt.advance);
}

Reader::Reader(std::string_view text, std::string_view format) {
  ChannelRef ref;
  ref.owned = std::make_unique<OwnedInternalInput>(text);
  ref.ch = ref.owned.get();
  engine_ = in_engine(std::move(ref), format, true);
}

Reader::~Reader() {
  if (!finished_ && engine_) (void)engine_->finish();
}

Reader& Reader::item(const Item& it) {
  const detail::QuietConversions quiet;
  if (!finished_ && engine_) engine_->get(it);
  return *this;
}

// The item points at the caller's own variable, so the engine stores straight into it.
Reader& Reader::operator>>(int& v) { return item(item_of(Kind::Integer, &v)); }
Reader& Reader::operator>>(long long& v) { return item(item_of(Kind::Integer8, &v)); }
Reader& Reader::operator>>(float& v) { return item(item_of(Kind::Real, &v)); }
Reader& Reader::operator>>(double& v) { return item(item_of(Kind::Double, &v)); }
Reader& Reader::operator>>(std::complex<float>& v) { return item(item_of(Kind::Complex, &v)); }
Reader& Reader::operator>>(bool& v) { return item(item_of(Kind::Logical, &v)); }
// len 0: the string's own length, and an empty string takes the whole field.
Reader& Reader::operator>>(std::string& v) { return item(item_of(Kind::Character, &v)); }
Reader& Reader::operator>>(Chars v) { return item(item_of(Kind::Character, v.s, 1, v.len)); }
// One item for the whole array: count 3 and len 8 give n = 3 elements of length 8.
Reader& Reader::operator>>(CharArray v) {
  return item(item_of(Kind::Character, v.s, v.count, v.len));
}
Reader& Reader::operator>>(std::span<int> v) {
  return item(item_of(Kind::Integer, v.data(), v.size()));
}
Reader& Reader::operator>>(std::span<long long> v) {
  return item(item_of(Kind::Integer8, v.data(), v.size()));
}
Reader& Reader::operator>>(std::span<float> v) {
  return item(item_of(Kind::Real, v.data(), v.size()));
}
Reader& Reader::operator>>(std::span<double> v) {
  return item(item_of(Kind::Double, v.data(), v.size()));
}

// Works as Writer::finish() does: the status is handed out once, and items requested afterwards
// leave their variables untouched.
int Reader::finish() {
  if (finished_) return 0;
  finished_ = true;
  return engine_ ? engine_->finish() : 0;
}

}  // namespace kelvo::fio
