// The address check shared by every platform's shell_open.
#include "platform/shell_open.hpp"

namespace pelmora {

bool is_web_address(std::string_view url) {
  const bool web = url.starts_with("http://") || url.starts_with("https://");
  // Control characters have no place in an address; the browser would see a
  // different address than the one checked here.
  bool clean = true;
  for (const char c : url) clean = clean && static_cast<unsigned char>(c) >= 0x20 && c != 0x7F;
  return web && clean;
}

}  // namespace pelmora
