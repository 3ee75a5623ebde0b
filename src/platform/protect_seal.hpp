// Authenticated sealing with a 256-bit key (AES-256-GCM), the cipher behind the
// per-user data protection where the system keeps only a key for us.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <span>
#include <vector>

namespace pelmora {

using SealKey = std::array<std::uint8_t, 32>;

// A fresh random key; nullopt only if the system's random source fails.
std::optional<SealKey> make_seal_key();

// version byte, 12-byte random nonce, cipher text, 16-byte tag. nullopt only if the
// random source or the cipher fails.
std::optional<std::vector<std::uint8_t>> seal(const SealKey& key, std::span<const std::uint8_t> data);

// nullopt for a blob sealed under another key, altered or cut short.
std::optional<std::vector<std::uint8_t>> open_sealed(const SealKey& key, std::span<const std::uint8_t> blob);

}  // namespace pelmora
