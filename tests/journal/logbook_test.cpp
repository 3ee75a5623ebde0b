// The logbook on real journal files: filed flights come back as lines, totals and
// whole flights with their track and touchdowns, and a journal from before the
// logbook is brought up to it in place with its flights.
#include "journal/logbook.hpp"

#include <gtest/gtest.h>

#include <string>
#include <string_view>
#include <vector>

#include "core/json.hpp"
#include "journal/journal.hpp"
#include "journal/plan_comparison.hpp"
#include "journal/sqlite_db.hpp"
#include "journal/state_json.hpp"
#include "journal_flight.hpp"
#include "support/fake_site_api.hpp"
#include "support/temp_folder.hpp"

namespace pelmora {
namespace {

using namespace test_support;

struct FiledFlight {
  std::int64_t local_id = 0;
  SessionState state;
  std::vector<Position> track;
};

struct Plan {
  std::string_view name;
  std::int32_t flight_id;
  std::string flight_number;
  double cruise_s;
  double touchdown_fpm;
  bool bounce;
  FinishResult answer;
  RouteAirports airports;
};

// Flies a whole flight through the session and the recorder, as the tracker does,
// and files it with the site's answer.
FiledFlight fly_and_file(const std::shared_ptr<Journal>& journal, const Plan& p,
                         std::optional<Ofp> ofp = std::nullopt) {
  auto site = std::make_shared<FakeSiteApi>();
  FlightPlan plan = journal_plan();
  plan.FlightNumber = p.flight_number;
  FlightSession session(plan, site);
  session.set_sim_key("xplane");
  session.opened(p.flight_id);
  FlightRecorder recorder({.journal = journal,
                           .site = journal_site,
                           .pilot_id = journal_pilot_id,
                           .claim = nullptr,
                           .ofp = std::move(ofp)});
  recorder.opened(session.state());

  Flight flight(flight_start_t, 0.2);
  flight.parked(2).taxi(30, 15).takeoff_roll().airborne(60, 1500).airborne(p.cruise_s, 0).airborne(60, -900);
  // A pitch on a half: scored to even, and the logbook must show the same.
  flight.with([](FlightSample& s) { s.pitch = 5.25; }).touchdown(p.touchdown_fpm, 1.3);
  if (p.bounce) flight.airborne(2, 200, 120).touchdown(-90);
  flight.taxi(20, 15).parked(6);

  FiledFlight filed;
  for (std::size_t i = 0; i < flight.samples().size(); ++i)
    fly_sample(session, recorder, flight.samples()[i], i, &filed.track);
  site->script_finish(p.answer);
  EXPECT_TRUE(session.finish().has_value());
  recorder.filed(session.state(), p.airports);
  EXPECT_FALSE(recorder.take_problem());
  filed.local_id = recorder.local_id().value_or(0);
  filed.state = session.state();
  return filed;
}

class LogbookTest : public ::testing::Test {
 protected:
  std::shared_ptr<Journal> open_journal() {
    auto opened = Journal::open(file_);
    EXPECT_TRUE(opened.has_value()) << opened.error().message;
    if (!opened) return nullptr;
    EXPECT_FALSE(opened->notice) << *opened->notice;
    return opened->journal;
  }

  TempFolder folder_{"pelmora-logbook-"};
  std::filesystem::path file_ = folder_.path() / "flights.db";
};

TEST_F(LogbookTest, FiledFlightsComeBackNewestFirstWithTrackAndTouchdowns) {
  const Plan plans[] = {
      {"approved, departure known",
       1201,
       "PLM7",
       120,
       -180,
       false,
       {.flight_id = 1201,
        .approved = true,
        .reasons = {},
        .score = 92,
        .revenue_cr = 2450.5,
        .distance_nm = 162.25,
        .bonus_cr = 50.0,
        .report_url = "/flights/1201/report"},
       {.departure = RouteAirport{"EDDF", 50.0333, 8.5706}, .arrival = std::nullopt}},
      {"refused, bounced, texts that look like SQL",
       1202,
       "PLM'8\"; DROP TABLE logbook; --",
       60,
       -520,
       true,
       {.flight_id = 1202,
        .approved = false,
        .reasons = {"Landing too hard (−520 fpm).", "Time 'skipped'."},
        .score = 31,
        .revenue_cr = 0.0,
        .distance_nm = 80.0,
        .bonus_cr = 0.0,
        .report_url = "/flights/1202/report"},
       {}},
  };
  auto journal = open_journal();
  ASSERT_TRUE(journal);
  std::vector<FiledFlight> filed;
  for (const Plan& p : plans) filed.push_back(fly_and_file(journal, p));
  // Flights that weren't filed are no part of the logbook.
  FlightSession open_one = opened_session();
  ASSERT_TRUE(journal->add_flight(journal_site, journal_pilot_id, open_one.state()));
  auto cancelled = journal->add_flight(journal_site, journal_pilot_id, open_one.state());
  ASSERT_TRUE(cancelled && journal->mark_cancelled(*cancelled));

  auto entries = journal->logbook_entries();
  ASSERT_TRUE(entries.has_value()) << entries.error().message;
  ASSERT_EQ(entries->size(), 2u);
  for (std::size_t i = 0; i < 2; ++i) {
    const Plan& p = plans[i];
    SCOPED_TRACE(p.name);
    const FiledFlight& f = filed[i];
    const LogbookEntry& e = (*entries)[1 - i];  // newest first
    EXPECT_EQ(e.local_id, f.local_id);
    EXPECT_EQ(e.flight_id, p.flight_id);
    EXPECT_EQ(e.site, journal_site);
    EXPECT_EQ(e.pilot_id, journal_pilot_id);
    EXPECT_EQ(e.flight_number, p.flight_number);
    EXPECT_EQ(e.departure, "EDDF");
    EXPECT_EQ(e.arrival, "EDDM");
    EXPECT_EQ(e.aircraft, "A320");
    EXPECT_EQ(e.block_off, f.state.block_off);
    EXPECT_EQ(e.block_on, f.state.block_on);
    ASSERT_TRUE(f.state.landing);
    EXPECT_EQ(e.landing_fpm, f.state.landing->fpm);
    EXPECT_EQ(e.landing_fpm, static_cast<std::int32_t>(p.touchdown_fpm));
    EXPECT_EQ(e.landing_g, f.state.landing->g);
    EXPECT_EQ(e.landing_pitch, f.state.landing->pitch);
    EXPECT_EQ(f.state.landing->pitch, 5.2);
    EXPECT_EQ(e.bounces, p.bounce ? 1 : 0);
    EXPECT_EQ(e.rules, f.state.counters);
    EXPECT_EQ(e.approved, p.answer.approved);
    EXPECT_EQ(e.reasons, p.answer.reasons);
    EXPECT_EQ(e.score, p.answer.score);
    EXPECT_EQ(e.revenue_cr, p.answer.revenue_cr);
    EXPECT_EQ(e.bonus_cr, p.answer.bonus_cr);
    EXPECT_EQ(e.distance_nm, p.answer.distance_nm);
    EXPECT_EQ(e.report_url, p.answer.report_url);

    for (const auto& found :
         {journal->logbook_flight(f.local_id), journal->logbook_flight_by_site_id(p.flight_id)}) {
      ASSERT_TRUE(found.has_value()) << found.error().message;
      ASSERT_TRUE(*found);
      const LogbookFlight& whole = **found;
      EXPECT_EQ(whole.entry, e);
      EXPECT_EQ(whole.entry.landing(whole.evidence), f.state.landing);
      EXPECT_EQ(whole.track, f.track);
      EXPECT_EQ(whole.track.back().phase, "arrived");
      EXPECT_TRUE(whole.evidence == f.state.evidence);
      EXPECT_EQ(whole.evidence.touchdowns.size(), p.bounce ? 2u : 1u);
      EXPECT_EQ(whole.airports, p.airports);
    }
  }

  auto totals = journal->logbook_totals();
  ASSERT_TRUE(totals.has_value());
  EXPECT_EQ(totals->flights, 2);
  EXPECT_NEAR(totals->block_hours, *(*entries)[0].block_hours() + *(*entries)[1].block_hours(), 1e-9);
  EXPECT_GT(totals->block_hours, 0.0);
  ASSERT_TRUE(totals->average_landing_fpm);
  EXPECT_DOUBLE_EQ(*totals->average_landing_fpm, (-180.0 - 520.0) / 2);
}

// The OFP a flight was planned with stays with it: resumed, and in the logbook for
// good, with the fuel it is held against; one that doesn't decode costs only itself.
TEST_F(LogbookTest, TheOfpStaysWithItsFlight) {
  Ofp ofp;
  ofp.id = "171094002";
  ofp.generated_at = 1777604751;
  ofp.airline = "PLM";
  ofp.flight_number = "7";
  ofp.origin = {"EDDF", OfpPlace{50.0333, 8.5706}};
  ofp.destination = {"EDDM", OfpPlace{48.3538, 11.7861}};
  ofp.alternate = OfpAirport{"EDDN", std::nullopt};
  ofp.aircraft_type = "A320";
  ofp.registration = "D-AIPL";
  ofp.pax = 150;
  ofp.block_minutes = 55.0;
  ofp.ramp_fuel_kg = 5600.0;
  ofp.landing_fuel_kg = 3100.0;
  ofp.distance_nm = 170.0;
  ofp.cruise_ft = 34000.0;
  ofp.route = {{"TOC", {49.9, 9.1}}, {"47N180E", {47.2, 179.6}}, {"EDDM", {48.3538, 11.7861}}};
  const FinishResult answer{.flight_id = 1301,
                            .approved = true,
                            .reasons = {},
                            .score = 95,
                            .revenue_cr = 1000.0,
                            .distance_nm = 170.0,
                            .bonus_cr = 0.0,
                            .report_url = "/r/1301"};
  auto journal = open_journal();
  ASSERT_TRUE(journal);
  const FiledFlight with =
      fly_and_file(journal, {"planned", 1301, "PLM7", 120, -180, false, answer, {}}, ofp);
  FinishResult other = answer;
  other.flight_id = 1302;
  const FiledFlight without = fly_and_file(journal, {"free", 1302, "PLM8", 120, -180, false, other, {}});

  auto kept = journal->load_flight(with.local_id);
  ASSERT_TRUE(kept.has_value()) << kept.error().message;
  EXPECT_EQ(kept->ofp, ofp);
  auto logged = journal->logbook_flight_by_site_id(1301);
  ASSERT_TRUE(logged.has_value() && *logged);
  EXPECT_EQ((*logged)->ofp, ofp);
  EXPECT_EQ((*logged)->fuel_at_block_off_kg, with.state.fuel_at_block_off);
  EXPECT_EQ((*logged)->fuel_used_kg, with.state.fuel_used_kg);
  const FlownFigures flown = flown_figures(**logged);
  EXPECT_EQ(flown.block_minutes, (*with.state.block_on - *with.state.block_off) / 60.0);
  EXPECT_EQ(flown.burn_kg, with.state.fuel_used_kg);
  EXPECT_EQ(flown.landing_fuel_kg, *with.state.fuel_at_block_off - *with.state.fuel_used_kg);
  EXPECT_EQ(flown.distance_nm, tally_of(with.track).distance_nm());
  EXPECT_EQ(plan_rows(ofp, flown).size(), 5u);

  auto plain = journal->logbook_flight_by_site_id(1302);
  ASSERT_TRUE(plain.has_value() && *plain);
  EXPECT_FALSE((*plain)->ofp);

  {
    auto db = Database::open(file_);
    ASSERT_TRUE(db.has_value());
    ASSERT_TRUE(db->exec("UPDATE flight_ofps SET ofp = '{\"origin\": 7}'").has_value());
  }
  auto damaged = journal->logbook_flight_by_site_id(1301);
  ASSERT_TRUE(damaged.has_value() && *damaged);
  EXPECT_FALSE((*damaged)->ofp);
  EXPECT_EQ((*damaged)->track, with.track);
}

TEST_F(LogbookTest, AFlightItDoesntHaveIsNone) {
  auto journal = open_journal();
  ASSERT_TRUE(journal);
  auto entries = journal->logbook_entries();
  ASSERT_TRUE(entries.has_value());
  EXPECT_TRUE(entries->empty());
  for (const auto& found : {journal->logbook_flight(1), journal->logbook_flight_by_site_id(4711)}) {
    ASSERT_TRUE(found.has_value());
    EXPECT_FALSE(*found);
  }
  auto totals = journal->logbook_totals();
  ASSERT_TRUE(totals.has_value());
  EXPECT_EQ(*totals, LogbookTotals{});
  EXPECT_FALSE(journal->add_to_logbook(1, opened_session().state(), {}).has_value())
      << "a flight that wasn't filed";
}

// A flight the site filed while the journal couldn't be written is entered all the
// same, with the track and figures the journal kept and no verdict: found by a
// resume the site answers with "already filed", or, after a crash between marking
// its row and writing its line, when the journal is next opened.
TEST_F(LogbookTest, AFlightFiledWithoutTheJournalIsEnteredWithoutAVerdict) {
  struct Case {
    std::string_view name;
    bool crashed_before_the_line;
  };
  const Case cases[] = {{"entered by the recorder", false}, {"entered when the journal opens", true}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TempFolder folder("pelmora-logbook-");
    const auto file = folder.path() / "flights.db";
    std::vector<Position> track;
    std::int64_t local_id = 0;
    SessionState state;
    {
      auto opened = Journal::open(file);
      ASSERT_TRUE(opened.has_value());
      FlightSession session = opened_session();
      FlightRecorder recorder({opened->journal, journal_site, journal_pilot_id});
      recorder.opened(session.state());
      const Flight flight = journal_flight(60);
      for (std::size_t i = 0; i < 700; ++i) fly_sample(session, recorder, flight.samples()[i], i, &track);
      recorder.flush(session.state());
      local_id = recorder.local_id().value_or(0);
      state = session.state();
      if (c.crashed_before_the_line) {
        ASSERT_TRUE(opened->journal->mark_filed(local_id).has_value());
      } else {
        recorder.filed_on_site(state, {});
        EXPECT_FALSE(recorder.take_problem());
        EXPECT_FALSE(recorder.local_id()) << "nothing more is written for it";
      }
    }
    auto opened = Journal::open(file);
    ASSERT_TRUE(opened.has_value());
    auto entries = opened->journal->logbook_entries();
    ASSERT_TRUE(entries.has_value());
    ASSERT_EQ(entries->size(), 1u);
    const LogbookEntry& e = (*entries)[0];
    EXPECT_FALSE(e.verdict_kept);
    EXPECT_EQ(e.flight_id, journal_flight_id);
    EXPECT_EQ(e.flight_number, "PLM7");
    EXPECT_EQ(e.block_off, state.block_off);
    EXPECT_EQ(e.score, 0);
    EXPECT_TRUE(e.report_url.empty());
    auto whole = opened->journal->logbook_flight_by_site_id(journal_flight_id);
    ASSERT_TRUE(whole.has_value() && *whole);
    EXPECT_EQ((*whole)->track, track);
    EXPECT_TRUE(opened->journal->unfinished_flights(journal_site, journal_pilot_id)->empty());
    EXPECT_EQ(opened->journal->logbook_totals()->flights, 1);
  }
}

// The journal as the first version made it, tables and all.
constexpr const char* version_1_schema = R"sql(
CREATE TABLE flights (
  id INTEGER PRIMARY KEY,
  site TEXT NOT NULL,
  pilot_id INTEGER NOT NULL,
  flight_id INTEGER,
  sim_key TEXT NOT NULL,
  plan TEXT NOT NULL,
  state TEXT NOT NULL,
  status TEXT NOT NULL CHECK (status IN ('open', 'arrived', 'filed', 'cancelled')),
  started_at REAL NOT NULL,
  updated_at REAL NOT NULL
);
CREATE INDEX flights_by_pilot ON flights (site, pilot_id, status);
CREATE TABLE points (
  flight INTEGER NOT NULL REFERENCES flights (id) ON DELETE CASCADE,
  seq INTEGER NOT NULL,
  point TEXT NOT NULL,
  sent INTEGER NOT NULL,
  PRIMARY KEY (flight, seq)
) WITHOUT ROWID;
PRAGMA user_version = 1;
)sql";

// A state as the first version stored it: without the touchdown evidence.
std::string version_1_state(const SessionState& state) {
  Json json = *parse_json(encode_session_state(state));
  json.erase("evidence");
  json.erase("evidence_lead_in");
  return to_compact_json(json);
}

void insert_version_1_flight(Database& db, std::int64_t id, const SessionState& state,
                             std::string_view status, const std::vector<Position>& track) {
  auto flight = db.prepare(
      "INSERT INTO flights (id, site, pilot_id, flight_id, sim_key, plan, state, status, started_at, "
      "updated_at) "
      "VALUES (?1, ?2, ?3, ?4, 'xplane', ?5, ?6, ?7, ?8, ?8)");
  ASSERT_TRUE(flight.has_value());
  const std::string plan = encode_flight_plan(state.plan);
  const std::string text = version_1_state(state);
  flight->bind(1, id);
  flight->bind(2, std::string_view(journal_site));
  flight->bind(3, static_cast<std::int64_t>(journal_pilot_id));
  flight->bind(4, state.flight_id);
  flight->bind(5, std::string_view(plan));
  flight->bind(6, std::string_view(text));
  flight->bind(7, status);
  flight->bind(8, flight_start_t + static_cast<double>(id));
  ASSERT_TRUE(flight->run().has_value());
  for (std::size_t seq = 0; seq < track.size(); ++seq) {
    auto point = db.prepare("INSERT INTO points (flight, seq, point, sent) VALUES (?1, ?2, ?3, 1)");
    ASSERT_TRUE(point.has_value());
    const std::string point_text = encode_position(track[seq]);
    point->bind(1, id);
    point->bind(2, static_cast<std::int64_t>(seq));
    point->bind(3, std::string_view(point_text));
    ASSERT_TRUE(point->run().has_value());
  }
}

TEST_F(LogbookTest, AJournalFromBeforeTheLogbookIsUpgradedInPlace) {
  // A filed flight and one still in the air, as the first version kept them.
  FiledFlight filed;
  {
    TempFolder other("pelmora-logbook-source-");
    auto source = Journal::open(other.path() / "flights.db");
    ASSERT_TRUE(source.has_value());
    filed = fly_and_file(source->journal, {"filed",
                                           4711,
                                           "PLM7",
                                           60,
                                           -240,
                                           false,
                                           FinishResult{.flight_id = 4711,
                                                        .approved = true,
                                                        .reasons = {},
                                                        .score = 88,
                                                        .revenue_cr = 900.0,
                                                        .distance_nm = 40.0,
                                                        .bonus_cr = 0.0,
                                                        .report_url = "/r/4711"},
                                           {}});
  }
  Flight half(flight_start_t, 0.2);
  half.parked(2).taxi(30, 15).takeoff_roll().airborne(60, 1500);
  FlightSession flying = opened_session();
  feed(flying, half);
  {
    auto db = Database::open(file_);
    ASSERT_TRUE(db.has_value());
    ASSERT_TRUE(db->exec(version_1_schema).has_value());
    insert_version_1_flight(*db, 1, filed.state, "filed", filed.track);
    insert_version_1_flight(*db, 2, flying.state(), "open", {});
  }

  auto journal = open_journal();
  ASSERT_TRUE(journal);
  {
    auto db = Database::open(file_);
    ASSERT_TRUE(db.has_value());
    EXPECT_EQ(db->query_int("PRAGMA user_version"), Journal::schema_version);
  }
  EXPECT_TRUE(std::filesystem::exists(file_));
  for (const auto& entry : std::filesystem::directory_iterator(folder_.path()))
    EXPECT_FALSE(entry.path().filename().string().starts_with("flights.db.")) << entry.path();

  // The unfinished flight is still there to resume.
  auto unfinished = journal->newest_unfinished(journal_site, journal_pilot_id);
  ASSERT_TRUE(unfinished.has_value() && unfinished->flight);
  EXPECT_EQ(unfinished->flight->local_id, 2);
  EXPECT_EQ(unfinished->flight->state.phase, flying.state().phase);
  EXPECT_TRUE(unfinished->flight->log.empty() && unfinished->flight->downtimes.empty())
      << "nothing was kept of its log then";
  EXPECT_FALSE(unfinished->flight->ofp) << "nor an OFP";

  // The filed one is in the logbook, with its track; its touchdowns weren't kept then.
  auto entries = journal->logbook_entries();
  ASSERT_TRUE(entries.has_value());
  ASSERT_EQ(entries->size(), 1u);
  EXPECT_EQ((*entries)[0].local_id, 1);
  EXPECT_EQ((*entries)[0].flight_id, 4711);
  EXPECT_EQ((*entries)[0].score, 88);
  EXPECT_TRUE((*entries)[0].verdict_kept);
  EXPECT_EQ((*entries)[0].landing_fpm, -240);
  EXPECT_EQ((*entries)[0].filed_at, flight_start_t + 1.0);
  auto whole = journal->logbook_flight_by_site_id(4711);
  ASSERT_TRUE(whole.has_value() && *whole);
  EXPECT_EQ((*whole)->track, filed.track);
  EXPECT_TRUE((*whole)->evidence.touchdowns.empty());

  // The upgraded file goes on taking flights, with their OFPs, and opens again as it is.
  FlightSession next = opened_session();
  const auto next_id = journal->add_flight(journal_site, journal_pilot_id, next.state());
  ASSERT_TRUE(next_id.has_value());
  Ofp next_ofp;
  next_ofp.origin.icao = "EDDF";
  next_ofp.destination.icao = "EDDM";
  EXPECT_TRUE(journal->keep_ofp(*next_id, next_ofp));
  journal.reset();
  auto again = open_journal();
  ASSERT_TRUE(again);
  auto entries_again = again->logbook_entries();
  ASSERT_TRUE(entries_again.has_value());
  EXPECT_EQ(*entries_again, *entries);
}

}  // namespace
}  // namespace pelmora
