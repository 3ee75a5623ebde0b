// pelmora-http-peer: the HTTP servers the Windows build's transport tests talk to
// across the Wine boundary. The test writes the answer it wants into the path:
//   /raw/{hex}          the hex-decoded bytes, sent as they are, then the connection closes
//   .../echo...         200 with the request as JSON: method, target, headers (lower-case names), body
//   /hops/{n}           302 to /hops/{n-1}; /hops/0 answers as /echo
//   /silent             the connection is held open without an answer
//   /big/{n}            200 with a JSON body of exactly n bytes
//   /big-chunked/{n}    the same body in chunks, its length not announced
// Two plain servers give two origins; a TLS server with a throw-away authority
// serves /api/v1/me. Prints one line with the three addresses, then serves until
// its standard input closes or it is terminated.
#include <csignal>
#include <cstring>
#include <iostream>
#include <optional>
#include <string>

#include "core/json.hpp"
#include "support/http_test_server.hpp"
#include "support/raw_http_server.hpp"

namespace {

using pelmora::Json;
using pelmora::testing::HttpTestServer;
using pelmora::testing::RawHttpServer;
using pelmora::testing::TestCertificates;

std::string from_hex(std::string_view hex) {
  std::string out;
  for (std::size_t i = 0; i + 1 < hex.size(); i += 2) {
    out.push_back(static_cast<char>(std::stoi(std::string(hex.substr(i, 2)), nullptr, 16)));
  }
  return out;
}

std::string answer(std::string_view status_line, std::string_view headers, std::string_view body) {
  return std::string(status_line) + "\r\n" + std::string(headers) + "Connection: close\r\n\r\n" +
         std::string(body);
}

std::string json_of_size(std::size_t size) {
  return R"({"x":")" + std::string(size - 8, 'a') + R"("})";
}

std::string chunked(const std::string& body) {
  std::string out;
  constexpr std::size_t chunk = 65536;
  char size_line[32];
  for (std::size_t at = 0; at < body.size(); at += chunk) {
    const std::size_t n = std::min(chunk, body.size() - at);
    std::snprintf(size_line, sizeof size_line, "%zx\r\n", n);
    out += size_line + body.substr(at, n) + "\r\n";
  }
  return out + "0\r\n\r\n";
}

Json echo(const std::string& request) {
  const std::size_t head_end = request.find("\r\n\r\n");
  const std::string head = request.substr(0, head_end);
  Json headers = Json::object();
  std::size_t line_start = head.find("\r\n");
  const std::string request_line = head.substr(0, line_start);
  while (line_start != std::string::npos) {
    const std::size_t next = head.find("\r\n", line_start + 2);
    const std::string line =
        head.substr(line_start + 2, next == std::string::npos ? std::string::npos : next - line_start - 2);
    if (const std::size_t colon = line.find(':'); colon != std::string::npos) {
      std::string name = line.substr(0, colon);
      for (char& c : name) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
      std::string value = line.substr(colon + 1);
      value.erase(0, value.find_first_not_of(' '));
      headers[name] = value;
    }
    line_start = next;
  }
  const std::size_t space = request_line.find(' ');
  const std::size_t space2 = request_line.find(' ', space + 1);
  return Json{{"method", request_line.substr(0, space)},
              {"target", request_line.substr(space + 1, space2 - space - 1)},
              {"headers", headers},
              {"body", request.substr(head_end + 4)}};
}

std::optional<std::string> route(const std::string& request) {
  const std::size_t space = request.find(' ');
  const std::string target = request.substr(space + 1, request.find(' ', space + 1) - space - 1);
  if (target.starts_with("/raw/")) return from_hex(target.substr(5));
  if (target == "/silent") return std::nullopt;
  if (target.starts_with("/big/") || target.starts_with("/big-chunked/")) {
    const bool is_chunked = target.starts_with("/big-chunked/");
    const std::string body = json_of_size(std::stoul(target.substr(target.rfind('/') + 1)));
    if (is_chunked) return answer("HTTP/1.1 200 OK", "Transfer-Encoding: chunked\r\n", chunked(body));
    return answer("HTTP/1.1 200 OK", "Content-Length: " + std::to_string(body.size()) + "\r\n", body);
  }
  if (target.starts_with("/hops/") && target != "/hops/0") {
    const std::string location = "/hops/" + std::to_string(std::stoi(target.substr(6)) - 1);
    return answer("HTTP/1.1 302 Found", "Location: " + location + "\r\nContent-Length: 0\r\n", "");
  }
  if (target.find("/echo") != std::string::npos || target == "/hops/0") {
    const std::string body = pelmora::to_compact_json(echo(request));
    return answer("HTTP/1.1 200 OK",
                  "Content-Type: application/json\r\nContent-Length: " + std::to_string(body.size()) + "\r\n",
                  body);
  }
  return answer("HTTP/1.1 404 Not Found", "Content-Length: 0\r\n", "");
}

// A malformed path (bad hex, a size that is no number) gets a 400, never ends the peer.
std::optional<std::string> respond(const std::string& request) {
  try {
    return route(request);
  } catch (const std::exception& e) {
    return answer("HTTP/1.1 400 Bad Request",
                  "Content-Length: " + std::to_string(std::strlen(e.what())) + "\r\n", e.what());
  }
}

}  // namespace

int main() {
  std::signal(SIGPIPE, SIG_IGN);
  RawHttpServer first(respond);
  RawHttpServer second(respond);
  HttpTestServer tls(TestCertificates::shared());
  tls.get("/api/v1/me", [](const httplib::Request&, httplib::Response& res) {
    res.set_content(R"({"id":7})", "application/json");
  });
  tls.start();
  std::cout << "HTTP peer listening on " << first.url() << "/ " << second.url() << "/ " << tls.url() << "/"
            << std::endl;
  // Serves until the starter closes our input (or ends us).
  for (std::string line; std::getline(std::cin, line);) {
  }
  return 0;
}
