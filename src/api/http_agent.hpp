// The site's HTTP agent: one transport with its kept-alive connection, the fixed
// headers, the overall time-out, and redirects followed under strict header rules.
#pragma once

#include <cstdint>
#include <expected>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "platform/http_transport.hpp"

namespace pelmora {

struct UrlOrigin {
  std::string scheme;  // lower case
  std::string host;    // lower case, brackets kept for IPv6
  std::uint16_t port = 0;
  bool operator==(const UrlOrigin&) const = default;
};

// nullopt when the URL has no "scheme://host" or a port that is not a number.
std::optional<UrlOrigin> url_origin(std::string_view url);

// The key may follow a redirect only to the same scheme, host and port, or from
// http on port 80 to https on port 443 of the same host.
bool may_carry_api_key(std::string_view from_url, std::string_view to_url);

class HttpAgent {
 public:
  static constexpr int max_redirects = 5;
  static constexpr std::string_view user_agent = "Pelmora/1.0";
  static constexpr std::string_view authorization_header = "Authorization";
  static constexpr std::string_view api_key_header = "X-Api-Key";

  explicit HttpAgent(const TransportOptions& options);

  // Sends the request with "User-Agent" added and follows up to `max_redirects`
  // redirects within the overall time-out.
  std::expected<HttpResponse, TransportFailure> send(HttpRequest request) const;

 private:
  TransportOptions options_;
  std::unique_ptr<HttpTransport> transport_;
};

}  // namespace pelmora
