// Feeds X-Plane reply datagrams through the sample builder into a flight session
// and its report. The input is a list of [time step][length, 2 bytes][datagram].
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <vector>

#include "core/json.hpp"
#include "fuzz_input.hpp"
#include "session/flight_session.hpp"
#include "sim/xplane/rref.hpp"
#include "sim/xplane/xplane_sample.hpp"
#include "written_for_site.hpp"

using namespace pelmora;

namespace {

// the link's receive buffer: anything longer never reaches the reader
constexpr std::size_t receive_buffer_size = 2048;

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  fuzz::FuzzInput input(data, size);
  xplane::DatarefValues values;
  FlightSession session;
  session.set_wall_clock([] { return 1.7e9; });
  double t = 1.7e9;
  while (!input.empty()) {
    t += fuzz::next_step_seconds(input.byte());
    const auto piece = input.chunk(receive_buffer_size);
    // a buffer of exactly the datagram's size, so a read past it is caught
    const std::vector<std::byte> datagram(piece.begin(), piece.end());
    if (!xplane::read_rref_reply(datagram, 0, values)) continue;
    if (!xplane::sample_due(values)) continue;
    session.update(xplane::build_sample(values, t));
    session.drain_events();
    session.queue_new_positions();
  }
  fuzz::check_written_for_site(session);
  return 0;
}
