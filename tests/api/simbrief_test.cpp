// SimBrief's latest OFP: its fields read leniently from the fetcher's JSON, every
// answer of the stand-in fetcher over real HTTP, and the plan filled from it.
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>

#include "api/encode_component.hpp"
#include "api/ofp_plan.hpp"
#include "api/ofp_reading.hpp"
#include "api/simbrief_client.hpp"
#include "simbrief_standin.hpp"
#include "support/raw_http_server.hpp"

namespace pelmora {
namespace {

using namespace std::chrono_literals;
using testing::RawHttpServer;

// Turns the expected figures of plans in pounds into kilograms: the 1350 of cargo below becomes
// 612.35, which is read as 612.
constexpr double kg_per_lb = 0.45359237;

// The short hop of the stand-in, trimmed to what a reader needs, in the shape of
// version 1 of the fetcher's JSON: numbers where version 2 has strings, UNIX
// seconds, the fixes under "navlog"/"fix" and one alternate as an object.
constexpr std::string_view version_one = R"({
  "fetch": {"userid": "4512773", "status": "Success"},
  "params": {"request_id": 171093551, "time_generated": "1777621339", "units": "kgs"},
  "general": {"icao_airline": "NWV", "flight_number": 109, "initial_altitude": 2000, "route_distance": 9},
  "origin": {"icao_code": "EGLL", "pos_lat": 51.4775, "pos_long": -0.461389},
  "destination": {"icao_code": "EGWU", "pos_lat": "51.553000", "pos_long": "-0.418167"},
  "alternate": {"icao_code": "EGKK", "pos_lat": "51.148056", "pos_long": "-0.190278"},
  "aircraft": {"icaocode": "A320", "reg": "G-NWVA"},
  "weights": {"pax_count": "90", "cargo": "1350"},
  "fuel": {"plan_ramp": "5200", "plan_landing": "4690"},
  "times": {"est_block": "840"},
  "navlog": {"fix": [{"ident": "WU601", "pos_lat": "51.5302", "pos_long": "-0.5291"},
                     {"ident": "EGWU", "pos_lat": "51.553", "pos_long": "-0.418167"}]}
})";

// Both versions describe the same flight, so one set of expectations runs on each. A difference
// between them shows up as a failure under the trace of that version's first 40 characters.
TEST(OfpReading, FieldsOfBothVersions) {
  // Has to be a copy: the list returned by standin_flights() is gone at the end of this statement.
  // The same goes for v2 below, which the string_view in the loop points into.
  const auto demo = simbrief_standin::standin_flights().front();
  const std::string v2 = to_compact_json(simbrief_standin::ofp_v2(demo));
  for (const std::string_view text : {std::string_view(v2), version_one}) {
    SCOPED_TRACE(text.substr(0, 40));
    const auto ofp = read_ofp(text);
    ASSERT_TRUE(ofp.has_value());
    EXPECT_EQ(ofp->id, "171093551");
    EXPECT_EQ(ofp->generated_at, 1777621339);
    EXPECT_EQ(ofp_flight_number(*ofp), "NWV109");
    EXPECT_EQ(ofp->origin, (OfpAirport{"EGLL", OfpPlace{51.4775, -0.461389}}));
    EXPECT_EQ(ofp->destination.icao, "EGWU");
    ASSERT_TRUE(ofp->alternate);
    EXPECT_EQ(ofp->alternate->icao, "EGKK");
    EXPECT_EQ(ofp_aircraft(*ofp), "A320 G-NWVA");
    EXPECT_EQ(ofp->pax, 90);
    EXPECT_EQ(ofp->cargo_kg, 1350);
    // The block time comes in seconds, 840 / 60 = 14 minutes, and the burn is ramp fuel less
    // landing fuel, 5200 - 4690 = 510 kg.
    EXPECT_EQ(ofp->block_minutes, 14.0);
    EXPECT_EQ(ofp->ramp_fuel_kg, 5200.0);
    EXPECT_EQ(ofp->burn_kg(), 510.0);
    EXPECT_EQ(ofp->distance_nm, 9.0);
    EXPECT_EQ(ofp->cruise_ft, 2000.0);
    ASSERT_FALSE(ofp->route.empty());
    EXPECT_EQ(ofp->route.back(), (OfpFix{"EGWU", {51.553, -0.418167}}));
  }
}

// SimBrief's gaps and oddities cost the figure they touch, never the plan.
TEST(OfpReading, LenientFields) {
  // Returns a copy of version_one with the first match of one text replaced. The text must match
  // exactly, including spaces and line breaks, because replace throws std::out_of_range when find
  // comes back with npos. Changing the layout of version_one therefore means changing the texts
  // passed in here.
  const auto with = [](std::string_view from, std::string_view to) {
    std::string text(version_one);
    text.replace(text.find(from), from.size(), to);
    return text;
  };
  struct Case {
    std::string_view name;
    std::string text;
    std::function<void(const Ofp&)> check;
  };
  // Each row spoils or changes one field and checks what that does to the plan. In pounds, the
  // weights and fuel are converted but the 90 passengers stay 90. Without landing fuel there is no
  // burn, as it needs both figures. A fix with an unusable latitude is dropped alone and its
  // neighbour stays. The time with an offset is 07:42:19 UTC, the same second as the number it
  // replaces.
  const Case cases[] = {
      {"an empty object for a missing text", with(R"("flight_number": 109)", R"("flight_number": {})"),
       [](const Ofp& o) { EXPECT_EQ(ofp_flight_number(o), "NWV"); }},
      {"pounds become kilograms", with(R"("units": "kgs")", R"("units": "lbs")"),
       [](const Ofp& o) {
         EXPECT_DOUBLE_EQ(*o.ramp_fuel_kg, 5200 * kg_per_lb);
         EXPECT_EQ(o.cargo_kg, 612);
         EXPECT_EQ(o.pax, 90);
       }},
      {"a padded figure", with(R"("initial_altitude": 2000)", R"("initial_altitude": "02000")"),
       [](const Ofp& o) { EXPECT_EQ(o.cruise_ft, 2000.0); }},
      {"an empty figure is none", with(R"("plan_landing": "4690")", R"("plan_landing": "")"),
       [](const Ofp& o) {
         EXPECT_EQ(o.landing_fuel_kg, std::nullopt);
         EXPECT_EQ(o.burn_kg(), std::nullopt);
       }},
      {"a word for a figure is none", with(R"("est_block": "840")", R"("est_block": "soon")"),
       [](const Ofp& o) { EXPECT_EQ(o.block_minutes, std::nullopt); }},
      {"the actual load wins", with(R"("pax_count": "90")", R"("pax_count": "90", "pax_count_actual": "87")"),
       [](const Ofp& o) { EXPECT_EQ(o.pax, 87); }},
      {"a fix without a place is left out", with(R"("pos_lat": "51.5302")", R"("pos_lat": "north")"),
       [](const Ofp& o) {
         EXPECT_EQ(o.route, (std::vector<OfpFix>{{"EGWU", {51.553, -0.418167}}}));
       }},
      {"a fix beyond the poles is left out", with(R"("pos_lat": "51.5302")", R"("pos_lat": "91")"),
       [](const Ofp& o) { EXPECT_EQ(o.route.size(), 1u); }},
      {"no alternate", with(R"("icao_code": "EGKK")", R"("icao_code": {})"),
       [](const Ofp& o) { EXPECT_EQ(o.alternate, std::nullopt); }},
      {"a time with its offset",
       with(R"("time_generated": "1777621339")", R"("time_generated": "2026-05-01T09:42:19+02:00")"),
       [](const Ofp& o) { EXPECT_EQ(o.generated_at, 1777621339); }},
      {"no number for a time", with(R"("time_generated": "1777621339")", R"("time_generated": "yesterday")"),
       [](const Ofp& o) { EXPECT_EQ(o.generated_at, std::nullopt); }},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const auto ofp = read_ofp(c.text);
    // The plan must be read in every row, whatever the field holds; a refusal here means that one
    // bad figure cost the whole OFP.
    ASSERT_TRUE(ofp.has_value());
    c.check(*ofp);
  }
  // A navlog of one fix comes as the fix itself in version 1.
  const auto single = read_ofp(with(
      R"([{"ident": "WU601", "pos_lat": "51.5302", "pos_long": "-0.5291"},
                     {"ident": "EGWU", "pos_lat": "51.553", "pos_long": "-0.418167"}])",
      R"({"ident": "EGWU", "pos_lat": "51.553", "pos_long": "-0.418167"})"));
  ASSERT_TRUE(single.has_value());
  // The lone object has to give the same route as a list with one fix in it.
  EXPECT_EQ(single->route, (std::vector<OfpFix>{{"EGWU", {51.553, -0.418167}}}));
}

TEST(OfpReading, Refusals) {
  struct Case {
    std::string_view name;
    std::string_view text;
    OfpRefusal refusal;
  };
  // A text that isn't a JSON object gives the default refusal without a message. A fetch whose
  // status reports an error passes that status on word for word, and a successful one without a
  // destination counts as no flight.
  const Case cases[] = {
      {"an HTML page", "<html><body>Maintenance</body></html>", {}},
      {"cut off", R"({"fetch": {"status": "Success"}, "origin": {"icao_code": "EG)", {}},
      {"a list", "[]", {}},
      {"a refused fetch on 200",
       R"({"fetch": {"status": "Error: Unknown UserID"}})",
       {OfpRefusalKind::Refused, "Error: Unknown UserID"}},
      {"no destination",
       R"({"fetch": {"status": "Success"}, "origin": {"icao_code": "EGLL"}})",
       {OfpRefusalKind::NoFlight, ""}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const auto ofp = read_ofp(c.text);
    ASSERT_FALSE(ofp.has_value());
    EXPECT_EQ(ofp.error(), c.refusal);
  }
}

TEST(OfpReading, TimesAndDurations) {
  // The first three are the same instant: 23:18:38 at +02:00 is 21:18:38 UTC, and plain digits are
  // taken as seconds already. A day that doesn't exist and a negative number give no time.
  EXPECT_EQ(ofp_epoch_seconds("2026-10-03T21:18:38Z"), 1791062318);
  EXPECT_EQ(ofp_epoch_seconds("2026-10-03T23:18:38+02:00"), 1791062318);
  EXPECT_EQ(ofp_epoch_seconds("1791062318"), 1791062318);
  EXPECT_EQ(ofp_epoch_seconds("2026-02-30T10:00:00Z"), std::nullopt);
  EXPECT_EQ(ofp_epoch_seconds("-5"), std::nullopt);
  // Three parts are hours, minutes and seconds, so 51 * 60 + 3 = 3063. Two parts are hours and
  // minutes, not minutes and seconds: 10 * 3600 + 20 * 60 = 37200. Minutes above 59 are refused,
  // not carried over.
  EXPECT_EQ(ofp_duration_s("00:51:03"), 3063.0);
  EXPECT_EQ(ofp_duration_s("10:20"), 37200.0);
  EXPECT_EQ(ofp_duration_s("3063"), 3063.0);
  EXPECT_EQ(ofp_duration_s("00:61:00"), std::nullopt);
  EXPECT_EQ(ofp_duration_s("a:b"), std::nullopt);
}

TEST(SimbriefFetch, TheRequestNamesTheUserSafely) {
  const std::string fetcher(default_simbrief_url);
  // A user made of digits is sent as userid, anything else as username, with the spaces around it
  // removed.
  EXPECT_EQ(simbrief_fetch_url(fetcher, " nwv_demo "), fetcher + "?username=nwv_demo&json=v2");
  EXPECT_EQ(simbrief_fetch_url(fetcher, "4512773"), fetcher + "?userid=4512773&json=v2");
  // The &, = and # must be encoded, or the typed name could add a userid parameter of its own or
  // cut off the json=v2 that follows. The é is encoded as its two UTF-8 bytes, C3 and A9.
  EXPECT_EQ(simbrief_fetch_url(fetcher, "a&userid=1 #é"),
            fetcher + "?username=a%26userid%3D1%20%23%C3%A9&json=v2");
  // An address that already has a query is continued with & instead of a second question mark.
  EXPECT_EQ(simbrief_fetch_url("http://127.0.0.1:9/f.php?client=pelmora", "x"),
            "http://127.0.0.1:9/f.php?client=pelmora&username=x&json=v2");
  // Only a usable HTTP address gives a request: another scheme or a line break in the address
  // gives none. A line break could otherwise end the request line and start a header.
  EXPECT_EQ(simbrief_fetch_url("ftp://simbrief.example/f", "x"), std::nullopt);
  EXPECT_EQ(simbrief_fetch_url("https://simbrief.example/f\r\nX: y", "x"), std::nullopt);
  EXPECT_EQ(percent_encode("Az09-_.~ /"), "Az09-_.~%20%2F");
}

// Every answer of the stand-in, each through the real HTTP transport.
TEST(SimbriefFetch, EveryAnswerOfTheFetcher) {
  simbrief_standin::SimbriefStandin standin(30s);
  ASSERT_TRUE(standin.listen());
  // A short timeout keeps the nwv_slow row from holding up the test: the client gives up after 1.5
  // s and reports that SimBrief took too long.
  TransportOptions quick;
  quick.timeout = 1500ms;
  const SimbriefClient client(standin.fetcher_url(), quick);
  struct Case {
    std::string user;
    std::string departure;  // empty: a failure with `error`
    std::string error;
  };
  // An empty departure marks a row that must fail with the given message. The last user contains
  // an escape character, which the message shows as U+FFFD, written here as its bytes EF BF BD, so
  // a terminal printing the error doesn't act on it.
  const Case cases[] = {
      {"nwv_demo", "EGLL", ""},
      {"4512774", "RJTT", ""},
      {"nwv_cargo", "EDDF", ""},
      {"bob", "", "SimBrief has no OFP for bob: Unknown UserID."},
      {"nwv_noplan", "",
       "SimBrief has no OFP for nwv_noplan: No flight plan on file for the specified user."},
      {"nwv_html", "", "SimBrief sent back something that isn't an OFP."},
      {"nwv_broken", "", "SimBrief sent back something that isn't an OFP."},
      {"nwv_slow", "", "SimBrief took too long to answer."},
      {"  ", "", "Type your SimBrief user first: your Navigraph alias or pilot ID."},
      {"evil\x1b[2J", "", "SimBrief has no OFP for evil\xEF\xBF\xBD[2J: Unknown UserID."},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.user);
    const auto ofp = client.latest_ofp(c.user);
    if (c.departure.empty()) {
      ASSERT_FALSE(ofp.has_value());
      EXPECT_EQ(ofp.error(), c.error);
    } else {
      ASSERT_TRUE(ofp.has_value()) << ofp.error();
      EXPECT_EQ(ofp->origin.icao, c.departure);
    }
  }
  // The blank user isn't asked for, and the slow one's answer is still held.
  const auto asked = standin.received();
  // Ten users are tried, less the blank one and the slow one, which makes eight. That puts 4512774
  // at index 1 and the user with the escape character at the end, so adding or moving rows above
  // changes these checks.
  ASSERT_EQ(asked.size(), 8u);
  for (const auto& request : asked) EXPECT_EQ(request.json, "v2");
  EXPECT_EQ(asked[1].userid, "4512774");
  EXPECT_EQ(asked[1].username, "");
  EXPECT_EQ(asked.back().username, "evil\x1b[2J") << "sent as typed, encoded";
  // The replacement character is for display only: on the wire the escape goes out as %1B and the
  // bracket as %5B.
  EXPECT_NE(asked.back().target.find("username=evil%1B%5B2J&"), std::string::npos) << asked.back().target;
}

TEST(SimbriefFetch, FiguresOfAnImperialPlanAcross180Degrees) {
  simbrief_standin::SimbriefStandin standin;
  ASSERT_TRUE(standin.listen());
  const auto ofp = SimbriefClient(standin.fetcher_url()).latest_ofp("nwv_pacific");
  ASSERT_TRUE(ofp.has_value()) << ofp.error();
  // The fuel is compared with a small tolerance because the burn may be converted before or after
  // its parts are combined, and the two can differ in the last digits. 206,500 lb of burn is about
  // 93,666.8 kg.
  EXPECT_NEAR(*ofp->landing_fuel_kg, 27150 * kg_per_lb, 1e-6);
  EXPECT_NEAR(*ofp->burn_kg(), (205000 + 1500) * kg_per_lb, 1e-6);
  EXPECT_EQ(ofp->cargo_kg, 11975);
  EXPECT_EQ(ofp->block_minutes, 620.0);
  EXPECT_EQ(ofp_planned_minutes(*ofp), 620);
  const auto route = planned_route(*ofp);
  // Stops here on a shorter route, so that front() and back() below have something to read and are
  // different fixes.
  ASSERT_GE(route.size(), 3u);
  EXPECT_EQ(route.front().ident, "RJTT") << "the route starts at the departure airport";
  EXPECT_EQ(route.back().ident, "KLAX");
  // Looks for two neighbouring fixes such as 175 followed by -175. Longitudes must stay between
  // -180 and 180 as the navlog gives them: a route unrolled past 180 would never match, and
  // neither would one flown the other way.
  const auto crossing = std::adjacent_find(route.begin(), route.end(), [](const OfpFix& a, const OfpFix& b) {
    return a.at.lon > 170.0 && b.at.lon < -170.0;
  });
  EXPECT_NE(crossing, route.end()) << "the navlog crosses 180° as flown, east into the west";
}

TEST(SimbriefFetch, NoAnswerAndOtherFailures) {
  struct Case {
    std::string_view name;
    std::string answer;
    std::string error;
  };
  // These answers need a raw server because they control the exact bytes. The 500 row has an empty
  // reason, and the message must not end in a stray space before its full stop. The last row is
  // three bytes long and holds FF, which can't occur in UTF-8, so it fails as an unreadable OFP
  // although the status is 200.
  const Case cases[] = {
      {"a server error without a status",
       "HTTP/1.1 503 Service Unavailable\r\nContent-Type: text/html\r\nContent-Length: 5\r\n\r\noops!",
       "SimBrief answered HTTP 503 Service Unavailable."},
      {"an error without its reason", "HTTP/1.1 500 \r\nContent-Length: 0\r\n\r\n",
       "SimBrief answered HTTP 500."},
      {"an answer that isn't UTF-8", "HTTP/1.1 200 OK\r\nContent-Length: 3\r\n\r\n{\xFF}",
       "SimBrief sent back something that isn't an OFP."},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    RawHttpServer server([&](const std::string&) { return c.answer; });
    const auto ofp = SimbriefClient(server.url() + "/api/xml.fetcher.php").latest_ofp("nwv_demo");
    ASSERT_FALSE(ofp.has_value());
    EXPECT_EQ(ofp.error(), c.error);
  }
  // Expects nothing to listen on port 1, so the connection itself fails. Just the start of the
  // message is compared, since the rest depends on the system's own error text.
  const auto nobody = SimbriefClient("http://127.0.0.1:1/api/xml.fetcher.php").latest_ofp("nwv_demo");
  ASSERT_FALSE(nobody.has_value());
  EXPECT_TRUE(nobody.error().starts_with("Can't reach SimBrief: ")) << nobody.error();
  // An address without a scheme is reported as a wrong setting and not as a failed connection.
  EXPECT_EQ(SimbriefClient("simbrief.com").latest_ofp("nwv_demo").error(),
            "The SimBrief address in the settings isn't a valid URL.");
}

TEST(OfpPlan, FillsWhatWasNotGiven) {
  const auto flights = simbrief_standin::standin_flights();
  const auto demo = read_ofp(to_compact_json(simbrief_standin::ofp_v2(flights[0]))).value();
  const auto cargo = read_ofp(to_compact_json(simbrief_standin::ofp_v2(flights[2]))).value();
  struct Case {
    std::string_view name;
    const Ofp* ofp;
    OfpFields take;
    FlightPlan plan;
    std::string line;
  };
  // What the user typed, used by every row. A field that isn't taken from the OFP must keep the
  // value given here, and the last row expects this plan back unchanged.
  const FlightPlan typed{"X1", "EGLL", "EGKK", "C172", false, 2, 0, 30, std::nullopt, std::nullopt};
  // The fields of take are on by default, and a row turns some off. The load moves as one: the
  // freighter sets Cargo, clears the passengers and brings 90000 kg, while the passenger flight
  // leaves CargoKg at 0 although its OFP has 1350 kg. With the departure kept, the plan flies from
  // EGLL and the line says just "to KJFK", so that it doesn't claim the OFP's EDDF was used.
  const Case cases[] = {
      {"everything",
       &demo,
       {},
       {"NWV109", "EGLL", "EGWU", "A320 G-NWVA", false, 90, 0, 14, std::nullopt, std::nullopt},
       "From SimBrief OFP 171093551 of 2026-05-01 07:42 UTC: NWV109, EGLL to EGWU, A320 G-NWVA, 90 "
       "passengers, 14 min planned."},
      {"a freighter's load",
       &cargo,
       {},
       {"NWV106", "EDDF", "KJFK", "B744 D-ANWF", true, 0, 90000, 535, std::nullopt, std::nullopt},
       "From SimBrief OFP 171094310 of 2026-05-01 05:30 UTC: NWV106, EDDF to KJFK, B744 D-ANWF, 90,000 kg "
       "cargo, 535 min planned."},
      {"the route and aircraft given",
       &demo,
       {.departure = false, .arrival = false, .aircraft = false},
       {"NWV109", "EGLL", "EGKK", "C172", false, 90, 0, 14, std::nullopt, std::nullopt},
       "From SimBrief OFP 171093551 of 2026-05-01 07:42 UTC: NWV109, 90 passengers, 14 min planned."},
      {"the departure given",
       &cargo,
       {.flight_number = false, .departure = false, .load = false, .minutes = false},
       {"X1", "EGLL", "KJFK", "B744 D-ANWF", false, 2, 0, 30, std::nullopt, std::nullopt},
       "From SimBrief OFP 171094310 of 2026-05-01 05:30 UTC: to KJFK, B744 D-ANWF."},
      {"nothing taken",
       &demo,
       {false, false, false, false, false, false},
       typed,
       "Nothing taken from SimBrief OFP 171093551 of 2026-05-01 07:42 UTC: the command line gives the whole "
       "plan."},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const FlightPlan plan = plan_with_ofp(typed, *c.ofp, c.take);
    EXPECT_EQ(plan, c.plan);
    // The line is built from the finished plan and the same take as above; a different take would
    // name fields that weren't filled.
    EXPECT_EQ(ofp_taken_line(*c.ofp, plan, c.take), c.line);
  }
}

TEST(OfpPlan, TodaysFlightItIsFor) {
  const auto assignment = [](std::int32_t id, std::string dep, std::string arr, std::string reg,
                             std::string number = "") {
    Assignment a;
    a.id = id;
    a.dep = std::move(dep);
    a.arr = std::move(arr);
    a.registration = std::move(reg);
    a.flight_number = std::move(number);
    return a;
  };
  // Flights 102 and 109 share a route, and 101 and 109 share an aircraft, so neither the route nor
  // the registration alone picks out one flight. Only 102 has a flight number, written with a
  // space.
  const std::vector<Assignment> today = {
      assignment(101, "EGLL", "LFPG", "G-NWVA"),
      assignment(102, "EGLL", "EGWU", "G-NWVB", "NWV 102"),
      assignment(109, "EGLL", "EGWU", "G-NWVA"),
  };
  struct Case {
    std::string_view name;
    FlightKey key;
    std::optional<std::size_t> match;
  };
  // A match needs the route plus either the registration or the flight number, and the result is
  // an index into today, not an id. Case, spaces and hyphens don't count: gnwva finds G-NWVA, and
  // nwv102 finds NWV 102 even though the registration N1 is wrong. In the first row the number
  // NWV109 isn't in the list, so the registration decides.
  const Case cases[] = {
      {"by registration", {"EGLL", "EGWU", "NWV109", "G-NWVA"}, 2},
      {"by registration written otherwise", {"egll", "egwu", "", "gnwva"}, 2},
      {"by flight number", {"EGLL", "EGWU", "nwv102", "N1"}, 1},
      {"the same aircraft on another route", {"EGLL", "EGKK", "", "G-NWVA"}, std::nullopt},
      {"the route alone", {"EGLL", "EGWU", "", ""}, std::nullopt},
      {"no route", {"", "", "NWV102", "G-NWVB"}, std::nullopt},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(matching_assignment(today, c.key), c.match);
  }
}

}  // namespace
}  // namespace pelmora
