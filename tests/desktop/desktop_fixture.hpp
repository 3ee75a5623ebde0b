// A DesktopApp wired to stand-ins: a window that counts requests, a site whose
// answers the test sets, settings kept in memory, a flight site and a simulator
// link the test scripts (the tracker itself is the real one), an X-Plane PC lookup
// that answers as told, and a browser that only notes the addresses it was asked to
// open and answers as told. The flight journal is left out unless a test sets one;
// SimBrief is asked through the real client, at the address the settings give.
#pragma once

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cstdint>
#include <ctime>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <variant>
#include <vector>

#include "api/simbrief_client.hpp"
#include "support/fake_site_api.hpp"
#include "support/scripted_link.hpp"
#include "ui/app/desktop_app.hpp"

namespace pelmora::test {

// How long a test waits at most for a job's answer or a tracker's event (a job
// thread under Wine on two busy cores took over 5 s).
inline constexpr std::chrono::seconds answer_limit = test_support::state_limit;

class FakeToolkit final : public ToolkitContext {
 public:
  void request_repaint() override { ++repaints; }
  void request_close() override { ++closes; }
  void request_focus() override { ++focuses; }
  bool in_front() override { return front; }
  bool front = false;
  std::atomic<int> repaints{0};
  int closes = 0;
  int focuses = 0;
};

// Answers every call with what the test put in; records what was asked.
class FakeSite final : public DesktopSite {
 public:
  SiteResult<PilotInfo> get_pilot() override {
    note("pilot");
    return pilot;
  }
  SiteResult<AssignmentList> get_assignments() override {
    note("assignments");
    return assignments;
  }
  SiteResult<FleetList> get_fleet(std::string_view icao) override {
    note("fleet " + std::string(icao));
    return fleet;
  }
  SiteResult<TravelResult> travel(std::string_view icao) override {
    note("travel " + std::string(icao));
    return travelled;
  }
  std::vector<std::string> calls() {
    std::lock_guard lock(mutex);
    return calls_;
  }

  SiteResult<PilotInfo> pilot = PilotInfo{};
  SiteResult<AssignmentList> assignments = AssignmentList{};
  SiteResult<FleetList> fleet = FleetList{};
  SiteResult<TravelResult> travelled = TravelResult{};

 private:
  void note(std::string call) {
    std::lock_guard lock(mutex);
    calls_.push_back(std::move(call));
  }
  std::mutex mutex;
  std::vector<std::string> calls_;
};

struct DesktopFixture {
  explicit DesktopFixture(Settings stored = {}) : stored_settings(std::move(stored)) {}

  DesktopApp& make() {
    DesktopServices services{
        .load_settings =
            [this] {
              return LoadedSettings{stored_settings, load_notice};
            },
        .save_settings = [this](const Settings& s) -> std::optional<std::string> {
          saved.push_back(s);
          return save_error;
        },
        .connect = [this](std::string_view address,
                          std::string_view key) -> SiteResult<std::shared_ptr<DesktopSite>> {
          connected.emplace_back(std::string(address) + "|" + std::string(key));
          if (connect_error) return std::unexpected(*connect_error);
          return site;
        },
        .connect_flight = [this](std::string_view address,
                                 std::string_view key) -> SiteResult<std::shared_ptr<SiteApi>> {
          flight_connected.emplace_back(std::string(address) + "|" + std::string(key));
          if (connect_error) return std::unexpected(*connect_error);
          return flight_site;
        },
        .make_link = [this](const Settings& s) -> std::unique_ptr<SimLink> {
          link_settings.push_back(s);
          return std::make_unique<test_support::ScriptedLink>(link);
        },
        .find_xplane = [this](std::string_view host, std::uint16_t port) -> std::optional<std::string> {
          looked_up.push_back(std::string(host) + ":" + std::to_string(port));
          return xplane_missing;
        },
        .open_url =
            [this](std::string url, std::function<void(bool)> done) {
              opened.push_back(std::move(url));
              done(browser_opens);
            },
        .tracker_timings = tracker_timings,
        .open_journal = open_journal,
        .notify = [this](DesktopNotice notice) { notices.push_back(std::move(notice)); },
        .system_prefers_dark = [this] { return system_dark; },
        .key_protection_failed = [this] { return no_keyring; },
        .now = now,
        .fetch_ofp =
            [this](const std::string& fetcher, const std::string& user) {
              return SimbriefClient(fetcher, simbrief_transport).latest_ofp(user);
            },
    };
    app = std::make_unique<DesktopApp>(toolkit, std::move(services));
    return *app;
  }

  // Waits for the next job's message and handles it, as the next frame would.
  void handle_next() {
    auto [status, message] = app->messages_rx.recv_for(answer_limit);
    ASSERT_EQ(status, RecvStatus::Value);
    app->handle(std::move(*message));
  }
  bool nothing_pending() { return app->messages_rx.try_recv().first == RecvStatus::Empty; }

  // Whether no tracker event waits; answers of the window's own site jobs (the
  // route's airports) may still come in at any time and are let through.
  bool no_tracker_event_pending() {
    for (;;) {
      auto [status, message] = app->messages_rx.try_recv();
      if (status != RecvStatus::Value) return true;
      if (std::holds_alternative<TrackerUpdate>(*message)) return false;
    }
  }

  // Handles messages as frames would until a tracker's event of kind `Kind` has
  // been handled; false when none came within 5 s.
  template <typename Kind>
  bool handle_until() {
    for (;;) {
      auto [status, message] = app->messages_rx.recv_for(answer_limit);
      if (status != RecvStatus::Value) return false;
      const auto* update = std::get_if<TrackerUpdate>(&*message);
      const bool found = update && std::holds_alternative<Kind>(update->event);
      app->handle(std::move(*message));
      if (found) return true;
    }
  }
  // Waits until the scripted link has been started by the tracker.
  bool link_started() {
    const auto until = std::chrono::steady_clock::now() + answer_limit;
    while (!link->started()) {
      if (std::chrono::steady_clock::now() > until) return false;
      std::this_thread::yield();
    }
    return true;
  }

  Settings stored_settings;
  std::optional<std::string> load_notice;
  std::vector<Settings> saved;
  std::optional<std::string> save_error;
  std::optional<SiteError> connect_error;
  std::vector<std::string> connected;
  std::shared_ptr<FakeToolkit> toolkit = std::make_shared<FakeToolkit>();
  std::shared_ptr<FakeSite> site = std::make_shared<FakeSite>();
  std::vector<std::string> flight_connected;
  std::shared_ptr<test_support::FakeSiteApi> flight_site = std::make_shared<test_support::FakeSiteApi>();
  std::shared_ptr<test_support::ScriptedLinkState> link = std::make_shared<test_support::ScriptedLinkState>();
  std::vector<Settings> link_settings;
  // The X-Plane PC lookups ("host:port") and what they answer: nullopt is found.
  std::vector<std::string> looked_up;
  std::optional<std::string> xplane_missing;
  std::vector<std::string> opened;
  bool browser_opens = true;
  // What went out to the desktop's notices.
  std::vector<DesktopNotice> notices;
  // What the desktop says about dark colours.
  std::optional<bool> system_dark;
  // The system could not protect the key at the last save.
  bool no_keyring = false;
  TrackerTimings tracker_timings;
  // The wall clock of the log's times; the system's unless the test gives one.
  std::function<std::time_t()> now;
  // No journal unless the test gives one.
  std::function<JournalResult<OpenedJournal>()> open_journal;
  // SimBrief is asked at SimBriefUrl of the settings, through the real client.
  TransportOptions simbrief_transport;
  std::unique_ptr<DesktopApp> app;
};

inline Assignment flight(std::int32_t id, std::string dep, std::string arr, std::string rank = "",
                         bool here = true) {
  Assignment a;
  a.id = id;
  a.fleet_id = id * 10;
  a.registration = "G-T" + std::to_string(id);
  a.aircraft = "Airbus A320";
  a.dep = std::move(dep);
  a.arr = std::move(arr);
  a.rank = std::move(rank);
  a.here = here;
  a.pax = 150;
  a.distance_nm = 200;
  return a;
}

}  // namespace pelmora::test
