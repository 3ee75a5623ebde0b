// A stand-in for the system's data protection: reversible, different on every call,
// and able to refuse, so the settings logic can be checked without a keyring.
#pragma once

#include "settings/api_key_protection.hpp"

namespace pelmora {

class TestProtector : public ApiKeyProtector {
 public:
  static constexpr std::uint8_t marker = 'T';
  static constexpr std::uint8_t mask = 0x5A;

  bool refuse = false;
  int protect_calls = 0;

  std::optional<std::vector<std::uint8_t>> protect(std::span<const std::uint8_t> data) override {
    ++protect_calls;
    if (refuse) return std::nullopt;
    std::vector<std::uint8_t> out{marker, static_cast<std::uint8_t>(protect_calls)};
    for (auto b : data) out.push_back(b ^ mask);
    return out;
  }

  std::optional<std::vector<std::uint8_t>> unprotect(std::span<const std::uint8_t> blob) override {
    if (refuse || blob.size() < 2 || blob[0] != marker) return std::nullopt;
    std::vector<std::uint8_t> out;
    for (auto b : blob.subspan(2)) out.push_back(b ^ mask);
    return out;
  }
};

}  // namespace pelmora
