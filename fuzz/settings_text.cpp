// Feeds the settings file's text through loading and saving: whatever the file
// held, what is saved must load back to exactly the same saved text.
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <string_view>

#include "settings/settings.hpp"

using namespace pelmora;

namespace {

// Reversible and the same on every call, so saving twice gives the same text.
class SteadyProtector final : public ApiKeyProtector {
 public:
  static constexpr std::uint8_t marker = 'F';
  static constexpr std::uint8_t mask = 0x3C;

  std::optional<std::vector<std::uint8_t>> protect(std::span<const std::uint8_t> data) override {
    std::vector<std::uint8_t> out{marker};
    for (auto b : data) out.push_back(b ^ mask);
    return out;
  }

  std::optional<std::vector<std::uint8_t>> unprotect(std::span<const std::uint8_t> blob) override {
    if (blob.empty() || blob[0] != marker) return std::nullopt;
    std::vector<std::uint8_t> out;
    for (auto b : blob.subspan(1)) out.push_back(b ^ mask);
    return out;
  }
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view text(reinterpret_cast<const char*>(data), size);
  SteadyProtector protector;
  const Settings loaded = settings_from_text(text, protector);
  const std::string saved = settings_to_text(loaded, protector);
  const Settings reloaded = settings_from_text(saved, protector);
  const std::string saved_again = settings_to_text(reloaded, protector);
  if (saved_again != saved) {
    std::fprintf(stderr, "saved:\n%s\nsaved again:\n%s\n", saved.c_str(), saved_again.c_str());
    std::abort();
  }
  return 0;
}
