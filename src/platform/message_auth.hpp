// Keyed message authentication and key stretching, on the system's own
// cryptography: OpenSSL's libcrypto on Linux, CNG (bcrypt) on Windows. Nothing
// here is written by hand but the constant-time comparison.
#pragma once

#include <array>
#include <cstddef>
#include <optional>
#include <span>
#include <string_view>

namespace pelmora {

using Sha256Digest = std::array<std::byte, 32>;

// HMAC-SHA256 of `message` under `key`; nullopt only when the library fails.
std::optional<Sha256Digest> hmac_sha256(std::span<const std::byte> key, std::span<const std::byte> message);

// PBKDF2 with HMAC-SHA256, one 32-byte block: slow on purpose, so a short secret
// can't be guessed quickly from what it protects.
std::optional<Sha256Digest> pbkdf2_sha256(std::string_view secret, std::span<const std::byte> salt,
                                          unsigned iterations);

// 32 bytes from the system's random source; nullopt when it fails.
std::optional<std::array<std::byte, 32>> system_random_bytes();

// Lets go of what the library keeps for the calling thread (its error queue, its
// random generator), for a thread about to end while the program goes on: the
// thread's last act before it lets anyone know it is done.
void release_thread_crypto_state();

// Equal bytes, in a time that does not depend on where they differ.
bool same_bytes(std::span<const std::byte> a, std::span<const std::byte> b);

}  // namespace pelmora
