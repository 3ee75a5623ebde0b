/*
 * Drives SiteClient against test servers and compares the outcome with an expected answer or a
 * whole SiteError, message and status together. A RawHttpServer hands back literal bytes, for
 * answers that are broken or missing, while an HttpTestServer serves routes and TLS. The tests go
 * through get_from or get_pilot, and several then look at the requests the server recorded to
 * prove what was or wasn't sent. Status 0 stands for a call that gave no usable HTTP answer, even
 * if a 200 line had already come in; with an error status from the site, that code is kept.
 */
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <atomic>
#include <cstdlib>
#include <thread>

#include "api/site_client.hpp"
#include "site_result_printing.hpp"
#include "support/http_test_server.hpp"
#include "support/raw_http_server.hpp"
#include "support/site_answer_cases.hpp"

namespace pelmora {
namespace {

using namespace std::chrono_literals;
using testing::http_answer;
using testing::HttpTestServer;
using testing::RawHttpServer;
using testing::site_answer_cases;
using testing::TestCertificates;

constexpr std::size_t ten_mib = 10 * 1024 * 1024;

// A JSON value of exactly `size` bytes.
std::string json_of_size(std::size_t size) {
  // The frame {"x":" and "} takes 6 + 2 = 8 bytes, the rest is filler. Size 8 gives an empty
  // string value; below 8 the unsigned subtraction wraps round and std::string throws.
  return R"({"x":")" + std::string(size - 8, 'a') + R"("})";
}

SiteResult<JsonAnswer> get_from(const std::string& url, const TransportOptions& options = {}) {
  // A refused address makes value() throw, which fails the calling test, so callers pass an
  // address that create accepts.
  return SiteClient::create(url, "key-0123456789", options).value()->get_json<JsonAnswer>("api/v1/me");
}

TEST(SiteAddress, CheckAndNormalise) {
  struct Case {
    const char* address;
    const char* base_url;  // nullptr: refused
  };
  const Case cases[] = {
      {"  https://air.example.com///  ", "https://air.example.com/"},
      {"\u00a0https://air.example.com/va/\u2003", "https://air.example.com/va/"},
      {"http://air.example.com", "http://air.example.com/"},
      {"https://air.example.com:8443/a b", nullptr},
      {"https://air.example.com:8443/a%20b", "https://air.example.com:8443/a%20b/"},
      {"https://host://more", "https://host://more/"},
      {"air.example.com", nullptr},
      {"ftp://air.example.com", nullptr},
      {"HTTPS://air.example.com", nullptr},
      {"https://", nullptr},
      {"https:///", nullptr},
      {"https://air example.com", nullptr},
      {"https://://x", nullptr},
      {"", nullptr},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.address);
    auto client = SiteClient::create(c.address, "k");
    if (c.base_url) {
      ASSERT_TRUE(client.has_value());
      EXPECT_EQ((*client)->base_url(), c.base_url);
    } else {
      EXPECT_EQ(client.error(), (SiteError{"The site address isn't a valid URL.", 0}));
    }
  }
}

TEST(SiteFailures, ErrorAnswers) {
  // A copy, so the case added below stays within this test.
  auto cases = site_answer_cases();
  // A status line without even the space before the reason: libcurl reads it,
  // WinHTTP refuses it.
  cases.push_back({"no reason phrase at all", http_answer("HTTP/1.1 502", ""), {"HTTP 502 ", 502}});
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // The handler ignores the request and returns this case's bytes, so nothing but the answer
    // differs between cases.
    RawHttpServer server([&](const std::string&) { return c.answer; });
    testing::expect_case(get_from(server.url()), c);
  }
}

// Another web site at the address answers the pilot check with its own page for
// a missing address; the pilot learns which address was asked and what to check.
TEST(SiteFailures, APilotCheckThatFindsNoAirlineSiteSaysWhatToCheck) {
  // The body does hold an error text. For a 401 get_pilot passes such a text on, as
  // KeyNeverShowsInAMessage shows, but for this 404 it must give way to the advice about the
  // address.
  RawHttpServer server(
      [](const std::string&) { return http_answer("HTTP/1.1 404 Not Found", R"({"error":"Not found."})"); });
  // Already in normal form, with one closing slash, so base + "api/v1/me" below is the exact URL
  // that was asked. The /va/ part shows that a site in a subfolder keeps its path.
  const std::string base = server.url() + "/va/";
  const auto pilot = SiteClient::create(base, "key").value()->get_pilot();
  EXPECT_EQ(pilot,
            std::unexpected(SiteError{"No airline site answers at this address: " + base +
                                          "api/v1/me gave HTTP 404 for the pilot check. Check the address.",
                                      404}));
}

TEST(SiteFailures, ACutBodyIsReportedInLibcurlsWords) {
  RawHttpServer server([](const std::string&) {
    // Announces 100 bytes, sends the 5 of {"a": and closes, which leaves the 95 that the message
    // counts.
    return std::string("HTTP/1.1 200 OK\r\nContent-Length: 100\r\nConnection: close\r\n\r\n{\"a\":");
  });
  EXPECT_EQ(
      get_from(server.url()),
      std::unexpected(SiteError{"Can't reach the site: transfer closed with 95 bytes remaining to read", 0}));
}

TEST(SiteFailures, SilentServerTimesOut) {
  // With nullopt in place of an answer the request stays unanswered, so the timeout is what ends
  // the call.
  RawHttpServer silent([](const std::string&) { return std::nullopt; });
  TransportOptions quick;
  quick.timeout = 300ms;
  EXPECT_EQ(get_from(silent.url(), quick),
            std::unexpected(SiteError{"The site took too long to answer.", 0}));
}

TEST(SiteFailures, ABodyThatStopsComingTimesOutToo) {
  HttpTestServer server;
  std::atomic<bool> done{false};
  // The headers and the start of the body do arrive here, so this covers a limit on the whole
  // transfer and not just on the wait for a first byte.
  server.get(".*", [&](const httplib::Request&, httplib::Response& res) {
    res.set_chunked_content_provider("application/json", [&](std::size_t offset, httplib::DataSink& sink) {
      // The first call sends the 6 bytes {"id": at once. The next call comes with offset 6 and
      // waits up to 200 × 10 ms = 2 s, far beyond the client's 300 ms, unless done is set earlier.
      if (offset == 0) {
        sink.write("{\"id\":", 6);
        return true;
      }
      // the rest never comes while the client waits
      for (int i = 0; i < 200 && !done; ++i) std::this_thread::sleep_for(10ms);
      // Tells httplib to give up on the body, so the chunked answer never gets its proper end.
      return false;
    });
  });
  server.start();
  TransportOptions quick;
  quick.timeout = 300ms;
  EXPECT_EQ(get_from(server.url(), quick),
            std::unexpected(SiteError{"The site took too long to answer.", 0}));
  // Set once the result is in. The provider then leaves its loop at the next 10 ms step and
  // doesn't hold up the end of the test for the full two seconds.
  done = true;
}

TEST(SiteFailures, BodyLimitIsTenMebibytes) {
  struct Case {
    const char* name;
    std::size_t size;
    int status;
    bool chunked;
  };
  // The limit is inclusive: 10485760 bytes pass, 10485761 don't. The chunked case has no
  // Content-Length, so its excess can be noticed only by counting bytes as they arrive.
  const Case cases[] = {
      {"exactly the limit", ten_mib, 200, false},
      {"one byte over", ten_mib + 1, 200, false},
      {"over, length not announced", ten_mib + 4096, 200, true},
      {"over, with an error status", ten_mib + 1, 500, false},
  };
  HttpTestServer server;
  // One route serves all the cases: the loop points this at a case and builds the matching body
  // before it sends the request.
  const Case* current = nullptr;
  std::string body;
  server.get(".*", [&](const httplib::Request&, httplib::Response& res) {
    res.status = current->status;
    if (!current->chunked) {
      res.set_content(body, "application/json");
      return;
    }
    res.set_chunked_content_provider("application/json", [&](std::size_t offset, httplib::DataSink& sink) {
      // Sends at most 64 KiB per call. For ten_mib + 4096 bytes that is 160 full pieces, exactly
      // the limit, and a last one of 4096 that crosses it.
      const std::size_t n = std::min<std::size_t>(65536, body.size() - offset);
      sink.write(body.data() + offset, n);
      // A chunked body has no announced length, so without done() httplib would go on asking for
      // more after the last piece.
      if (offset + n == body.size()) sink.done();
      return true;
    });
  });
  server.start();
  auto client = SiteClient::create(server.url(), "key").value();
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    current = &c;
    body = json_of_size(c.size);
    auto answer = client->get_json<JsonAnswer>("big");
    // The error status outranks the size: the caller learns of the 500, not of the limit, and the
    // oversized body adds nothing to the message.
    if (c.status == 500) {
      EXPECT_EQ(answer, std::unexpected(SiteError{"HTTP 500 Internal Server Error", 500}));
    } else if (c.size <= ten_mib) {
      ASSERT_TRUE(answer.has_value()) << answer.error().message;
      // Taking off the 8 bytes of frame, 10485752 characters must come back, which shows that the
      // largest accepted body isn't cut.
      EXPECT_EQ(answer->value["x"].get_ref<const std::string&>().size(), c.size - 8);
    } else {
      EXPECT_EQ(answer, std::unexpected(
                            SiteError{"Can't reach the site: the answer is larger than 10485760 bytes", 0}));
    }
  }
}

TEST(SiteFailures, TlsTrustsOnlyKnownAuthorities) {
  const auto& certs = TestCertificates::shared();
  HttpTestServer server(certs);
  server.get("/api/v1/me", [](const httplib::Request&, httplib::Response& res) {
    res.set_content(R"({"id":7})", "application/json");
  });
  server.start();

  // With default options the test authority is unknown, so the handshake fails before any HTTP
  // status exists.
  auto untrusted = get_from(server.url());
  ASSERT_FALSE(untrusted.has_value());
  // Only the start is compared, because the rest of the text comes from the TLS library and
  // differs between builds.
  EXPECT_TRUE(untrusted.error().message.starts_with("Can't reach the site: SSL certificate problem"))
      << untrusted.error().message;
  EXPECT_EQ(untrusted.error().status, 0);

  TransportOptions trusting;
  // The same server is accepted once its authority is named, so the failure above came from trust
  // and not from the server.
  trusting.test_ca_file = certs.ca_cert.string();
  auto pilot = SiteClient::create(server.url(), "key", trusting).value()->get_pilot();
  ASSERT_TRUE(pilot.has_value()) << pilot.error().message;
  EXPECT_EQ(pilot->id, 7);
}

// Restores one environment variable when the test ends.
class ScopedEnv {
 public:
  ScopedEnv(const char* name, const std::string& value) : name_(name) {
    // Copied into a string at once, because the setenv below may invalidate the pointer that
    // getenv returned.
    if (const char* old = std::getenv(name)) old_ = old;
    ::setenv(name, value.c_str(), 1);
  }
  ~ScopedEnv() {
    // A variable that wasn't set is removed again and not left empty, since programs can tell the
    // two apart.
    if (old_)
      ::setenv(name_, old_->c_str(), 1);
    else
      ::unsetenv(name_);
  }

 private:
  // Not copied: the name must outlive the object, as a string literal does.
  const char* name_;
  // Empty when the variable wasn't set before, which is different from holding an empty string.
  std::optional<std::string> old_;
};

TEST(SiteFailures, ProxySettingsOfTheEnvironmentAreIgnored) {
  // Had the client used the proxy, it would show twice: as a 502 in the result and as a recorded
  // request.
  RawHttpServer proxy([](const std::string&) { return http_answer("HTTP/1.1 502 Proxy Says No", ""); });
  HttpTestServer site;
  site.get(".*", [](const httplib::Request&, httplib::Response& res) {
    res.set_content("{}", "application/json");
  });
  site.start();
  ScopedEnv http("http_proxy", proxy.url()), upper("HTTP_PROXY", proxy.url()), all("ALL_PROXY", proxy.url());
  // An exception list inherited from the real environment could cover the test server and bypass
  // the proxy, and the test would then pass without proving anything.
  ScopedEnv none("NO_PROXY", ""), lower_none("no_proxy", "");
  EXPECT_TRUE(get_from(site.url()).has_value());
  EXPECT_TRUE(proxy.requests().empty());
}

TEST(SiteFailures, KeyNeverShowsInAMessage) {
  const std::string key = "secret-key-0123456789";
  // Echoes the key in the reason phrase as well as in the body, the two places a message can be
  // taken from.
  RawHttpServer echo([&](const std::string&) {
    return http_answer("HTTP/1.1 401 Bad key " + key, R"({"error":"Key )" + key + R"( is unknown."})");
  });
  // The spaces and the line break around the key are trimmed, so they don't count as the control
  // characters refused in the tests below.
  auto answer = SiteClient::create(echo.url(), "  " + key + "\n").value()->get_pilot();
  EXPECT_EQ(answer, std::unexpected(SiteError{"Key *** is unknown.", 401}));
  ASSERT_EQ(echo.requests().size(), 1u);
  // The line breaks on both sides make this an exact match: the header holds the trimmed key and
  // nothing else.
  EXPECT_NE(echo.requests()[0].find("\r\nX-Api-Key: " + key + "\r\n"), std::string::npos);
}

TEST(SiteFailures, KeyWithALineBreakIsNotSent) {
  RawHttpServer server([](const std::string&) { return http_answer("HTTP/1.1 200 OK", "{}"); });
  // The break is inside the key, where trimming doesn't reach. Copied into a header as it is, it
  // would end that line and start a second header, X-Evil.
  auto answer = SiteClient::create(server.url(), "abc\r\nX-Evil: 1").value()->get_pilot();
  ASSERT_FALSE(answer.has_value());
  EXPECT_EQ(answer.error().message,
            "Can't reach the site: the Authorization header holds a control character");
  // No recorded request means that the key was refused before anything was sent.
  EXPECT_TRUE(server.requests().empty());
}

TEST(SiteFailures, KeyWithAnyControlCharacterIsNotSent) {
  struct Case {
    std::string_view name;
    std::string key;
  };
  // Bytes C2 85 are U+0085 in UTF-8. That literal is split because \x85 would otherwise take in
  // the hex digits d, e and f. The NUL case passes its length, 3 + 1 + 3 = 7, as a plain C string
  // would end after abc.
  const Case cases[] = {
      {"escape", "abc\x1b[2Jdef"},
      {"tab inside", "abc\tdef"},
      {"bell", "abc\x07"},
      {"delete", "abc\x7f"},
      {"C1 control",
       "abc\xC2\x85"
       "def"},
      {"NUL", std::string("abc\0def", 7)},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    RawHttpServer server([](const std::string&) { return http_answer("HTTP/1.1 200 OK", "{}"); });
    auto answer = SiteClient::create(server.url(), c.key).value()->get_pilot();
    ASSERT_FALSE(answer.has_value());
    EXPECT_EQ(answer.error(),
              (SiteError{"Can't reach the site: the Authorization header holds a control character", 0}));
    EXPECT_TRUE(server.requests().empty());
  }
}

TEST(SiteFailures, KeysOfFourCharactersOrMoreAreHiddenInMessages) {
  struct Case {
    std::string_view name;
    std::string key;
    std::string error;
    std::string message;
  };
  // Hiding starts at four characters, and each occurrence is replaced by itself: abcdabcd holds
  // the key twice and becomes six stars. A shorter key is left alone, so k3y still shows.
  const Case cases[] = {
      {"four characters", "k3y9", "Key k3y9 is unknown.", "Key *** is unknown."},
      {"every echo", "abcd", "abcd, abcdabcd", "***, ******"},
      {"three characters stay", "k3y", "Key k3y is unknown.", "Key k3y is unknown."},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const std::string error = c.error;
    RawHttpServer echo([&](const std::string&) {
      return http_answer("HTTP/1.1 401 Unauthorized", Json{{"error", error}}.dump());
    });
    auto answer = SiteClient::create(echo.url(), c.key).value()->get_pilot();
    EXPECT_EQ(answer, std::unexpected(SiteError{c.message, 401}));
  }
}

TEST(SiteFailures, EmptyKeyIsStillSent) {
  RawHttpServer server([](const std::string&) { return http_answer("HTTP/1.1 401 Unauthorized", ""); });
  // Three spaces trim down to an empty key, which create accepts and still sends.
  auto answer = SiteClient::create(server.url(), "   ").value()->get_pilot();
  EXPECT_EQ(answer, std::unexpected(SiteError{"HTTP 401 Unauthorized", 401}));
  ASSERT_EQ(server.requests().size(), 1u);
  const std::string request = server.requests()[0];
  // The space after Bearer stays although no key follows, while X-Api-Key below ends right after
  // its colon. libcurl drops a custom header written as a bare name and colon, so an empty one has
  // to be asked for specially.
  EXPECT_NE(request.find("\r\nAuthorization: Bearer \r\n"), std::string::npos) << request;
  EXPECT_NE(request.find("\r\nX-Api-Key:\r\n"), std::string::npos) << request;
}

}  // namespace
}  // namespace pelmora
