// HTTP exchanges on WinHTTP, the system's HTTP(S) client. WinHTTP keeps idle
// connections per session, so one session serves every exchange; redirects and
// the system proxy are switched off, certificates are checked against the
// system's store. Each blocking step may take only what is left of the
// request's time.
#include <windows.h>
#include <winhttp.h>

#include <algorithm>
#include <charconv>
#include <climits>
#include <condition_variable>
#include <mutex>
#include <string_view>
#include <system_error>
#include <thread>
#include <utility>

#include "core/url_reference.hpp"
#include "platform/http_transport.hpp"
#include "platform/win32_text.hpp"

namespace pelmora {

namespace {

using Clock = std::chrono::steady_clock;

class Handle {
 public:
  Handle() = default;
  explicit Handle(HINTERNET h) : h_(h) {}
  Handle(Handle&& other) noexcept : h_(std::exchange(other.h_, nullptr)) {}
  Handle& operator=(Handle&& other) noexcept {
    std::swap(h_, other.h_);
    return *this;
  }
  ~Handle() {
    if (h_ != nullptr) WinHttpCloseHandle(h_);
  }
  HINTERNET get() const { return h_; }
  HINTERNET release() { return std::exchange(h_, nullptr); }
  explicit operator bool() const { return h_ != nullptr; }

 private:
  HINTERNET h_ = nullptr;
};

// WinHTTP's messages live in winhttp.dll and are not always there (Wine has few);
// the usual failures get a description of our own.
TransportFailureKind failure_kind(DWORD code) {
  switch (code) {
    case ERROR_WINHTTP_TIMEOUT: return TransportFailureKind::TimedOut;
    case ERROR_WINHTTP_NAME_NOT_RESOLVED:
    case ERROR_WINHTTP_CANNOT_CONNECT: return TransportFailureKind::CannotConnect;
    case ERROR_WINHTTP_SECURE_FAILURE:
    case ERROR_WINHTTP_SECURE_INVALID_CA:
    case ERROR_WINHTTP_SECURE_CERT_CN_INVALID:
    case ERROR_WINHTTP_SECURE_CERT_DATE_INVALID:
    case ERROR_WINHTTP_SECURE_CHANNEL_ERROR: return TransportFailureKind::SecureConnection;
    case ERROR_WINHTTP_INVALID_URL:
    case ERROR_WINHTTP_UNRECOGNIZED_SCHEME: return TransportFailureKind::RefusedRequest;
    default: return TransportFailureKind::Other;
  }
}

TransportFailure describe_error(DWORD code) {
  std::string_view text;
  switch (code) {
    case ERROR_WINHTTP_TIMEOUT: text = "the operation timed out"; break;
    case ERROR_WINHTTP_NAME_NOT_RESOLVED: text = "could not resolve the host name"; break;
    case ERROR_WINHTTP_CANNOT_CONNECT: text = "could not connect to the server"; break;
    case ERROR_WINHTTP_CONNECTION_ERROR: text = "the connection to the server was reset or closed"; break;
    case ERROR_WINHTTP_INVALID_SERVER_RESPONSE: text = "the server's answer is not valid HTTP"; break;
    case ERROR_WINHTTP_INVALID_URL: text = "the address is not a valid URL"; break;
    case ERROR_WINHTTP_UNRECOGNIZED_SCHEME: text = "the address is neither http nor https"; break;
    case ERROR_WINHTTP_SECURE_FAILURE: text = "the secure connection failed (certificate not trusted)"; break;
    case ERROR_WINHTTP_SECURE_INVALID_CA: text = "the server's certificate authority is not trusted"; break;
    case ERROR_WINHTTP_SECURE_CERT_CN_INVALID: text = "the server's certificate is for another name"; break;
    case ERROR_WINHTTP_SECURE_CERT_DATE_INVALID:
      text = "the server's certificate has expired or is not yet valid";
      break;
    case ERROR_WINHTTP_SECURE_CHANNEL_ERROR: text = "the secure channel could not be set up"; break;
    default: break;
  }
  const std::string base = text.empty() ? win32::system_message(code, L"winhttp.dll") : std::string(text);
  return {failure_kind(code), base + " (WinHTTP error " + std::to_string(code) + ")"};
}

TransportFailure last_error() {
  return describe_error(GetLastError());
}

TransportFailure timed_out(std::chrono::milliseconds total) {
  return {TransportFailureKind::TimedOut, "no answer within " + std::to_string(total.count()) + " ms"};
}

int clamp_ms(std::chrono::milliseconds ms) {
  return static_cast<int>(std::clamp<std::chrono::milliseconds::rep>(ms.count(), 1, INT_MAX));
}

std::optional<std::wstring> query_text(HINTERNET request, DWORD what) {
  DWORD size = 0;
  WinHttpQueryHeaders(request, what, WINHTTP_HEADER_NAME_BY_INDEX, WINHTTP_NO_OUTPUT_BUFFER, &size,
                      WINHTTP_NO_HEADER_INDEX);
  if (GetLastError() != ERROR_INSUFFICIENT_BUFFER || size == 0) return std::nullopt;
  std::wstring text(size / sizeof(wchar_t), L'\0');
  if (!WinHttpQueryHeaders(request, what, WINHTTP_HEADER_NAME_BY_INDEX, text.data(), &size,
                           WINHTTP_NO_HEADER_INDEX))
    return std::nullopt;
  text.resize(size / sizeof(wchar_t));
  return text;
}

std::optional<std::uint64_t> content_length(HINTERNET request) {
  const auto text = query_text(request, WINHTTP_QUERY_CONTENT_LENGTH);
  if (!text) return std::nullopt;
  const std::string digits = win32::narrow(*text);
  std::uint64_t value = 0;
  auto [end, ec] = std::from_chars(digits.data(), digits.data() + digits.size(), value);
  if (ec != std::errc{} || end != digits.data() + digits.size()) return std::nullopt;
  return value;
}

std::wstring header_block(const std::vector<HttpHeader>& headers) {
  std::string block;
  for (const auto& h : headers) block += h.name + ": " + h.value + "\r\n";
  return win32::widen(block);
}

using Outcome = std::expected<HttpResponse, TransportFailure>;

// What the caller and the thread of one exchange share. A caller whose time is up
// gives up and closes the request handle, which makes a blocked WinHTTP call
// return; WinHTTP's own time-outs are not relied on for the overall limit, since
// not every implementation (Wine's among them) applies them to a blocked read.
struct Pending {
  std::mutex mutex;
  std::condition_variable finished;
  std::optional<Outcome> outcome;
  HINTERNET request = nullptr;  // while the exchange has one open
  bool given_up = false;
  bool closed_by_caller = false;
};

// One exchange from opening the connection to the end of the body.
class Exchange {
 public:
  Exchange(std::shared_ptr<Handle> session, TransportOptions options, HttpRequest request,
           std::shared_ptr<Pending> pending)
      : session_(std::move(session)),
        options_(std::move(options)),
        request_(std::move(request)),
        deadline_(Clock::now() + request_.time_left),
        pending_(std::move(pending)) {}

  ~Exchange() {
    std::lock_guard lock(pending_->mutex);
    if (pending_->closed_by_caller) request_handle_.release();
    pending_->request = nullptr;
  }
  Exchange(const Exchange&) = delete;
  Exchange& operator=(const Exchange&) = delete;

  Outcome run() {
    if (auto failed = open()) return std::unexpected(*failed);
    if (auto failed = send()) return std::unexpected(*failed);
    HttpResponse response;
    if (auto failed = read_head(response)) return std::unexpected(*failed);
    read_body(response);
    return response;
  }

 private:
  std::chrono::milliseconds time_left() const {
    return std::chrono::duration_cast<std::chrono::milliseconds>(deadline_ - Clock::now());
  }

  // Every wait of the next step ends when the request's time does.
  bool limit_next_wait() {
    const auto left = time_left();
    if (left.count() <= 0) return false;
    const int ms = clamp_ms(left);
    const int connect_ms = clamp_ms(std::min(left, options_.connect_timeout));
    return WinHttpSetTimeouts(request_handle_.get(), connect_ms, connect_ms, ms, ms) != FALSE;
  }

  std::optional<TransportFailure> open() {
    url_ = win32::widen(request_.url);
    URL_COMPONENTS parts{};
    parts.dwStructSize = sizeof parts;
    parts.dwHostNameLength = static_cast<DWORD>(-1);
    parts.dwUrlPathLength = static_cast<DWORD>(-1);
    parts.dwExtraInfoLength = static_cast<DWORD>(-1);
    if (!WinHttpCrackUrl(url_.c_str(), static_cast<DWORD>(url_.size()), 0, &parts)) return last_error();
    if (parts.nScheme != INTERNET_SCHEME_HTTP && parts.nScheme != INTERNET_SCHEME_HTTPS)
      return describe_error(ERROR_WINHTTP_UNRECOGNIZED_SCHEME);
    if (parts.dwHostNameLength == 0) return describe_error(ERROR_WINHTTP_INVALID_URL);
    const std::wstring host(parts.lpszHostName, parts.dwHostNameLength);
    std::wstring target(parts.lpszUrlPath, parts.dwUrlPathLength);
    target.append(parts.lpszExtraInfo, parts.dwExtraInfoLength);
    if (target.empty()) target = L"/";

    connection_ = Handle(WinHttpConnect(session_->get(), host.c_str(), parts.nPort, 0));
    if (!connection_) return last_error();
    const std::wstring method = win32::widen(request_.method);
    const DWORD flags = parts.nScheme == INTERNET_SCHEME_HTTPS ? WINHTTP_FLAG_SECURE : 0;
    request_handle_ = Handle(WinHttpOpenRequest(connection_.get(), method.c_str(), target.c_str(), nullptr,
                                                WINHTTP_NO_REFERER, WINHTTP_DEFAULT_ACCEPT_TYPES, flags));
    if (!request_handle_) return last_error();
    {
      std::lock_guard lock(pending_->mutex);
      if (pending_->given_up) return timed_out(request_.time_left);
      pending_->request = request_handle_.get();
    }

    // The caller follows redirects itself, deciding which headers go along; WinHTTP
    // must neither follow them nor answer authentication challenges on its own.
    DWORD policy = WINHTTP_OPTION_REDIRECT_POLICY_NEVER;
    if (!WinHttpSetOption(request_handle_.get(), WINHTTP_OPTION_REDIRECT_POLICY, &policy, sizeof policy)) {
      DWORD disable = WINHTTP_DISABLE_REDIRECTS;
      if (!WinHttpSetOption(request_handle_.get(), WINHTTP_OPTION_DISABLE_FEATURE, &disable, sizeof disable))
        return last_error();
    }
    DWORD no_extras = WINHTTP_DISABLE_COOKIES | WINHTTP_DISABLE_AUTHENTICATION;
    WinHttpSetOption(request_handle_.get(), WINHTTP_OPTION_DISABLE_FEATURE, &no_extras, sizeof no_extras);
    return std::nullopt;
  }

  std::optional<TransportFailure> send() {
    if (!limit_next_wait()) return timed_out(request_.time_left);
    const std::wstring headers = header_block(request_.headers);
    const std::string empty;
    const std::string& body = request_.body ? *request_.body : empty;
    if (body.size() > MAXDWORD)
      return TransportFailure{TransportFailureKind::RefusedRequest, "the request body is too large"};
    const auto length = static_cast<DWORD>(body.size());
    void* data = length == 0 ? WINHTTP_NO_REQUEST_DATA : const_cast<char*>(body.data());
    if (!WinHttpSendRequest(request_handle_.get(),
                            headers.empty() ? WINHTTP_NO_ADDITIONAL_HEADERS : headers.c_str(),
                            static_cast<DWORD>(headers.size()), data, length, length, 0))
      return last_error();
    if (!limit_next_wait()) return timed_out(request_.time_left);
    if (!WinHttpReceiveResponse(request_handle_.get(), nullptr)) return last_error();
    return std::nullopt;
  }

  std::optional<TransportFailure> read_head(HttpResponse& response) {
    DWORD status = 0;
    DWORD size = sizeof status;
    if (!WinHttpQueryHeaders(request_handle_.get(), WINHTTP_QUERY_STATUS_CODE | WINHTTP_QUERY_FLAG_NUMBER,
                             WINHTTP_HEADER_NAME_BY_INDEX, &status, &size, WINHTTP_NO_HEADER_INDEX))
      return last_error();
    if (status > 999) return describe_error(ERROR_WINHTTP_INVALID_SERVER_RESPONSE);
    response.status = static_cast<std::uint16_t>(status);
    if (auto reason = query_text(request_handle_.get(), WINHTTP_QUERY_STATUS_TEXT))
      response.reason = win32::narrow(*reason);
    if (status >= 300 && status < 400) {
      if (auto location = query_text(request_handle_.get(), WINHTTP_QUERY_LOCATION))
        response.location = resolve_url_reference(request_.url, win32::narrow(*location));
    }
    return std::nullopt;
  }

  void read_body(HttpResponse& response) {
    const auto announced = content_length(request_handle_.get());
    std::string& body = response.body;
    std::string buffer(64 * 1024, '\0');
    for (;;) {
      if (!limit_next_wait()) {
        response.body_failure = timed_out(request_.time_left);
        break;
      }
      DWORD read = 0;
      if (!WinHttpReadData(request_handle_.get(), buffer.data(), static_cast<DWORD>(buffer.size()), &read)) {
        response.body_failure = last_error();
        break;
      }
      if (read == 0) {
        // A connection that closes early ends the body quietly; the length tells.
        if (announced && body.size() < *announced)
          response.body_failure =
              TransportFailure{TransportFailureKind::Other, "the connection closed with " +
                                                                std::to_string(*announced - body.size()) +
                                                                " bytes of the answer still to come"};
        break;
      }
      if (body.size() + read > options_.max_body_bytes) {
        response.body_failure = TransportFailure{
            TransportFailureKind::TooLarge,
            "the answer is larger than " + std::to_string(options_.max_body_bytes) + " bytes"};
        break;
      }
      body.append(buffer.data(), read);
    }
    if (response.body_failure) body.clear();
  }

  std::shared_ptr<Handle> session_;  // shared: an abandoned exchange may outlive the transport
  TransportOptions options_;
  HttpRequest request_;
  Clock::time_point deadline_;
  std::shared_ptr<Pending> pending_;
  std::wstring url_;
  Handle connection_;
  Handle request_handle_;
};

class WinHttpTransport final : public HttpTransport {
 public:
  explicit WinHttpTransport(TransportOptions options)
      : options_(std::move(options)),
        // No proxy, whatever the system's settings say; no agent name of its own,
        // the caller sends "User-Agent".
        session_(std::make_shared<Handle>(WinHttpOpen(nullptr, WINHTTP_ACCESS_TYPE_NO_PROXY,
                                                      WINHTTP_NO_PROXY_NAME, WINHTTP_NO_PROXY_BYPASS, 0))) {
    if (*session_) {
      // HTTP/1.1 only, as on every platform.
      DWORD protocols = 0;
      WinHttpSetOption(session_->get(), WINHTTP_OPTION_ENABLE_HTTP_PROTOCOL, &protocols, sizeof protocols);
    }
  }

  std::expected<HttpResponse, TransportFailure> exchange(const HttpRequest& request) override {
    if (!*session_)
      return std::unexpected(
          TransportFailure{TransportFailureKind::Other, "could not set up the HTTP client"});
    // Trusting extra authorities is a test aid of the other platforms' client; here
    // only the system's store decides, and nothing is trusted less strictly.
    if (!options_.test_ca_file.empty())
      return std::unexpected(
          TransportFailure{TransportFailureKind::RefusedRequest,
                           "a test certificate authority file is not supported on Windows"});
    auto pending = std::make_shared<Pending>();
    const auto deadline = Clock::now() + request.time_left;
    try {
      std::thread([pending, session = session_, options = options_, request] {
        Outcome outcome = Exchange(session, options, request, pending).run();
        std::lock_guard lock(pending->mutex);
        pending->outcome = std::move(outcome);
        pending->finished.notify_all();
      }).detach();
    } catch (const std::system_error&) {
      return Exchange(session_, options_, request, pending).run();  // no thread: WinHTTP's own time-outs
    }
    std::unique_lock lock(pending->mutex);
    if (pending->finished.wait_until(lock, deadline, [&] { return pending->outcome.has_value(); }))
      return std::move(*pending->outcome);
    pending->given_up = true;
    if (pending->request != nullptr) {
      WinHttpCloseHandle(pending->request);
      pending->closed_by_caller = true;
    }
    return std::unexpected(timed_out(request.time_left));
  }

 private:
  TransportOptions options_;
  std::shared_ptr<Handle> session_;
};

}  // namespace

std::unique_ptr<HttpTransport> make_http_transport(const TransportOptions& options) {
  return std::make_unique<WinHttpTransport>(options);
}

}  // namespace pelmora
