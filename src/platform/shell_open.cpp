// The address check shared by every platform's shell_open.
#include "platform/shell_open.hpp"

namespace pelmora {

bool is_web_address(std::string_view url) {
  const bool web = url.starts_with("http://") || url.starts_with("https://");
  // Control characters have no place in an address and could split it for the shell.
  const bool clean = url.find_first_of(std::string_view("\0\r\n\t", 4)) == std::string_view::npos;
  return web && clean;
}

}  // namespace pelmora
