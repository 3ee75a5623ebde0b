// The site client on its Windows transport (WinHTTP), against real servers that run
// outside Wine: the answers the client must turn into the pilot's texts, the
// headers it sends, redirects, time-outs, the body limit and certificate checks.
#include <winsock2.h>

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>

#include "api/site_client.hpp"
#include "core/json.hpp"
#include "support/site_answer_cases.hpp"

namespace pelmora {
namespace {

using namespace std::chrono_literals;

constexpr std::size_t ten_mib = 10 * 1024 * 1024;

std::string peer(const char* variable) {
  const char* value = std::getenv(variable);
  return value ? value : "";
}

class SiteTransport : public ::testing::Test {
 protected:
  void SetUp() override {
    if (first.empty() || other.empty() || tls.empty())
      GTEST_FAIL() << "run through with_http_peer.sh: the peer addresses are not set";
  }

  const std::string first = peer("PELMORA_HTTP_PEER");
  const std::string other = peer("PELMORA_HTTP_PEER_OTHER");
  const std::string tls = peer("PELMORA_HTTPS_PEER");
};

std::string hex(std::string_view bytes) {
  static constexpr char digits[] = "0123456789abcdef";
  std::string out;
  for (unsigned char b : bytes) {
    out.push_back(digits[b >> 4]);
    out.push_back(digits[b & 15]);
  }
  return out;
}

// The path under which the peer sends exactly these bytes.
std::string raw(std::string_view answer) {
  return "raw/" + hex(answer);
}

using testing::http_answer;

std::string redirect_to(int status, std::string_view location) {
  return raw(http_answer("HTTP/1.1 " + std::to_string(status) + " Moved", "",
                         "Location: " + std::string(location) + "\r\n"));
}

std::shared_ptr<SiteClient> client_of(const std::string& url, const std::string& key = "key-0123456789",
                                      const TransportOptions& options = {}) {
  return SiteClient::create(url, key, options).value();
}

// The request as the peer saw it.
Json seen(const SiteResult<JsonAnswer>& answer) {
  EXPECT_TRUE(answer.has_value()) << answer.error().message;
  return answer ? answer->value : Json::object();
}

TEST_F(SiteTransport, AnswersBecomeThePilotsTexts) {
  auto client = client_of(first);
  for (const auto& c : testing::site_answer_cases()) {
    SCOPED_TRACE(c.name);
    testing::expect_case(client->get_json<JsonAnswer>(raw(c.answer)), c);
  }
}

TEST_F(SiteTransport, SendsTheKeyAndTheFixedHeaders) {
  auto client = client_of(first + "/va///", "  key-1  ");
  const Json get = seen(client->get_json<JsonAnswer>("echo/api/v1/me"));
  EXPECT_EQ(get["method"], "GET");
  EXPECT_EQ(get["target"], "/va/echo/api/v1/me");
  EXPECT_EQ(get["headers"]["authorization"], "Bearer key-1");
  EXPECT_EQ(get["headers"]["x-api-key"], "key-1");
  EXPECT_EQ(get["headers"]["accept"], "application/json");
  EXPECT_EQ(get["headers"]["user-agent"], "Pelmora/1.0");
  EXPECT_FALSE(get["headers"].contains("content-type"));

  const Json post =
      seen(client->post_json<JsonAnswer>("echo/api/v1/flights", Json{{"b", 1}, {"a", "\xC3\xA9"}}));
  EXPECT_EQ(post["method"], "POST");
  EXPECT_EQ(post["headers"]["content-type"], "application/json");
  EXPECT_EQ(post["body"], "{\"a\":\"\xC3\xA9\",\"b\":1}");
}

TEST_F(SiteTransport, RedirectsKeepTheKeyOnlyWithinTheOrigin) {
  auto client = client_of(first);

  // A relative address, resolved against the request's.
  const Json same = seen(client->get_json<JsonAnswer>(redirect_to(302, "/echo/moved?x=1")));
  EXPECT_EQ(same["target"], "/echo/moved?x=1");
  EXPECT_FALSE(same["headers"].contains("authorization"));
  EXPECT_EQ(same["headers"]["x-api-key"], "key-0123456789");

  const Json elsewhere = seen(client->get_json<JsonAnswer>(redirect_to(301, other + "/echo/other")));
  EXPECT_EQ(elsewhere["target"], "/echo/other");
  EXPECT_FALSE(elsewhere["headers"].contains("authorization"));
  EXPECT_FALSE(elsewhere["headers"].contains("x-api-key"));

  // 303 turns a POST into a GET without a body; 307 repeats the POST.
  const Json see_other = seen(client->post_json<JsonAnswer>(redirect_to(303, "/echo/303"), Json::object()));
  EXPECT_EQ(see_other["method"], "GET");
  EXPECT_EQ(see_other["body"], "");
  const Json temporary = seen(client->post_json<JsonAnswer>(redirect_to(307, "/echo/307"), Json{{"a", 1}}));
  EXPECT_EQ(temporary["method"], "POST");
  EXPECT_EQ(temporary["body"], "{\"a\":1}");
}

TEST_F(SiteTransport, FiveRedirectsInARowAreFollowedSixAreNot) {
  auto client = client_of(first);
  EXPECT_EQ(seen(client->get_json<JsonAnswer>("hops/5"))["target"], "/hops/0");
  const auto six = client->get_json<JsonAnswer>("hops/6");
  ASSERT_FALSE(six.has_value());
  EXPECT_TRUE(six.error().message.starts_with("Can't reach the site: Too many redirects"))
      << six.error().message;
}

TEST_F(SiteTransport, SilentServerTimesOut) {
  TransportOptions quick;
  quick.timeout = 1s;
  const auto answer = client_of(first, "k", quick)->get_json<JsonAnswer>("silent");
  EXPECT_EQ(answer, std::unexpected(SiteError{"The site took too long to answer.", 0}));
}

TEST_F(SiteTransport, BodyLimitIsTenMebibytes) {
  auto client = client_of(first);
  const auto exact = client->get_json<JsonAnswer>("big/" + std::to_string(ten_mib));
  ASSERT_TRUE(exact.has_value()) << exact.error().message;
  EXPECT_EQ(exact->value["x"].get_ref<const std::string&>().size(), ten_mib - 8);

  const SiteError too_large{"Can't reach the site: the answer is larger than 10485760 bytes", 0};
  EXPECT_EQ(client->get_json<JsonAnswer>("big/" + std::to_string(ten_mib + 1)), std::unexpected(too_large));
  EXPECT_EQ(client->get_json<JsonAnswer>("big-chunked/" + std::to_string(ten_mib + 4096)),
            std::unexpected(too_large));
}

TEST_F(SiteTransport, NobodyListening) {
  // A port that was just free on 127.0.0.1.
  WSADATA data{};
  ASSERT_EQ(WSAStartup(MAKEWORD(2, 2), &data), 0);
  const SOCKET s = ::socket(AF_INET, SOCK_STREAM, IPPROTO_TCP);
  sockaddr_in addr{};
  addr.sin_family = AF_INET;
  addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  int length = sizeof addr;
  ASSERT_EQ(::bind(s, reinterpret_cast<sockaddr*>(&addr), sizeof addr), 0);
  ASSERT_EQ(::getsockname(s, reinterpret_cast<sockaddr*>(&addr), &length), 0);
  ::closesocket(s);

  const auto answer = client_of("http://127.0.0.1:" + std::to_string(ntohs(addr.sin_port)))->get_pilot();
  ASSERT_FALSE(answer.has_value());
  EXPECT_TRUE(answer.error().message.starts_with("Can't reach the site: ")) << answer.error().message;
  EXPECT_EQ(answer.error().status, 0);
}

TEST_F(SiteTransport, CertificatesAreCheckedAgainstTheSystemStore) {
  // Signed by a throw-away authority the system does not know.
  const auto untrusted = client_of(tls)->get_pilot();
  ASSERT_FALSE(untrusted.has_value());
  EXPECT_TRUE(untrusted.error().message.starts_with("Can't reach the site: ")) << untrusted.error().message;
  EXPECT_EQ(untrusted.error().status, 0);
}

}  // namespace
}  // namespace pelmora

// WinHTTP's own threads may still be winding down when the process ends; under Wine
// their teardown once crashed a run whose tests had all passed. The program leaves
// with its result as soon as it has it, as the desktop program does.
int main(int argc, char** argv) {
  ::testing::InitGoogleTest(&argc, argv);
  const int status = RUN_ALL_TESTS();
  std::fflush(nullptr);
  std::_Exit(status);
}
