// A real HTTP or HTTPS server on 127.0.0.1 (cpp-httplib) for tests: bound to a
// free port at construction, serving on its own thread after start(). Handlers
// added with get()/post() record each request they serve. Link the test with
// pkg-config's cpp-httplib.
#pragma once

#include <httplib.h>

#include <chrono>
#include <cstdint>
#include <memory>
#include <mutex>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

#include "support/test_certificates.hpp"

namespace pelmora::testing {

struct RecordedRequest {
  std::string method;
  std::string target;  // path and query exactly as sent
  httplib::Headers headers;
  std::string body;
  int remote_port = -1;  // the same port twice means the connection was reused

  bool has_header(const std::string& name) const { return headers.find(name) != headers.end(); }
  std::string header(const std::string& name) const {
    auto it = headers.find(name);
    return it == headers.end() ? std::string() : it->second;
  }
};

class HttpTestServer {
 public:
  HttpTestServer() : server_(std::make_unique<httplib::Server>()), scheme_("http") { bind(); }

  explicit HttpTestServer(const TestCertificates& certs)
      : server_(std::make_unique<httplib::SSLServer>(certs.server_cert.c_str(), certs.server_key.c_str())),
        scheme_("https") {
    if (!server_->is_valid()) throw std::runtime_error("TLS test server could not load its certificate");
    bind();
  }

  ~HttpTestServer() {
    server_->stop();
    if (thread_.joinable()) thread_.join();
  }

  HttpTestServer(const HttpTestServer&) = delete;
  HttpTestServer& operator=(const HttpTestServer&) = delete;

  // Add handlers before start(); the first pattern that matches serves the request.
  HttpTestServer& get(const std::string& pattern, httplib::Server::Handler handler) {
    server_->Get(pattern, recorded(std::move(handler)));
    return *this;
  }
  HttpTestServer& post(const std::string& pattern, httplib::Server::Handler handler) {
    server_->Post(pattern, recorded(std::move(handler)));
    return *this;
  }
  // Unrecorded access to everything else httplib offers.
  httplib::Server& native() { return *server_; }

  void start() {
    thread_ = std::thread([this] { server_->listen_after_bind(); });
    // stop() is a no-op until the loop runs, so wait for it before anyone may stop.
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(5);
    while (!server_->is_running() && std::chrono::steady_clock::now() < deadline) std::this_thread::yield();
  }

  std::uint16_t port() const { return port_; }
  std::string url() const { return scheme_ + "://127.0.0.1:" + std::to_string(port_); }

  std::vector<RecordedRequest> requests() const {
    std::lock_guard lock(mutex_);
    return requests_;
  }

 private:
  void bind() {
    // Without it a head and body written apart wait out the peer's delayed ACK.
    server_->set_tcp_nodelay(true);
    const int port = server_->bind_to_any_port("127.0.0.1");
    if (port <= 0) throw std::runtime_error("test server could not bind 127.0.0.1");
    port_ = static_cast<std::uint16_t>(port);
    server_->set_keep_alive_max_count(1000000);
    server_->set_keep_alive_timeout(2);
  }

  httplib::Server::Handler recorded(httplib::Server::Handler handler) {
    return [this, handler = std::move(handler)](const httplib::Request& req, httplib::Response& res) {
      {
        std::lock_guard lock(mutex_);
        requests_.push_back({req.method, req.target, req.headers, req.body, req.remote_port});
      }
      handler(req, res);
    };
  }

  std::unique_ptr<httplib::Server> server_;
  std::string scheme_;
  std::uint16_t port_ = 0;
  std::thread thread_;
  mutable std::mutex mutex_;
  std::vector<RecordedRequest> requests_;
};

}  // namespace pelmora::testing
