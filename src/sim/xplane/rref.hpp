// The two datagrams of X-Plane's dataref subscription: the 413-byte request the link
// sends, and the reply of index/value pairs X-Plane answers with.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <expected>
#include <span>
#include <string>
#include <string_view>

#include "sim/xplane/dataref_values.hpp"

namespace pelmora::xplane {

inline constexpr std::size_t rref_request_size = 413;
inline constexpr std::size_t rref_path_size = 400;
inline constexpr std::int32_t subscribe_per_second = 5;
// the touchdown datarefs near the ground: four readings in the last 200 ms before
// contact resolve a flare that changes the sink by hundreds of feet a minute a second
inline constexpr std::int32_t touchdown_per_second = 20;
inline constexpr std::int32_t cancel_frequency = 0;

using RrefRequest = std::array<std::byte, rref_request_size>;

// "RREF", a zero byte, frequency, index (little-endian), path padded with zeros.
// The path must leave room for its terminating zero: "Dataref path too long." otherwise.
std::expected<RrefRequest, std::string> build_rref_request(std::int32_t frequency, std::int32_t index,
                                                           std::string_view path);

// The request for the table's dataref in `slot`, sent with index `base` + slot.
RrefRequest table_request(std::size_t slot, std::int32_t frequency, std::int32_t base);

// At least 5 bytes beginning with "RREF".
bool is_rref_reply(std::span<const std::byte> datagram);

// Reads one reply into `values` and answers how many values it stored. Nothing
// unless is_rref_reply; then every whole 8-byte pair after the 5-byte header whose
// index lies in [base, base + table size) is stored in slot index - base, other
// indices and any trailing partial pair are ignored.
std::size_t read_rref_reply(std::span<const std::byte> datagram, std::int32_t base, DatarefValues& values);

}  // namespace pelmora::xplane
