// Message authentication on CNG: the system's HMAC-SHA256, PBKDF2 and random source.
#include <windows.h>
// after windows.h, which it needs
#include <bcrypt.h>

#include "platform/message_auth.hpp"

namespace pelmora {
namespace {

constexpr std::size_t largest_ulong = 0xFFFFFFFFu;

bool succeeded(NTSTATUS status) {
  return status >= 0;
}

// The SHA-256 provider opened for HMAC, closed when it goes.
class HmacProvider {
 public:
  HmacProvider() {
    if (!succeeded(BCryptOpenAlgorithmProvider(&handle_, BCRYPT_SHA256_ALGORITHM, nullptr,
                                               BCRYPT_ALG_HANDLE_HMAC_FLAG)))
      handle_ = nullptr;
  }
  ~HmacProvider() {
    if (handle_ != nullptr) BCryptCloseAlgorithmProvider(handle_, 0);
  }
  HmacProvider(const HmacProvider&) = delete;
  HmacProvider& operator=(const HmacProvider&) = delete;
  BCRYPT_ALG_HANDLE get() const { return handle_; }

 private:
  BCRYPT_ALG_HANDLE handle_ = nullptr;
};

PUCHAR bytes_of(std::span<const std::byte> bytes) {
  return reinterpret_cast<PUCHAR>(const_cast<std::byte*>(bytes.data()));
}

}  // namespace

std::optional<Sha256Digest> hmac_sha256(std::span<const std::byte> key, std::span<const std::byte> message) {
  HmacProvider provider;
  if (provider.get() == nullptr || key.size() > largest_ulong || message.size() > largest_ulong)
    return std::nullopt;
  BCRYPT_HASH_HANDLE hash = nullptr;
  if (!succeeded(BCryptCreateHash(provider.get(), &hash, nullptr, 0, bytes_of(key),
                                  static_cast<ULONG>(key.size()), 0)))
    return std::nullopt;
  Sha256Digest out{};
  const bool done =
      succeeded(BCryptHashData(hash, bytes_of(message), static_cast<ULONG>(message.size()), 0)) &&
      succeeded(
          BCryptFinishHash(hash, reinterpret_cast<PUCHAR>(out.data()), static_cast<ULONG>(out.size()), 0));
  BCryptDestroyHash(hash);
  if (!done) return std::nullopt;
  return out;
}

std::optional<Sha256Digest> pbkdf2_sha256(std::string_view secret, std::span<const std::byte> salt,
                                          unsigned iterations) {
  HmacProvider provider;
  if (provider.get() == nullptr || secret.size() > largest_ulong || salt.size() > largest_ulong)
    return std::nullopt;
  Sha256Digest out{};
  auto* password = reinterpret_cast<PUCHAR>(const_cast<char*>(secret.data()));
  if (!succeeded(BCryptDeriveKeyPBKDF2(provider.get(), password, static_cast<ULONG>(secret.size()),
                                       bytes_of(salt), static_cast<ULONG>(salt.size()), iterations,
                                       reinterpret_cast<PUCHAR>(out.data()), static_cast<ULONG>(out.size()),
                                       0)))
    return std::nullopt;
  return out;
}

std::optional<std::array<std::byte, 32>> system_random_bytes() {
  std::array<std::byte, 32> out{};
  if (!succeeded(BCryptGenRandom(nullptr, reinterpret_cast<PUCHAR>(out.data()),
                                 static_cast<ULONG>(out.size()), BCRYPT_USE_SYSTEM_PREFERRED_RNG)))
    return std::nullopt;
  return out;
}

// CNG keeps nothing per thread.
void release_thread_crypto_state() {}

}  // namespace pelmora
