// Encoding of subscription requests and decoding of replies, independent of the host's byte order.
#include "sim/xplane/rref.hpp"

#include <algorithm>
#include <bit>
#include <cstring>

namespace pelmora::xplane {
namespace {

constexpr std::string_view rref_tag = "RREF";
constexpr std::size_t header_size = 5;
constexpr std::size_t pair_size = 8;

static_assert(std::ranges::all_of(datarefs, [](const Dataref& d) { return d.path.size() < rref_path_size; }),
              "every dataref path fits a request");

void put_i32_le(std::byte* out, std::int32_t value) {
  const auto bits = static_cast<std::uint32_t>(value);
  for (int i = 0; i < 4; ++i) out[i] = static_cast<std::byte>((bits >> (8 * i)) & 0xFFu);
}

std::uint32_t get_u32_le(const std::byte* in) {
  std::uint32_t bits = 0;
  for (int i = 0; i < 4; ++i) bits |= std::to_integer<std::uint32_t>(in[i]) << (8 * i);
  return bits;
}

}  // namespace

std::expected<RrefRequest, std::string> build_rref_request(std::int32_t frequency, std::int32_t index,
                                                           std::string_view path) {
  if (path.size() >= rref_path_size) return std::unexpected(std::string("Dataref path too long."));
  RrefRequest request{};
  std::memcpy(request.data(), rref_tag.data(), rref_tag.size());
  put_i32_le(request.data() + 5, frequency);
  put_i32_le(request.data() + 9, index);
  std::memcpy(request.data() + 13, path.data(), path.size());
  return request;
}

RrefRequest table_request(std::size_t slot, std::int32_t frequency, std::int32_t base) {
  // the table's paths are checked at compile time, so this cannot fail
  return *build_rref_request(frequency, base + static_cast<std::int32_t>(slot), datarefs[slot].path);
}

bool is_rref_reply(std::span<const std::byte> datagram) {
  return datagram.size() >= header_size &&
         std::memcmp(datagram.data(), rref_tag.data(), rref_tag.size()) == 0;
}

std::size_t read_rref_reply(std::span<const std::byte> datagram, std::int32_t base, DatarefValues& values) {
  if (!is_rref_reply(datagram)) return 0;
  std::size_t stored = 0;
  for (std::size_t at = header_size; at + pair_size <= datagram.size(); at += pair_size) {
    const auto index = static_cast<std::int32_t>(get_u32_le(datagram.data() + at));
    const auto value = std::bit_cast<float>(get_u32_le(datagram.data() + at + 4));
    // in 64 bits, so an index far below the base cannot wrap into the table
    const std::int64_t slot = std::int64_t{index} - std::int64_t{base};
    if (slot < 0 || slot >= static_cast<std::int64_t>(dataref_count)) continue;
    values.set(static_cast<std::int32_t>(slot), value);
    ++stored;
  }
  return stored;
}

}  // namespace pelmora::xplane
