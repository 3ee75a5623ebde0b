// The pairing code that lets a bridge on another computer in: the bridge shows it,
// the pilot types it into Pelmora, and both derive from it the key that
// authenticates every datagram of a bridge run.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "platform/message_auth.hpp"

namespace pelmora::bridge {

// Letters and digits nobody misreads (no 0/O, 1/I/L).
inline constexpr std::string_view pairing_alphabet = "23456789ABCDEFGHJKMNPQRSTUVWXYZ";
inline constexpr std::size_t pairing_code_length = 8;

// A fresh code from the system's random source, shown as "K7QM-3XPD"; nullopt
// when the source fails.
std::optional<std::string> fresh_pairing_code();

// The code as typed, with case, spaces and dashes let go ("k7qm 3xpd" is
// "K7QM3XPD"); nullopt when it is not a code (wrong length or letters).
std::optional<std::string> normalized_pairing_code(std::string_view typed);

// "K7QM3XPD" shown as "K7QM-3XPD".
std::string shown_pairing_code(std::string_view normalized);

// Stretched from the normalized code once per run of the program: slow enough
// that a recorded datagram doesn't let its code be guessed offline.
using PairingSecret = Sha256Digest;
std::optional<PairingSecret> pairing_secret(std::string_view normalized_code);

// The key of one bridge run's hellos and of the challenges that answer them: the
// secret bound to the run's token, so the runs never share a key.
using DatagramKey = Sha256Digest;
std::optional<DatagramKey> run_key(const PairingSecret& secret, std::uint64_t token);

// What Pelmora answers a bridge's hello with: new for each run of the link, so
// nothing a bridge sent to an earlier one is taken by this one. A run of the link
// draws one seed from the system's random source as it starts, and makes each
// challenge of it with the bridge's token and a number it never uses twice, so
// the thread that answers draws nothing itself.
using Challenge = std::array<std::byte, 16>;
using ChallengeSeed = Sha256Digest;
std::optional<ChallengeSeed> fresh_challenge_seed();
std::optional<Challenge> challenge_of(const ChallengeSeed& seed, std::uint64_t token, std::uint64_t number);

// The key of everything else the bridge run sends while that challenge holds: the
// token and the challenge under the pairing secret, or under no secret at all for
// a bridge on this computer without a code (where only the challenge, which
// never leaves this computer, keeps a recording out).
std::optional<DatagramKey> session_key(const std::optional<PairingSecret>& secret, std::uint64_t token,
                                       const Challenge& challenge);

// Whether the datagrams of a bridge at `bridge_address` must be authenticated: a
// bridge beyond this computer always, and one on it when a code was given anyway.
bool bridge_needs_code(const std::array<std::uint8_t, 4>& bridge_address, bool code_given);

}  // namespace pelmora::bridge
