/*
 * Each fixture test runs an AirlineSite on a loopback port and speaks HTTP to it through httplib,
 * so routing, key checks, JSON parsing and status codes are tested together. The fixture sets up a
 * fresh site from fixed demo data, and small helpers build request bodies that a test then spoils
 * in one place. A test checks the answer first and then the site's own side: data() for the
 * pilot's balance and place, received() for what the site recorded. A flight must be started to
 * get its id before positions, finish or cancel can be sent for it.
 */
#include "airline_site.hpp"

#include <gtest/gtest.h>
#include <httplib.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <limits>
#include <memory>
#include <thread>

#include "core/numbers.hpp"
#include "support/temp_folder.hpp"
#include "track_builder.hpp"

namespace pelmora::airline_site {
namespace {

using testing::points_json;
using testing::straight_flight;

// One HTTP answer, both as text and parsed. Without an answer it keeps status 0, which matches no
// expected status, so the test's own checks fail as well.
struct Reply {
  int status = 0;
  std::string text;
  std::string content_type;
  Json body;  // null when the answer is not JSON
};

// The default headers of get and post. Passing {} instead sends no key, as the tests do for the
// report page and the admin routes.
httplib::Headers with_key() {
  return {{"Authorization", "Bearer demo-key"}};
}

// Holds a running site and a client for it. Both are made anew for each test, so flight ids start
// at 1 and the balance at 25,000 every time.
class AirlineSiteTest : public ::testing::Test {
 protected:
  void SetUp() override { start(make_demo_data("2026-12-14")); }

  // Also called inside a test to swap in a site with other data; client must then be replaced too,
  // since the new site has its own port. It returns void because ASSERT_TRUE needs that, and a
  // failure during SetUp makes gtest skip the test body.
  void start(SiteData data) {
    site = std::make_unique<AirlineSite>("demo-key", std::move(data));
    ASSERT_TRUE(site->listen());
    client = std::make_unique<httplib::Client>("127.0.0.1", site->bound_port());
    // The time limits turn a site that hangs into a failed request instead of a test run that
    // never ends.
    client->set_connection_timeout(5);
    client->set_read_timeout(5);
  }

  Reply get(const std::string& path, const httplib::Headers& headers = with_key()) {
    return reply(client->Get(path, headers));
  }
  Reply post(const std::string& path, const std::string& body, const httplib::Headers& headers = with_key()) {
    return reply(client->Post(path, headers, body, "application/json"));
  }
  // Sends the right key and takes no other headers: a test that wants different ones has to pass
  // the body as text to the overload above.
  Reply post(const std::string& path, const Json& body) { return post(path, to_compact_json(body)); }

  // Reports a missing answer with ADD_FAILURE, which doesn't end the test and so can be used in a
  // function that returns a value.
  static Reply reply(const httplib::Result& result) {
    if (!result) {
      ADD_FAILURE() << "no answer: " << httplib::to_string(result.error());
      return {};
    }
    Reply r{result->status, result->body, result->get_header_value("Content-Type"), nullptr};
    // HTML pages and raw error texts don't parse; they leave body null and are checked through
    // text.
    if (auto json = parse_json(result->body)) r.body = *json;
    return r;
  }

  // Dereferences the lookup unchecked, so the code must be in the demo data. The reference points
  // into demo and lasts as long as the fixture.
  const Airport& airport(const char* icao) const { return *demo.find_airport(icao); }

  // A start the site accepts: assignment 101 flies EGLL to LFPG and the pilot begins at EGLL. The
  // tags in the aircraft's name are there for the report page, which must escape them. Changing
  // only assignment_id makes the route disagree with the assignment.
  Json start_body(std::int32_t assignment_id = 101) const {
    return Json{{"aircraft", "Airbus A320 <b>G-NWVA</b>"},
                {"arr", "LFPG"},
                {"assignment_id", assignment_id},
                {"cargo_kg", 0},
                {"dep", "EGLL"},
                {"fleet_id", 1},
                {"flight_number", "NW101"},
                {"pax", 150},
                {"sim", "xplane"},
                {"traffic_type", "passenger"}};
  }

  // A report that is approved with score 100 when the track is good: every flag has its harmless
  // value, so a test can spoil just one. The final position is that of LFPG, where start_body's
  // flight ends.
  static Json finish_body(const Json& points, int fpm = -250) {
    return Json{{"block_off", 1'700'000'000},
                {"block_on", 1'700'003'000},
                {"fuel_used_kg", 2450.5},
                {"sim", "xplane"},
                {"landing", {{"fpm", fpm}, {"g", 1.21}, {"pitch", 3.4}}},
                {"flags",
                 {{"slew_used", false},
                  {"max_sim_rate", 1.0},
                  {"sim_rate_seconds", 0},
                  {"time_skipped_seconds", 0},
                  {"speed_below_10k_seconds", 0},
                  {"overspeed_seconds", 0},
                  {"stall_count", 0},
                  {"crashed", false}}},
                {"final", {{"lat", 49.0097}, {"lon", 2.5479}}},
                {"points", points}};
  }

  // Returns 0 when the start is refused or the answer has no id; the failure is recorded, but the
  // test goes on.
  std::int32_t start_flight(const Json& body) {
    const Reply r = post("/api/v1/flights", body);
    EXPECT_EQ(r.status, 200) << r.text;
    return r.body.value("flight_id", 0);
  }

  std::string flight_path(std::int32_t id, const char* call) const {
    return "/api/v1/flights/" + std::to_string(id) + "/" + call;
  }

  // The test's own copy for expected values, made with the same day as the site's. It stays as it
  // was while the site moves its pilot and changes the balance.
  SiteData demo = make_demo_data("2026-12-14");
  std::unique_ptr<AirlineSite> site;
  std::unique_ptr<httplib::Client> client;
};

// Tries both headers that can carry the key. One right header is enough, even beside a wrong one,
// and the match must be exact: "demo-key2" begins with the right key and is still refused.
TEST_F(AirlineSiteTest, AcceptsOnlyTheRightKeyInEitherHeader) {
  struct Case {
    const char* name;
    httplib::Headers headers;
    int status;
  };
  const Case cases[] = {
      {"no key", {}, 401},
      {"wrong bearer", {{"Authorization", "Bearer nope"}}, 401},
      {"wrong X-Api-Key", {{"X-Api-Key", "nope"}}, 401},
      {"key without Bearer", {{"Authorization", "demo-key"}}, 401},
      {"another key's prefix", {{"X-Api-Key", "demo-key2"}}, 401},
      {"bearer", {{"Authorization", "Bearer demo-key"}}, 200},
      {"X-Api-Key", {{"X-Api-Key", "demo-key"}}, 200},
      {"wrong bearer, right X-Api-Key", {{"Authorization", "Bearer nope"}, {"X-Api-Key", "demo-key"}}, 200},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const Reply r = get("/api/v1/me", c.headers);
    EXPECT_EQ(r.status, c.status);
    if (c.status == 401) {
      EXPECT_EQ(r.body, Json({{"error", "Invalid API key."}}));
    }
  }
  // The same body starts a flight when the key is sent, so the 401 comes from the missing key
  // alone, and the refused start must leave no record.
  EXPECT_EQ(post("/api/v1/flights", to_compact_json(start_body()), {}).status, 401);
  EXPECT_TRUE(site->received().started.empty());
}

// Compares whole JSON records, so a field that is added, dropped or renamed fails here, not only a
// wrong value.
TEST_F(AirlineSiteTest, PilotAirportsAndFleetAnswerTheRecordsTheClientReads) {
  EXPECT_EQ(get("/api/v1/me").body, Json::parse(R"({"id":1,"username":"demo","display_name":"Demo Pilot",
      "balance_cr":25000.0,"current_icao":"EGLL","airline":"Northwind Virtual"})"));

  EXPECT_EQ(get("/api/v1/airports/EGLL").body,
            Json::parse(R"({"icao":"EGLL","name":"London Heathrow","lat":51.47,"lon":-0.4543})"));
  // Airport codes are trimmed and put in upper case before the lookup: "%20lfpg" arrives as "
  // lfpg" and finds LFPG.
  EXPECT_EQ(get("/api/v1/airports/%20lfpg").body.value("icao", ""), "LFPG");
  const Reply unknown = get("/api/v1/airports/XXXX");
  EXPECT_EQ(unknown.status, 404);
  EXPECT_EQ(unknown.body, Json({{"error", "Unknown airport XXXX."}}));

  const Reply fleet = get("/api/v1/fleet?at=%20egll");
  ASSERT_EQ(fleet.status, 200);
  EXPECT_EQ(fleet.body["at"], "EGLL");
  ASSERT_EQ(fleet.body["aircraft"].size(), 4u);
  EXPECT_EQ(fleet.body["aircraft"][0], Json::parse(R"({"id":1,"registration":"G-NWVA","type":"Airbus A320",
      "icao":"A320","seats":180,"cargo_kg":3000,"own":false})"));
  EXPECT_EQ(get("/api/v1/fleet?at=LFPG").body["aircraft"].size(), 1u);
  // An airport with no aircraft, even an unknown one, gives an empty list, while leaving out "at"
  // altogether is an error.
  EXPECT_EQ(get("/api/v1/fleet?at=ZZZZ").body["aircraft"], Json::array());
  EXPECT_EQ(get("/api/v1/fleet").status, 422);
}

// With all=1 the list includes flights already flown. The pilot is at EGLL, so "here" must be true
// just for departures from there, and only the others cost a fare.
TEST_F(AirlineSiteTest, AssignmentsListTodaysFlightsHereAndAway) {
  const Reply all = get("/api/v1/assignments?all=1");
  ASSERT_EQ(all.status, 200);
  EXPECT_EQ(all.body["day"], "2026-12-14");
  EXPECT_EQ(all.body["location"], "EGLL");
  const Json& list = all.body["assignments"];
  ASSERT_EQ(list.size(), demo.assignments.size());
  int flown = 0, military = 0, cargo = 0, away = 0;
  for (const auto& a : list) {
    SCOPED_TRACE(a.dump());
    for (const char* key :
         {"id", "fleet_id", "registration", "aircraft", "dep", "arr", "dep_name", "arr_name", "rank",
          "military", "distance_nm", "pax", "cargo_kg", "status", "here", "away_nm", "fare"}) {
      EXPECT_TRUE(a.contains(key)) << key;
    }
    // Each comparison gives true or false, which adds 1 or 0 to its counter.
    flown += a["status"] == "flown";
    military += a["military"] == true;
    cargo += a["cargo_kg"].get<int>() > 0;
    EXPECT_EQ(a["here"], a["dep"] == "EGLL");
    if (a["here"] == false) {
      ++away;
      EXPECT_GT(a["fare"].get<double>(), 0.0);
    } else {
      EXPECT_EQ(a["fare"], 0.0);
    }
  }
  EXPECT_EQ(flown, 1);
  EXPECT_EQ(military, 1);
  EXPECT_GE(cargo, 2);
  EXPECT_GE(away, 3);

  // Picked by position, so the id is asserted first: with another order in the demo data the
  // figures below would belong to a different flight.
  const Json paris = list[4];
  ASSERT_EQ(paris["id"], 105);
  EXPECT_NEAR(paris["away_nm"].get<double>(), 187.3, 0.05);
  // 0.25 × 187.3 is 46.8, which with the 60 makes 106.8 and rounds to 107.
  EXPECT_EQ(paris["fare"], 107.0);  // 60 + 0.25 per nm, rounded

  // Without all=1 the one flown assignment is left out, hence one fewer.
  const Reply open = get("/api/v1/assignments");
  EXPECT_EQ(open.body["assignments"].size(), demo.assignments.size() - 1);
}

// The fare is the one the assignment list quotes for LFPG: 25,000 − 107 leaves 24,893. After the
// trip "here" changes sides, so the flight from EGLL is now away and the one from LFPG costs
// nothing to reach.
TEST_F(AirlineSiteTest, TravelChargesTheFareAndMovesThePilot) {
  const Reply ticket = post("/api/v1/travel", Json{{"icao", " lfpg"}});
  ASSERT_EQ(ticket.status, 200) << ticket.text;
  EXPECT_EQ(ticket.body, Json::parse(R"({"location":"LFPG","balance_cr":24893.0,"fare":107.0})"));
  const Json me = get("/api/v1/me").body;
  EXPECT_EQ(me["current_icao"], "LFPG");
  EXPECT_EQ(me["balance_cr"], 24893.0);
  const Json list = get("/api/v1/assignments?all=1").body["assignments"];
  EXPECT_EQ(list[0]["here"], false);  // EGLL to LFPG
  EXPECT_EQ(list[4]["here"], true);   // LFPG to LEMD
  EXPECT_EQ(list[4]["fare"], 0.0);

  // A ticket to where the pilot already is succeeds and is free, without the base price of 60.
  EXPECT_EQ(post("/api/v1/travel", Json{{"icao", "LFPG"}}).body["fare"], 0.0);
  const Reply unknown = post("/api/v1/travel", Json{{"icao", "XXXX"}});
  EXPECT_EQ(unknown.status, 404);
  EXPECT_EQ(unknown.body["error"], "Unknown airport XXXX.");
}

TEST_F(AirlineSiteTest, TravelWithoutEnoughCreditsIsRefused) {
  SiteData poor = make_demo_data("2026-12-14");
  // 50 is less than the base price of 60, so no trip to another airport can be paid for.
  poor.pilot.balance_cr = 50.0;
  start(std::move(poor));
  const Reply r = post("/api/v1/travel", Json{{"icao", "KJFK"}});
  EXPECT_EQ(r.status, 402);
  EXPECT_EQ(r.body["error"],
            "Not enough credits: the ticket to KJFK costs 808 Cr and your balance is 50 Cr.");
  // A refusal must change neither the place nor the balance.
  EXPECT_EQ(site->data().pilot.current_icao, "EGLL");
  EXPECT_EQ(site->data().pilot.balance_cr, 50.0);
}

// Follows one flight from start through two uploads to the report, then checks the pay, the moved
// pilot and aircraft, the site's records, a repeated filing and the HTML page.
TEST_F(AirlineSiteTest, FullFlightIsScoredPaidAndReported) {
  const Json body = start_body();
  const std::int32_t id = start_flight(body);
  ASSERT_EQ(id, 1);

  const auto track = straight_flight(airport("EGLL"), airport("LFPG"), 12);
  const Json points = points_json(track);
  // Points 0 to 5 go up first, then 6 to 9, and the report carries 9 to the end, so point 9
  // arrives twice.
  const Json first(points.begin(), points.begin() + 6);
  const Json second(points.begin() + 6, points.begin() + 10);
  Json filed(points.begin() + 9, points.end());  // one point resent after a lost answer
  EXPECT_EQ(post(flight_path(id, "positions"), Json{{"points", first}}).status, 200);
  EXPECT_EQ(post(flight_path(id, "positions"), Json{{"points", second}}).status, 200);

  const Reply finish = post(flight_path(id, "finish"), finish_body(filed));
  ASSERT_EQ(finish.status, 200) << finish.text;
  const Json& result = finish.body;
  // The expected distance comes from the whole track taken once: neither the split over three
  // requests nor the point sent twice may change it.
  const double distance = round_decimals(track_distance_nm(merge_track({}, track)), 1);
  // 150 passengers at 0.12 per nm, with a bonus of a quarter of the already rounded sum. For 187.3
  // nm that is 3371.4, so 3371, and a bonus of 842.75, so 843.
  const double earned = round_half_away(distance * 150 * 0.12);
  const double bonus = round_half_away(earned * 0.25);
  EXPECT_EQ(result, Json({{"flight_id", 1},
                          {"approved", true},
                          {"reasons", Json::array()},
                          {"score", 100},
                          {"revenue_cr", earned + bonus},
                          {"distance_nm", distance},
                          {"bonus_cr", bonus},
                          {"report_url", "/flights/1/report"}}));

  // A copy taken after the first filing, against which the balance is compared once the report has
  // gone a second time.
  const SiteData after = site->data();
  EXPECT_EQ(after.pilot.balance_cr, 25000.0 + earned + bonus);
  EXPECT_EQ(after.pilot.current_icao, "LFPG");
  EXPECT_EQ(get("/api/v1/assignments?all=1").body["assignments"][0]["status"], "flown");
  EXPECT_EQ(get("/api/v1/fleet?at=LFPG").body["aircraft"].size(), 2u);  // G-NWVA came along

  const Received received = site->received();
  ASSERT_EQ(received.started.size(), 1u);
  // The start body must be recorded exactly as sent, and each batch of points separately and in
  // order.
  EXPECT_EQ(received.started[0].body, body);
  ASSERT_EQ(received.positions.size(), 2u);
  EXPECT_EQ(received.positions[0].points, first);
  EXPECT_EQ(received.positions[1].points, second);
  ASSERT_EQ(received.finished.size(), 1u);
  EXPECT_EQ(received.finished[0].result, result);

  // Filing again (the first answer lost) gives the same result and pays nothing more.
  EXPECT_EQ(post(flight_path(id, "finish"), finish_body(filed)).body, result);
  EXPECT_EQ(site->data().pilot.balance_cr, after.pilot.balance_cr);
  // A filed flight takes no more positions, although filing it again is answered.
  EXPECT_EQ(post(flight_path(id, "positions"), Json{{"points", first}}).status, 409);

  // Fetched without a key: the page opens from a plain link, unlike the API routes.
  const Reply page = get("/flights/1/report", {});
  EXPECT_EQ(page.status, 200);
  EXPECT_EQ(page.content_type, "text/html; charset=utf-8");
  for (const char* text :
       {"Flight 1 report", "Approved", "EGLL (London Heathrow) → LFPG (Paris Charles de Gaulle)",
        "Airbus A320 &lt;b&gt;G-NWVA&lt;/b&gt;", "-250 fpm, 1.21 G", "Score</th><td>100"}) {
    EXPECT_NE(page.text.find(text), std::string::npos) << text;
  }
  // The check above finds the escaped name; this one makes sure the raw tag isn't on the page as
  // well.
  EXPECT_EQ(page.text.find("<b>G-NWVA"), std::string::npos);
  EXPECT_EQ(get("/flights/9/report", {}).status, 404);
}

// Slew is the only thing wrong, so it must be the only reason given. The filing itself succeeds
// with 200: a rejected flight is a result, not an error. No positions were uploaded before, so the
// whole track comes with the report.
TEST_F(AirlineSiteTest, RejectedFlightPaysNothingAndLeavesThePilotWhereTheyWere) {
  const std::int32_t id = start_flight(start_body());
  Json report = finish_body(points_json(straight_flight(airport("EGLL"), airport("LFPG"), 5)));
  report["flags"]["slew_used"] = true;
  const Reply r = post(flight_path(id, "finish"), report);
  ASSERT_EQ(r.status, 200);
  EXPECT_EQ(r.body["approved"], false);
  EXPECT_EQ(r.body["reasons"], Json::array({"Slew mode was used."}));
  EXPECT_EQ(r.body["revenue_cr"], 0.0);
  const SiteData after = site->data();
  EXPECT_EQ(after.pilot.balance_cr, 25000.0);
  EXPECT_EQ(after.pilot.current_icao, "EGLL");
  EXPECT_EQ(get("/api/v1/assignments?all=1").body["assignments"][0]["status"], "open");
}

TEST_F(AirlineSiteTest, AssignmentFlightsMustBeOpenAndStartWhereThePilotIs) {
  struct Case {
    const char* name;
    std::function<void(Json&)> change;
    int status;
    const char* error;
  };
  // Each case is wrong in one respect. 105 and 104 also get their own route, or the route check
  // could answer first; 102 keeps LFPG on purpose. What clashes with the site's state gives 409,
  // and what is wrong in the request itself gives 422.
  const Case cases[] = {
      {"pilot elsewhere",
       [](Json& b) {
         b["assignment_id"] = 105;
         b["dep"] = "LFPG";
         b["arr"] = "LEMD";
       },
       409, "You're at EGLL, but Assignment 105 departs from LFPG. Travel there first."},
      {"another route", [](Json& b) { b["assignment_id"] = 102; }, 422, "Assignment 102 is EGLL to EGKK."},
      {"already flown",
       [](Json& b) {
         b["assignment_id"] = 104;
         b["arr"] = "EHAM";
       },
       409, "Assignment 104 has already been flown."},
      {"unknown assignment", [](Json& b) { b["assignment_id"] = 999; }, 422, "Unknown assignment 999."},
      {"unknown aircraft", [](Json& b) { b["fleet_id"] = 999; }, 422, "Unknown fleet aircraft 999."},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    Json body = start_body();
    c.change(body);
    const Reply r = post("/api/v1/flights", body);
    EXPECT_EQ(r.status, c.status);
    EXPECT_EQ(r.body, Json({{"error", c.error}}));
  }
  Json free_flight = start_body();
  free_flight.erase("assignment_id");
  free_flight["dep"] = "ZZZZ";  // free flights may start anywhere, known or not
  // Id 1 also shows that the refused starts above used up no flight ids.
  EXPECT_EQ(start_flight(free_flight), 1);
}

// Cancelling twice succeeds both times, so a client that lost the first answer can repeat it.
// Positions and a report get 409 afterwards, even with an empty list of points.
TEST_F(AirlineSiteTest, CancelledFlightTakesNothingMore) {
  const std::int32_t id = start_flight(start_body());
  EXPECT_EQ(post(flight_path(id, "cancel"), Json::object()).status, 200);
  EXPECT_EQ(post(flight_path(id, "cancel"), Json::object()).status, 200);
  EXPECT_EQ(post(flight_path(id, "positions"), Json{{"points", Json::array()}}).status, 409);
  const Reply finish = post(flight_path(id, "finish"), finish_body(Json::array()));
  EXPECT_EQ(finish.status, 409);
  EXPECT_EQ(finish.body["error"], "Flight 1 was cancelled.");
  // Recorded once, although two cancels were answered with 200.
  EXPECT_EQ(site->received().cancelled, std::vector<std::int32_t>{id});
  // The assignment stays open for another try.
  EXPECT_EQ(start_flight(start_body()), 2);
}

// Arms outages in two ways, by a FailRule in code and by JSON to the admin route, and checks that
// each ends when it should: by count, by default after one request, or by clearing.
TEST_F(AirlineSiteTest, FailsOnDemandThroughTheClassAndTheAdminRoute) {
  const std::int32_t id = start_flight(start_body());
  // Status and error text are left at their defaults, which the first refusal shows to be 503 and
  // the maintenance message.
  FailRule rule;
  rule.path = "positions";
  rule.count = 2;
  site->fail(rule);
  const Json batch{{"points", points_json(straight_flight(airport("EGLL"), airport("LFPG"), 2))}};
  const Reply down = post(flight_path(id, "positions"), batch);
  EXPECT_EQ(down.status, 503);
  EXPECT_EQ(down.body["error"], "The site is down for maintenance. Try again later.");
  // This request falls between the two refusals and must not use up one of them: the next upload
  // is still refused.
  EXPECT_EQ(get("/api/v1/me").status, 200);  // other routes unaffected
  EXPECT_EQ(post(flight_path(id, "positions"), batch).status, 503);
  EXPECT_EQ(post(flight_path(id, "positions"), batch).status, 200);
  // Refused uploads don't count as received positions, but the request log keeps them with the
  // status they got.
  const Received received = site->received();
  EXPECT_EQ(received.positions.size(), 1u);
  std::vector<int> statuses;
  for (const auto& r : received.requests) {
    if (r.target.ends_with("/positions")) statuses.push_back(r.status);
  }
  EXPECT_EQ(statuses, (std::vector<int>{503, 503, 200}));

  const Reply armed = post("/admin/fail", R"({"path":"me","status":500,"raw":"<html>oops</html>"})", {});
  ASSERT_EQ(armed.status, 200) << armed.text;
  const Reply raw = get("/api/v1/me");
  EXPECT_EQ(raw.status, 500);
  EXPECT_EQ(raw.text, "<html>oops</html>");
  EXPECT_EQ(get("/api/v1/me").status, 200);  // one request by default

  // A limit in seconds replaces the default of one request, so both requests below are refused.
  // 600 seconds outlast the test, and clearing must end the outage early.
  ASSERT_EQ(post("/admin/fail", R"({"path":"assignments","seconds":600,"error":"Busy."})", {}).status, 200);
  EXPECT_EQ(get("/api/v1/assignments").body, Json({{"error", "Busy."}}));
  EXPECT_EQ(get("/api/v1/assignments").status, 503);
  EXPECT_EQ(post("/admin/clear", "{}", {}).status, 200);
  EXPECT_EQ(get("/api/v1/assignments").status, 200);

  for (const char* bad : {R"({"status":200})", R"({"count":0})", R"({"seconds":-1})", "[]", "{"}) {
    SCOPED_TRACE(bad);
    const Reply r = post("/admin/fail", bad, {});
    // Just the 4xx range is checked, since these fail for different reasons: some aren't valid
    // JSON or an object, others hold a value out of range.
    EXPECT_GE(r.status, 400);
    EXPECT_LT(r.status, 500);
  }
}

// The test's side of the hold folder, as tests/support/holds.sh writes it.
void release_in(const std::filesystem::path& folder, const std::string& name) {
  // The temporary stream closes at the end of the statement, so the file is complete before the
  // next request is sent.
  std::ofstream(folder / ("release-" + name)) << "1765000000.25\n";
}
// A file that doesn't exist reads as empty text, which is how the test sees that nothing has been
// reported yet.
std::string status_of(const std::filesystem::path& folder) {
  std::ifstream in(folder / "status");
  return {std::istreambuf_iterator<char>(in), {}};
}

// A hold ties an outage to files in a folder: the site writes "reached" to status at the first
// refusal and stops refusing once a release file with the outage's name is there. A test script
// can thus wait for the outage and end it without guessing at times.
TEST_F(AirlineSiteTest, AnOutageHeldUntilReleasedRefusesEveryRequestTillThenAndSaysItWasReached) {
  const TempFolder scratch("pelmora-site-holds-");
  const std::filesystem::path& folder = scratch.path();
  site->hold_in(folder.string());
  const std::int32_t id = start_flight(start_body());
  ASSERT_EQ(post("/admin/fail", R"({"path":"finish","until_released":"filing","error":"Down."})", {}).status,
            200);
  // Arming alone mustn't report anything; only a refused request does.
  EXPECT_EQ(status_of(folder), "") << "nothing refused yet";

  const Json report = finish_body(points_json(straight_flight(airport("EGLL"), airport("LFPG"), 4)));
  for (int i = 0; i < 5; ++i) {
    const Reply refused = post(flight_path(id, "finish"), report);
    EXPECT_EQ(refused.status, 503);
    EXPECT_EQ(refused.body["error"], "Down.");
  }
  EXPECT_EQ(status_of(folder), "reached filing\n") << "told once, at the first refusal";
  EXPECT_EQ(get("/api/v1/me").status, 200) << "other routes unaffected";

  release_in(folder, "other");
  EXPECT_EQ(post(flight_path(id, "finish"), report).status, 503) << "another name's release";
  release_in(folder, "filing");
  EXPECT_EQ(post(flight_path(id, "finish"), report).status, 200);

  // a count still ends it first; a held outage with no folder lasts until cleared
  ASSERT_EQ(post("/admin/fail", R"({"path":"me","until_released":"pilot","count":1})", {}).status, 200);
  // Nobody releases "pilot", so only the count of 1 can let the second request through.
  EXPECT_EQ(get("/api/v1/me").status, 503);
  EXPECT_EQ(get("/api/v1/me").status, 200);
  // The new site isn't given the folder. "release-filing" still lies there from before, yet it
  // can't end this site's outage.
  start(make_demo_data("2026-12-14"));
  ASSERT_EQ(post("/admin/fail", R"({"path":"me","until_released":"filing"})", {}).status, 200);
  EXPECT_EQ(get("/api/v1/me").status, 503);
  EXPECT_EQ(get("/api/v1/me").status, 503);
  EXPECT_EQ(post("/admin/clear", "{}", {}).status, 200);
  EXPECT_EQ(get("/api/v1/me").status, 200);

  // the name becomes part of a file name
  for (const char* bad : {R"({"until_released":"../status"})", R"({"until_released":"a/b"})",
                          R"({"until_released":""})", R"({"until_released":"Filing"})"}) {
    SCOPED_TRACE(bad);
    EXPECT_EQ(post("/admin/fail", bad, {}).status, 422);
  }
}

// Each case must get an exact status and error text, and none may stop the site or leave a record.
// The cases share one flight, which has to stay open: an accepted report would turn later uploads
// into 409.
TEST_F(AirlineSiteTest, HostileRequestsGetA4xxWithAnErrorText) {
  const std::int32_t id = start_flight(start_body());
  const std::string positions = flight_path(id, "positions");
  const std::string finish = flight_path(id, "finish");
  const Json good_point = points_json(straight_flight(airport("EGLL"), airport("LFPG"), 1))[0];
  auto point_with = [&](const char* key, Json value) {
    Json p = good_point;
    // A discarded value means "leave this key out". JSON null wouldn't do as the sign, since it is
    // itself a value one could send.
    if (value.is_discarded())
      p.erase(key);
    else
      p[key] = std::move(value);
    return to_compact_json(Json{{"points", Json::array({p})}});
  };
  auto finish_with = [&](const char* key, Json value) {
    Json f = finish_body(Json::array());
    if (value.is_discarded())
      f.erase(key);
    else
      f[key] = std::move(value);
    return to_compact_json(f);
  };
  auto start_with = [&](const char* key, Json value) {
    Json b = start_body();
    // As a free flight, the body can't be refused for disagreeing with an assignment, so the
    // changed field alone decides the answer.
    b.erase("assignment_id");
    b[key] = std::move(value);
    return to_compact_json(b);
  };
  const Json removed = Json(Json::value_t::discarded);
  struct Case {
    const char* name;
    std::string path;
    std::string body;
    int status;
    std::string error;
  };
  // Text that doesn't parse gives 400, and JSON of the wrong shape 422; the deep nesting is valid
  // JSON, so it counts as a list. Several values sit just past a limit: heading 360 where the
  // range ends below it, 401 points where 400 may go, and 3,000,000,000 against a 32-bit maximum
  // of 2,147,483,647.
  const Case cases[] = {
      {"not JSON", "/api/v1/flights", "{", 400, "The request body isn't valid JSON."},
      {"empty body", "/api/v1/flights", "", 400, "The request body isn't valid JSON."},
      {"not UTF-8", "/api/v1/flights", "{\"dep\":\"\xff\",\"arr\":\"LFPG\"}", 400,
       "The request body isn't valid JSON."},
      {"list body", "/api/v1/flights", "[]", 422, "The request body must be a JSON object."},
      {"deeply nested", "/api/v1/flights", std::string(100000, '[') + std::string(100000, ']'), 422,
       "The request body must be a JSON object."},
      {"missing dep", "/api/v1/flights", R"({"arr":"LFPG"})", 422, "Missing \"dep\"."},
      {"blank arr", "/api/v1/flights", R"({"dep":"EGLL","arr":"  "})", 422,
       "\"arr\" must be an airport code."},
      {"pax as text", "/api/v1/flights", start_with("pax", "150"), 422, "\"pax\" must be a whole number."},
      {"pax as fraction", "/api/v1/flights", start_with("pax", 1.5), 422, "\"pax\" must be a whole number."},
      {"negative cargo", "/api/v1/flights", start_with("cargo_kg", -5), 422, "\"cargo_kg\" is out of range."},
      {"id beyond 32 bits", "/api/v1/flights", start_with("fleet_id", 3000000000), 422,
       "\"fleet_id\" is out of range."},
      {"odd traffic", "/api/v1/flights", start_with("traffic_type", "mail"), 422,
       "\"traffic_type\" must be \"passenger\" or \"cargo\"."},
      {"long aircraft", "/api/v1/flights", start_with("aircraft", std::string(1000, 'A')), 422,
       "\"aircraft\" is too long."},
      {"points not a list", positions, R"({"points":{}})", 422, "\"points\" must be a list."},
      {"point not an object", positions, R"({"points":[1]})", 422, "\"points[0]\" must be an object."},
      {"point without altitude", positions, point_with("alt_ft", removed), 422,
       "Missing \"points[0].alt_ft\"."},
      {"heading 360", positions, point_with("hdg", 360), 422, "\"points[0].hdg\" is out of range."},
      {"ground as text", positions, point_with("on_ground", "yes"), 422,
       "\"points[0].on_ground\" must be true or false."},
      {"too many points", positions, to_compact_json(Json{{"points", Json::array_t(401, good_point)}}), 413,
       "Send at most 400 points at a time."},
      {"unknown flight", "/api/v1/flights/77/positions", R"({"points":[]})", 404,
       "No flight 77 on this site."},
      {"flight id as text", "/api/v1/flights/abc/positions", R"({"points":[]})", 404,
       "No flight abc on this site."},
      {"flight id beyond 32 bits", "/api/v1/flights/99999999999999999999/finish", "{}", 404,
       "No flight 99999999999999999999 on this site."},
      {"finish without flags", finish, finish_with("flags", removed), 422, "Missing \"flags\"."},
      {"stall count as text", finish,
       [&] {
         // Set by hand because finish_with replaces top-level keys only, and this one is inside
         // "flags".
         Json f = finish_body(Json::array());
         f["flags"]["stall_count"] = "2";
         return to_compact_json(f);
       }(),
       422, "\"flags.stall_count\" must be a whole number."},
      {"block on beyond year 9999", finish, finish_with("block_on", std::numeric_limits<std::int64_t>::max()),
       422, "\"block_on\" is out of range."},
      {"latitude beyond the pole", positions, point_with("lat", 90.5), 422,
       "\"points[0].lat\" is out of range."},
      {"landing as a number", finish, finish_with("landing", -200), 422, "\"landing\" must be an object."},
      {"points missing in the report", finish, finish_with("points", removed), 422, "Missing \"points\"."},
      {"travel to a number", "/api/v1/travel", R"({"icao":5})", 422, "Say where to: {\"icao\": \"ICAO\"}."},
      {"unknown route", "/api/v1/nothing", "{}", 404, "Not found."},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const Reply r = post(c.path, c.body);
    EXPECT_EQ(r.status, c.status);
    EXPECT_EQ(r.body, Json({{"error", c.error}})) << r.text;
  }
  // After all of these the site must still answer an ordinary request.
  EXPECT_EQ(get("/api/v1/me").status, 200);
  EXPECT_TRUE(site->received().positions.empty());
  EXPECT_TRUE(site->received().finished.empty());
}

TEST_F(AirlineSiteTest, WaitForSeesRequestsMadeOnOtherThreads) {
  const std::int32_t id = start_flight(start_body());
  // Uses a client of its own, so the fixture's client isn't shared between threads.
  std::thread uploader([&] {
    httplib::Client other("127.0.0.1", site->bound_port());
    other.Post(flight_path(id, "positions"), with_key(), R"({"points":[]})", "application/json");
  });
  // EXPECT rather than ASSERT, so that join still runs after a failure: destroying a thread that
  // hasn't been joined ends the whole program.
  EXPECT_TRUE(site->wait_for([](const Received& r) { return r.positions.size() == 1; }));
  uploader.join();
  // No second upload comes, so the wait has to run out and return false; the short limit keeps the
  // test quick.
  EXPECT_FALSE(site->wait_for([](const Received& r) { return r.positions.size() == 2; },
                              std::chrono::milliseconds(50)));
}

// Works without the fixture because it controls the site's whole life itself: listen, refuse a
// second site on the same port, stop.
TEST(AirlineSiteLifetime, StopsAndFreesItsPort) {
  AirlineSite site;
  ASSERT_TRUE(site.listen());
  const int port = site.bound_port();
  EXPECT_NE(port, 0);
  EXPECT_EQ(site.base_url(), "http://127.0.0.1:" + std::to_string(port) + "/");
  AirlineSite rival;
  EXPECT_FALSE(rival.listen("127.0.0.1", port));
  site.stop();
  // The second stop checks that stopping a stopped site does no harm.
  site.stop();
  httplib::Client client("127.0.0.1", port);
  client.set_connection_timeout(2);
  // No key is needed here: any answer, even a 401, would make the result true, so false means that
  // nothing replied on that port.
  EXPECT_FALSE(client.Get("/api/v1/me"));
}

}  // namespace
}  // namespace pelmora::airline_site
