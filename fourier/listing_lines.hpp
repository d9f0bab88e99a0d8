#pragma once
// Small helpers the analysis steps share: a list-directed line on the listing and a text without
// its trailing blanks.
#include <string>
#include <string_view>

#include "fourier/datasets.hpp"
#include "platform/fio.hpp"

namespace kelvo::fourier::listing_text {

// One list-directed record of the items on the listing (an empty record without items).
template <class... A>
void line(const A&... a) {
  fio::Writer w(LISTING_UNIT, "*");
  if constexpr (sizeof...(A) > 0) (w << ... << a);
  (void)w.finish();
}

inline std::string trimmed(std::string_view s) {
  const auto n = s.find_last_not_of(' ');
  return n == std::string_view::npos ? std::string() : std::string(s.substr(0, n + 1));
}

}  // namespace kelvo::fourier::listing_text
