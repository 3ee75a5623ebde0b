// Taking the link's challenges.
#include "sim/bridge/bridge_run.hpp"

namespace pelmora::bridge {

// Opens a run, with a run key when it has a pairing secret, then lets each accepted challenge
// replace the session key that the sealer tags messages with.
std::optional<BridgeRun> BridgeRun::open(std::uint64_t token, std::optional<PairingSecret> secret) {
  if (!secret) return BridgeRun(token, std::nullopt, std::nullopt);
  const auto key = run_key(*secret, token);
  if (!key) return std::nullopt;
  return BridgeRun(token, secret, key);
}

bool BridgeRun::take_answer(std::span<const std::byte> datagram) {
  const auto decoded = decode_bridge_datagram(datagram);
  if (!decoded || decoded->token != token()) return false;
  const auto* answer = std::get_if<ChallengeDatagram>(&decoded->content);
  if (answer == nullptr || decoded->authenticated != paired()) return false;
  if (run_key_ && !bridge_tag_matches(datagram, *run_key_)) return false;
  // A repeat of the current challenge opens nothing new, so it returns false and the session
  // stays.
  if (challenge_ == answer->challenge) return false;
  const auto key = session_key(secret_, token(), answer->challenge);
  if (!key) return false;
  // Stored only once the key exists, so after a failure the same challenge can be tried again.
  challenge_ = answer->challenge;
  sealer_.set_session_key(*key);
  return true;
}

}  // namespace pelmora::bridge
