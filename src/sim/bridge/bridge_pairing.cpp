// Pairing codes and the keys made from them.
#include "sim/bridge/bridge_pairing.hpp"

#include <algorithm>
#include <cctype>
#include <vector>

namespace pelmora::bridge {
namespace {

// Fixed labels keep these keys apart from any other use of the same code.
constexpr std::string_view secret_salt = "pelmora-msfs-bridge pairing code";
// Each purpose has its own label, hashed in front of the variable fields, so an HMAC made for one
// purpose can't stand in for another. Both ends must use the same bytes: changing a label changes
// each key made with it.
constexpr std::string_view token_label = "pelmora-msfs-bridge datagram key";
constexpr std::string_view session_label = "pelmora-msfs-bridge session key";
constexpr std::string_view challenge_label = "pelmora-msfs-bridge challenge";
constexpr unsigned stretch_iterations = 200000;

std::span<const std::byte> bytes_of(std::string_view text) {
  return {reinterpret_cast<const std::byte*>(text.data()), text.size()};
}

// Lowest byte first and always 8 bytes, whatever the machine: 0x0102 becomes 02 01 followed by six
// zeros. The fixed width keeps neighbouring fields from running together.
void append_le(std::vector<std::byte>& out, std::uint64_t value) {
  for (int i = 0; i < 8; ++i) out.push_back(static_cast<std::byte>((value >> (8 * i)) & 0xFFu));
}

}  // namespace

std::optional<std::string> fresh_pairing_code() {
  std::string code;
  // a byte below the largest multiple of the alphabet's size keeps every letter
  // equally likely; 32 bytes are plenty for 8 letters
  const unsigned usable = 256 - 256 % pairing_alphabet.size();
  // One draw is normally enough, but rejected bytes can leave the code short, so the loop draws
  // again until it is full.
  while (code.size() < pairing_code_length) {
    const auto random = system_random_bytes();
    if (!random) return std::nullopt;
    for (const std::byte b : *random) {
      const auto v = std::to_integer<unsigned>(b);
      // With 31 letters, usable is 248: byte 247 gives index 30, the last letter, while 248 to 255
      // are skipped because they would favour the first eight.
      if (v >= usable || code.size() == pairing_code_length) continue;
      code.push_back(pairing_alphabet[v % pairing_alphabet.size()]);
    }
  }
  return shown_pairing_code(code);
}

std::optional<std::string> normalized_pairing_code(std::string_view typed) {
  std::string code;
  for (const char c : typed) {
    if (c == ' ' || c == '-' || c == '\t') continue;
    const char upper = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    // Letters left out of the alphabet are refused, not mapped to a lookalike: an O or a 1 makes
    // the whole code invalid.
    if (pairing_alphabet.find(upper) == std::string_view::npos) return std::nullopt;
    code.push_back(upper);
  }
  if (code.size() != pairing_code_length) return std::nullopt;
  return code;
}

std::string shown_pairing_code(std::string_view normalized) {
  const std::size_t half = normalized.size() / 2;
  return std::string(normalized.substr(0, half)) + "-" + std::string(normalized.substr(half));
}

// Expects the normalized form: "k7qm-3xpd" passed as typed would give another secret than
// "K7QM3XPD", and the two ends would not agree.
std::optional<PairingSecret> pairing_secret(std::string_view normalized_code) {
  return pbkdf2_sha256(normalized_code, bytes_of(secret_salt), stretch_iterations);
}

std::optional<DatagramKey> run_key(const PairingSecret& secret, std::uint64_t token) {
  std::vector<std::byte> message(bytes_of(token_label).begin(), bytes_of(token_label).end());
  append_le(message, token);
  return hmac_sha256(secret, message);
}

std::optional<ChallengeSeed> fresh_challenge_seed() {
  return system_random_bytes();
}

std::optional<Challenge> challenge_of(const ChallengeSeed& seed, std::uint64_t token, std::uint64_t number) {
  std::vector<std::byte> message(bytes_of(challenge_label).begin(), bytes_of(challenge_label).end());
  append_le(message, token);
  append_le(message, number);
  const auto made = hmac_sha256(seed, message);
  if (!made) return std::nullopt;
  Challenge challenge{};
  // Keeps the first 16 of the 32 HMAC bytes. The same seed, token and number give the same
  // challenge again, so the caller must change the number each time.
  std::copy_n(made->begin(), challenge.size(), challenge.begin());
  return challenge;
}

std::optional<DatagramKey> session_key(const std::optional<PairingSecret>& secret, std::uint64_t token,
                                       const Challenge& challenge) {
  std::vector<std::byte> message(bytes_of(session_label).begin(), bytes_of(session_label).end());
  append_le(message, token);
  message.insert(message.end(), challenge.begin(), challenge.end());
  // zeros stand for no secret: HMAC pads every key with zeros, so they are the empty key
  return hmac_sha256(secret.value_or(PairingSecret{}), message);
}

bool bridge_needs_code(const std::array<std::uint8_t, 4>& bridge_address, bool code_given) {
  return code_given || bridge_address[0] != 127;
}

}  // namespace pelmora::bridge
