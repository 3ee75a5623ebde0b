// One HTTP exchange with the operating system's HTTP(S) stack: no redirects are
// followed here, so the caller decides which headers travel to a new address.
#pragma once

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <expected>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace pelmora {

struct TransportOptions {
  // Whole request, from the start of connecting to the end of the body, redirects included.
  std::chrono::milliseconds timeout{std::chrono::seconds(30)};
  std::chrono::milliseconds connect_timeout{std::chrono::seconds(30)};
  std::size_t max_body_bytes = 10 * 1024 * 1024;
  // Tests only: trust this PEM file of authorities instead of the system's public roots.
  std::string test_ca_file;
};

// What kept an answer, or the whole of its body, from arriving. Callers decide on
// the kind; the text is the system's own description, for showing after it.
enum class TransportFailureKind {
  TimedOut,          // the request's time ran out
  CannotConnect,     // the name did not resolve or nobody took the connection
  SecureConnection,  // TLS could not be set up or the certificate was refused
  TooLarge,          // the answer passed the body limit
  TooManyRedirects,
  RefusedRequest,  // the request itself was unsafe to send
  Other,
};

struct TransportFailure {
  TransportFailureKind kind = TransportFailureKind::Other;
  std::string text;
  bool operator==(const TransportFailure&) const = default;
};

struct HttpHeader {
  std::string name;
  std::string value;
  bool operator==(const HttpHeader&) const = default;
};

struct HttpRequest {
  std::string method;  // "GET" or "POST"
  std::string url;
  std::vector<HttpHeader> headers;
  std::optional<std::string> body;
  std::chrono::milliseconds time_left{0};  // what remains of the overall time-out
};

struct HttpResponse {
  std::uint16_t status = 0;
  std::string reason;  // the status line's reason phrase as sent, possibly empty
  std::string body;
  // Set when the status line and headers arrived but the body could not be read whole.
  std::optional<TransportFailure> body_failure;
  // A redirect's target, already resolved against the request URL.
  std::optional<std::string> location;
};

class HttpTransport {
 public:
  virtual ~HttpTransport() = default;
  // Blocks until the answer is read or the request's time is up.
  virtual std::expected<HttpResponse, TransportFailure> exchange(const HttpRequest& request) = 0;
};

// Keeps connections alive between exchanges; safe to use from several threads.
std::unique_ptr<HttpTransport> make_http_transport(const TransportOptions& options);

}  // namespace pelmora
