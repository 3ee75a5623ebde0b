// The operating system's per-user data protection: what protect_user_data seals,
// only unprotect_user_data run by the same user on the same machine opens again.
#pragma once

#include <chrono>
#include <cstdint>
#include <optional>
#include <span>
#include <vector>

namespace pelmora {

// How long the system may take before protection counts as failed: a keyring that
// wants to show an unlock prompt, or a bus that never answers, must not hold the
// window for long.
inline constexpr std::chrono::milliseconds user_data_wait{5000};

// nullopt when protection is not available (no keyring reachable, keyring locked,
// the system refused).
std::optional<std::vector<std::uint8_t>> protect_user_data(std::span<const std::uint8_t> data,
                                                           std::chrono::milliseconds wait = user_data_wait);

// nullopt when the bytes were not sealed for this user here, were altered, or the
// keyring cannot be reached.
std::optional<std::vector<std::uint8_t>> unprotect_user_data(std::span<const std::uint8_t> data,
                                                             std::chrono::milliseconds wait = user_data_wait);

}  // namespace pelmora
