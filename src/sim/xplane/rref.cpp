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

static_assert(std::ranges::all_of(dataref_paths,
                                  [](std::string_view p) { return p.size() < rref_path_size; }),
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

std::array<RrefRequest, dataref_count> build_subscription(std::int32_t frequency) {
  std::array<RrefRequest, dataref_count> requests{};
  for (std::size_t i = 0; i < dataref_count; ++i) {
    // the table's paths are checked at compile time, so this cannot fail
    requests[i] = *build_rref_request(frequency, static_cast<std::int32_t>(i), dataref_paths[i]);
  }
  return requests;
}

bool read_rref_reply(std::span<const std::byte> datagram, DatarefValues& values) {
  if (datagram.size() < header_size || std::memcmp(datagram.data(), rref_tag.data(), rref_tag.size()) != 0) {
    return false;
  }
  for (std::size_t at = header_size; at + pair_size <= datagram.size(); at += pair_size) {
    const auto index = static_cast<std::int32_t>(get_u32_le(datagram.data() + at));
    const auto value = std::bit_cast<float>(get_u32_le(datagram.data() + at + 4));
    values.set(index, value);
  }
  return true;
}

}  // namespace pelmora::xplane
