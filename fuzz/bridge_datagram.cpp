// Feeds the MSFS bridge's datagrams through what the bridge link does with them
// (format, the run key's tag on hellos, the session key's on the rest, sequence
// window, sample time stamps) into a flight session and its report. The input is
// a list of [time step][length, 2 bytes][datagram].
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <map>
#include <vector>

#include "core/json.hpp"
#include "fuzz_input.hpp"
#include "session/flight_session.hpp"
#include "sim/bridge/bridge_pairing.hpp"
#include "sim/bridge/bridge_sample_clock.hpp"
#include "sim/bridge/bridge_sequence.hpp"
#include "sim/bridge/bridge_wire.hpp"
#include "written_for_site.hpp"

using namespace pelmora;
using namespace pelmora::bridge;

namespace {

// the seeds' code and the challenge they were answered with (fuzz/corpus/generate.py
// signs with them)
constexpr std::string_view seed_code = "K7QM3XPD";

const PairingSecret& secret() {
  static const PairingSecret stretched = pairing_secret(seed_code).value_or(PairingSecret{});
  return stretched;
}

Challenge seed_challenge() {
  Challenge challenge{};
  for (std::size_t i = 0; i < challenge.size(); ++i) challenge[i] = static_cast<std::byte>(i);
  return challenge;
}

// Under the session key of the seeds' challenge, paired or on this computer.
bool in_session(std::span<const std::byte> datagram, std::uint64_t token) {
  for (const std::optional<PairingSecret>& under :
       {std::optional(secret()), std::optional<PairingSecret>{}}) {
    const auto key = session_key(under, token, seed_challenge());
    if (key && bridge_tag_matches(datagram, *key)) return true;
  }
  return false;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  fuzz::FuzzInput input(data, size);
  FlightSession session;
  session.set_wall_clock([] { return 1.7e9; });
  BridgeSampleClock clock;
  std::map<std::uint64_t, SequenceWindow> runs;
  double arrival = 1.7e9;
  while (!input.empty()) {
    arrival += fuzz::next_step_seconds(input.byte());
    const auto piece = input.chunk(bridge_datagram_limit + 1);
    // a buffer of exactly the datagram's size, so a read past it is caught
    const std::vector<std::byte> datagram(piece.begin(), piece.end());
    auto decoded = decode_bridge_datagram(datagram);
    if (!decoded || std::holds_alternative<ChallengeDatagram>(decoded->content)) continue;
    // a signed hello must carry the seeds' code, an unsigned one passes as on
    // loopback; everything else must come in the seeds' session
    if (std::holds_alternative<HelloDatagram>(decoded->content)) {
      if (decoded->authenticated) {
        const auto key = run_key(secret(), decoded->token);
        if (!key || !bridge_tag_matches(datagram, *key)) continue;
      }
    } else if (!decoded->authenticated || !in_session(datagram, decoded->token)) {
      continue;
    }
    auto [run, fresh] = runs.try_emplace(decoded->token, decoded->sequence);
    if (!fresh && !run->second.take(decoded->sequence)) continue;
    if (fresh) clock.new_run();
    auto* message = std::get_if<LinkMessage>(&decoded->content);
    auto* sample = message ? std::get_if<SampleMessage>(message) : nullptr;
    if (sample == nullptr) continue;
    const StampedTime stamped = clock.stamp(sample->sample.t, arrival);
    if (stamped.verdict != SampleTime::Stamped) continue;
    sample->sample.t = stamped.t;
    session.update(sample->sample);
    session.drain_events();
    session.queue_new_positions();
  }
  fuzz::check_written_for_site(session);
  return 0;
}
