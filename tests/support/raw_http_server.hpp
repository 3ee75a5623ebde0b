// A bare TCP server on 127.0.0.1 that answers each HTTP request with bytes the test
// writes itself (odd status lines, broken bodies), or holds the connection without
// answering. Connections are served one after another on one thread. POSIX only.
#pragma once

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cstdint>
#include <functional>
#include <mutex>
#include <optional>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

namespace pelmora::testing {

// One thread accepts a connection, reads a single request, records it and passes it to the
// responder, then either sends the answer and closes or parks the open socket until destruction.
// The destructor ends the thread by writing a byte to a pipe that the waits for input poll beside
// their socket. Connections are taken in turn, so a slow client or responder delays those behind
// it.
class RawHttpServer {
 public:
  // Gets the raw request (head and body); returns the raw answer, sent before the
  // connection is closed, or nullopt to keep the connection open and silent.
  using Responder = std::function<std::optional<std::string>(const std::string& request)>;

  explicit RawHttpServer(Responder responder) : responder_(std::move(responder)) {
    listen_fd_ = ::socket(AF_INET, SOCK_STREAM, 0);
    // The port stays zero, so the kernel picks a free one; getsockname then writes the real port
    // back into addr.
    sockaddr_in addr{};
    addr.sin_family = AF_INET;
    addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t len = sizeof addr;
    if (listen_fd_ < 0 || ::bind(listen_fd_, reinterpret_cast<sockaddr*>(&addr), sizeof addr) != 0 ||
        ::listen(listen_fd_, 16) != 0 ||
        ::getsockname(listen_fd_, reinterpret_cast<sockaddr*>(&addr), &len) != 0 || ::pipe(wake_) != 0) {
      throw std::runtime_error("raw test server could not listen on 127.0.0.1");
    }
    port_ = ntohs(addr.sin_port);
    // Started last, once the socket listens and the pipe exists, since serve() uses both straight
    // away.
    thread_ = std::thread([this] { serve(); });
  }

  ~RawHttpServer() {
    (void)!::write(wake_[1], "x", 1);
    // held_ is touched by the serving thread without a lock, so the join must come before the
    // sockets in it are closed.
    thread_.join();
    for (int fd : held_) ::close(fd);
    ::close(listen_fd_);
    ::close(wake_[0]);
    ::close(wake_[1]);
  }

  RawHttpServer(const RawHttpServer&) = delete;
  RawHttpServer& operator=(const RawHttpServer&) = delete;

  std::uint16_t port() const { return port_; }
  std::string url() const { return "http://127.0.0.1:" + std::to_string(port_); }

  std::vector<std::string> requests() const {
    std::lock_guard lock(mutex_);
    return requests_;
  }

 private:
  // Waits for `fd` or the wake pipe; false when stopping or after 5 s of nothing.
  bool wait_readable(int fd) const {
    pollfd fds[2] = {{fd, POLLIN, 0}, {wake_[0], POLLIN, 0}};
    // The wake pipe wins even if fd is readable as well. A hang-up counts as readable so that the
    // following recv can report the end of the stream.
    return ::poll(fds, 2, 5000) > 0 && !(fds[1].revents & POLLIN) && (fds[0].revents & (POLLIN | POLLHUP));
  }

  static std::size_t content_length(const std::string& head) {
    std::string lower = head;
    std::ranges::transform(lower, lower.begin(),
                           [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    const std::size_t at = lower.find("\r\ncontent-length:");
    // 17 is the length of the search text, CRLF included, so parsing starts right after the colon;
    // stoul skips the space. Without the header the body counts as empty.
    return at == std::string::npos ? 0 : std::stoul(lower.substr(at + 17));
  }

  std::optional<std::string> read_request(int fd) const {
    std::string data;
    char buf[65536];
    std::size_t head_end = std::string::npos;
    std::size_t total = 0;
    // Until the blank line is found only the first condition keeps the loop going. A head of 100
    // bytes with Content-Length 20 gives total = 100 + 4 + 20 = 124, and body bytes that arrived
    // along with the head already count.
    while (head_end == std::string::npos || data.size() < total) {
      if (!wait_readable(fd)) return std::nullopt;
      const ssize_t n = ::recv(fd, buf, sizeof buf, 0);
      if (n <= 0) return std::nullopt;
      data.append(buf, static_cast<std::size_t>(n));
      if (head_end == std::string::npos && (head_end = data.find("\r\n\r\n")) != std::string::npos) {
        total = head_end + 4 + content_length(data.substr(0, head_end));
      }
    }
    return data;
  }

  static void send_all(int fd, const std::string& bytes) {
    for (std::size_t sent = 0; sent < bytes.size();) {
      // send may take only part of the bytes, hence the loop. MSG_NOSIGNAL turns a client that has
      // gone into an error return instead of a SIGPIPE that would end the test program.
      const ssize_t n = ::send(fd, bytes.data() + sent, bytes.size() - sent, MSG_NOSIGNAL);
      if (n <= 0) return;
      sent += static_cast<std::size_t>(n);
    }
  }

  void serve() {
    while (!stopping()) {
      if (!wait_readable(listen_fd_)) continue;
      const int fd = ::accept(listen_fd_, nullptr, nullptr);
      if (fd < 0) continue;
      auto request = read_request(fd);
      // A stop, 5 s of silence or a close before the request is complete: it is neither recorded
      // nor shown to the responder.
      if (!request) {
        ::close(fd);
        continue;
      }
      {
        std::lock_guard lock(mutex_);
        requests_.push_back(*request);
      }
      // Runs after the lock is released and the request is stored, so a responder may call
      // requests() and find its own request there.
      if (auto answer = responder_(*request)) {
        send_all(fd, *answer);
        ::shutdown(fd, SHUT_WR);
        ::close(fd);
      } else {
        held_.push_back(fd);
      }
    }
  }

  bool stopping() const {
    pollfd fd{wake_[0], POLLIN, 0};
    // A zero timeout only peeks. The wake byte is never read, so once written it keeps this true.
    return ::poll(&fd, 1, 0) > 0;
  }

  Responder responder_;
  int listen_fd_ = -1;
  int wake_[2] = {-1, -1};
  std::uint16_t port_ = 0;
  std::thread thread_;
  std::vector<int> held_;
  mutable std::mutex mutex_;
  std::vector<std::string> requests_;
};

}  // namespace pelmora::testing
