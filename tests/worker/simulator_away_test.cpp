// The tracker while the simulator is away and when it comes back: a flight that
// came back where it wasn't flown waits for the pilot to file it, a silence is
// told twice (the figures grow old, then the simulator is lost) unless the
// simulator holds the aircraft, the report carries the block times the card and
// the logbook show, and the window's own lines go into the journal.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <string_view>
#include <thread>

#include "support/fake_site_api.hpp"
#include "support/flight_stream.hpp"
#include "support/scripted_link.hpp"
#include "support/temp_folder.hpp"
#include "worker/tracker.hpp"

namespace pelmora {
namespace {

using namespace std::chrono_literals;
using test_support::EventLog;
using test_support::FakeSiteApi;
using test_support::Flight;
using test_support::ScriptedLinkState;
namespace ev = tracker_event;

constexpr double nm_in_degrees = 1.0 / 60.0;

FlightPlan plan() {
  FlightPlan p;
  p.Departure = "EDDF";
  p.Arrival = "EDDF";
  p.Aircraft = "A320";
  p.Pax = 150;
  return p;
}

using test_support::poll_until;

// The samples a flight added since `from`.
std::vector<FlightSample> since(const Flight& flight, std::size_t from) {
  return {flight.samples().begin() + static_cast<std::ptrdiff_t>(from), flight.samples().end()};
}

struct Rig {
  explicit Rig(TrackerTimings timings = {.upload_interval = 1h, .progress_interval = 0ms},
               JournalTarget journal = {}, OwnLines own_lines = {}) {
    site->script_airport(std::optional<AirportInfo>(AirportInfo{"EDDF", "Frankfurt", 50.0, 8.5}));
    commands = Tracker::start(plan(), site, std::make_unique<test_support::ScriptedLink>(link), log.sink(),
                              timings, std::move(journal), std::move(own_lines));
    EXPECT_TRUE(link->wait_started());
  }
  // The samples, each marked a new beginning where `rejoined_at` says; returns once
  // the tracker has shown the last one.
  void send(const std::vector<FlightSample>& samples, std::size_t rejoined_at = SIZE_MAX) {
    for (std::size_t i = 0; i < samples.size(); ++i)
      link->send(SampleMessage{.sample = samples[i], .reconnected = i == rejoined_at});
    const double last_t = samples.back().t;
    // a flight filed by itself ends before it shows what came after the filing
    EXPECT_TRUE(log.wait_until([&](const std::vector<TrackerEvent>& events) {
      for (const auto& e : events) {
        const auto* p = std::get_if<ev::Progress>(&e);
        if ((p && p->progress.sample.t == last_t) || std::holds_alternative<ev::Ended>(e)) return true;
      }
      return false;
    }));
  }

  std::shared_ptr<FakeSiteApi> site = std::make_shared<FakeSiteApi>();
  std::shared_ptr<ScriptedLinkState> link = std::make_shared<ScriptedLinkState>();
  EventLog log;
  Sender<TrackerCommand> commands;
};

Flight to_the_cruise() {
  Flight f;
  f.parked(2).taxi(20, 15).takeoff_roll().airborne(30, 1500).airborne(20, 0);
  return f;
}

TEST(SimulatorAway, WhatCameBackWhereItWasntFlownIsFiledOnlyByThePilot) {
  struct Case {
    std::string_view name;
    // After the cruise; the first sample it adds is the link's first after a break.
    std::function<void(Flight&)> then;
    bool filed_by_itself;
    bool landing;
  };
  const auto parked = [](Flight& f) {
    f.taxi(5, 0).with([](FlightSample& s) { s.parking_brake = true; }).hold(10);
  };
  const Case cases[] = {
      {"flown down, landed and parked",
       [&](Flight& f) {
         f.airborne(20, -900).touchdown(-180).taxi(10, 20);
         parked(f);
       },
       true, true},
      {"restarted parked at a gate a minute later",
       [&](Flight& f) {
         f.gap(60);
         parked(f);
       },
       false, false},
      {"back 40 nm away, then landed and parked",
       [&](Flight& f) {
         f.gap(60).with([](FlightSample& s) { s.lat += 40.0 * nm_in_degrees; });
         f.airborne(20, -900).touchdown(-180).taxi(10, 20);
         parked(f);
       },
       false, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Rig rig;
    Flight flight = to_the_cruise();
    const std::size_t cruise_samples = flight.samples().size();
    c.then(flight);
    rig.send(flight.samples(), cruise_samples);
    if (c.filed_by_itself) {
      ASSERT_TRUE(rig.log.wait_ended());
    } else {
      EXPECT_TRUE(rig.site->finish_calls().empty());
      const auto shown = rig.log.all<ev::Progress>();
      ASSERT_TRUE(shown.back().progress.discontinuity) << "the front end can say so";
      rig.commands.send(TrackerCommand::FileReport);
      ASSERT_TRUE(rig.log.wait_ended());
    }
    ASSERT_EQ(rig.site->finish_calls().size(), 1u);
    const Json report = rig.site->finish_calls()[0].report;
    EXPECT_EQ(report["landing"].is_object(), c.landing);
    EXPECT_EQ(report["flags"]["slew_used"].get<bool>(), !c.filed_by_itself);
  }
}

// The figures grow old after a few seconds without a sample; after a minute the
// simulator is lost, unless it said it holds the aircraft (paused, in its menus).
// A sample ends the silence, and the next one is told afresh.
TEST(SimulatorAway, ASilenceIsToldWhenTheFiguresGrowOldThenWhenTheSimulatorIsLost) {
  // A refused upload, tried again every 300 ms, is the clock a held simulator's
  // silence is watched by: two of them take longer than a lost one.
  Rig rig({.upload_interval = 300ms,
           .progress_interval = 0ms,
           .silence_shown_after = 30ms,
           .sim_lost_after = 150ms});
  for (int i = 0; i < 100; ++i) rig.site->script_upload(std::unexpected(SiteError{"The site is busy.", 503}));
  Flight flight = to_the_cruise();
  rig.send({flight.samples().front()});
  ASSERT_TRUE(rig.log.wait_for<ev::SimSilence>(2));
  const auto told = rig.log.all<ev::SimSilence>();
  EXPECT_FALSE(told[0].lost);
  EXPECT_TRUE(told[1].lost);
  EXPECT_EQ(told[1].last_sample_t, flight.samples().front().t);
  EXPECT_EQ(told[1].sim_name, "X-Plane");

  rig.link->send(HoldMessage{true});
  rig.send({flight.samples()[1]});
  ASSERT_TRUE(rig.log.wait_for<ev::SimSilence>(3));
  const std::size_t uploads = rig.site->upload_calls().size();
  ASSERT_TRUE(poll_until([&] { return rig.site->upload_calls().size() >= uploads + 2; }));
  EXPECT_EQ(rig.log.all<ev::SimSilence>().size(), 3u) << "a simulator that holds the aircraft isn't lost";
  rig.link->send(HoldMessage{false});
  ASSERT_TRUE(rig.log.wait_for<ev::SimSilence>(4));
  EXPECT_TRUE(rig.log.all<ev::SimSilence>().back().lost);
  rig.commands.send(TrackerCommand::Quit);
  EXPECT_TRUE(rig.log.wait_ended());
}

// Filed after the site was down for a while at the stand, the report, the event
// the card is drawn from and the logbook all carry the block on of the parking,
// not the moment the filing went through; filed early, the report's end is the
// flight's block on from then on.
TEST(SimulatorAway, EveryoneShowsTheBlockTimesThatWereFiled) {
  struct Case {
    std::string_view name;
    bool parks;
  };
  for (const Case& c :
       {Case{"parked, filed after an outage", true}, Case{"filed early in the cruise", false}}) {
    SCOPED_TRACE(c.name);
    TempFolder folder("pelmora-journal-");
    auto opened = Journal::open(folder.path() / "flights.db");
    ASSERT_TRUE(opened.has_value());
    Rig rig({.upload_interval = 1h, .progress_interval = 0ms}, {opened->journal, "https://va.example/", 9});
    Flight flight = to_the_cruise();
    if (c.parks) {
      for (int i = 0; i < 2; ++i)
        rig.site->script_finish(std::unexpected(SiteError{"The site is down for maintenance.", 503}));
      flight.airborne(20, -900).touchdown(-180).taxi(10, 20).taxi(5, 0);
      flight.with([](FlightSample& s) { s.parking_brake = true; }).hold(4);
      rig.send(flight.samples());
      // each refusal is tried again a little later by the stand's samples
      for (std::size_t refused = 1; refused <= 2; ++refused) {
        ASSERT_TRUE(rig.log.wait_for<ev::Filed>(refused));
        const std::size_t from = flight.samples().size();
        flight.hold(40);
        rig.send(since(flight, from));
      }
    } else {
      rig.send(flight.samples());
      rig.commands.send(TrackerCommand::FileReport);
    }
    ASSERT_TRUE(rig.log.wait_ended());
    const auto filed = rig.log.all<ev::Filed>();
    ASSERT_TRUE(filed.back().result.has_value());
    const Json report = rig.site->finish_calls().back().report;
    ASSERT_TRUE(filed.back().block_off && filed.back().block_on);
    EXPECT_EQ(static_cast<std::int64_t>(*filed.back().block_off), report["block_off"].get<std::int64_t>());
    EXPECT_EQ(static_cast<std::int64_t>(*filed.back().block_on), report["block_on"].get<std::int64_t>());
    if (c.parks) {
      EXPECT_LT(*filed.back().block_on + 60.0, flight.samples().back().t) << "parked long before";
    }
    auto entries = opened->journal->logbook_entries();
    ASSERT_TRUE(entries.has_value());
    ASSERT_EQ(entries->size(), 1u);
    EXPECT_EQ((*entries)[0].block_off, filed.back().block_off);
    EXPECT_EQ((*entries)[0].block_on, filed.back().block_on);
  }
}

// What the window says of its own during the flight goes into the flight's
// journal, where a resumed flight finds its whole log.
TEST(SimulatorAway, TheWindowsOwnLinesGoIntoTheJournal) {
  TempFolder folder("pelmora-journal-");
  auto opened = Journal::open(folder.path() / "flights.db");
  ASSERT_TRUE(opened.has_value());
  auto [lines, own_lines] = make_channel<std::string>();
  Rig rig({.upload_interval = 1h, .progress_interval = 0ms}, {opened->journal, "https://va.example/", 9},
          std::move(own_lines));
  rig.send({to_the_cruise().samples().front()});
  const std::string said = "Connecting to the simulator again with the new settings.";
  lines.send(said);
  const auto kept = [&] {
    auto flight = opened->journal->load_flight(1);
    if (!flight) return false;
    for (const auto& line : flight->log)
      if (line.text == said) return true;
    return false;
  };
  EXPECT_TRUE(poll_until(kept));
  rig.commands.send(TrackerCommand::Quit);
  EXPECT_TRUE(rig.log.wait_ended());
}

}  // namespace
}  // namespace pelmora
