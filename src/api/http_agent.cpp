// Redirect following and header rules on top of single HTTP exchanges.
#include "api/http_agent.hpp"

#include <algorithm>
#include <cctype>
#include <charconv>
#include <chrono>

#include "core/printable.hpp"

namespace pelmora {

namespace {

std::string ascii_lower(std::string_view text) {
  std::string out(text);
  std::ranges::transform(out, out.begin(),
                         [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
  return out;
}

bool is_redirect(std::uint16_t status) {
  return status == 301 || status == 302 || status == 303 || status == 307 || status == 308;
}

bool same_name(std::string_view a, std::string_view b) {
  return ascii_lower(a) == ascii_lower(b);
}

void drop_header(std::vector<HttpHeader>& headers, std::string_view name) {
  std::erase_if(headers, [&](const HttpHeader& h) { return same_name(h.name, name); });
}

// A value with a line break would let its holder write headers of their own, and a
// key with any other control character is no key a site hands out.
std::optional<std::string> refuse_unsafe_headers(const std::vector<HttpHeader>& headers) {
  for (const auto& h : headers) {
    if (has_control_character(h.value)) {
      return "the " + h.name + " header holds a control character";
    }
  }
  return std::nullopt;
}

// 301/302/303 turn a POST into a body-less GET, as browsers do; 307/308 repeat it.
void change_method_for(std::uint16_t status, HttpRequest& request) {
  if (request.method == "GET" || status == 307 || status == 308) return;
  request.method = "GET";
  request.body.reset();
  drop_header(request.headers, "Content-Type");
}

}  // namespace

std::optional<UrlOrigin> url_origin(std::string_view url) {
  const std::size_t sep = url.find("://");
  if (sep == std::string_view::npos || sep == 0) return std::nullopt;
  UrlOrigin origin;
  origin.scheme = ascii_lower(url.substr(0, sep));
  std::string_view authority = url.substr(sep + 3);
  authority = authority.substr(0, authority.find_first_of("/?#"));
  if (std::size_t at = authority.rfind('@'); at != std::string_view::npos) authority.remove_prefix(at + 1);
  std::string_view host = authority;
  std::string_view port;
  const std::size_t bracket = authority.rfind(']');
  const std::size_t colon = authority.rfind(':');
  if (colon != std::string_view::npos && (bracket == std::string_view::npos || colon > bracket)) {
    host = authority.substr(0, colon);
    port = authority.substr(colon + 1);
  }
  if (host.empty()) return std::nullopt;
  origin.host = ascii_lower(host);
  if (port.empty()) {
    if (origin.scheme == "https")
      origin.port = 443;
    else if (origin.scheme == "http")
      origin.port = 80;
    else
      return std::nullopt;
  } else {
    auto [end, ec] = std::from_chars(port.data(), port.data() + port.size(), origin.port);
    if (ec != std::errc{} || end != port.data() + port.size()) return std::nullopt;
  }
  return origin;
}

bool may_carry_api_key(std::string_view from_url, std::string_view to_url) {
  const auto from = url_origin(from_url);
  const auto to = url_origin(to_url);
  if (!from || !to || from->host != to->host) return false;
  if (from->scheme == to->scheme) return from->port == to->port;
  return from->scheme == "http" && from->port == 80 && to->scheme == "https" && to->port == 443;
}

HttpAgent::HttpAgent(const TransportOptions& options)
    : options_(options), transport_(make_http_transport(options)) {}

std::expected<HttpResponse, TransportFailure> HttpAgent::send(HttpRequest request) const {
  using Clock = std::chrono::steady_clock;
  if (auto refusal = refuse_unsafe_headers(request.headers))
    return std::unexpected(TransportFailure{TransportFailureKind::RefusedRequest, *refusal});
  drop_header(request.headers, "User-Agent");
  request.headers.push_back({"User-Agent", std::string(user_agent)});

  const auto deadline = Clock::now() + options_.timeout;
  for (int redirects = 0;; ++redirects) {
    const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now());
    if (left.count() <= 0) {
      return std::unexpected(
          TransportFailure{TransportFailureKind::TimedOut,
                           "no answer within " + std::to_string(options_.timeout.count()) + " ms"});
    }
    request.time_left = left;
    auto response = transport_->exchange(request);
    if (!response || !is_redirect(response->status) || !response->location) return response;
    if (redirects == max_redirects) {
      return std::unexpected(
          TransportFailure{TransportFailureKind::TooManyRedirects,
                           "Too many redirects: more than " + std::to_string(max_redirects) + " in a row"});
    }
    drop_header(request.headers, authorization_header);
    if (!may_carry_api_key(request.url, *response->location)) drop_header(request.headers, api_key_header);
    change_method_for(response->status, request);
    request.url = std::move(*response->location);
  }
}

}  // namespace pelmora
