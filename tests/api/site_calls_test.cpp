/*
 * Runs a SiteClient against an HTTP server in the same process and checks both directions: the
 * method, target, headers and body the server recorded, and the value or SiteError the client made
 * of the answer. A test sets get_answer or post_answer, or adds routes of its own, and then calls
 * client(), which starts the server. Bodies are compared as text, so key order and number format
 * count as well.
 */
#include <gtest/gtest.h>

#include "api/site_client.hpp"
#include "site_result_printing.hpp"
#include "support/http_test_server.hpp"

namespace pelmora {
namespace {

using testing::HttpTestServer;
using testing::RecordedRequest;

void answer_json(httplib::Response& res, const std::string& json, int status = 200) {
  res.status = status;
  res.set_content(json, "application/json");
}

class SiteCalls : public ::testing::Test {
 protected:
  // Routes a test adds come first; anything else gets get_answer or post_answer.
  std::shared_ptr<SiteClient> client(const std::string& suffix = "",
                                     const std::string& key = "  key-0123456789 ") {
    // Only the first call adds the catch-all routes and starts the server; a later one just makes
    // another client for it. A test has to add its own routes before that call, or ".*" would come
    // ahead of them.
    if (!started_) {
      server.get(".*",
                 [this](const httplib::Request&, httplib::Response& res) { answer_json(res, get_answer); });
      server.post(".*",
                  [this](const httplib::Request&, httplib::Response& res) { answer_json(res, post_answer); });
      server.start();
    }
    started_ = true;
    // value() throws when create gives no client, so the test fails here instead of going on
    // without one.
    return SiteClient::create(server.url() + suffix, key).value();
  }

  // EXPECT_EQ does not stop the test, so with no request recorded a default one is returned rather
  // than calling front() on an empty vector. With several, the test fails but goes on with the
  // first.
  RecordedRequest only_request() const {
    auto requests = server.requests();
    EXPECT_EQ(requests.size(), 1u);
    return requests.empty() ? RecordedRequest{} : requests.front();
  }

  HttpTestServer server;
  // The handler reads this at each request, so a change made after client() counts from the next
  // call on.
  std::string get_answer = "{}";
  std::string post_answer = "{}";

 private:
  bool started_ = false;
};

// The default key has spaces around it and both key headers expect it without them. The two fields
// of PilotInfo that the answer lacks come out as nullopt.
TEST_F(SiteCalls, GetSendsTheKeyAndFixedHeaders) {
  get_answer = R"({"id":42,"username":"ann","display_name":"Ann","balance_cr":10.5})";
  auto pilot = client()->get_pilot();
  ASSERT_TRUE(pilot.has_value()) << pilot.error().message;
  EXPECT_EQ(*pilot, (PilotInfo{42, "ann", "Ann", 10.5, std::nullopt, std::nullopt}));

  const auto req = only_request();
  EXPECT_EQ(req.method, "GET");
  EXPECT_EQ(req.target, "/api/v1/me");
  EXPECT_EQ(req.header("Authorization"), "Bearer key-0123456789");
  EXPECT_EQ(req.header("X-Api-Key"), "key-0123456789");
  EXPECT_EQ(req.header("Accept"), "application/json");
  EXPECT_EQ(req.header("User-Agent"), "Pelmora/1.0");
  EXPECT_FALSE(req.has_header("Content-Type"));
  EXPECT_FALSE(req.has_header("Expect"));
  EXPECT_EQ(req.body, "");
}

// Codes are trimmed, put in upper case and then percent-encoded: "k jfk " becomes "K JFK" and goes
// out as K%20JFK. Upper case covers more than ASCII, so ß turns into SS.
TEST_F(SiteCalls, PathsKeepTheSubPathAndEncodeCodes) {
  struct Case {
    const char* name;
    std::function<bool(SiteClient&)> call;
    const char* target;
  };
  const Case cases[] = {
      {"assignments", [](SiteClient& c) { return c.get_assignments().has_value(); },
       "/va/api/v1/assignments?all=1"},
      {"fleet, lower case with a leading space",
       [](SiteClient& c) { return c.get_fleet(" egll").has_value(); }, "/va/api/v1/fleet?at=EGLL"},
      {"fleet, space inside", [](SiteClient& c) { return c.get_fleet("k jfk ").has_value(); },
       "/va/api/v1/fleet?at=K%20JFK"},
      {"airport, lower case with spaces", [](SiteClient& c) { return c.get_airport("  lfpg ").has_value(); },
       "/va/api/v1/airports/LFPG"},
      {"airport, space and non-ASCII", [](SiteClient& c) { return c.get_airport("x ß").has_value(); },
       "/va/api/v1/airports/X%20SS"},
  };
  // The three trailing slashes shrink to one, which leaves /va/ as the prefix of each target in
  // the table.
  auto site = client("/va///");
  EXPECT_EQ(site->base_url(), server.url() + "/va/");
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // The default answer {} is enough for these calls to succeed, so the target is what is really
    // tested.
    EXPECT_TRUE(c.call(*site));
    EXPECT_EQ(server.requests().back().target, c.target);
  }
}

// Unlike the airport and fleet lookups, travel leaves the spaces and lower case of the code alone.
// The answer may give an amount as a string: "900" is read as 900.0.
TEST_F(SiteCalls, TravelSendsTheCodeAsGiven) {
  post_answer = R"({"location":"EGLL","balance_cr":"900","fare":100})";
  auto trip = client()->travel(" egll ");
  ASSERT_TRUE(trip.has_value()) << trip.error().message;
  EXPECT_EQ(*trip, (TravelResult{"EGLL", 900.0, 100.0}));
  const auto req = only_request();
  EXPECT_EQ(req.method, "POST");
  EXPECT_EQ(req.target, "/api/v1/travel");
  EXPECT_EQ(req.header("Content-Type"), "application/json");
  EXPECT_EQ(req.body, R"({"icao":" egll "})");
}

TEST_F(SiteCalls, StartFlightBodies) {
  struct Case {
    const char* name;
    FlightPlan plan;
    const char* body;
  };
  // Both plans carry 150 passengers and 5000 kg, but only the load that fits the traffic type is
  // sent: the passenger plan has cargo_kg 0, the cargo plan pax 0. A blank flight number and empty
  // optionals are left out of the body, not sent as null or "".
  const Case cases[] = {
      {"passenger plan with every optional",
       {"PM12", "EGLL", "LFPG", "A320 \"neo\"", false, 150, 5000, 55, 77, 9},
       R"({"aircraft":"A320 \"neo\"","arr":"LFPG","assignment_id":77,"cargo_kg":0,"dep":"EGLL","fleet_id":9,)"
       R"("flight_number":"PM12","pax":150,"planned_minutes":55,"sim":"msfs","traffic_type":"passenger"})"},
      {"cargo plan, blank flight number, no optionals",
       {"   ", "egll ", "LFPG", "B744F", true, 150, 5000, std::nullopt, std::nullopt, std::nullopt},
       R"({"aircraft":"B744F","arr":"LFPG","cargo_kg":5000,"dep":"egll ","pax":0,"sim":"msfs",)"
       R"("traffic_type":"cargo"})"},
  };
  post_answer = R"({"flight_id":"17"})";
  auto site = client();
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    auto id = site->start_flight(c.plan, "msfs");
    ASSERT_TRUE(id.has_value()) << id.error().message;
    // The answer has the id as the string "17", and it is still read as a number.
    EXPECT_EQ(*id, 17);
    EXPECT_EQ(server.requests().back().target, "/api/v1/flights");
    EXPECT_EQ(server.requests().back().body, c.body);
  }
}

TEST_F(SiteCalls, StartFlightWithoutAUsableIdIsUnexpectedWithStatus200) {
  server.post("/api/v1/flights", [this](const httplib::Request&, httplib::Response& res) {
    answer_json(res, post_answer, 201);
  });
  auto site = client();
  // JSON without a usable id: a float, a string with a leading space, and no field at all. The
  // error then has status 200 although the route answers 201; the text further down that is not
  // JSON keeps the 201.
  for (const char* answer : {R"({"flight_id":17.0})", R"({"flight_id":" 17"})", "{}"}) {
    SCOPED_TRACE(answer);
    post_answer = answer;
    EXPECT_EQ(site->start_flight(FlightPlan{}, "xplane"),
              std::unexpected(SiteError{unexpected_answer_text, 200}));
  }
  post_answer = "not json";  // not even a JSON value: the answer's own status
  EXPECT_EQ(site->start_flight(FlightPlan{}, "xplane"),
            std::unexpected(SiteError{unexpected_answer_text, 201}));
}

// Each point has its index as t, so the first t of a batch tells where in the track that batch
// starts.
std::vector<Position> track(std::size_t n) {
  std::vector<Position> points(n);
  for (std::size_t i = 0; i < n; ++i) points[i].t = static_cast<std::int64_t>(i);
  return points;
}

TEST_F(SiteCalls, PositionsGoInBatchesOf400) {
  std::vector<std::size_t> batch_sizes;
  std::vector<std::int64_t> first_t;
  server.post("/api/v1/flights/-3/positions", [&](const httplib::Request& req, httplib::Response& res) {
    const Json body = Json::parse(req.body);
    batch_sizes.push_back(body["points"].size());
    first_t.push_back(body["points"][0]["t"].get<std::int64_t>());
    answer_json(res, "{}");
  });
  auto site = client();
  // 950 points make 400 + 400 + 150, starting at t 0, 400 and 800. The negative flight id goes
  // into the path as it is.
  ASSERT_TRUE(site->upload_positions(-3, track(950)).has_value());
  EXPECT_EQ(batch_sizes, (std::vector<std::size_t>{400, 400, 150}));
  EXPECT_EQ(first_t, (std::vector<std::int64_t>{0, 400, 800}));

  ASSERT_TRUE(site->upload_positions(-3, {}).has_value());
  EXPECT_EQ(server.requests().size(), 3u);  // nothing sent for an empty track
}

TEST_F(SiteCalls, PositionBatchFailureStopsTheRest) {
  int calls = 0;
  server.post("/api/v1/flights/8/positions", [&](const httplib::Request&, httplib::Response& res) {
    ++calls;
    if (calls == 2)
      answer_json(res, R"({"error":"Flight is closed."})", 409);
    else
      answer_json(res, "{}");
  });
  // 950 points would need three batches. The second is answered with 409, so the third is never
  // sent and the caller gets the server's own text and status. The first was accepted by then, so
  // an error does not mean that nothing arrived.
  EXPECT_EQ(client()->upload_positions(8, track(950)), std::unexpected(SiteError{"Flight is closed.", 409}));
  EXPECT_EQ(calls, 2);
}

TEST_F(SiteCalls, PositionBodyBytes) {
  // The values follow the order of the fields: after lat and lon come altitude, ground speed,
  // indicated airspeed, vertical speed and heading. The numbers all differ, so two swapped fields
  // would show in the body.
  Position p{1714550400, 51.4775, -0.461389, 3500, 180, 175, -700, 270, "climb", false};
  ASSERT_TRUE(client()->upload_positions(5, {p}).has_value());
  const auto req = only_request();
  EXPECT_EQ(req.target, "/api/v1/flights/5/positions");
  EXPECT_EQ(req.body,
            R"({"points":[{"alt_ft":3500,"gs_kts":180,"hdg":270,"ias_kts":175,"lat":51.4775,"lon":-0.461389,)"
            R"("on_ground":false,"phase":"climb","t":1714550400,"vs_fpm":-700}]})");
}

TEST_F(SiteCalls, FinishAndCancel) {
  post_answer = R"({"flight_id":12,"approved":true,"reasons":[],"score":90,"revenue_cr":"1000.5",)"
                R"("report_url":"/flights/12"})";
  const Json report = {{"landing_fpm", -180}, {"remarks", "smooth"}, {"fuel_used_kg", 1234.5}};
  auto site = client();
  auto filed = site->finish_flight(12, report);
  ASSERT_TRUE(filed.has_value()) << filed.error().message;
  // revenue_cr arrives as a string and is read as 1000.5; the two amounts missing from the answer
  // become 0.0.
  EXPECT_EQ(*filed, (FinishResult{12, true, {}, 90, 1000.5, 0.0, 0.0, "/flights/12"}));
  EXPECT_EQ(server.requests().back().target, "/api/v1/flights/12/finish");
  EXPECT_EQ(server.requests().back().body,
            R"({"fuel_used_kg":1234.5,"landing_fpm":-180,"remarks":"smooth"})");

  // An empty array passes, so the answer to a cancel need not be an object. Text that is not JSON
  // is an error even with status 200.
  post_answer = "[]";
  ASSERT_TRUE(site->cancel_flight(12).has_value());
  EXPECT_EQ(server.requests().back().target, "/api/v1/flights/12/cancel");
  EXPECT_EQ(server.requests().back().body, "{}");

  post_answer = "cancelled";
  EXPECT_EQ(site->cancel_flight(12), std::unexpected(SiteError{unexpected_answer_text, 200}));
}

TEST_F(SiteCalls, AirportUnknownToTheSiteIsNoRecord) {
  server.get("/api/v1/airports/ZZZZ", [](const httplib::Request&, httplib::Response& res) {
    answer_json(res, R"({"error":"Unknown airport."})", 404);
  });
  server.get("/api/v1/airports/EGLL", [](const httplib::Request&, httplib::Response& res) {
    answer_json(res, R"({"icao":"EGLL","name":"Heathrow","lat":51.47,"lon":-0.45})");
  });
  server.get("/api/v1/airports/BOOM", [](const httplib::Request&, httplib::Response& res) {
    answer_json(res, R"({"error":"Database down."})", 500);
  });
  auto site = client();
  using AirportAnswer = SiteResult<std::optional<AirportInfo>>;
  // A 404 here is a successful call with an empty optional, while a 500 is an error. Callers must
  // check the result first and then the optional inside it. The routes match because the code is
  // put in upper case before it is sent.
  EXPECT_EQ(site->get_airport("zzzz"), AirportAnswer(std::nullopt));
  EXPECT_EQ(site->get_airport("egll"), AirportAnswer(AirportInfo{"EGLL", "Heathrow", 51.47, -0.45}));
  EXPECT_EQ(site->get_airport("boom"), std::unexpected(SiteError{"Database down.", 500}));
}

TEST_F(SiteCalls, ConnectionIsReusedAndSharedByThreads) {
  auto site = client();
  ASSERT_TRUE(site->get_json<JsonAnswer>("a").has_value());
  ASSERT_TRUE(site->get_json<JsonAnswer>("b").has_value());
  const auto requests = server.requests();
  // remote_port is the client's end of the connection, so equal ports mean that the second request
  // went over the connection of the first.
  EXPECT_EQ(requests[0].remote_port, requests[1].remote_port);

  std::vector<std::thread> threads;
  std::atomic<int> failures = 0;
  for (int t = 0; t < 4; ++t) {
    // Four threads make 25 calls each on the one client, 100 in all. They count failures together,
    // hence the atomic, and it is read only after all of them have been joined.
    threads.emplace_back([&] {
      for (int i = 0; i < 25; ++i) {
        if (!site->get_pilot()) ++failures;
      }
    });
  }
  for (auto& t : threads) t.join();
  EXPECT_EQ(failures, 0);
}

}  // namespace
}  // namespace pelmora
