// The MSFS link against a stand-in SimConnect.dll loaded at run time.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "sim/msfs/msfs_link.hpp"
#include "sim_msfs/fake_simconnect.hpp"
#include "sim_msfs/link_messages.hpp"

namespace pelmora {
namespace {

using namespace pelmora::testing;
using namespace std::chrono_literals;

constexpr std::string_view not_found_text =
    "SimConnect.dll not found, so MSFS can't be read. Put SimConnect.dll (from the MSFS SDK, SimConnect "
    "SDK\\lib) "
    "next to pelmora.exe.";
constexpr std::string_view closed_text = "MSFS closed. Waiting for it to start again…";

// A retry wait this long would blow every deadline of these tests.
constexpr MsfsTimings no_retry{.connect_retry = 60s};
constexpr MsfsTimings every_sample{.connect_retry = 60s, .sample_interval = 0ms};

class MsfsLinkTest : public ::testing::Test {
 protected:
  static FakeSimConnect& fake() {
    static FakeSimConnect instance(PELMORA_FAKE_SIMCONNECT);
    return instance;
  }

  void SetUp() override {
    ASSERT_TRUE(fake().loaded());
    fake().reset();
    use_sdk_folder(sdk_folder_of(PELMORA_FAKE_SIMCONNECT));
  }

  // The worker must be gone before the next test scripts the shared library.
  void TearDown() override {
    if (!link_) return;
    link_->stop();
    bool closed = false;
    drain_until_closed(receiver_, closed);
    EXPECT_TRUE(closed) << "worker still running after stop";
  }

  void start(MsfsTimings timings) {
    link_ = std::make_unique<MsfsLink>(timings);
    auto [sender, receiver] = make_channel<LinkMessage>();
    receiver_ = std::move(receiver);
    link_->start(std::move(sender));
  }

  // Starts, and reads up to the connection (the fake must have an open record queued).
  void start_connected(MsfsTimings timings) {
    start(timings);
    expect_next("status: Looking for MSFS…");
    expect_next("status: Connected to MSFS.");
  }

  LinkMessage next() {
    auto message = next_message(receiver_);
    if (!message) {
      ADD_FAILURE() << "no message in time";
      return StatusMessage{"<nothing>"};
    }
    return *message;
  }

  void expect_next(std::string_view expected) { EXPECT_EQ(describe(next()), expected); }

  FlightSample next_sample() {
    const auto message = next();
    if (const auto* sample = std::get_if<SampleMessage>(&message)) return sample->sample;
    ADD_FAILURE() << "expected a sample, got " << describe(message);
    return {};
  }

  std::unique_ptr<MsfsLink> link_;
  LinkReceiver receiver_;
};

TEST_F(MsfsLinkTest, KeyAndName) {
  MsfsLink link;
  EXPECT_EQ(link.key(), "msfs");
  EXPECT_EQ(link.display_name(), "Microsoft Flight Simulator");
}

// Without the fixture, so the stand-in library is never loaded in this process.
TEST(MsfsLinkWithoutLibrary, GivesOneTextAndEnds) {
  use_sdk_folder(std::nullopt);
  MsfsLink link(no_retry);
  auto [sender, receiver] = make_channel<LinkMessage>();
  link.start(std::move(sender));
  bool closed = false;
  const auto messages = drain_until_closed(receiver, closed);
  EXPECT_TRUE(closed);
  ASSERT_EQ(messages.size(), 1u);
  EXPECT_EQ(describe(messages[0]), "status: " + std::string(not_found_text));
}

// A working library put where a relative path or the system's bare-name search
// would pick it up from the current folder. Had any copy loaded, it would have bound
// and the link would be looking for the simulator.
TEST(MsfsLinkWithoutLibrary, IgnoresLibrariesPlantedInTheCurrentFolder) {
  namespace fs = std::filesystem;
  const auto stand_in = absolute_path(PELMORA_FAKE_SIMCONNECT);
  const auto folder =
      fs::temp_directory_path() /
      ("pelmora-planted-" + std::to_string(std::chrono::steady_clock::now().time_since_epoch().count()));
  const auto in_sdk = [](const fs::path& sdk) { return sdk / "SimConnect SDK" / "lib" / "SimConnect.dll"; };
  std::vector<fs::path> planted = {"SimConnect.dll", in_sdk("sdk"), in_sdk(".")};
  for (const char* usual : {"C:\\MSFS SDK", "C:\\MSFS 2024 SDK", "C:\\Program Files\\MSFS SDK"}) {
    if (!fs::path(usual).is_absolute()) planted.push_back(in_sdk(usual));
  }
  for (const auto& place : planted) {
    fs::create_directories((folder / place).parent_path());
    fs::copy_file(stand_in, folder / place);
    ASSERT_TRUE(fs::exists(folder / place)) << place;
  }
  set_environment("MSFS_SDK", "sdk");
  set_environment("MSFS2024_SDK", ".");

  const auto before = fs::current_path();
  fs::current_path(folder);
  EXPECT_FALSE(DynamicLibrary::load("SimConnect.dll"));
  EXPECT_FALSE(DynamicLibrary::load_from_system_folders("SimConnect.dll"));
  MsfsLink link(no_retry);
  auto [sender, receiver] = make_channel<LinkMessage>();
  link.start(std::move(sender));
  bool closed = false;
  const auto messages = drain_until_closed(receiver, closed);
  fs::current_path(before);
  use_sdk_folder(std::nullopt);
  std::error_code ignored;
  fs::remove_all(folder, ignored);

  EXPECT_TRUE(closed);
  ASSERT_EQ(messages.size(), 1u);
  EXPECT_EQ(describe(messages[0]), "status: " + std::string(not_found_text));
}

TEST_F(MsfsLinkTest, LibraryWithoutCloseCannotBeUsed) {
  use_sdk_folder(sdk_folder_of(PELMORA_FAKE_SIMCONNECT_NO_CLOSE));
  start(no_retry);
  bool closed = false;
  const auto messages = drain_until_closed(receiver_, closed);
  EXPECT_TRUE(closed);
  ASSERT_EQ(messages.size(), 1u);
  const auto text = describe(messages[0]);
  EXPECT_TRUE(text.starts_with("status: SimConnect.dll couldn't be used: ")) << text;
#ifdef _WIN32
  EXPECT_EQ(text, "status: SimConnect.dll couldn't be used: GetProcAddress failed");
#else
  EXPECT_NE(text.find("SimConnect_Close"), std::string::npos) << text;  // the loader's own words
#endif
}

TEST_F(MsfsLinkTest, CallsOnConnecting) {
  fake().queue(open_record());
  start_connected(no_retry);
  ASSERT_EQ(fake().wait_calls("SimConnect_RequestDataOnSimObject", 1), 1u);

  std::vector<std::string> expected = {
      "SimConnect_Open name=Pelmora window=null message=0 event=null config=0"};
  const std::pair<const char*, const char*> variables[] = {
      {"TITLE", "null"},
      {"PLANE LATITUDE", "degrees"},
      {"PLANE LONGITUDE", "degrees"},
      {"PLANE ALTITUDE", "feet"},
      {"GROUND VELOCITY", "knots"},
      {"AIRSPEED INDICATED", "knots"},
      {"VERTICAL SPEED", "feet per minute"},
      {"PLANE HEADING DEGREES TRUE", "degrees"},
      {"PLANE PITCH DEGREES", "degrees"},
      {"G FORCE", "GForce"},
      {"SIM ON GROUND", "bool"},
      {"FUEL TOTAL QUANTITY WEIGHT", "pounds"},
      {"SIMULATION RATE", "number"},
      {"IS SLEW ACTIVE", "bool"},
      {"OVERSPEED WARNING", "bool"},
      {"STALL WARNING", "bool"},
      {"BRAKE PARKING POSITION", "bool"},
      {"GENERAL ENG COMBUSTION:1", "bool"},
      {"PLANE TOUCHDOWN NORMAL VELOCITY", "feet per second"},
  };
  for (const auto& [variable, unit] : variables) {
    const std::string type = std::string_view(variable) == "TITLE" ? "9" : "4";
    expected.push_back(std::string("SimConnect_AddToDataDefinition definition=0 variable=") + variable +
                       " unit=" + unit + " type=" + type + " epsilon=0.000000 datum=4294967295");
  }
  expected.push_back("SimConnect_SubscribeToSystemEvent event=0 name=Crashed");
  expected.push_back("SimConnect_SubscribeToSystemEvent event=1 name=SimStart");
  expected.push_back(
      "SimConnect_RequestDataOnSimObject request=0 definition=0 object=0 period=3 flags=0 origin=0 "
      "interval=0 "
      "limit=0");
  EXPECT_EQ(fake().calls(), expected);
}

TEST_F(MsfsLinkTest, RetriesFailedOpensWithoutATextEach) {
  fake().fail_opens(3);
  fake().queue(open_record());
  start_connected({.connect_retry = 20ms, .retry_step = 5ms});
  EXPECT_EQ(fake().wait_calls("SimConnect_Open", 4), 4u);
  fake().queue(exception_record(7));
  expect_next("status: SimConnect error 7.");  // nothing came in between
}

TEST_F(MsfsLinkTest, Exceptions) {
  fake().queue(open_record());
  fake().queue(exception_record(31));
  fake().queue(exception_record(99, 15));  // too short to read: skipped
  fake().queue(exception_record(4294967295u));
  start_connected(no_retry);
  expect_next("status: SimConnect error 31.");
  expect_next("status: SimConnect error 4294967295.");
}

TEST_F(MsfsLinkTest, OnlyWholeDataRecordsOfTheAircraftRequestAreUsed) {
  fake().queue(open_record());
  fake().queue(data_record({.title = "short", .lat = 1}, 0, 439));
  fake().queue(data_record({.title = "lying", .lat = 2}, 0, 439, 440));
  fake().queue(data_record({.title = "other request", .lat = 3}, 1));
  fake().queue(data_record({.title = "", .lat = 4}, 0, 16));
  fake().queue(record(2, 8));  // too short to be a record at all
  fake().queue(data_record({.title = "whole", .lat = 5}));
  start_connected(every_sample);
  expect_next("title: whole");
  EXPECT_EQ(next_sample().lat, 5);
}

TEST_F(MsfsLinkTest, SampleLimit) {
  struct Case {
    std::string_view name;
    std::chrono::milliseconds interval;
    std::chrono::milliseconds ground_change_spacing;
    double second_on_ground;
    std::vector<double> lats;  // of the samples that get through
  };
  const Case cases[] = {
      {"same ground state within the interval is dropped", 10s, 0ms, 0, {1, 3}},
      {"a ground contact change goes out at once", 10s, 0ms, 1, {1, 2, 3}},
      {"after the interval every record goes out", 0ms, 10s, 0, {1, 2, 3}},
      {"a ground contact change right after a sample waits", 10s, 10s, 1, {1}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    SetUp();
    fake().queue(open_record());
    fake().queue(data_record({.title = "", .lat = 1, .on_ground = 0}));
    fake().queue(data_record({.title = "", .lat = 2, .on_ground = c.second_on_ground}));
    // differs from both before it, so it goes out whenever changes may
    fake().queue(data_record({.title = "", .lat = 3, .on_ground = c.second_on_ground == 0 ? 1.0 : 0.0}));
    fake().queue(exception_record(1));  // marks the end
    start_connected({.connect_retry = 60s,
                     .sample_interval = c.interval,
                     .ground_change_spacing = c.ground_change_spacing});
    std::vector<double> lats;
    for (auto message = next(); describe(message) == "sample"; message = next())
      lats.push_back(std::get<SampleMessage>(message).sample.lat);
    EXPECT_EQ(lats, c.lats);
    TearDown();
    link_.reset();
  }
}

// A simulator that flips between ground and air every frame: each flip may go out
// early, but only a spacing after the sample before it.
TEST_F(MsfsLinkTest, GroundFlickerFloodIsBounded) {
  struct Case {
    std::string_view name;
    MsfsTimings timings;
  };
  const Case cases[] = {
      {"real limits", {.connect_retry = 60s}},
      {"long limits", {.connect_retry = 60s, .sample_interval = 60s, .ground_change_spacing = 60s}},
  };
  constexpr int records = 20000;
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    SetUp();
    fake().queue(open_record());
    for (int i = 0; i < records; ++i)
      fake().queue(data_record({.title = "", .lat = double(i), .on_ground = double(i % 2)}));
    fake().queue(exception_record(1));  // marks the end
    const auto started = std::chrono::steady_clock::now();
    start_connected(c.timings);
    int samples = 0;
    for (auto message = next(); describe(message) == "sample"; message = next()) ++samples;
    const auto elapsed = std::chrono::steady_clock::now() - started;
    EXPECT_EQ(fake().queued(), 0u) << "the flood was read to its end";
    // Samples after the first are at least this far apart.
    const auto spacing = std::min(c.timings.sample_interval, c.timings.ground_change_spacing);
    EXPECT_GE(samples, 1);
    EXPECT_LE(samples, 1 + elapsed / spacing)
        << "in " << std::chrono::duration<double>(elapsed).count() << " s";
    TearDown();
    link_.reset();
  }
}

// The same exception every frame is one line; a different text, or a new
// connection, is shown again.
TEST_F(MsfsLinkTest, RepeatedExceptionsAreShownOnce) {
  fake().queue(open_record());
  for (int i = 0; i < 20000; ++i) fake().queue(exception_record(7));
  fake().queue(exception_record(9));
  fake().queue(exception_record(9));
  fake().queue(exception_record(7));
  fake().queue(quit_record());
  fake().queue(open_record());
  fake().queue(exception_record(7));
  fake().queue(exception_record(7));
  fake().queue(data_record({.title = ""}));  // marks the end
  start_connected(every_sample);
  const std::vector<std::string> expected = {"status: SimConnect error 7.",
                                             "status: SimConnect error 9.",
                                             "status: SimConnect error 7.",
                                             "status: " + std::string(closed_text),
                                             "status: Connected to MSFS.",
                                             "status: SimConnect error 7.",
                                             "sample"};
  std::vector<std::string> got;
  for (std::size_t i = 0; i < expected.size(); ++i) got.push_back(describe(next()));
  EXPECT_EQ(got, expected);
}

TEST_F(MsfsLinkTest, SamplesCarryTimeAndConvertedUnits) {
  fake().queue(open_record());
  fake().queue(data_record(
      {.title = "", .pitch_deg = 3, .on_ground = 1, .fuel_lbs = 1000, .touchdown_velocity_fps = -2.5}));
  const double before = wall_clock_seconds();
  start_connected(no_retry);
  const auto sample = next_sample();
  EXPECT_GE(sample.t, before);
  EXPECT_LE(sample.t, wall_clock_seconds());
  EXPECT_EQ(sample.pitch, -3);
  EXPECT_DOUBLE_EQ(sample.fuel_kg, 453.59237);
  EXPECT_TRUE(sample.on_ground);
  EXPECT_EQ(sample.touchdown_fpm, -150.0);
}

TEST_F(MsfsLinkTest, TitlesOncePerNewTitleForTheWorkersLife) {
  fake().queue(open_record());
  fake().queue(data_record({.title = "  Cessna 172  ", .lat = 1}));
  fake().queue(data_record({.title = "Cessna 172", .lat = 2}));
  fake().queue(data_record({.title = "", .lat = 3}));
  fake().queue(data_record({.title = "Cessna 172 ", .lat = 4}));
  fake().queue(quit_record());
  fake().queue(open_record());
  fake().queue(data_record({.title = "Cessna 172", .lat = 5}));
  fake().queue(data_record({.title = "King Air 350", .lat = 6}));
  start_connected(every_sample);
  const std::vector<std::string> expected = {"title: Cessna 172",
                                             "sample",
                                             "sample",
                                             "sample",
                                             "sample",
                                             "status: " + std::string(closed_text),
                                             "status: Connected to MSFS.",
                                             "sample",
                                             "title: King Air 350",
                                             "sample"};
  std::vector<std::string> got;
  for (std::size_t i = 0; i < expected.size(); ++i) got.push_back(describe(next()));
  EXPECT_EQ(got, expected);
}

TEST_F(MsfsLinkTest, CrashFlagLastsUntilTheNextConnection) {
  fake().queue(open_record());
  fake().queue(data_record({.title = "", .lat = 1}));
  fake().queue(event_record(0));
  fake().queue(data_record({.title = "", .lat = 2}));
  fake().queue(event_record(1));      // SimStart changes nothing
  fake().queue(event_record(0, 20));  // too short to read: no crash
  fake().queue(data_record({.title = "", .lat = 3}));
  fake().queue(quit_record());
  fake().queue(open_record());
  fake().queue(data_record({.title = "", .lat = 4}));
  start_connected(every_sample);
  EXPECT_FALSE(next_sample().crashed);
  EXPECT_TRUE(next_sample().crashed);
  EXPECT_TRUE(next_sample().crashed);
  expect_next("status: " + std::string(closed_text));
  expect_next("status: Connected to MSFS.");
  EXPECT_FALSE(next_sample().crashed);
}

TEST_F(MsfsLinkTest, ShortEventDoesNotCrash) {
  fake().queue(open_record());
  fake().queue(event_record(0, 23));
  fake().queue(data_record({.title = ""}));
  start_connected(every_sample);
  EXPECT_FALSE(next_sample().crashed);
}

TEST_F(MsfsLinkTest, QuitReconnectsAtOnce) {
  fake().queue(open_record());
  fake().queue(quit_record());
  start_connected(no_retry);
  expect_next("status: " + std::string(closed_text));
  EXPECT_EQ(fake().wait_calls("SimConnect_Open", 2), 2u);
  const auto calls = fake().calls();
  const auto close = std::find(calls.begin(), calls.end(), "SimConnect_Close");
  const auto second_open = std::find_if(
      calls.begin() + 1, calls.end(), [](const std::string& c) { return c.starts_with("SimConnect_Open"); });
  EXPECT_LT(close, second_open) << "the old connection is closed first";
}

TEST_F(MsfsLinkTest, SilenceCountsAsQuit) {
  fake().queue(open_record());
  start_connected({.connect_retry = 60s, .silence_limit = 100ms});
  expect_next("status: " + std::string(closed_text));
  EXPECT_EQ(fake().wait_calls("SimConnect_Close", 1), 1u);
  EXPECT_EQ(fake().wait_calls("SimConnect_Open", 2), 2u);
}

TEST_F(MsfsLinkTest, StopEndsTheWorkerPromptly) {
  struct Case {
    std::string_view name;
    int failing_opens;
  };
  const Case cases[] = {{"while waiting to retry", 1000}, {"while connected", 0}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    SetUp();
    fake().fail_opens(c.failing_opens);
    if (c.failing_opens == 0) fake().queue(open_record());
    start(MsfsTimings{});  // the real durations
    ASSERT_EQ(fake().wait_calls("SimConnect_Open", 1), 1u);
    if (c.failing_opens == 0) {
      expect_next("status: Looking for MSFS…");
      expect_next("status: Connected to MSFS.");
    }
    const auto stopped_at = std::chrono::steady_clock::now();
    link_->stop();
    bool closed = false;
    drain_until_closed(receiver_, closed);
    EXPECT_TRUE(closed);
    EXPECT_LT(std::chrono::steady_clock::now() - stopped_at, 2s);
    if (c.failing_opens == 0) {
      EXPECT_EQ(fake().wait_calls("SimConnect_Close", 1), 1u);
    }
    link_.reset();
  }
}

TEST_F(MsfsLinkTest, DestroyingTheLinkStopsTheWorker) {
  fake().queue(open_record());
  start_connected(no_retry);
  link_.reset();
  bool closed = false;
  drain_until_closed(receiver_, closed);
  EXPECT_TRUE(closed);
  EXPECT_EQ(fake().wait_calls("SimConnect_Close", 1), 1u);
}

TEST_F(MsfsLinkTest, GoneTrackerStopsTheWorker) {
  fake().queue(open_record());
  start_connected(no_retry);
  receiver_.close();
  fake().queue(data_record({}));
  EXPECT_EQ(fake().wait_calls("SimConnect_Close", 1), 1u);
  link_.reset();
}

TEST_F(MsfsLinkTest, SecondStartWhileRunningIsIgnored) {
  fake().queue(open_record());
  start_connected(no_retry);
  auto [sender, receiver] = make_channel<LinkMessage>();
  link_->start(std::move(sender));
  bool closed = false;
  const auto messages = drain_until_closed(receiver, closed);
  EXPECT_TRUE(closed) << "the second sender was released";
  EXPECT_TRUE(messages.empty());
  EXPECT_EQ(fake().calls().front().starts_with("SimConnect_Open"), true);
  EXPECT_EQ(fake().wait_calls("SimConnect_Open", 2, 200), 1u);
}

TEST_F(MsfsLinkTest, StartAfterStopRunsANewWorker) {
  fake().queue(open_record());
  start_connected(no_retry);
  link_->stop();
  bool closed = false;
  drain_until_closed(receiver_, closed);
  ASSERT_TRUE(closed);

  fake().queue(open_record());
  auto [sender, receiver] = make_channel<LinkMessage>();
  receiver_ = std::move(receiver);
  link_->start(std::move(sender));
  expect_next("status: Looking for MSFS…");
  expect_next("status: Connected to MSFS.");
}

}  // namespace
}  // namespace pelmora
