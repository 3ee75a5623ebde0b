// DesktopApp without a window: creation from the settings, the handlers of every
// site answer, the log, the dialogs and the close flow.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <regex>
#include <thread>

#include "desktop_fixture.hpp"
#include "ui/model/app_log.hpp"

namespace pelmora::test {
namespace {

using ::testing::ElementsAre;

// The last plan's CargoKg or Pax, chosen by its Cargo flag, becomes the form's single load value.
// Load is held within 0 to 100000 and planned minutes within 0 to 1440: 150000 passengers start as
// 100000, 2000 minutes as 1440, and -5 and -3 both as 0. With Cargo set, the 9 passengers are
// ignored and 12000 kg is taken.
TEST(DesktopAppStart, FormComesFromTheLastPlanWithinItsRanges) {
  struct Case {
    std::string_view name;
    FlightPlan plan;
    bool cargo;
    std::int32_t load;
    std::int32_t planned;
  };
  const Case cases[] = {
      {"passengers above the range", {.Pax = 150000, .PlannedMinutes = 2000}, false, 100000, 1440},
      {"cargo takes the kilograms",
       {.Cargo = true, .Pax = 9, .CargoKg = 12000, .PlannedMinutes = 95},
       true,
       12000,
       95},
      {"no planned time", {.Pax = 120}, false, 120, 0},
      {"negative values", {.Pax = -5, .PlannedMinutes = -3}, false, 0, 0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // The settings must be complete before make(), because the form is filled while the app is
    // created. Each case therefore builds its own fixture.
    Settings stored;
    stored.LastPlan = c.plan;
    DesktopFixture f(stored);
    DesktopApp& app = f.make();
    EXPECT_EQ(app.form.cargo, c.cargo);
    EXPECT_EQ(app.form.load, c.load);
    EXPECT_EQ(app.form.planned_minutes, c.planned);
  }
}

// Creation alone fills these fields: no answer from a site is handled here, so the status texts
// are the ones a pilot sees before anything has been loaded.
TEST(DesktopAppStart, CopiesTheSettingsAndSetsTheFirstTexts) {
  Settings stored;
  stored.SiteUrl = "http://127.0.0.1:8080";
  stored.XPlaneHost = "10.0.0.2";
  stored.Simulator = SimChoice::Msfs;
  stored.TodayOnlyHere = true;
  stored.LastPlan = {.FlightNumber = "PM12",
                     .Departure = "EGLL",
                     .Arrival = "LFPG",
                     .Aircraft = "A320",
                     .AssignmentId = 7,
                     .FleetId = 3};
  DesktopFixture f(stored);
  DesktopApp& app = f.make();
  EXPECT_EQ(app.account.site_address, "http://127.0.0.1:8080");
  EXPECT_EQ(app.simulator.xplane_host, "10.0.0.2");
  EXPECT_EQ(app.simulator.sim_choice, SimChoice::Msfs);
  EXPECT_TRUE(app.flights.only_here);
  EXPECT_EQ(app.form.flight_number, "PM12");
  EXPECT_EQ(app.form.from, "EGLL");
  // No flight or fleet list exists yet, so the stored ids can't be turned into selections. They
  // wait as pending ids until a list arrives in which they can be looked up.
  EXPECT_EQ(app.form.pending_assignment_id, 7);
  EXPECT_EQ(app.form.pending_fleet_id, 3);
  EXPECT_EQ(app.account.pilot_line, "Not checked yet");
  // The colour is optional and stays unset until a check has succeeded or failed, so a line that
  // says nothing about the result isn't shown as either.
  EXPECT_FALSE(app.account.pilot_line_colour);
  EXPECT_EQ(app.flights.status, "Press Refresh to load today's flights.");
  EXPECT_EQ(app.tracking.sim_status, "Not connected");
  EXPECT_EQ(app.tracking.headline, "–");
  EXPECT_TRUE(app.tracking.log.empty());
}

// A key made only of spaces and tabs counts as no key, while spaces around a real key don't stop
// the check.
TEST(DesktopAppStart, ChecksThePilotOnlyWithAKey) {
  struct Case {
    std::string_view name;
    std::string key;
    bool checks;
  };
  const Case cases[] = {{"empty", "", false}, {"blank", " \t ", false}, {"stored", " key ", true}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    Settings stored;
    stored.ApiKey = c.key;
    DesktopFixture f(stored);
    DesktopApp& app = f.make();
    EXPECT_EQ(app.account.pilot_busy, c.checks);
    if (c.checks) {
      // One call handles one answer. The flights are only requested while the pilot's answer is
      // being handled, so the second call depends on the first.
      f.handle_next();  // the pilot
      f.handle_next();  // the flights it loads
      EXPECT_THAT(f.site->calls(), ElementsAre("pilot", "assignments"));
    } else {
      // No connection was even made, which is stronger than finding no answer waiting.
      EXPECT_TRUE(f.connected.empty());
      EXPECT_EQ(app.account.pilot_line, "Not checked yet");
    }
  }
}

TEST(PilotCheck, PilotLineTexts) {
  struct Case {
    std::string_view name;
    PilotInfo pilot;
    std::string line;
  };
  const Case cases[] = {
      {"airline and airport",
       {.display_name = "Ann Lee", .balance_cr = 1234.5, .current_icao = "EGLL", .airline = "Northwind"},
       "Ann Lee · Northwind · 1,235 Cr · at EGLL"},
      {"no airline", {.display_name = "Ann", .balance_cr = -7.5}, "Ann ·  · -8 Cr"},
      {"small debt", {.display_name = "Ann", .balance_cr = -0.4, .airline = "N"}, "Ann · N · 0 Cr"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    DesktopFixture f;
    DesktopApp& app = f.make();
    // The handler is called directly, without start_pilot_check, so the busy flag is set by hand
    // to make its clearing visible.
    app.account.pilot_busy = true;
    app.on_pilot_loaded(c.pilot);
    EXPECT_EQ(app.account.pilot_line, c.line);
    EXPECT_EQ(app.account.pilot_line_colour, pilot_ok_colour);
    EXPECT_FALSE(app.account.pilot_busy);
  }
}

// A successful check has an order to keep: fill the departure, save, then load the flights. The
// fleet that loads afterwards is the one at the airport just filled in.
TEST(PilotCheck, SuccessFillsAnEmptyFromSavesAndLoadsTheFlights) {
  DesktopFixture f;
  DesktopApp& app = f.make();
  app.account.site_address = "http://site";
  app.account.api_key = "k1";
  // A departure made only of spaces counts as empty and is filled from the pilot's current
  // airport.
  app.form.from = "  ";
  app.on_pilot_loaded(PilotInfo{.display_name = "Ann", .current_icao = "EGKK"});
  EXPECT_EQ(app.form.from, "EGKK");
  ASSERT_EQ(f.saved.size(), 1u);
  EXPECT_EQ(f.saved[0].SiteUrl, "http://site");
  EXPECT_EQ(f.saved[0].ApiKey, "k1");
  // The saved plan already holds EGKK, so the departure was filled before the save. With the two
  // steps swapped, the blank departure would be stored.
  EXPECT_EQ(f.saved[0].LastPlan.Departure, "EGKK");
  EXPECT_TRUE(app.flights.busy);
  f.handle_next();  // the flights, none picked, so the fleet at EGKK loads
  f.handle_next();
  EXPECT_THAT(f.site->calls(), ElementsAre("assignments", "fleet EGKK"));
}

// The pilot's airport is only a default for a blank field. A departure that is already there wins,
// even when the site reports the pilot somewhere else.
TEST(PilotCheck, SuccessKeepsAFromAlreadyTyped) {
  DesktopFixture f;
  DesktopApp& app = f.make();
  app.form.from = "LFPG";
  app.on_pilot_loaded(PilotInfo{.display_name = "Ann", .current_icao = "EGKK"});
  EXPECT_EQ(app.form.from, "LFPG");
}

TEST(PilotCheck, ABadAddressTurnsTheLineRedAndLoadsNothing) {
  DesktopFixture f;
  f.connect_error = SiteError{"The site address isn't a valid URL.", 0};
  DesktopApp& app = f.make();
  app.account.site_address = "";
  app.start_pilot_check();
  // The connection error comes back as a message like any other answer, so the check stays busy
  // until that message is handled.
  EXPECT_TRUE(app.account.pilot_busy);
  f.handle_next();
  EXPECT_FALSE(app.account.pilot_busy);
  EXPECT_EQ(app.account.pilot_line, "The site address isn't a valid URL.");
  EXPECT_EQ(app.account.pilot_line_colour, pilot_failed_colour);
  // Saving belongs to a successful check. An address that failed must not replace the one stored
  // before.
  EXPECT_TRUE(f.saved.empty());
  EXPECT_FALSE(app.flights.busy);
  EXPECT_TRUE(f.nothing_pending());
  EXPECT_GE(f.toolkit->repaints, 1);
}

// The address changed to one that isn't an airline site: what the last site said
// must not pass for this one's.
TEST(PilotCheck, AFailedCheckForgetsTheLastSitesPilotAndFlights) {
  DesktopFixture f;
  DesktopApp& app = f.make();
  // A successful answer first puts a pilot and a flight list in place, so that there is something
  // to forget. The handlers are called directly with their data, and the flight load this starts
  // is left unhandled.
  app.on_pilot_loaded(PilotInfo{.id = 5, .display_name = "Ann", .current_icao = "EGLL"});
  app.on_assignments_loaded(
      AssignmentList{.day = "d", .location = "EGLL", .assignments = {flight(1, "EGLL", "LFPG")}});
  app.pick_assignment(0);
  app.form.fleet = {{.id = 1, .registration = "G-NWVA", .type = "A320"}};
  app.flights.only_here = true;

  app.on_pilot_loaded(std::unexpected(std::string("No airline site answers at this address.")));
  EXPECT_EQ(app.account.pilot_line, "No airline site answers at this address.");
  // The id was 5 and must become unset, not merely differ, since no pilot is known at the new
  // address.
  EXPECT_FALSE(app.account.pilot_id);
  // The list, the pick, the location, the status and the fleet all came from the earlier site and
  // go together. A pick left behind would point into a list that is now empty.
  EXPECT_TRUE(app.flights.assignments.empty());
  EXPECT_FALSE(app.flights.selected);
  EXPECT_EQ(app.flights.location, "");
  EXPECT_EQ(app.flights.status, "Press Refresh to load today's flights.");
  EXPECT_TRUE(app.flights.only_here) << "the pilot's own choice stays";
  EXPECT_TRUE(app.form.fleet.empty());
}

// The job first sends its answer and then asks for a repaint. The other way round, the window
// could wake up, find no message and go back to waiting with the answer unread.
TEST(PilotCheck, AJobAsksForARepaintAfterSending) {
  DesktopFixture f;
  DesktopApp& app = f.make();
  f.site->pilot = std::unexpected(SiteError{"Can't reach the site: refused", 0});
  app.start_pilot_check();
  f.handle_next();
  EXPECT_EQ(app.account.pilot_line, "Can't reach the site: refused");
  // The repaint follows the send on the job thread; give it the same limit.
  const auto deadline = std::chrono::steady_clock::now() + answer_limit;
  while (f.toolkit->repaints == 0 && std::chrono::steady_clock::now() < deadline) std::this_thread::yield();
  // Exactly one: a failed check starts no further job, so no second answer can ask for a repaint
  // of its own.
  EXPECT_EQ(f.toolkit->repaints, 1);
}

// One drain empties the whole queue instead of taking one message per call. The two pilot answers
// share one line, so "second" can only remain if they were handled in the order they were sent.
TEST(Messages, EverythingThatArrivedIsHandledInOrder) {
  DesktopFixture f;
  DesktopApp& app = f.make();
  // Failures only: a success would start more jobs whose answers join the drain.
  app.messages_tx.send(PilotLoaded{std::unexpected(std::string("first"))});
  app.messages_tx.send(AssignmentsLoaded{std::unexpected(std::string("busy"))});
  app.messages_tx.send(PilotLoaded{std::unexpected(std::string("second"))});
  app.drain_messages();
  EXPECT_EQ(app.account.pilot_line, "second");
  // The second failed check leaves this status alone. No pilot and no flight list had been loaded
  // here, unlike in AFailedCheckForgetsTheLastSitesPilotAndFlights, where the status goes back to
  // its first text.
  EXPECT_EQ(app.flights.status, "Couldn't load today's flights: busy");
  EXPECT_TRUE(f.nothing_pending());
}

// Builds a day's answer at EGLL unless told otherwise. Passing std::nullopt stands for a pilot
// without a known location, which the status texts treat differently from an airport with no
// flights.
AssignmentList day_list(std::vector<Assignment> flights, std::optional<std::string> location = "EGLL") {
  return AssignmentList{
      .day = "2026-03-01", .location = std::move(location), .assignments = std::move(flights)};
}

// The text depends on what the answer holds. Flights that are all flown give the midnight text. An
// empty list asks for a home airport when no location is known, and otherwise says the airport has
// no aircraft. In the "some left" case one of three is flown, so 2 of 3 are left, and the one at
// EGKK isn't marked as here, so 1 is from EGLL.
TEST(FlightList, StatusTexts) {
  Assignment flown = flight(1, "EGLL", "LFPG");
  flown.status = "flown";
  struct Case {
    std::string_view name;
    AssignmentList list;
    std::string status;
  };
  const Case cases[] = {
      {"all flown", day_list({flown, flown}),
       "All 2 flights for 2026-03-01 (UTC) are flown. New ones come at midnight UTC."},
      {"nothing and no home", day_list({}, std::nullopt),
       "No flights yet: set your home airport on the website's Profile page."},
      {"no aircraft here", day_list({}),
       "No airline aircraft at EGLL today. Fly a free flight, or ask an admin to add some."},
      {"some left", day_list({flight(2, "EGLL", "LFPG"), flown, flight(3, "EGKK", "EDDF", "", false)}),
       "2 of 3 left for 2026-03-01 (UTC), 1 from EGLL."},
      {"some left, no location", day_list({flight(2, "EGLL", "LFPG")}, std::nullopt),
       "1 of 1 left for 2026-03-01 (UTC), 1 from ."},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    DesktopFixture f;
    DesktopApp& app = f.make();
    app.flights.busy = true;
    app.on_assignments_loaded(c.list);
    EXPECT_FALSE(app.flights.busy);
    EXPECT_EQ(app.flights.status, c.status);
    // A missing location is kept as an empty string, so the rest of the window needs no optional
    // here.
    EXPECT_EQ(app.flights.location, c.list.location.value_or(""));
  }
}

TEST(FlightList, KeepsOnlyOpenFlightsInTheSitesOrder) {
  Assignment flown = flight(2, "EGLL", "EHAM");
  // The status is compared exactly: "Open" with a capital letter isn't the open status, so this
  // flight is dropped like a flown one.
  flown.status = "Open";
  DesktopFixture f;
  DesktopApp& app = f.make();
  app.on_assignments_loaded(day_list({flight(3, "EGLL", "LFPG"), flown, flight(1, "EGLL", "EDDF")}));
  ASSERT_EQ(app.flights.assignments.size(), 2u);
  // Id 3 stays before id 1: the open flights keep their order in the answer and aren't sorted by
  // id.
  EXPECT_EQ(app.flights.assignments[0].id, 3);
  EXPECT_EQ(app.flights.assignments[1].id, 1);
}

// The first list after a start turns the pending id into a selection: id 8 is the second flight,
// so index 1 is selected. This path also fills the form, which a later refresh doesn't do.
TEST(FlightList, TheLastPlansFlightIsSelectedAndFillsTheForm) {
  Settings stored;
  stored.LastPlan = {.FlightNumber = "PM1", .AssignmentId = 8};
  DesktopFixture f(stored);
  DesktopApp& app = f.make();
  app.on_assignments_loaded(day_list({flight(5, "EGLL", "LFPG"), flight(8, "EGKK", "EDDF")}));
  EXPECT_EQ(app.flights.selected, 1u);
  // The restored flight may lie far down the list, so the window is asked to bring it into view.
  EXPECT_TRUE(app.flights.scroll_to_selection);
  EXPECT_EQ(app.form.from, "EGKK");
  EXPECT_EQ(app.form.to, "EDDF");
  EXPECT_EQ(app.form.aircraft, "Airbus A320 G-T8");
  // The flight number comes from the stored plan. Applying a flight sets the route, the aircraft
  // and the load but leaves this field to the pilot.
  EXPECT_EQ(app.form.flight_number, "PM1");
  // The pending id is used up once it has been matched. Left in place, it could select the flight
  // again after the pilot had chosen something else.
  EXPECT_FALSE(app.form.pending_assignment_id);
  EXPECT_TRUE(f.nothing_pending()) << "no fleet load while a flight is selected";
}

// A selection is an index, so it must be found again by id after each load. Flight 8 moves from
// index 1 to index 0 and stays selected. Keeping the index would silently switch the pilot to
// flight 9.
TEST(FlightList, RefreshKeepsThePickByIdWithoutTouchingTheForm) {
  DesktopFixture f;
  DesktopApp& app = f.make();
  app.on_assignments_loaded(day_list({flight(5, "EGLL", "LFPG"), flight(8, "EGKK", "EDDF")}));
  app.pick_assignment(1);
  // This text differs from what applying flight 8 would write, so it shows whether the refresh
  // filled the form again.
  app.form.aircraft = "typed by hand";
  app.on_assignments_loaded(day_list({flight(8, "EGKK", "EDDF"), flight(9, "EGLL", "LFPG")}));
  EXPECT_EQ(app.flights.selected, 0u);
  EXPECT_EQ(app.form.aircraft, "typed by hand");
  EXPECT_FALSE(app.flights.scroll_to_selection);
}

TEST(FlightList, AFlightNoLongerOpenIsDeselectedAndTheFleetLoads) {
  DesktopFixture f;
  DesktopApp& app = f.make();
  app.form.from = "EGLL";
  app.on_assignments_loaded(day_list({flight(5, "EGLL", "LFPG")}));
  // Takes the answer of the fleet load that the first list started, because no flight was selected
  // then. The second "fleet EGLL" in the calls can then only come from the second list.
  f.handle_next();
  app.pick_assignment(0);
  // Flight 5 is missing from this list, so there is no selection left to restore. Without a flight
  // the pilot chooses an aircraft from the fleet, so the fleet is loaded again.
  app.on_assignments_loaded(day_list({flight(6, "EGLL", "EDDF")}));
  EXPECT_FALSE(app.flights.selected);
  EXPECT_EQ(app.form.from, "EGLL");
  f.handle_next();
  EXPECT_THAT(f.site->calls(), ElementsAre("fleet EGLL", "fleet EGLL"));
}

// A failed refresh says nothing about the flights themselves. Only the status changes, and the
// pilot can carry on with the list loaded before.
TEST(FlightList, AFailedLoadKeepsTheListAndThePick) {
  DesktopFixture f;
  DesktopApp& app = f.make();
  app.on_assignments_loaded(day_list({flight(5, "EGLL", "LFPG")}));
  app.pick_assignment(0);
  app.on_assignments_loaded(std::unexpected(std::string("The site is busy.")));
  EXPECT_EQ(app.flights.status, "Couldn't load today's flights: The site is busy.");
  EXPECT_EQ(app.flights.selected, 0u);
  EXPECT_EQ(app.flights.assignments.size(), 1u);
}

TEST(FlightList, FreeFlightKeepsTheFormAndUnlocksIt) {
  DesktopFixture f;
  DesktopApp& app = f.make();
  app.on_assignments_loaded(day_list({flight(5, "EGLL", "LFPG")}));
  app.pick_assignment(0);
  EXPECT_TRUE(app.flight_locked());
  // Picking nothing means a free flight. The fields unlock but keep the values of flight 5, so the
  // pilot can edit them instead of typing everything again.
  app.pick_assignment(std::nullopt);
  EXPECT_FALSE(app.flight_locked());
  EXPECT_EQ(app.form.to, "LFPG");
}

// The load counts as cargo only when a flight has kilograms and no passengers. With 80 passengers
// and 500 kg the form takes the 80, and with neither it is a passenger flight with load 0. The
// upper limit of 100000 holds here as it does at the start.
TEST(FlightForm, ApplyingAFlight) {
  struct Case {
    std::string_view name;
    std::int32_t pax;
    std::int32_t cargo_kg;
    bool cargo;
    std::int32_t load;
  };
  const Case cases[] = {
      {"cargo only", 0, 12000, true, 12000},
      {"passengers above the range", 250000, 0, false, 100000},
      {"both given: passengers", 80, 500, false, 80},
      {"nothing", 0, 0, false, 0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    DesktopFixture f;
    DesktopApp& app = f.make();
    Assignment a = flight(1, "EGLL", "LFPG");
    a.pax = c.pax;
    a.cargo_kg = c.cargo_kg;
    // The list is set directly, so the result depends on pick_assignment alone and no load is
    // started.
    app.flights.assignments = {a};
    // The flight number and the planned time aren't part of what a flight fills in. Values set
    // beforehand must survive the pick.
    app.form.flight_number = "KEEP";
    app.form.planned_minutes = 55;
    app.pick_assignment(0);
    EXPECT_EQ(app.form.cargo, c.cargo);
    EXPECT_EQ(app.form.load, c.load);
    EXPECT_EQ(app.form.flight_number, "KEEP");
    EXPECT_EQ(app.form.planned_minutes, 55);
  }
}

// Picking an aircraft lowers the passengers to its seats and never raises them: 180 with 150 seats
// becomes 150, while 100 stays 100. Zero seats means the number is unknown, so there is no limit.
// Cargo is in kilograms and can't be compared with seats.
TEST(FlightForm, ApplyingAFleetAircraft) {
  struct Case {
    std::string_view name;
    bool cargo;
    std::int32_t load;
    std::int32_t seats;
    std::int32_t expected;
  };
  const Case cases[] = {
      {"more passengers than seats", false, 180, 150, 150},
      {"fewer passengers than seats", false, 100, 150, 100},
      {"cargo left alone", true, 9000, 150, 9000},
      {"no seats known", false, 180, 0, 180},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    DesktopFixture f;
    DesktopApp& app = f.make();
    app.form.fleet = {{.id = 3, .registration = "G-ABC", .type = "A320", .seats = c.seats}};
    app.form.cargo = c.cargo;
    app.form.load = c.load;
    app.pick_fleet_aircraft(0);
    EXPECT_EQ(app.form.aircraft, "A320 G-ABC");
    EXPECT_EQ(app.form.load, c.expected);
    // The id is remembered next to the selection, so that the aircraft can be found again after
    // the fleet has been emptied and reloaded.
    EXPECT_EQ(app.form.pending_fleet_id, 3);
  }
}

// A picked flight fixes its route and its aircraft, while a fleet aircraft fixes only the
// aircraft. An index past the end of its list counts as no pick, so it neither locks the form nor
// reads outside the list.
TEST(FlightForm, Locks) {
  struct Case {
    std::string_view name;
    std::optional<std::size_t> flight;
    std::optional<std::size_t> aircraft;
    bool flight_locked;
    bool aircraft_locked;
  };
  const Case cases[] = {
      {"nothing picked", std::nullopt, std::nullopt, false, false},
      {"a flight", 0, std::nullopt, true, true},
      {"a fleet aircraft", std::nullopt, 0, false, true},
      {"a stale flight index", 4, std::nullopt, false, false},
      {"a stale aircraft index", std::nullopt, 4, false, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    DesktopFixture f;
    DesktopApp& app = f.make();
    app.flights.assignments = {flight(1, "EGLL", "LFPG")};
    app.form.fleet = {{.id = 3}};
    // The indexes are written directly instead of through the pick methods, which makes it
    // possible to set one that its list doesn't have.
    app.flights.selected = c.flight;
    app.form.selected_fleet = c.aircraft;
    EXPECT_EQ(app.flight_locked(), c.flight_locked);
    EXPECT_EQ(app.aircraft_locked(), c.aircraft_locked);
  }
}

// The plan takes its texts from the form with the spaces trimmed, and the load goes to CargoKg or
// Pax. A planned time of 0 leaves PlannedMinutes at its default. The flight id is that of the
// picked flight, or else the pending one. The aircraft id comes from the picked flight first and
// from the picked fleet aircraft second.
TEST(FlightForm, PlanFromForm) {
  struct Case {
    std::string_view name;
    bool cargo;
    std::int32_t planned;
    std::optional<std::size_t> flight;
    std::optional<std::size_t> aircraft;
    std::optional<std::int32_t> pending;
    FlightPlan plan;
  };
  const FlightPlan base{.FlightNumber = "PM1", .Departure = "EGLL", .Arrival = "LFPG", .Aircraft = "A320"};
  // Changes a copy of the base plan, so each case names only the fields in which it differs.
  auto with = [&](auto change) {
    FlightPlan p = base;
    change(p);
    return p;
  };
  const Case cases[] = {
      {"free flight, no time", false, 0, std::nullopt, std::nullopt, std::nullopt,
       with([](FlightPlan& p) { p.Pax = 120; })},
      {"cargo with a time", true, 90, std::nullopt, std::nullopt, std::nullopt, with([](FlightPlan& p) {
         p.Cargo = true;
         p.CargoKg = 120;
         p.PlannedMinutes = 90;
       })},
      {"fleet aircraft", false, 0, std::nullopt, 1, std::nullopt, with([](FlightPlan& p) {
         p.Pax = 120;
         p.FleetId = 44;
       })},
      {"a picked flight beats the fleet pick", false, 0, 0, 1, 99, with([](FlightPlan& p) {
         // Index 1 of the fleet is aircraft 44 and the pending id is 99, yet the plan carries
         // flight 7 and its own aircraft 70. Both lower choices lose to the picked flight.
         p.Pax = 120;
         p.AssignmentId = 7;
         p.FleetId = 70;
       })},
      {"before the first load", false, 0, std::nullopt, std::nullopt, 99, with([](FlightPlan& p) {
         // Until a flight list has arrived, the stored flight id is still pending. Putting it into
         // the plan keeps a save made in that time from losing the flight.
         p.Pax = 120;
         p.AssignmentId = 99;
       })},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    DesktopFixture f;
    DesktopApp& app = f.make();
    app.form.flight_number = " PM1 ";
    app.form.from = "EGLL ";
    app.form.to = "\tLFPG";
    app.form.aircraft = " A320 ";
    app.form.cargo = c.cargo;
    app.form.load = 120;
    app.form.planned_minutes = c.planned;
    // The route X to Y never appears in the expected plan: departure and arrival are read from the
    // form, and the picked flight adds only its ids.
    Assignment a = flight(7, "X", "Y");
    a.fleet_id = 70;
    app.flights.assignments = {a};
    app.form.fleet = {{.id = 43}, {.id = 44}};
    app.flights.selected = c.flight;
    app.form.selected_fleet = c.aircraft;
    app.form.pending_assignment_id = c.pending;
    EXPECT_EQ(app.plan_from_form(), c.plan);
  }
}

// " EG " is two letters once trimmed, too short to ask the site about. The old fleet is still
// emptied, because it belongs to another airport.
TEST(Fleet, ShortAirportCodesLoadNothing) {
  DesktopFixture f;
  DesktopApp& app = f.make();
  app.form.fleet = {{.id = 1}};
  app.form.selected_fleet = 0;
  app.form.from = " EG ";
  app.start_fleet_load();
  EXPECT_TRUE(app.form.fleet.empty());
  EXPECT_FALSE(app.form.selected_fleet);
  // The id of the picked aircraft is saved before the list is emptied. Afterwards index 0 would
  // lead to nothing, and a later load couldn't restore the pick.
  EXPECT_EQ(app.form.pending_fleet_id, 1);
  EXPECT_TRUE(f.connected.empty());
}

// The pick is carried across the reload by id: aircraft 2 is remembered, the list is emptied, and
// the answer is searched for id 2. The departure is trimmed before it is sent, so the site is
// asked for "EGLL".
TEST(Fleet, AReloadKeepsThePickedAircraft) {
  DesktopFixture f;
  DesktopApp& app = f.make();
  app.form.from = " EGLL ";
  app.form.fleet = {{.id = 1}, {.id = 2, .registration = "G-TWO", .type = "B738"}};
  app.form.selected_fleet = 1;
  f.site->fleet =
      FleetList{.at = "EGLL", .aircraft = {{.id = 5}, {.id = 2, .registration = "G-TWO", .type = "B738"}}};
  app.start_fleet_load();
  // The list is emptied when the load starts and not when the answer arrives, so no aircraft of
  // the old list can be picked in between.
  EXPECT_TRUE(app.form.fleet.empty());
  f.handle_next();
  EXPECT_THAT(f.site->calls(), ElementsAre("fleet EGLL"));
  EXPECT_EQ(app.form.selected_fleet, 1u);
  // The form's aircraft text was never set above, so this shows that restoring the pick also
  // applies the aircraft to the form.
  EXPECT_EQ(app.form.aircraft, "B738 G-TWO");
  EXPECT_EQ(app.form.pending_fleet_id, 2);
}

TEST(Fleet, AFailedLoadIsLoggedAndLeavesTheFleetEmpty) {
  DesktopFixture f;
  DesktopApp& app = f.make();
  app.form.from = "EGLL";
  f.site->fleet = std::unexpected(SiteError{"Not found.", 404});
  app.start_fleet_load();
  f.handle_next();
  EXPECT_TRUE(app.form.fleet.empty());
  ASSERT_EQ(app.tracking.log.size(), 1u);
  // A log line starts with the time of the test run, so only its end can be compared. The two
  // spaces separate the time from the text.
  EXPECT_THAT(app.tracking.log[0], ::testing::EndsWith("  Couldn't load the fleet: Not found."));
}

TEST(Log, LinesCarryTheLocalTime) {
  EXPECT_TRUE(
      std::regex_match(log_line(std::time(nullptr), "hello"), std::regex(R"(\d\d:\d\d:\d\d  hello)")));
}

TEST(Log, The2001stLineDropsTheOldest500) {
  DesktopFixture f;
  DesktopApp& app = f.make();
  // The numbers make every text different. Equal texts would fold into one counted line and the
  // limit would never be reached.
  for (int i = 1; i <= 2000; ++i) app.push_log("line " + std::to_string(i));
  EXPECT_EQ(app.tracking.log.size(), 2000u);
  app.push_log("line 2001");
  ASSERT_EQ(app.tracking.log.size(), 1501u);
  EXPECT_THAT(app.tracking.log.front(), ::testing::EndsWith("  line 501"));
  EXPECT_THAT(app.tracking.log.back(), ::testing::EndsWith("  line 2001"));
}

// A fault that comes back every few seconds shows as one line that counts, stamped
// with its latest time; anything in between starts a new line.
TEST(Log, RepeatedLinesFoldIntoOneWithACount) {
  struct Case {
    std::string_view name;
    std::vector<std::string> texts;
    std::vector<std::string> lines;
  };
  const std::string failed =
      "Filing failed: The site is down. Nothing is lost: it is filed again by itself once parked, or when "
      "you file again.";
  const Case cases[] = {
      {"twelve in a row", std::vector<std::string>(12, failed), {failed + " (×12)"}},
      {"one between them", {failed, "Phase: arrived", failed}, {failed, "Phase: arrived", failed}},
      {"two runs", {"a", "a", "b", "b", "b"}, {"a (×2)", "b (×3)"}},
      {"nearly the same", {"a", "a ", "A"}, {"a", "a ", "A"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::vector<std::string> log;
    // Carries what is known about the current run of equal lines from one call to the next, so it
    // has to stay paired with the same log.
    LogRepeat repeat;
    std::time_t now = 1'765'000'000;
    // Each text gets its own second, so the last line's time shows which of its repeats it was
    // stamped with. A fixed start keeps the expected lines the same on every run.
    for (const auto& text : c.texts) append_log_text(log, repeat, ++now, text);
    ASSERT_EQ(log.size(), c.lines.size());
    for (std::size_t i = 0; i < log.size(); ++i) EXPECT_THAT(log[i], ::testing::EndsWith("  " + c.lines[i]));
    // The full line is compared, time included. For the twelve in a row this proves that the one
    // remaining line carries the time of the twelfth and not of the first.
    EXPECT_EQ(log.back(), log_line(now, c.lines.back()));
  }
}

// A resumed flight's lines from the journal: each with the time it was said and
// its count; the next line stands apart even with the same text.
TEST(Log, EarlierLinesKeepTheirTimeAndCount) {
  std::vector<std::string> log;
  LogRepeat repeat;
  append_log_text(log, repeat, 1'765'000'100, "Signed in.");
  // This time is earlier than that of the line above. Lines stay in the order they were added and
  // aren't sorted by time. The given count of 3 becomes the suffix, while a count of 1 below adds
  // none.
  append_earlier_log_text(log, repeat, 1'765'000'000, "Upload failed, will retry: Down.", 3);
  append_earlier_log_text(log, repeat, 1'765'000'010, "Phase: cruise", 1);
  append_log_text(log, repeat, 1'765'000'200, "Phase: cruise");
  EXPECT_THAT(log, ::testing::ElementsAre(log_line(1'765'000'100, "Signed in."),
                                          log_line(1'765'000'000, "Upload failed, will retry: Down. (×3)"),
                                          log_line(1'765'000'010, "Phase: cruise"),
                                          log_line(1'765'000'200, "Phase: cruise")));
}

// push_log folds just as append_log_text does: three equal texts leave one line ending in ×3, and
// a different text then starts its own line.
TEST(Log, TheWindowFoldsTheTrackersRepeats) {
  DesktopFixture f;
  DesktopApp& app = f.make();
  for (int i = 0; i < 3; ++i)
    app.push_log(
        "Filing failed: Down. Nothing is lost: it is filed again by itself once parked, or when you file "
        "again.");
  app.push_log("Phase: arrived");
  ASSERT_EQ(app.tracking.log.size(), 2u);
  EXPECT_THAT(app.tracking.log[0],
              ::testing::EndsWith("  Filing failed: Down. Nothing is lost: it is filed again by itself once "
                                  "parked, or when you file again. (×3)"));
  EXPECT_THAT(app.tracking.log[1], ::testing::EndsWith("  Phase: arrived"));
}

// The app's own record takes over the window's values even when they can't be written, so the
// choices hold for this run. The pilot learns of the failure from the log.
TEST(Settings, AFailedSaveIsLoggedAndTheRecordKept) {
  DesktopFixture f;
  f.save_error = "Couldn't save settings: Permission denied";
  DesktopApp& app = f.make();
  app.flights.only_here = true;
  app.simulator.xplane_host = "10.1.1.1";
  app.save_settings();
  ASSERT_EQ(app.tracking.log.size(), 1u);
  EXPECT_THAT(app.tracking.log[0], ::testing::EndsWith("  Couldn't save settings: Permission denied"));
  EXPECT_TRUE(app.settings.TodayOnlyHere);
  EXPECT_EQ(app.settings.XPlaneHost, "10.1.1.1");
}

// The window's places and view come from the settings and go back with the view
// the pilot left it in.
TEST(Settings, TheWindowsPlacesAndViewAreKept) {
  Settings stored;
  stored.Window = {.full = WindowPlace{.x = 40, .y = 30, .width = 1200, .height = 900},
                   .full_maximized = true,
                   .compact = WindowPlace{.x = 1500, .y = 20, .width = 400, .height = 300},
                   .compact_view = true};
  DesktopFixture f(stored);
  DesktopApp& app = f.make();
  EXPECT_EQ(app.window, stored.Window);
  EXPECT_TRUE(app.tracking.compact);
  // While the window is open, the view lives in tracking.compact. Saving copies it into the window
  // record, so changing this flag alone must be enough.
  app.tracking.compact = false;
  app.window.full = WindowPlace{.x = 0, .y = 0, .width = 1000, .height = 780};
  app.save_settings();
  ASSERT_FALSE(f.saved.empty());
  EXPECT_FALSE(f.saved.back().Window.compact_view);
  EXPECT_EQ(f.saved.back().Window.full, app.window.full);
  // Only the full window was moved. The compact window's place must come through unchanged, since
  // each view has its own.
  EXPECT_EQ(f.saved.back().Window.compact, stored.Window.compact);
}

// No keyring took the key: the window offers the key file, and once the pilot takes
// it the key goes there and the offer's warning goes.
TEST(Settings, WithoutAKeyringTheKeyFileIsOfferedAndKept) {
  DesktopFixture f;
  f.no_keyring = true;
  DesktopApp& app = f.make();
  // Without a key there is nothing the missing keyring could lose, so this first save must not
  // bring up the offer.
  app.save_settings();
  EXPECT_FALSE(app.account.key_unprotected) << "no key, nothing lost";
  app.account.api_key = "key-1";
  app.save_settings();
  EXPECT_TRUE(app.account.key_unprotected);
  // The key file is used only after the pilot has agreed. Until then the save records that the key
  // isn't in a file.
  EXPECT_FALSE(f.saved.back().ApiKeyInFile);

  // The answer saves by itself: the checks that follow read the newest saved record without
  // another call to save_settings.
  app.keep_key_in_file(true);
  EXPECT_TRUE(f.saved.back().ApiKeyInFile);
  EXPECT_EQ(f.saved.back().ApiKey, "key-1");
  EXPECT_FALSE(app.account.key_unprotected);

  // At the next start the choice is kept and shown ticked.
  DesktopFixture next(f.saved.back());
  DesktopApp& again = next.make();
  EXPECT_TRUE(again.account.key_in_file);
  // Taking the choice back is saved at once as well, so it also holds at the next start.
  again.keep_key_in_file(false);
  EXPECT_FALSE(next.saved.back().ApiKeyInFile);
}

TEST(Settings, AFileThatCouldNotBeReadIsSaidInTheLog) {
  DesktopFixture f;
  // Set before make(), because the notice is logged while the app is created.
  f.load_notice =
      "The settings file couldn't be read; it was kept as settings.json.bad and the defaults are used.";
  DesktopApp& app = f.make();
  ASSERT_EQ(app.tracking.log.size(), 1u);
  EXPECT_THAT(app.tracking.log[0], ::testing::EndsWith("  " + *f.load_notice));

  // A fixture without a notice shows that a normal start leaves the log empty.
  DesktopFixture fine;
  EXPECT_TRUE(fine.make().tracking.log.empty());
}

// The warning needs a complete http address whose host isn't this computer. A half-typed "http"
// doesn't count, so the warning doesn't flash up while the pilot is still typing.
TEST(SignIn, PlainHttpToAnotherHostIsWarnedAbout) {
  struct Case {
    std::string_view name;
    std::string address;
    bool warned;
  };
  const Case cases[] = {
      {"https", "https://va.example", false},
      {"http elsewhere", "http://va.example", true},
      {"http on this computer", "http://127.0.0.1:8080", false},
      {"not an address yet", "http", false},
  };
  DesktopFixture f;
  DesktopApp& app = f.make();
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // The answer is worked out from the current text of the field on each call, so one app can
    // serve all the cases.
    app.account.site_address = c.address;
    EXPECT_EQ(app.account.key_sent_unencrypted(), c.warned);
  }
}

TEST(PilotCheck, SiteTextsLoseTheirControlCharacters) {
  const std::string r = "\xEF\xBF\xBD";  // U+FFFD
  DesktopFixture f;
  DesktopApp& app = f.make();
  // Each control character is replaced by one mark, so the two characters of the line break give
  // two. The text stays on one line and can't pass for a second message in the window.
  app.on_pilot_loaded(std::unexpected(std::string("Key refused\r\nNot checked yet")));
  EXPECT_EQ(app.account.pilot_line, "Key refused" + r + r + "Not checked yet");
  app.on_pilot_loaded(PilotInfo{.display_name = "Ann\x1b[31m", .balance_cr = 1, .airline = "N\n"});
  // Only the escape character itself is replaced. The "[31m" after it is ordinary text and stays
  // visible.
  EXPECT_EQ(app.account.pilot_line, "Ann" + r + "[31m · N" + r + " · 1 Cr");
}

// Saving without touching the port field must write back the stored value and not the usual port.
TEST(Settings, TheStoredPortIsKept) {
  Settings stored;
  stored.XPlanePort = 49010;
  DesktopFixture f(stored);
  DesktopApp& app = f.make();
  app.save_settings();
  ASSERT_EQ(f.saved.size(), 1u);
  EXPECT_EQ(f.saved[0].XPlanePort, 49010);
}

// The settings' default address names no real site: the field starts empty (the
// window shows a hint there), also when a file was saved with it.
TEST(Settings, TheSiteAddressStartsEmptyInsteadOfTheDefault) {
  struct Case {
    std::string_view name;
    std::string stored;
    std::string shown;
  };
  const Case cases[] = {
      {"a first start", Settings{}.SiteUrl, ""},
      {"a file saved with the default", std::string(default_site_url), ""},
      {"an address the pilot typed", "https://va.example", "https://va.example"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    Settings stored;
    stored.SiteUrl = c.stored;
    DesktopFixture f(stored);
    DesktopApp& app = f.make();
    EXPECT_EQ(app.account.site_address, c.shown);
    app.save_settings();
    ASSERT_EQ(f.saved.size(), 1u);
    EXPECT_EQ(f.saved[0].SiteUrl, c.shown);
  }
}

// A stored port of 0 is replaced when the app is created, with 49000 for X-Plane and 49005 for the
// bridge. Other values are kept, up to the top of the 16-bit range.
TEST(Settings, ThePortFieldHoldsOnlyUsablePorts) {
  struct Case {
    std::string_view name;
    std::uint16_t stored;
    std::uint16_t shown;
  };
  const Case cases[] = {
      {"the usual port", 49000, 49000},
      {"another port", 49010, 49010},
      {"a high port", 65530, 65530},
      {"0 reaches no X-Plane", 0, 49000},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    Settings stored;
    stored.XPlanePort = c.stored;
    // The bridge port is 5 above the X-Plane port, so the two fields can't be mixed up unnoticed.
    // 65530 + 5 is 65535, the largest value the type holds. The 0 stays 0 so that both
    // replacements are tested.
    stored.BridgePort = c.stored == 0 ? 0 : c.stored + 5;
    DesktopFixture f(stored);
    DesktopApp& app = f.make();
    EXPECT_EQ(app.simulator.xplane_port, c.shown);
    EXPECT_EQ(app.simulator.bridge_port, c.stored == 0 ? 49005 : c.shown + 5);
  }
  DesktopFixture f;
  DesktopApp& app = f.make();
  app.simulator.xplane_port = 50123;
  app.simulator.bridge_host = "192.168.1.40";
  app.simulator.bridge_port = 50124;
  app.simulator.bridge_code = "K7QM-3XPD";
  app.save_settings();
  ASSERT_EQ(f.saved.size(), 1u);
  EXPECT_EQ(f.saved[0].XPlanePort, 50123) << "the port typed in the window is saved";
  // The link settings are built from the saved record and not from the window, so this follows the
  // bridge fields all the way from typing to connecting.
  const LinkSettings link = link_settings(f.saved[0]);
  EXPECT_EQ(link.bridge_host, "192.168.1.40") << "the bridge's address reaches the link";
  EXPECT_EQ(link.bridge_port, 50124);
  EXPECT_EQ(link.bridge_code, "K7QM-3XPD") << "and the pairing code it shows";
}

// Title, text and buttons are worked out from the dialog's kind and data, so they can be checked
// without a window. A fare of 0 changes the whole sentence to the free wording instead of offering
// a ticket for 0 Cr. A notice has a single button, the questions have two.
TEST(Dialogs, TitlesTextsAndButtons) {
  struct Case {
    std::string_view name;
    PendingDialog dialog;
    std::string title;
    std::string text;
    std::vector<std::string_view> buttons;
  };
  const std::vector<std::string_view> yes_no{"  Yes  ", "  No  "};
  const Case cases[] = {
      {"notice",
       dialog::Notice{"Wrong airport?", "You are at EGKK."},
       "Wrong airport?",
       "You are at EGKK.",
       {"  OK  "}},
      {"file early", dialog::ConfirmFileEarly{}, "Pelmora",
       "You haven't parked yet. File the report now anyway?", yes_no},
      {"cancel", dialog::ConfirmCancel{}, "Pelmora", "Cancel this flight? Nothing will be saved.", yes_no},
      {"close", dialog::ConfirmClose{}, "Pelmora",
       "A flight is still being tracked. Close anyway? The flight will stay unfinished.", yes_no},
      {"paid ticket", dialog::ConfirmTravel{"EGKK", "G-ABC", 1500}, "Travel first?",
       "G-ABC is parked at EGKK. Buy a ticket to EGKK for 1,500 Cr and start the flight?", yes_no},
      {"free ticket", dialog::ConfirmTravel{"EGKK", "G-ABC", 0}, "Travel first?",
       "G-ABC is parked at EGKK. Travel there (free for Cadets) and start the flight?", yes_no},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(dialog_title(c.dialog), c.title);
    EXPECT_EQ(dialog_text(c.dialog), c.text);
    EXPECT_EQ(dialog_buttons(c.dialog), c.buttons);
  }
}

// Answering no has to be harmless for each kind of dialog. The checks cover what a yes could have
// changed: filing, closing, travelling and the log.
TEST(Dialogs, NoRemovesTheDialogAndDoesNothingElse) {
  const PendingDialog kinds[] = {dialog::Notice{}, dialog::ConfirmFileEarly{}, dialog::ConfirmCancel{},
                                 dialog::ConfirmClose{}, dialog::ConfirmTravel{"EGKK", "G-A", 0}};
  for (const auto& kind : kinds) {
    SCOPED_TRACE(dialog_text(kind));
    DesktopFixture f;
    DesktopApp& app = f.make();
    // Filing starts out allowed, because a yes to filing early would switch it off. Left at false,
    // the check below couldn't tell the two answers apart.
    app.tracking.can_file = true;
    app.dialog = kind;
    app.answer_dialog(false);
    EXPECT_FALSE(app.dialog);
    EXPECT_TRUE(app.tracking.can_file);
    EXPECT_FALSE(app.close_confirmed);
    EXPECT_FALSE(app.tracking.travel_busy);
    EXPECT_EQ(f.toolkit->closes, 0);
    EXPECT_TRUE(app.tracking.log.empty());
  }
}

TEST(Dialogs, YesToFilingEarlyDisablesFilingUntilTheResult) {
  DesktopFixture f;
  DesktopApp& app = f.make();
  app.tracking.active = app.tracking.can_file = true;
  app.dialog = dialog::ConfirmFileEarly{};
  app.answer_dialog(true);
  EXPECT_FALSE(app.dialog);
  // Filing is switched off as soon as the question is answered, so the same report can't be filed
  // a second time while the first is on its way.
  EXPECT_FALSE(app.tracking.can_file);
}

TEST(Dialogs, YesToTravelBuysTheTicket) {
  DesktopFixture f;
  DesktopApp& app = f.make();
  app.dialog = dialog::ConfirmTravel{"EGKK", "G-A", 250};
  app.answer_dialog(true);
  EXPECT_TRUE(app.tracking.travel_busy);
  // The line is logged when the purchase starts, before any answer has been handled.
  ASSERT_EQ(app.tracking.log.size(), 1u);
  EXPECT_THAT(app.tracking.log[0], ::testing::EndsWith("  Buying a ticket to EGKK..."));
  f.site->travelled = TravelResult{};
  f.handle_next();
  EXPECT_FALSE(app.tracking.travel_busy);
  // Only the first call is compared. A successful ticket starts another pilot check, whose own
  // call may already have been added behind it.
  EXPECT_EQ(f.site->calls().front(), "travel EGKK");
}

// After a ticket the loaded list is corrected in place, without waiting for the site: flights from
// the new airport become reachable at no fare, and the others stop being marked as here.
TEST(Travel, ATicketMovesThePilotAndChecksThePilotAgain) {
  struct Case {
    std::string_view name;
    TravelResult result;
    std::string line;
  };
  const Case cases[] = {
      {"paid",
       {.location = "EGKK", .balance_cr = 8500, .fare = 1500},
       "You're now at EGKK. The ticket cost 1,500 Cr; balance 8,500 Cr."},
      {"free",
       {.location = "EGKK", .balance_cr = 8500, .fare = 0},
       "You're now at EGKK. The ticket was free."},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    DesktopFixture f;
    DesktopApp& app = f.make();
    Assignment away = flight(1, "EGKK", "LFPG", "", false);
    away.fare = 1500;
    Assignment home = flight(2, "EGLL", "LFPG", "", true);
    // The same airport in small letters doesn't match, so this flight keeps its fare of 40 and
    // stays marked as elsewhere.
    Assignment lower = flight(3, "egkk", "LFPG", "", false);
    lower.fare = 40;
    app.flights.assignments = {away, home, lower};
    app.tracking.travel_busy = true;
    app.on_travel_done(c.result);
    EXPECT_FALSE(app.tracking.travel_busy);
    ASSERT_EQ(app.tracking.log.size(), 1u);
    EXPECT_THAT(app.tracking.log[0], ::testing::EndsWith("  " + c.line));
    EXPECT_TRUE(app.flights.assignments[0].here);
    EXPECT_EQ(app.flights.assignments[0].fare, 0.0);
    // This flight was marked as here before the trip. The mark has to be cleared as well as set,
    // or the pilot would seem to be at two airports.
    EXPECT_FALSE(app.flights.assignments[1].here);
    EXPECT_FALSE(app.flights.assignments[2].here) << "compared exactly";
    EXPECT_EQ(app.flights.assignments[2].fare, 40.0);
    EXPECT_TRUE(app.account.pilot_busy);
    f.handle_next();
  }
}

// A refusal is both logged and shown in a notice with the site's text. The pilot hasn't moved, so
// no new pilot check is started.
TEST(Travel, ARefusedTicketIsShownAndLogged) {
  DesktopFixture f;
  DesktopApp& app = f.make();
  app.tracking.travel_busy = true;
  app.on_travel_done(std::unexpected(std::string("Not enough credits.")));
  EXPECT_FALSE(app.tracking.travel_busy);
  ASSERT_EQ(app.tracking.log.size(), 1u);
  EXPECT_THAT(app.tracking.log[0], ::testing::EndsWith("  Couldn't buy the ticket: Not enough credits."));
  ASSERT_TRUE(app.dialog);
  EXPECT_EQ(dialog_title(*app.dialog), "Couldn't travel");
  EXPECT_EQ(dialog_text(*app.dialog), "Not enough credits.");
  EXPECT_FALSE(app.account.pilot_busy);
}

// With no flight being tracked there is nothing to ask. The first request saves the settings and
// lets the window close.
TEST(Close, WithoutAFlightSavesAndCloses) {
  DesktopFixture f;
  DesktopApp& app = f.make();
  EXPECT_EQ(app.on_close_request(), CloseDecision::Close);
  EXPECT_EQ(f.saved.size(), 1u);
  EXPECT_FALSE(app.dialog);
}

TEST(Close, DuringAFlightAsksEveryTimeUntilYes) {
  DesktopFixture f;
  DesktopApp& app = f.make();
  app.tracking.active = true;
  app.dialog = dialog::Notice{"Wrong airport?", "x"};
  EXPECT_EQ(app.on_close_request(), CloseDecision::KeepOpen);
  ASSERT_TRUE(app.dialog);
  // A close request takes the place of any dialog already open, so the notice about the airport is
  // dropped and not brought back later.
  EXPECT_TRUE(std::holds_alternative<dialog::ConfirmClose>(*app.dialog)) << "replaces the dialog shown";
  app.answer_dialog(false);
  EXPECT_TRUE(app.tracking.active);
  // A no isn't remembered as an answer: the next request asks again, and the flight goes on being
  // tracked.
  EXPECT_EQ(app.on_close_request(), CloseDecision::KeepOpen);
  EXPECT_TRUE(f.saved.empty());
  // Yes doesn't close the window itself. It records the consent and asks the toolkit to close. The
  // request that follows then passes, although the flight is still active.
  app.answer_dialog(true);
  EXPECT_TRUE(app.close_confirmed);
  EXPECT_EQ(f.toolkit->closes, 1);
  EXPECT_EQ(app.on_close_request(), CloseDecision::Close);
  // The refused requests saved nothing. The one save comes from the request that was finally let
  // through.
  EXPECT_EQ(f.saved.size(), 1u);
}

}  // namespace
}  // namespace pelmora::test
