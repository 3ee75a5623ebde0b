// HTTP exchanges on libcurl. One easy handle is kept idle between requests so its
// connection (one at most) is reused; a second concurrent caller gets its own handle.
#include <curl/curl.h>

#include <algorithm>
#include <charconv>
#include <mutex>
#include <string_view>
#include <utility>

#include "platform/http_transport.hpp"

namespace pelmora {

namespace {

void init_curl_once() {
  static std::once_flag once;
  std::call_once(once, [] { curl_global_init(CURL_GLOBAL_DEFAULT); });
}

// What the callbacks learn while one exchange runs.
struct ExchangeState {
  std::size_t max_body_bytes = 0;
  std::string body;
  bool body_too_large = false;
  std::uint16_t status = 0;
  std::string reason;
  bool headers_complete = false;  // the final (non-1xx) header block ended
};

// "HTTP/1.1 401 Unauthorized\r\n": the reason is everything after the code and one space.
void read_status_line(std::string_view line, ExchangeState& state) {
  while (!line.empty() && (line.back() == '\n' || line.back() == '\r')) line.remove_suffix(1);
  std::size_t space = line.find(' ');
  if (space == std::string_view::npos) return;
  std::string_view rest = line.substr(space + 1);
  unsigned code = 0;
  auto [end, ec] = std::from_chars(rest.data(), rest.data() + std::min<std::size_t>(3, rest.size()), code);
  if (ec != std::errc{} || end != rest.data() + 3) return;
  state.status = static_cast<std::uint16_t>(code);
  rest.remove_prefix(3);
  state.reason = rest.empty() ? std::string() : std::string(rest.substr(1));
  state.headers_complete = false;
}

std::size_t on_header(char* data, std::size_t size, std::size_t count, void* user) {
  auto& state = *static_cast<ExchangeState*>(user);
  const std::size_t n = size * count;
  std::string_view line(data, n);
  if (line.starts_with("HTTP/")) {
    read_status_line(line, state);
  } else if (line == "\r\n" || line == "\n") {
    state.headers_complete = state.status >= 200;
  }
  return n;
}

std::size_t on_body(char* data, std::size_t size, std::size_t count, void* user) {
  auto& state = *static_cast<ExchangeState*>(user);
  const std::size_t n = size * count;
  if (state.body.size() + n > state.max_body_bytes) {
    state.body_too_large = true;
    return 0;  // anything but n aborts the transfer
  }
  state.body.append(data, n);
  return n;
}

// curl removes a header given as "Name:"; "Name;" sends it with an empty value.
std::string header_line(const HttpHeader& h) {
  return h.value.empty() ? h.name + ";" : h.name + ": " + h.value;
}

class CurlHeaders {
 public:
  explicit CurlHeaders(const std::vector<HttpHeader>& headers) {
    for (const auto& h : headers) list_ = curl_slist_append(list_, header_line(h).c_str());
    // Large POST bodies would otherwise wait for a "100 Continue" first.
    list_ = curl_slist_append(list_, "Expect:");
  }
  ~CurlHeaders() { curl_slist_free_all(list_); }
  CurlHeaders(const CurlHeaders&) = delete;
  CurlHeaders& operator=(const CurlHeaders&) = delete;
  curl_slist* get() const { return list_; }

 private:
  curl_slist* list_ = nullptr;
};

TransportFailureKind failure_kind(CURLcode code) {
  switch (code) {
    case CURLE_OPERATION_TIMEDOUT: return TransportFailureKind::TimedOut;
    case CURLE_COULDNT_RESOLVE_HOST:
    case CURLE_COULDNT_CONNECT: return TransportFailureKind::CannotConnect;
    case CURLE_SSL_CONNECT_ERROR:
    case CURLE_PEER_FAILED_VERIFICATION:
    case CURLE_SSL_CERTPROBLEM:
    case CURLE_SSL_CIPHER:
    case CURLE_SSL_CACERT_BADFILE:
    case CURLE_SSL_ISSUER_ERROR: return TransportFailureKind::SecureConnection;
    case CURLE_UNSUPPORTED_PROTOCOL:
    case CURLE_URL_MALFORMAT: return TransportFailureKind::RefusedRequest;
    default: return TransportFailureKind::Other;
  }
}

long as_curl_ms(std::chrono::milliseconds ms) {
  return static_cast<long>(std::clamp<std::chrono::milliseconds::rep>(ms.count(), 1, 0x7fffffff));
}

class CurlTransport final : public HttpTransport {
 public:
  explicit CurlTransport(TransportOptions options) : options_(std::move(options)) { init_curl_once(); }
  ~CurlTransport() override {
    if (idle_) curl_easy_cleanup(idle_);
  }
  CurlTransport(const CurlTransport&) = delete;
  CurlTransport& operator=(const CurlTransport&) = delete;

  std::expected<HttpResponse, TransportFailure> exchange(const HttpRequest& request) override {
    CURL* curl = acquire();
    if (!curl)
      return std::unexpected(
          TransportFailure{TransportFailureKind::Other, "could not set up the HTTP client"});
    auto result = perform(curl, request);
    release(curl);
    return result;
  }

 private:
  CURL* acquire() {
    {
      std::lock_guard lock(mutex_);
      if (idle_) return std::exchange(idle_, nullptr);
    }
    return curl_easy_init();
  }

  void release(CURL* curl) {
    {
      std::lock_guard lock(mutex_);
      if (!idle_) {
        idle_ = curl;
        return;
      }
    }
    curl_easy_cleanup(curl);
  }

  void set_options(CURL* curl, const HttpRequest& request, const CurlHeaders& headers, ExchangeState& state,
                   char* error_buffer) const {
    // Reset forgets the previous request's options but keeps its live connection.
    curl_easy_reset(curl);
    curl_easy_setopt(curl, CURLOPT_ERRORBUFFER, error_buffer);
    curl_easy_setopt(curl, CURLOPT_URL, request.url.c_str());
    curl_easy_setopt(curl, CURLOPT_PROTOCOLS_STR, "http,https");
    curl_easy_setopt(curl, CURLOPT_HTTP_VERSION, static_cast<long>(CURL_HTTP_VERSION_1_1));
    curl_easy_setopt(curl, CURLOPT_FOLLOWLOCATION, 0L);
    curl_easy_setopt(curl, CURLOPT_PROXY, "");  // never a proxy, whatever the environment says
    curl_easy_setopt(curl, CURLOPT_NOSIGNAL, 1L);
    curl_easy_setopt(curl, CURLOPT_MAXCONNECTS, 1L);
    curl_easy_setopt(curl, CURLOPT_SSL_VERIFYPEER, 1L);
    curl_easy_setopt(curl, CURLOPT_SSL_VERIFYHOST, 2L);
    if (!options_.test_ca_file.empty()) curl_easy_setopt(curl, CURLOPT_CAINFO, options_.test_ca_file.c_str());
    curl_easy_setopt(curl, CURLOPT_TIMEOUT_MS, as_curl_ms(request.time_left));
    curl_easy_setopt(curl, CURLOPT_CONNECTTIMEOUT_MS,
                     as_curl_ms(std::min(options_.connect_timeout, request.time_left)));
    curl_easy_setopt(curl, CURLOPT_HTTPHEADER, headers.get());
    curl_easy_setopt(curl, CURLOPT_HEADERFUNCTION, on_header);
    curl_easy_setopt(curl, CURLOPT_HEADERDATA, &state);
    curl_easy_setopt(curl, CURLOPT_WRITEFUNCTION, on_body);
    curl_easy_setopt(curl, CURLOPT_WRITEDATA, &state);
    if (request.method == "GET") {
      curl_easy_setopt(curl, CURLOPT_HTTPGET, 1L);
    } else if (request.method == "POST") {
      curl_easy_setopt(curl, CURLOPT_POST, 1L);
    } else {
      curl_easy_setopt(curl, CURLOPT_CUSTOMREQUEST, request.method.c_str());
    }
    if (request.body) {
      curl_easy_setopt(curl, CURLOPT_POSTFIELDSIZE_LARGE, static_cast<curl_off_t>(request.body->size()));
      curl_easy_setopt(curl, CURLOPT_POSTFIELDS, request.body->data());
    }
  }

  TransportFailure describe(CURLcode code, const char* error_buffer, const ExchangeState& state) const {
    if (state.body_too_large) {
      return {TransportFailureKind::TooLarge,
              "the answer is larger than " + std::to_string(options_.max_body_bytes) + " bytes"};
    }
    return {failure_kind(code),
            error_buffer[0] != '\0' ? std::string(error_buffer) : std::string(curl_easy_strerror(code))};
  }

  std::expected<HttpResponse, TransportFailure> perform(CURL* curl, const HttpRequest& request) const {
    ExchangeState state;
    state.max_body_bytes = options_.max_body_bytes;
    CurlHeaders headers(request.headers);
    char error_buffer[CURL_ERROR_SIZE] = {};
    set_options(curl, request, headers, state, error_buffer);

    const CURLcode code = curl_easy_perform(curl);
    if (code != CURLE_OK && !state.headers_complete) {
      return std::unexpected(describe(code, error_buffer, state));
    }
    HttpResponse response;
    response.status = state.status;
    response.reason = std::move(state.reason);
    if (code != CURLE_OK) {
      response.body_failure = describe(code, error_buffer, state);
    } else {
      response.body = std::move(state.body);
    }
    char* location = nullptr;
    if (curl_easy_getinfo(curl, CURLINFO_REDIRECT_URL, &location) == CURLE_OK && location) {
      response.location = std::string(location);
    }
    return response;
  }

  TransportOptions options_;
  std::mutex mutex_;
  CURL* idle_ = nullptr;
};

}  // namespace

std::unique_ptr<HttpTransport> make_http_transport(const TransportOptions& options) {
  return std::make_unique<CurlTransport>(options);
}

}  // namespace pelmora
