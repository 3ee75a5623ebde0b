// The API key in the settings file: "dpapi:" and the Base64 of the key's bytes
// sealed by a protector (the system's per-user protection, or a stand-in in tests).
#pragma once

#include <chrono>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "platform/protect.hpp"

namespace pelmora {

class ApiKeyProtector {
 public:
  virtual ~ApiKeyProtector() = default;
  virtual std::optional<std::vector<std::uint8_t>> protect(std::span<const std::uint8_t> data) = 0;
  virtual std::optional<std::vector<std::uint8_t>> unprotect(std::span<const std::uint8_t> data) = 0;
};

// The operating system's per-user data protection.
class UserApiKeyProtector final : public ApiKeyProtector {
 public:
  std::optional<std::vector<std::uint8_t>> protect(std::span<const std::uint8_t> data) override;
  std::optional<std::vector<std::uint8_t>> unprotect(std::span<const std::uint8_t> data) override;

  // How long the system may take before protection counts as failed.
  std::chrono::milliseconds wait = user_data_wait;
  // Whether the last key protected went in protected; nullopt before the first.
  std::optional<bool> last_protected;
};

// The one the program uses.
ApiKeyProtector& user_api_key_protector();
// True when its last attempt to protect a key failed: no keyring is to be had here.
bool user_key_protection_failed();

inline constexpr std::string_view protected_key_prefix = "dpapi:";

// "dpapi:" + Base64 of the sealed key; nullopt when protection fails.
std::optional<std::string> protect_api_key(std::string_view key,
                                           ApiKeyProtector& protector = user_api_key_protector());

// The key of a "dpapi:" text; nullopt without the prefix, for bad Base64, when the
// protector refuses, or when the opened bytes are not UTF-8.
std::optional<std::string> unprotect_api_key(std::string_view stored,
                                             ApiKeyProtector& protector = user_api_key_protector());

}  // namespace pelmora
