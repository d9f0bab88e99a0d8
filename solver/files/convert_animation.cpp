// Text animation files to binary.
#include "solver/files/convert_animation.hpp"

#include <bit>
#include <cctype>
#include <charconv>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <string>
#include <system_error>

namespace kelvo::solver {

// Rewrites text files of numbers as raw 32-bit words and removes each text file once its binary
// copy is complete. The list of file pairs is built first and then walked, with one conversion per
// existing file. Each conversion pulls its numbers through a single token reader, and any failure
// while reading or writing deletes the partial output, so the text stays as the only copy.
static_assert(std::endian::native == std::endian::little, "the binary animation files are little-endian");

namespace {

// The next number of the stream as a number of type T. Numbers are separated by white space,
// or touch when a fixed-width field of a negative value follows a full field (E12.5 writes
// "0.10000E+01-0.20000E+01"): a sign that does not follow an exponent letter starts the next one.
template <class T>
bool next_number(std::istream& in, T& v) {
  std::string tok;
  if (!(in >> std::ws)) return false;
  for (int c = in.peek(); c != std::char_traits<char>::eof() && !std::isspace(c); c = in.peek()) {
    const bool sign = c == '-' || c == '+';
    // In "0.10000E+01-0.20000E+01" the plus follows E and is kept, while the minus follows a digit
    // and ends the token. The minus was only peeked at, so it stays in the stream and begins the
    // next number.
    if (sign && !tok.empty() && tok.back() != 'E' && tok.back() != 'e') break;
    tok.push_back(static_cast<char>(in.get()));
  }
  if (tok.empty()) return false;
  const char* b = tok.data();
  const char* e = tok.data() + tok.size();
  // std::from_chars does not accept a leading plus sign.
  if (!tok.empty() && *b == '+') ++b;
  const auto r = std::from_chars(b, e, v);
  // The whole token must be used up. "12abc" fails, and so does "3.5" when a count is read as an
  // integer.
  return r.ec == std::errc() && r.ptr == e;
}

void put_word(std::ofstream& out, const void* p) { out.write(static_cast<const char*>(p), 4); }

}  // namespace

bool convert_vec_to_binary(std::string_view input, std::string_view output, int q) {
  std::ofstream log("convert.log", std::ios::trunc);
  const std::string in_name(input), out_name(output);
  std::ifstream in(in_name);
  if (!in) {
    log << "Could not open input file: " << in_name << '\n';
    return false;
  }
  std::ofstream out(out_name, std::ios::binary | std::ios::trunc);
  if (!out) {
    log << "Could not open output file: " << out_name << '\n';
    return false;
  }
  // Closes the output before deleting it, since some systems refuse to remove an open file. The
  // error_code overload keeps a failed removal from throwing.
  auto fail = [&](const std::string& why) {
    log << why << in_name << '\n';
    out.close();
    std::error_code ec;
    std::filesystem::remove(out_name, ec);
    return false;
  };
  std::int32_t n = 0, m = 0;
  // Negative counts are refused before the casts to size_t, which would turn them into huge sizes.
  if (!next_number(in, n) || !next_number(in, m) || n < 0 || m < 0)
    return fail("Could not read the record and item counts of input file: ");
  // One buffer serves all records; q = 3 and m = 100 give 300 floats.
  std::vector<float> rec(static_cast<std::size_t>(q) * static_cast<std::size_t>(m));
  for (std::int32_t r = 1; r <= n; ++r) {
    for (float& v : rec)
      if (!next_number(in, v)) return fail("Could not read record " + std::to_string(r) + " of input file: ");
    if (r == 1) {
      const std::int32_t head[3] = {1, n, m};
      for (const auto& h : head) put_word(out, &h);
    }
    out.write(reinterpret_cast<const char*>(rec.data()), static_cast<std::streamsize>(rec.size() * sizeof(float)));
  }
  out.close();
  // Tested after the close, because buffered data may reach the disk only then. Stream errors
  // persist, so this one test covers every earlier write.
  if (!out) return fail("Could not write the output file of input file: ");
  return true;
}

std::vector<AnimationConversion> animation_conversions(std::string_view animation_name) {
  const std::string base(animation_name);
  const struct {
    const char* file;
    int q;
  } kinds[] = {{"totwave.vec", 3}, {"incwave.vec", 3}, {"radwave.vec", 3},  {"totpres.scl", 1},
               {"fkrpres.scl", 1}, {"radpres.scl", 1}, {"velnormal.scl", 1}};
  std::vector<AnimationConversion> v;
  // Only the binary name carries the base: for "run1" the pair is "totwave.vec" and
  // "run1_totwave.vec".
  for (const auto& k : kinds) v.push_back({k.file, base + "_" + k.file, k.q});
  return v;
}

std::vector<std::string> convert_animation_files(const std::vector<AnimationConversion>& files) {
  std::vector<std::string> kept;
  for (const auto& f : files) {
    std::error_code ec;
    // A missing text file is skipped and is not reported as kept.
    if (!std::filesystem::exists(f.text, ec)) continue;
    if (convert_vec_to_binary(f.text, f.binary, f.q))
      std::filesystem::remove(f.text, ec);
    else
      kept.push_back(f.text);
  }
  return kept;
}

}  // namespace kelvo::solver
