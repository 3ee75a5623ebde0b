// Feeds pelmora-cli's command line, the input cut at zero bytes into arguments.
// Every argument is also read as a number and compared with a plain reading.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <limits>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "cli_options.hpp"

using namespace pelmora;

namespace {

// Sign and decimal digits, the whole value kept wide; nullopt for anything else
// or for more digits than any 32-bit number needs.
std::optional<std::int64_t> plain_number(std::string_view text) {
  bool negative = false;
  if (!text.empty() && (text[0] == '+' || text[0] == '-')) {
    negative = text[0] == '-';
    text.remove_prefix(1);
  }
  if (text.empty()) return std::nullopt;
  std::int64_t value = 0;
  std::size_t significant = 0;
  for (char c : text) {
    if (c < '0' || c > '9') return std::nullopt;
    if (value == 0 && c == '0') continue;
    if (++significant > 11) return std::nullopt;
    value = value * 10 + (c - '0');
  }
  return negative ? -value : value;
}

template <typename Int>
std::optional<Int> expected_number(std::string_view text, bool sign_allowed) {
  if (!sign_allowed && text.starts_with('-')) return std::nullopt;
  const auto wide = plain_number(text);
  if (!wide || *wide < std::numeric_limits<Int>::min() || *wide > std::numeric_limits<Int>::max())
    return std::nullopt;
  return static_cast<Int>(*wide);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view input(reinterpret_cast<const char*>(data), size);
  std::vector<std::string> args;
  for (std::size_t start = 0; start <= input.size();) {
    const std::size_t end = std::min(input.find('\0', start), input.size());
    args.emplace_back(input.substr(start, end - start));
    start = end + 1;
  }

  (void)read_option_values(args);
  (void)read_cli_options(args);
  for (const auto& arg : args) {
    if (parse_i32(arg) != expected_number<std::int32_t>(arg, true)) std::abort();
    if (parse_u16(arg) != expected_number<std::uint16_t>(arg, false)) std::abort();
  }
  return 0;
}
