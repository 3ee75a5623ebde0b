// Feeds X-Plane beacons, as the beacon port hands them over, through the reader
// and what the link makes of them. The input is a list of
// [how it came][length, 2 bytes][datagram]: bit 0 of the first byte sends it to the
// group, bit 1 has an X-Plane answer first, the rest picks the sender's address.
// Whatever the datagram holds, the line for the pilot is printable UTF-8 and the
// X-Plane asked is the sender's own address.
#include <array>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <vector>

#include "core/printable.hpp"
#include "core/text.hpp"
#include "fuzz_input.hpp"
#include "sim/xplane/beacon.hpp"
#include "sim/xplane/beacon_watch.hpp"

using namespace pelmora;

namespace {

// the link's receive buffer: anything longer never reaches the reader
constexpr std::size_t receive_buffer_size = 2048;
constexpr std::array<std::uint8_t, 4> group{239, 255, 1, 1};
const Ipv4Endpoint asked{{127, 0, 0, 1}, 49000};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  fuzz::FuzzInput input(data, size);
  xplane::BeaconWatch watch(group);
  while (!input.empty()) {
    const std::uint8_t how = input.byte();
    const auto piece = input.chunk(receive_buffer_size);
    // a buffer of exactly the datagram's size, so a read past it is caught
    const std::vector<std::byte> datagram(piece.begin(), piece.end());
    const Ipv4Endpoint from{{192, 168, 1, static_cast<std::uint8_t>(how >> 2)}, 49001};
    const auto to = (how & 1) != 0 ? group : std::array<std::uint8_t, 4>{192, 168, 1, 30};
    if ((how & 2) != 0) watch.answered(asked);
    if (const auto beacon = xplane::read_beacon(datagram)) {
      if (beacon->computer_name.size() > 500 || beacon->computer_name.find('\0') != std::string::npos)
        std::abort();
    }
    const auto news = watch.heard(datagram, from, to, asked);
    if (!news) continue;
    // only a beacon on the group is news at all
    if ((how & 1) == 0) std::abort();
    if (!is_valid_utf8(news->status) || has_control_character(news->status)) std::abort();
    if (news->ask && news->ask->address != from.address) std::abort();
  }
  return 0;
}
