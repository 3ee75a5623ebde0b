// Message authentication on OpenSSL's libcrypto.
#include <openssl/crypto.h>
#include <openssl/evp.h>
#include <openssl/hmac.h>
#include <openssl/rand.h>

#include <climits>

#include "platform/message_auth.hpp"

namespace pelmora {

std::optional<Sha256Digest> hmac_sha256(std::span<const std::byte> key, std::span<const std::byte> message) {
  if (key.size() > INT_MAX) return std::nullopt;
  Sha256Digest out{};
  unsigned size = 0;
  const auto* done = HMAC(EVP_sha256(), key.data(), static_cast<int>(key.size()),
                          reinterpret_cast<const unsigned char*>(message.data()), message.size(),
                          reinterpret_cast<unsigned char*>(out.data()), &size);
  if (done == nullptr || size != out.size()) return std::nullopt;
  return out;
}

std::optional<Sha256Digest> pbkdf2_sha256(std::string_view secret, std::span<const std::byte> salt,
                                          unsigned iterations) {
  if (secret.size() > INT_MAX || salt.size() > INT_MAX || iterations > INT_MAX) return std::nullopt;
  Sha256Digest out{};
  if (PKCS5_PBKDF2_HMAC(secret.data(), static_cast<int>(secret.size()),
                        reinterpret_cast<const unsigned char*>(salt.data()), static_cast<int>(salt.size()),
                        static_cast<int>(iterations), EVP_sha256(), static_cast<int>(out.size()),
                        reinterpret_cast<unsigned char*>(out.data())) != 1)
    return std::nullopt;
  return out;
}

std::optional<std::array<std::byte, 32>> system_random_bytes() {
  std::array<std::byte, 32> out{};
  if (RAND_bytes(reinterpret_cast<unsigned char*>(out.data()), static_cast<int>(out.size())) != 1)
    return std::nullopt;
  return out;
}

void release_thread_crypto_state() {
  OPENSSL_thread_stop();
}

}  // namespace pelmora
