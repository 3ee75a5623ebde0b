/*
 * Checks which requests carry the API key when a site redirects, and how a redirected call goes
 * on. Two table tests call may_carry_api_key and encode_component directly. The others run
 * SiteClient against one or two local servers whose routes answer with redirects, then judge by
 * the result and by the requests the servers recorded. Routes are registered before a server
 * starts, and the fixture's two servers count as two origins.
 */
#include <gtest/gtest.h>

#include "api/encode_component.hpp"
#include "api/http_agent.hpp"
#include "api/site_client.hpp"
#include "site_result_printing.hpp"
#include "support/http_test_server.hpp"

namespace pelmora {
namespace {

using testing::HttpTestServer;
using testing::RecordedRequest;

// The location is sent as given, so a test can pass a path such as /moved or a full URL on the
// other server.
void redirect(httplib::Response& res, int status, const std::string& location) {
  res.status = status;
  res.set_header("Location", location);
}

// Has the signature of an httplib handler, so it can be registered as a route by itself. It
// doesn't look at the key, so a pilot also comes back from a request without one.
void answer_pilot(const httplib::Request&, httplib::Response& res) {
  res.set_content(R"({"id":1,"username":"ann"})", "application/json");
}

TEST(RedirectRules, KeyStaysWithinOneOrigin) {
  struct Case {
    const char* from;
    const char* to;
    bool keeps_key;
  };
  const Case cases[] = {
      {"https://air.example/api/v1/me", "https://air.example/elsewhere?x=1", true},
      {"https://air.example/a", "https://AIR.example:443/b", true},
      {"http://air.example:8080/a", "http://air.example:8080/b", true},
      {"http://air.example/a", "https://air.example/a", true},  // the usual upgrade to TLS
      {"http://air.example:80/a", "https://air.example:443/a", true},
      {"https://air.example/a", "http://air.example/a", false},
      {"http://air.example:8080/a", "https://air.example:8443/a", false},
      {"https://air.example/a", "https://air.example:8443/a", false},
      {"https://air.example/a", "https://evil.example/a", false},
      {"https://air.example/a", "https://air.example.evil.example/a", false},
      {"https://air.example/a", "https://air.example@evil.example/a", false},
      {"https://user@air.example/a", "https://air.example/b", true},
      {"https://[::1]:8443/a", "https://[::1]:8443/b", true},
      {"https://[::1]:8443/a", "https://[::1]/b", false},
      {"https://air.example/a", "ftp://air.example/a", false},
      {"https://air.example/a", "https://air.example:x/a", false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.from) + " -> " + c.to);
    EXPECT_EQ(may_carry_api_key(c.from, c.to), c.keeps_key);
  }
}

TEST(EncodeComponent, TrimsUpperCasesAndEscapesBytes) {
  struct Case {
    const char* text;
    const char* encoded;
  };
  // Upper-casing comes before escaping and follows Unicode: é becomes É, whose UTF-8 bytes C3 89
  // give %C3%89, and ß grows to SS. Letters, digits and - _ . ~ stay as they are.
  const Case cases[] = {
      {" egll\t", "EGLL"},
      {"k jfk", "K%20JFK"},
      {"a-b_c.d~e", "A-B_C.D~E"},
      {"x/y?z&w", "X%2FY%3FZ%26W"},
      {"straße", "STRASSE"},
      {"é", "%C3%89"},
      {"%", "%25"},
      {"", ""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text);
    EXPECT_EQ(encode_component(c.text), c.encoded);
  }
}

class Redirects : public ::testing::Test {
 protected:
  SiteResult<PilotInfo> get_pilot() { return SiteClient::create(site.url(), key).value()->get_pilot(); }

  const std::string key = "key-0123456789";
  // Atomic because the test sets it while handlers read it on httplib's own threads.
  std::atomic<int> hops = 0;
  HttpTestServer site;
  HttpTestServer other;
};

TEST_F(Redirects, SameOriginKeepsTheKeyButNotAuthorization) {
  site.get("/api/v1/me",
           [](const httplib::Request&, httplib::Response& res) { redirect(res, 302, "/moved"); });
  site.get("/moved", answer_pilot);
  site.start();
  auto pilot = get_pilot();
  ASSERT_TRUE(pilot.has_value()) << pilot.error().message;
  EXPECT_EQ(pilot->username, "ann");
  const auto requests = site.requests();
  ASSERT_EQ(requests.size(), 2u);
  // The first request carries the key in both forms. After a redirect, even within the origin,
  // Authorization is gone and X-Api-Key alone remains.
  EXPECT_EQ(requests[0].header("Authorization"), "Bearer " + key);
  EXPECT_EQ(requests[1].target, "/moved");
  EXPECT_FALSE(requests[1].has_header("Authorization"));
  EXPECT_EQ(requests[1].header("X-Api-Key"), key);
  EXPECT_EQ(requests[1].header("User-Agent"), "Pelmora/1.0");
}

TEST_F(Redirects, AnotherOriginGetsNeitherKey) {
  // url() is called when a request comes in, not when the route is registered, so the two servers
  // can refer to each other whichever starts first.
  other.get("/bounce", [this](const httplib::Request&, httplib::Response& res) {
    redirect(res, 301, site.url() + "/back");
  });
  other.start();
  site.get("/api/v1/me", [this](const httplib::Request&, httplib::Response& res) {
    redirect(res, 307, other.url() + "/bounce");
  });
  site.get("/back", answer_pilot);
  site.start();
  ASSERT_TRUE(get_pilot().has_value());
  const auto seen_by_other = other.requests();
  ASSERT_EQ(seen_by_other.size(), 1u);
  EXPECT_FALSE(seen_by_other[0].has_header("Authorization"));
  EXPECT_FALSE(seen_by_other[0].has_header("X-Api-Key"));
  // Once handed through another origin, the key does not come back on the way home.
  const auto requests = site.requests();
  // Two requests: the first call and the return from /bounce.
  ASSERT_EQ(requests.size(), 2u);
  EXPECT_FALSE(requests[1].has_header("X-Api-Key"));
}

TEST_F(Redirects, AtMostFiveInARow) {
  // Hop n leads to n + 1 until n reaches hops, so starting at hop/0 takes exactly hops redirects.
  site.get(R"(/hop/(\d+))", [this](const httplib::Request& req, httplib::Response& res) {
    const int n = std::stoi(req.matches[1]);
    if (n < hops)
      redirect(res, 302, "/hop/" + std::to_string(n + 1));
    else
      answer_pilot(req, res);
  });
  site.start();
  auto client = SiteClient::create(site.url(), key).value();
  // Five redirects, six requests in all, are still followed. With hops = 6 the sixth redirect is
  // refused, although the hop after it would have answered.
  hops = 5;
  EXPECT_TRUE(client->get_json<PilotInfo>("hop/0").has_value());
  hops = 6;
  auto answer = client->get_json<PilotInfo>("hop/0");
  ASSERT_FALSE(answer.has_value());
  EXPECT_EQ(answer.error(), (SiteError{"Can't reach the site: Too many redirects: more than 5 in a row", 0}));
}

TEST_F(Redirects, PostKeepsItsBodyOnlyFor307And308) {
  // The path names the status to redirect with, so one route covers all five codes: from/307
  // answers 307.
  site.post(R"(/from/(\d+))", [](const httplib::Request& req, httplib::Response& res) {
    redirect(res, std::stoi(req.matches[1]), "/to");
  });
  // Both /to routes name their own method in location, which tells the test how the client
  // arrived.
  site.post("/to", [](const httplib::Request&, httplib::Response& res) {
    res.set_content(R"({"location":"POST"})", "application/json");
  });
  site.get("/to", [](const httplib::Request&, httplib::Response& res) {
    res.set_content(R"({"location":"GET"})", "application/json");
  });
  site.start();
  auto client = SiteClient::create(site.url(), key).value();
  struct Case {
    int status;
    const char* method;
  };
  // After 301, 302 and 303 the POST turns into a GET without body or Content-Type. 307 and 308
  // demand the same method again, so the body has to be sent a second time.
  for (const Case c :
       {Case{301, "GET"}, Case{302, "GET"}, Case{303, "GET"}, Case{307, "POST"}, Case{308, "POST"}}) {
    SCOPED_TRACE(c.status);
    auto answer = client->post_json<TravelResult>("from/" + std::to_string(c.status), Json{{"icao", "EGLL"}});
    ASSERT_TRUE(answer.has_value()) << answer.error().message;
    EXPECT_EQ(answer->location, c.method);
    // Each call makes two requests, so the last one recorded is the one that reached /to.
    const RecordedRequest last = site.requests().back();
    // Wrapped in std::string so that the texts are compared; two const char* would compare
    // addresses.
    EXPECT_EQ(last.body, c.method == std::string("POST") ? R"({"icao":"EGLL"})" : "");
    EXPECT_EQ(last.has_header("Content-Type"), c.method == std::string("POST"));
  }
}

TEST_F(Redirects, OnlyToHttpOrHttps) {
  site.get("/api/v1/me",
           [](const httplib::Request&, httplib::Response& res) { redirect(res, 302, "file:///etc/passwd"); });
  site.start();
  auto answer = get_pilot();
  ASSERT_FALSE(answer.has_value());
  // The words after the prefix are left open. The status is 0 although a 302 did arrive, since the
  // redirect couldn't be followed.
  EXPECT_TRUE(answer.error().message.starts_with("Can't reach the site: ")) << answer.error().message;
  EXPECT_EQ(answer.error().status, 0);
}

}  // namespace
}  // namespace pelmora
