// One run of the MSFS bridge as it speaks to the bridge link: its token, its
// pairing and the session the link's last challenge opened. The bridge program
// sends through it; tests play a bridge with it.
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <vector>

#include "sim/bridge/bridge_pairing.hpp"
#include "sim/bridge/bridge_wire.hpp"

namespace pelmora::bridge {

class BridgeRun {
 public:
  // `secret`: the pairing secret when the run is paired. Nothing when a key
  // can't be made from it.
  static std::optional<BridgeRun> open(std::uint64_t token,
                                       std::optional<PairingSecret> secret = std::nullopt);

  std::uint64_t token() const { return sealer_.token(); }
  bool paired() const { return secret_.has_value(); }

  std::vector<std::byte> hello() { return sealer_.hello(); }

  // A datagram that came back: true when it is a challenge to this run (its
  // token, and for a paired run the run key's tag) that opens a new session.
  bool take_answer(std::span<const std::byte> datagram);
  bool has_session() const { return sealer_.has_session(); }

  // Nothing before a session.
  std::optional<std::vector<std::byte>> message(const LinkMessage& message) {
    return sealer_.message(message);
  }

 private:
  BridgeRun(std::uint64_t token, std::optional<PairingSecret> secret, std::optional<DatagramKey> run_key)
      : secret_(secret), run_key_(run_key), sealer_(token, run_key) {}

  std::optional<PairingSecret> secret_;
  std::optional<DatagramKey> run_key_;
  DatagramSealer sealer_;
  std::optional<Challenge> challenge_;
};

}  // namespace pelmora::bridge
