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
#include "sim_msfs/standin_simvars.hpp"

namespace pelmora {
namespace {

using namespace pelmora::testing;
using namespace std::chrono_literals;

constexpr std::string_view not_found_text =
    "SimConnect.dll not found, so MSFS can't be read. Put SimConnect.dll (from the MSFS SDK, SimConnect "
    "SDK\\lib) "
    "next to pelmora.exe.";
// The same text is expected for a quit record and for a simulator that went silent, so these tests
// can't tell the two apart by the message alone.
constexpr std::string_view closed_text = "MSFS closed. Waiting for it to start again…";

// A retry wait this long would blow every deadline of these tests.
constexpr MsfsTimings no_retry{.connect_retry = 60s};
// A zero interval lets each record out as its own sample, so a test can match the samples it reads
// one to one with the frames it queued. Under the default limits, frames queued back to back could
// be dropped.
constexpr MsfsTimings every_sample{.connect_retry = 60s, .sample_interval = 0ms};

// Holds one link and the receiving end of its channel, with helpers that read one message at a
// time. A helper that finds nothing, or the wrong kind of message, records a failure and returns a
// substitute value, so the test body runs on and its later expectations still report.
class MsfsLinkTest : public ::testing::Test {
 protected:
  // The library is loaded on the first call and stays loaded for the rest of the process. What a
  // test scripts in it therefore outlives that test, until the next reset().
  static FakeSimConnect& fake() {
    static FakeSimConnect instance(PELMORA_FAKE_SIMCONNECT);
    return instance;
  }

  // GoogleTest calls this before the test body, and the tests that loop over cases call it again
  // for each case. When called by hand, a failed ASSERT leaves only this function, not the test.
  void SetUp() override {
    ASSERT_TRUE(fake().loaded());
    fake().reset();
    use_sdk_folder(sdk_folder_of(PELMORA_FAKE_SIMCONNECT));
  }

  // The worker must be gone before the next test scripts the shared library.
  void TearDown() override {
    // Nothing to end when the test used its own local link, or dropped this one itself. The
    // looping tests reset link_ after each case, so GoogleTest's own call after the body stops
    // here.
    if (!link_) return;
    link_->stop();
    bool closed = false;
    // Leftover messages are thrown away; what counts is that the channel closes, which is taken as
    // the sign that the worker has let go of its sender.
    drain_until_closed(receiver_, closed);
    EXPECT_TRUE(closed) << "worker still running after stop";
  }

  // Each start gets a new channel, and receiver_ is replaced before the worker begins, so no
  // message of an earlier worker can turn up among those of this one.
  void start(MsfsTimings timings) {
    link_ = std::make_unique<MsfsLink>(timings);
    auto [sender, receiver] = make_channel<LinkMessage>();
    receiver_ = std::move(receiver);
    link_->start(std::move(sender));
  }

  // Starts, and reads up to the connection (the fake must have an open record queued).
  void start_connected(MsfsTimings timings) {
    // Reading the two opening texts here also checks that nothing comes between them. The caller's
    // first read is then whatever follows the connection.
    start(timings);
    expect_next("status: Looking for MSFS…");
    expect_next("status: Connected to MSFS.");
  }

  // Waits for one message. On a timeout it records a failure but returns a status, not a sample,
  // so loops that read on while they see "sample" end instead of spinning.
  LinkMessage next(std::chrono::milliseconds timeout = message_deadline) {
    auto message = next_message(receiver_, timeout);
    if (!message) {
      ADD_FAILURE() << "no message in time";
      return StatusMessage{"<nothing>"};
    }
    return *message;
  }

  // Samples compare only as the word "sample" here; tests that care about the figures use
  // next_sample() instead.
  void expect_next(std::string_view expected) { EXPECT_EQ(describe(next()), expected); }

  // Takes exactly one message and does not skip over others: a status or title in between is a
  // failure, which is how tests prove that nothing else was sent.
  FlightSample next_sample() {
    const auto message = next();
    if (const auto* sample = std::get_if<SampleMessage>(&message)) return sample->sample;
    ADD_FAILURE() << "expected a sample, got " << describe(message);
    return {};
  }

  // Empty until start() is called, and TearDown relies on that to know whether there is a worker
  // to end.
  std::unique_ptr<MsfsLink> link_;
  LinkReceiver receiver_;
};

// Uses a link of its own that is never started, so the fixture's link_ stays empty.
TEST_F(MsfsLinkTest, KeyAndName) {
  MsfsLink link;
  EXPECT_EQ(link.key(), "msfs");
  EXPECT_EQ(link.display_name(), "Microsoft Flight Simulator");
}

// Without the fixture, so the stand-in library is never loaded in this process.
TEST(MsfsLinkWithoutLibrary, GivesOneTextAndEnds) {
  // With no SDK folder set, the search is expected to come up empty.
  use_sdk_folder(std::nullopt);
  MsfsLink link(no_retry);
  auto [sender, receiver] = make_channel<LinkMessage>();
  link.start(std::move(sender));
  bool closed = false;
  // Nobody calls stop() here: the channel closes because the worker ends by itself. A worker that
  // kept retrying would hold the channel open past the deadline, and closed would be false.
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
  // Made absolute before the current folder changes, since a relative path would point somewhere
  // else afterwards.
  const auto stand_in = absolute_path(PELMORA_FAKE_SIMCONNECT);
  // The clock reading in the name keeps this run from meeting a folder left behind by an earlier
  // one.
  const auto folder =
      fs::temp_directory_path() /
      ("pelmora-planted-" + std::to_string(std::chrono::steady_clock::now().time_since_epoch().count()));
  const auto in_sdk = [](const fs::path& sdk) { return sdk / "SimConnect SDK" / "lib" / "SimConnect.dll"; };
  // One copy under the bare name, and one for each of the two relative SDK folders that the
  // environment variables name further down, "sdk" and ".".
  std::vector<fs::path> planted = {"SimConnect.dll", in_sdk("sdk"), in_sdk(".")};
  // Where backslashes and drive letters mean nothing, these are ordinary relative names, and a
  // copy is planted for them too. On Windows they are absolute, and joining them to the temporary
  // folder would give the absolute path itself, so the copy would land outside it; they are left
  // out there.
  for (const char* usual : {"C:\\MSFS SDK", "C:\\MSFS 2024 SDK", "C:\\Program Files\\MSFS SDK"}) {
    if (!fs::path(usual).is_absolute()) planted.push_back(in_sdk(usual));
  }
  for (const auto& place : planted) {
    fs::create_directories((folder / place).parent_path());
    fs::copy_file(stand_in, folder / place);
    // Checked because a copy that failed to appear would let the test pass without having tried
    // anything.
    ASSERT_TRUE(fs::exists(folder / place)) << place;
  }
  // Both variables hold relative paths, which lead to the planted copies once the current folder
  // is the temporary one.
  set_environment("MSFS_SDK", "sdk");
  set_environment("MSFS2024_SDK", ".");

  // The current folder belongs to the whole process, so it is remembered here and put back before
  // the first ASSERT that could leave the test early.
  const auto before = fs::current_path();
  fs::current_path(folder);
  // The loader is asked directly first, so a failure shows whether the loader or the link's own
  // search picked up a planted copy.
  EXPECT_FALSE(DynamicLibrary::load("SimConnect.dll"));
  EXPECT_FALSE(DynamicLibrary::load_from_system_folders("SimConnect.dll"));
  MsfsLink link(no_retry);
  auto [sender, receiver] = make_channel<LinkMessage>();
  link.start(std::move(sender));
  bool closed = false;
  const auto messages = drain_until_closed(receiver, closed);
  // Goes back before the removal as well, because Windows does not delete a folder that is some
  // process's current one.
  fs::current_path(before);
  use_sdk_folder(std::nullopt);
  // With an error code the removal doesn't throw, so a folder that can't be deleted does not fail
  // the test.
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
  // The wording is fixed on Windows. Elsewhere the loader's text varies, so only the name of the
  // absent function is looked for.
  EXPECT_EQ(text, "status: SimConnect.dll couldn't be used: GetProcAddress failed");
#else
  EXPECT_NE(text.find("SimConnect_Close"), std::string::npos) << text;  // the loader's own words
#endif
}

TEST_F(MsfsLinkTest, CallsOnConnecting) {
  fake().queue(open_record());
  start_connected(no_retry);
  // The data request is the last call expected, so once it has been recorded the list before it is
  // complete and can be compared without a race.
  ASSERT_EQ(fake().wait_calls("SimConnect_RequestDataOnSimObject", 1), 1u);

  std::vector<std::string> expected = {
      "SimConnect_Open name=Pelmora window=null message=0 event=null config=0"};
  // The order is part of the check: SimConnect delivers the values in the order they were added to
  // the definition, so moving one entry shifts each value after it.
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
      {"NUMBER OF ENGINES", "number"},
      {"GENERAL ENG COMBUSTION:1", "bool"},
      {"GENERAL ENG COMBUSTION:2", "bool"},
      {"GENERAL ENG COMBUSTION:3", "bool"},
      {"GENERAL ENG COMBUSTION:4", "bool"},
      {"PLANE TOUCHDOWN NORMAL VELOCITY", "feet per second"},
  };
  for (const auto& [variable, unit] : variables) {
    // TITLE is the one variable expected with type 9; the others are expected with type 4.
    const std::string type = std::string_view(variable) == "TITLE" ? "9" : "4";
    expected.push_back(std::string("SimConnect_AddToDataDefinition definition=0 variable=") + variable +
                       " unit=" + unit + " type=" + type + " epsilon=0.000000 datum=4294967295");
  }
  const char* events[] = {"Crashed", "SimStart", "CrashReset", "Pause_EX1", "Sim", "SimStop"};
  // The event number is the position in this list: "Crashed" is 0 and "SimStop" is 5. Tests that
  // build an event record by number, such as event_record(0, 23), depend on it.
  for (std::size_t i = 0; i < std::size(events); ++i)
    expected.push_back("SimConnect_SubscribeToSystemEvent event=" + std::to_string(i) + " name=" + events[i]);
  expected.push_back(
      "SimConnect_RequestDataOnSimObject request=0 definition=0 object=0 period=3 flags=0 origin=0 "
      "interval=0 "
      "limit=0");
  // Compares the whole list, so an extra, missing or reordered call fails, not only a changed
  // argument.
  EXPECT_EQ(fake().calls(), expected);
}

TEST_F(MsfsLinkTest, RetriesFailedOpensWithoutATextEach) {
  // Three opens fail and the fourth succeeds. The two opening texts must still come one right
  // after the other, so a text for a failed open would be caught in start_connected().
  fake().fail_opens(3);
  fake().queue(open_record());
  start_connected({.connect_retry = 20ms, .retry_step = 5ms});
  EXPECT_EQ(fake().wait_calls("SimConnect_Open", 4), 4u);
  // Queued only now, as a marker: if the failed opens had left a late text behind, it would be
  // read before this one.
  fake().queue(exception_record(7));
  expect_next("status: SimConnect error 7.");  // nothing came in between
}

TEST_F(MsfsLinkTest, Exceptions) {
  fake().queue(open_record());
  fake().queue(exception_record(31));
  fake().queue(exception_record(99, 15));  // too short to read: skipped
  // The largest 32-bit value must be printed as unsigned; read as a signed number it would come
  // out as -1.
  fake().queue(exception_record(4294967295u));
  start_connected(no_retry);
  expect_next("status: SimConnect error 31.");
  expect_next("status: SimConnect error 4294967295.");
}

// Records cut short, lying about their size or for another request are skipped;
// the stand-in's frames, laid out from what the link registered, are read.
TEST_F(MsfsLinkTest, OnlyWholeDataRecordsOfTheAircraftRequestAreUsed) {
  // Both records carry 431 bytes of data. They differ in the size they state: the first is left as
  // built, while the second has its opening field overwritten, so a check of the stated size alone
  // would let it through.
  auto short_block = standin::object_data_record(0, 0, std::vector<std::byte>(431));
  auto lying = standin::object_data_record(0, 0, std::vector<std::byte>(431));
  put_u32(lying, 0, 472);  // one float short of the block, claiming it whole
  fake().queue(open_record());
  fake().queue(short_block);
  fake().queue(lying);
  // Sent for request 1, while the link asked for its data under request 0.
  fake().frame({.title = "other request", .alt_ft = 3}, 1);
  fake().queue(record(2, 8));  // too short to be a record at all
  fake().frame({.title = "whole", .alt_ft = 5});
  start_connected(every_sample);
  // Had one of the earlier records been used, its title or sample would have arrived before this
  // one. The title is also expected ahead of the sample it came with.
  expect_next("title: whole");
  EXPECT_EQ(next_sample().alt_ft, 5);
}

// Covers the two limits together: sample_interval for records with an unchanged ground state,
// ground_change_spacing for those where it changed.
TEST_F(MsfsLinkTest, SampleLimit) {
  struct Case {
    std::string_view name;
    std::chrono::milliseconds interval;
    std::chrono::milliseconds ground_change_spacing;
    double second_on_ground;
    std::vector<double> alts;  // of the samples that get through
  };
  // Record 1 is in the air. In the first case record 2 is too, and falls inside the 10 s interval,
  // while record 3 touches the ground and goes out: 1 and 3. In the second case record 2 lands and
  // record 3 lifts off, so all three go out. In the last case the 10 s spacing holds back both
  // changes, and only record 1 is left.
  const Case cases[] = {
      {"same ground state within the interval is dropped", 10s, 0ms, 0, {1, 3}},
      {"a ground contact change goes out at once", 10s, 0ms, 1, {1, 2, 3}},
      {"after the interval every record goes out", 0ms, 10s, 0, {1, 2, 3}},
      {"a ground contact change right after a sample waits", 10s, 10s, 1, {1}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // Clears what the previous case scripted; without it, records or settings left over would leak
    // into this one.
    SetUp();
    fake().queue(open_record());
    // on the ground with this landing's touchdown velocity, so no contact waits for it
    auto frame = [&](double alt, double on_ground) {
      // The touchdown velocity is -1 on the ground and zero in the air, so it changes in the same
      // frame as the contact.
      fake().frame(
          {.title = "", .alt_ft = alt, .on_ground = on_ground, .touchdown_velocity_fps = -on_ground});
    };
    frame(1, 0);
    frame(2, c.second_on_ground);
    // differs from both before it, so it goes out whenever changes may
    frame(3, c.second_on_ground == 0 ? 1.0 : 0.0);
    fake().queue(exception_record(1));  // marks the end
    start_connected({.connect_retry = 60s,
                     .sample_interval = c.interval,
                     .ground_change_spacing = c.ground_change_spacing});
    std::vector<double> alts;
    // The loop ends at the exception's text. A sample wrongly dropped or let through shows up as a
    // different list of altitudes rather than as a timeout.
    for (auto message = next(); describe(message) == "sample"; message = next())
      alts.push_back(std::get<SampleMessage>(message).sample.alt_ft);
    EXPECT_EQ(alts, c.alts);
    // The worker must have ended before the next round resets the fake, and dropping the link
    // keeps GoogleTest's closing TearDown from stopping it a second time.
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
  // With 60 s for both limits, a run shorter than a minute may give one sample only. The first
  // case leaves both at their defaults.
  const Case cases[] = {
      {"real limits", {.connect_retry = 60s}},
      {"long limits", {.connect_retry = 60s, .sample_interval = 60s, .ground_change_spacing = 60s}},
  };
  constexpr int records = 20000;
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    SetUp();
    fake().queue(open_record());
    // Odd records are on the ground and even ones in the air, so each record after the first is a
    // ground change and may use the shorter route out.
    for (int i = 0; i < records; ++i)
      fake().frame({.title = "", .alt_ft = double(i), .on_ground = double(i % 2)});
    fake().queue(exception_record(1));  // marks the end
    // Taken before the link starts, so the measured time covers at least the whole span in which
    // samples were sent and the bound can't come out too tight.
    const auto started = std::chrono::steady_clock::now();
    start_connected(c.timings);
    int samples = 0;
    // the flood takes a while to read under the sanitizers on a busy machine
    constexpr auto flood_read = std::chrono::seconds(100);
    for (auto message = next(flood_read); describe(message) == "sample"; message = next(flood_read))
      ++samples;
    const auto elapsed = std::chrono::steady_clock::now() - started;
    // Without this check a worker that gave up early would also pass, having sent few samples.
    EXPECT_EQ(fake().queued(), 0u) << "the flood was read to its end";
    // Samples after the first are at least this far apart.
    const auto spacing = std::min(c.timings.sample_interval, c.timings.ground_change_spacing);
    EXPECT_GE(samples, 1);
    // Dividing the two durations gives a whole number, rounded down. With a spacing of 100 ms and
    // 250 ms elapsed that is 2, so at most 3 samples, the first one included.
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
  // Far more repeats than the test reads messages, so if each gave a line the list below would be
  // filled with them.
  for (int i = 0; i < 20000; ++i) fake().queue(exception_record(7));
  fake().queue(exception_record(9));
  fake().queue(exception_record(9));
  // Shown again although 7 came up before: only the text shown last is compared, and that was
  // error 9.
  fake().queue(exception_record(7));
  fake().queue(quit_record());
  fake().queue(open_record());
  // The last error before the quit was also 7. It must appear again, which shows that the memory
  // of the last text does not outlast the connection.
  fake().queue(exception_record(7));
  fake().queue(exception_record(7));
  fake().frame({.title = ""});  // marks the end
  start_connected(every_sample);
  const std::vector<std::string> expected = {"status: SimConnect error 7.",
                                             "status: SimConnect error 9.",
                                             "status: SimConnect error 7.",
                                             "status: " + std::string(closed_text),
                                             "status: Connected to MSFS.",
                                             "status: SimConnect error 7.",
                                             "sample"};
  std::vector<std::string> got;
  // Reads exactly as many messages as expected. One too many early on shifts the rest, so the
  // comparison fails and prints both lists.
  for (std::size_t i = 0; i < expected.size(); ++i) got.push_back(describe(next()));
  EXPECT_EQ(got, expected);
}

TEST_F(MsfsLinkTest, SamplesCarryTimeAndConvertedUnits) {
  fake().queue(open_record());
  fake().frame(
      {.title = "", .pitch_deg = 3, .on_ground = 1, .fuel_lbs = 1000, .touchdown_velocity_fps = -2.5});
  // Read before the worker starts, so the sample's own time must lie between this reading and the
  // one taken after it arrives.
  const double before = wall_clock_seconds();
  start_connected(no_retry);
  const auto sample = next_sample();
  EXPECT_GE(sample.t, before);
  EXPECT_LE(sample.t, wall_clock_seconds());
  // The link turns the simulator's pitch around: 3 degrees nose down becomes -3. Pounds become
  // kilograms, 1000 times 0.45359237, and feet per second become feet per minute, -2.5 times 60.
  EXPECT_DOUBLE_EQ(sample.pitch, -3);
  EXPECT_DOUBLE_EQ(sample.fuel_kg, 453.59237);
  EXPECT_TRUE(sample.on_ground);
  EXPECT_EQ(sample.touchdown_fpm, -150.0);
}

// Titles are compared after trimming, so the padded spellings count as one. An empty title sends
// no message and does not forget the last one: the fourth frame stays quiet. A reconnect doesn't
// forget it either, so "Cessna 172" is not repeated there, and only "King Air 350" is new.
TEST_F(MsfsLinkTest, TitlesOncePerNewTitleForTheWorkersLife) {
  fake().queue(open_record());
  fake().frame({.title = "  Cessna 172  ", .alt_ft = 1});
  fake().frame({.title = "Cessna 172", .alt_ft = 2});
  fake().frame({.title = "", .alt_ft = 3});
  fake().frame({.title = "Cessna 172 ", .alt_ft = 4});
  fake().queue(quit_record());
  fake().queue(open_record());
  fake().frame({.title = "Cessna 172", .alt_ft = 5});
  fake().frame({.title = "King Air 350", .alt_ft = 6});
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

// "Crashed" holds until the crash is over ("CrashReset"), a flight starts
// ("SimStart") or the link connects again.
TEST_F(MsfsLinkTest, CrashFlagUntilResetStartOrReconnect) {
  struct Case {
    std::string_view name;
    // Plain function pointers are enough, since the lambdas capture nothing and get the fake
    // passed in.
    void (*clear)(const FakeSimConnect&);
    std::vector<std::string> between;  // what the link says while clearing
  };
  const Case cases[] = {
      {"CrashReset", [](const FakeSimConnect& f) { f.queue_event("CrashReset"); }, {}},
      {"SimStart", [](const FakeSimConnect& f) { f.queue_event("SimStart"); }, {}},
      {"a new connection",
       [](const FakeSimConnect& f) {
         f.queue(quit_record());
         f.queue(open_record());
       },
       {"status: " + std::string(closed_text), "status: Connected to MSFS."}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    SetUp();
    fake().queue(open_record());
    // Event 0 is "Crashed", so if this cut-off record were read, the first sample would already
    // carry the flag.
    fake().queue(event_record(0, 23));  // too short to read: no crash
    fake().frame({.title = "", .alt_ft = 1});
    fake().queue_event("Crashed");
    fake().frame({.title = "", .alt_ft = 2});
    // A second frame after the crash shows that the flag stays on and isn't tied to the one sample
    // following the event.
    fake().frame({.title = "", .alt_ft = 3});
    c.clear(fake());
    fake().frame({.title = "", .alt_ft = 4});
    start_connected(every_sample);
    EXPECT_FALSE(next_sample().crashed);
    EXPECT_TRUE(next_sample().crashed);
    EXPECT_TRUE(next_sample().crashed);
    // Only the reconnect says something on the way; for the two events the next message must be
    // the sample itself.
    for (const auto& text : c.between) expect_next(text);
    EXPECT_FALSE(next_sample().crashed) << "the next flight is not a crash";
    TearDown();
    link_.reset();
  }
}

// Paused (any pause flag) or in the menus, frames go nowhere: the aircraft the
// simulator shows there (a menu scene, a loading position) is not flown. The tracker
// is told the flight is held; back from the menus, where another flight may have
// been loaded, the first sample says nobody saw what came before it.
TEST_F(MsfsLinkTest, PauseAndMenusHoldSamples) {
  const std::string menus = "status: MSFS is in the menus or loading: tracking waits for the flight.";
  struct Case {
    std::string_view name;
    // The event that stops the samples and the one that lets them go again, each with the value
    // sent along.
    std::pair<const char*, std::uint32_t> hold, release;
    std::vector<std::string> said;
    bool rejoins;
  };
  // For Pause_EX1 each of the values 1, 4 and 8 holds and 0 releases. "Sim" works the other way
  // round, with 0 for the menus, while SimStop and SimStart act by their name, both carrying 0
  // here.
  const Case cases[] = {
      {"full pause", {"Pause_EX1", 1}, {"Pause_EX1", 0}, {}, false},
      {"active pause", {"Pause_EX1", 4}, {"Pause_EX1", 0}, {}, false},
      {"sim pause", {"Pause_EX1", 8}, {"Pause_EX1", 0}, {}, false},
      {"menus, told by Sim", {"Sim", 0}, {"Sim", 1}, {menus}, true},
      {"menus, told by SimStop and SimStart", {"SimStop", 0}, {"SimStart", 0}, {menus}, true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    SetUp();
    fake().queue(open_record());
    fake().frame({.title = "", .lat = 51.47, .alt_ft = 1});
    fake().queue_event(c.hold.first, c.hold.second);
    fake().frame({.title = "", .lat = -33.9, .alt_ft = 2});  // far away: would be a jump
    fake().frame({.title = "", .lat = -33.9, .alt_ft = 3});
    // Released before the next frame is queued, so frame 4 is the first one allowed out after
    // frame 1.
    fake().queue_event(c.release.first, c.release.second);
    fake().frame({.title = "", .lat = 51.47, .alt_ft = 4});
    fake().queue_event(c.hold.first, c.hold.second);  // a second time: said again
    fake().queue_event(c.release.first, c.release.second);
    fake().frame({.title = "", .lat = 51.47, .alt_ft = 5});
    start_connected(every_sample);
    std::vector<std::string> got;
    // Three samples and two pairs of "held" and "let go" make 7. The menus add their text once per
    // hold, so those cases read 9.
    for (int i = 0; i < 7 + 2 * int(c.said.size()); ++i) {
      const auto message = next();
      if (const auto* sample = std::get_if<SampleMessage>(&message)) {
        // The altitude names the frame a sample came from, so a held frame that got through would
        // show as sample 2 or 3.
        got.push_back("sample " + std::to_string(int(sample->sample.alt_ft)) +
                      (sample->reconnected ? ", a new beginning" : ""));
      } else {
        got.push_back(describe(message));
      }
    }
    const std::string after_release = c.rejoins ? ", a new beginning" : "";
    std::vector<std::string> expected = {"sample 1, a new beginning"};
    // For a pause this gives held, let go, sample 4, held, let go, sample 5. For the menus the
    // text comes before each "held", and both samples are marked as new beginnings.
    for (const char* sample : {"sample 4", "sample 5"}) {
      expected.insert(expected.end(), c.said.begin(), c.said.end());
      expected.push_back("held");
      expected.push_back("let go");
      expected.push_back(sample + after_release);
    }
    EXPECT_EQ(got, expected);
    TearDown();
    link_.reset();
  }
}

// A simulator held in pause or the menus may send nothing for long: that is not
// its end, until a far longer silence.
TEST_F(MsfsLinkTest, HeldSimulatorMayBeSilent) {
  struct Case {
    std::string_view name;
    std::chrono::milliseconds held_silence_limit;
    bool reconnects;
  };
  // The normal limit is 50 ms in both cases; only the one for a held simulator differs.
  const Case cases[] = {{"within the longer limit", 60s, false}, {"past it", 100ms, true}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    SetUp();
    fake().queue(open_record());
    fake().queue_event("Pause_EX1", 1);
    start_connected(
        {.connect_retry = 60s, .silence_limit = 50ms, .held_silence_limit = c.held_silence_limit});
    // Waits well past the 50 ms limit for a second open. With the 60 s limit the count must still
    // be 1, so the short limit wasn't applied during the pause; with 100 ms it reaches 2.
    EXPECT_EQ(fake().wait_calls("SimConnect_Open", 2, 600), c.reconnects ? 2u : 1u);
    expect_next("held");
    if (!c.reconnects) {
      // After the release the short limit counts again, so the same silence is now taken for the
      // simulator's end.
      fake().queue_event("Pause_EX1", 0);  // running again, and still silent
      expect_next("let go");
      expect_next("status: " + std::string(closed_text));
    }
    TearDown();
    link_.reset();
  }
}

// A variable this simulator does not know is named once; the rest is tracked.
TEST_F(MsfsLinkTest, ARefusedVariableLeavesOnlyItsFigureOut) {
  struct Case {
    std::string variable;
    // Tells whether the sample shows the substitute for the refused variable: no touchdown figure,
    // 1.0 for the g load, or an engine still running by the evidence of the others. For TITLE
    // there is nothing to see in a sample.
    bool (*fell_back)(const FlightSample&);
  };
  const Case cases[] = {
      {"PLANE TOUCHDOWN NORMAL VELOCITY", [](const FlightSample& s) { return !s.touchdown_fpm; }},
      {"G FORCE", [](const FlightSample& s) { return s.g == 1.0; }},
      {"GENERAL ENG COMBUSTION:4", [](const FlightSample& s) { return s.engine_running; }},
      {"TITLE", [](const FlightSample&) { return true; }},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.variable);
    SetUp();
    // Set before the start, because the variables are registered while connecting.
    fake().unknown_variable(c.variable);
    fake().queue(open_record());
    for (double alt : {1.0, 2.0})
      fake().frame(
          {.title = "", .alt_ft = alt, .g = 1.4, .on_ground = 1, .engine = 1, .touchdown_velocity_fps = -2});
    start_connected(every_sample);
    expect_next("status: MSFS refused \"" + c.variable +
                "\" (SimConnect error 7); tracking goes on without it.");
    // One refusal text followed directly by two samples shows that it isn't repeated. The
    // altitude, ground contact and g load must keep their values, so leaving a variable out must
    // not shift how the others are read.
    for (double alt : {1.0, 2.0}) {
      const auto s = next_sample();
      EXPECT_EQ(s.alt_ft, alt);
      EXPECT_TRUE(s.on_ground);
      EXPECT_TRUE(c.fell_back(s));
      // For G FORCE itself the fallback of 1.0 has been checked above, although the frames carry
      // 1.4.
      if (c.variable != "G FORCE") {
        EXPECT_EQ(s.g, 1.4);
      }
    }
    TearDown();
    link_.reset();
  }
}

// The simulator writes the touchdown velocity frames after contact: the contact
// sample waits for it, keeps its own time and goes out first.
TEST_F(MsfsLinkTest, TouchdownVelocityWrittenAfterContact) {
  fake().queue(open_record());
  fake().frame(
      {.title = "", .alt_ft = 1, .vs_fpm = -300, .touchdown_velocity_fps = -4});  // the last landing's
  // Contact, but the velocity is still the -4 of the landing before. This sample is kept back
  // until the value changes.
  fake().frame({.title = "", .alt_ft = 2, .on_ground = 1, .touchdown_velocity_fps = -4});
  fake().frame({.title = "", .alt_ft = 3, .on_ground = 1, .touchdown_velocity_fps = -4});
  // The value moves to -2.5 here, which settles the contact of frame 2: -2.5 times 60 is -150 feet
  // per minute.
  fake().frame({.title = "", .alt_ft = 4, .on_ground = 1, .touchdown_velocity_fps = -2.5});
  fake().frame({.title = "", .alt_ft = 5, .on_ground = 1, .touchdown_velocity_fps = -2.5});
  // the next landing's value never comes: its contact goes out when the connection ends
  fake().frame({.title = "", .alt_ft = 6, .touchdown_velocity_fps = -2.5});
  // A second contact with the velocity unchanged. Nothing distinguishes it from the old value, so
  // when the quit record arrives the sample goes out without a figure, ahead of the closing text.
  fake().frame({.title = "", .alt_ft = 7, .on_ground = 1, .touchdown_velocity_fps = -2.5});
  fake().queue(quit_record());
  start_connected(every_sample);
  // In the air there is no touchdown figure, even though the frame carries the old -4.
  EXPECT_FALSE(next_sample().touchdown_fpm);
  const auto contact = next_sample();
  EXPECT_EQ(contact.alt_ft, 2);
  EXPECT_EQ(contact.touchdown_fpm, -150.0) << "this landing's, not the last one's";
  const auto after = next_sample();
  EXPECT_EQ(after.alt_ft, 3);
  EXPECT_LE(contact.t, after.t);
  EXPECT_EQ(next_sample().alt_ft, 4);
  EXPECT_EQ(next_sample().alt_ft, 5);
  EXPECT_EQ(next_sample().alt_ft, 6);
  const auto unmeasured = next_sample();
  EXPECT_EQ(unmeasured.alt_ft, 7);
  EXPECT_FALSE(unmeasured.touchdown_fpm);
  expect_next("status: " + std::string(closed_text));
}

TEST_F(MsfsLinkTest, ShortEventDoesNotCrash) {
  fake().queue(open_record());
  // A crash event, number 0, cut short; the frame behind it shows that the worker reads on and has
  // not set the flag.
  fake().queue(event_record(0, 23));
  fake().frame({.title = ""});
  start_connected(every_sample);
  EXPECT_FALSE(next_sample().crashed);
}

TEST_F(MsfsLinkTest, QuitReconnectsAtOnce) {
  fake().queue(open_record());
  fake().queue(quit_record());
  // With a retry wait of 60 s, a second open within the deadline can only mean that the link did
  // not wait after the quit.
  start_connected(no_retry);
  expect_next("status: " + std::string(closed_text));
  EXPECT_EQ(fake().wait_calls("SimConnect_Open", 2), 2u);
  const auto calls = fake().calls();
  const auto close = std::find(calls.begin(), calls.end(), "SimConnect_Close");
  // The search skips the first entry, which is the first open. Had there been no close, its
  // position would be the end of the list and the comparison would fail.
  const auto second_open = std::find_if(
      calls.begin() + 1, calls.end(), [](const std::string& c) { return c.starts_with("SimConnect_Open"); });
  EXPECT_LT(close, second_open) << "the old connection is closed first";
}

// The first sample of every connection, and of every flight started on it, is a
// new beginning: the simulator may have been restarted with the aircraft at a gate.
TEST_F(MsfsLinkTest, TheFirstSampleOfAConnectionOrAFlightIsANewBeginning) {
  fake().queue(open_record());
  fake().frame({.title = "", .alt_ft = 1});
  fake().frame({.title = "", .alt_ft = 2});
  fake().queue(quit_record());
  fake().queue(open_record());
  fake().frame({.title = "", .alt_ft = 3});
  fake().frame({.title = "", .alt_ft = 4});
  // A new flight on the same connection: no quit and no reconnect, yet frame 5 must be marked like
  // the first one.
  fake().queue_event("SimStart");
  fake().frame({.title = "", .alt_ft = 5});
  MsfsTimings timings = every_sample;
  timings.connect_retry = 0ms;
  start_connected(timings);
  std::vector<std::string> got;
  while (got.size() < 5) {
    const auto message = next();
    const auto* sample = std::get_if<SampleMessage>(&message);
    // Status texts are passed over, since only the marks on the samples matter here.
    if (!sample) continue;
    got.push_back(std::to_string(int(sample->sample.alt_ft)) + (sample->reconnected ? " new" : ""));
  }
  EXPECT_EQ(got, (std::vector<std::string>{"1 new", "2", "3 new", "4", "5 new"}));
}

TEST_F(MsfsLinkTest, SilenceCountsAsQuit) {
  fake().queue(open_record());
  start_connected({.connect_retry = 60s, .silence_limit = 100ms});
  // No quit record was queued: the text, the close and the second open all follow from 100 ms
  // without any record.
  expect_next("status: " + std::string(closed_text));
  EXPECT_EQ(fake().wait_calls("SimConnect_Close", 1), 1u);
  EXPECT_EQ(fake().wait_calls("SimConnect_Open", 2), 2u);
}

TEST_F(MsfsLinkTest, StopEndsTheWorkerPromptly) {
  struct Case {
    std::string_view name;
    int failing_opens;
  };
  // A thousand failures keep the worker in its retry wait for the whole case, while zero lets it
  // connect.
  const Case cases[] = {{"while waiting to retry", 1000}, {"while connected", 0}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    SetUp();
    fake().fail_opens(c.failing_opens);
    if (c.failing_opens == 0) fake().queue(open_record());
    start(MsfsTimings{});  // the real durations
    // Makes sure the worker has got as far as opening, so that stop() meets it in the state the
    // case is named after rather than before it began.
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
    // The time includes draining the channel, so it measures the end of the worker and not just
    // the return of stop().
    EXPECT_LT(std::chrono::steady_clock::now() - stopped_at, 2s);
    if (c.failing_opens == 0) {
      EXPECT_EQ(fake().wait_calls("SimConnect_Close", 1), 1u);
    }
    // This test stops and drains in its own body, so TearDown has nothing left to do once the link
    // is dropped.
    link_.reset();
  }
}

TEST_F(MsfsLinkTest, DestroyingTheLinkStopsTheWorker) {
  fake().queue(open_record());
  start_connected(no_retry);
  // No stop() first: the destructor alone must end the worker and close the connection. The
  // receiver stays with the test, so the closing can still be observed.
  link_.reset();
  bool closed = false;
  drain_until_closed(receiver_, closed);
  EXPECT_TRUE(closed);
  EXPECT_EQ(fake().wait_calls("SimConnect_Close", 1), 1u);
}

TEST_F(MsfsLinkTest, GoneTrackerStopsTheWorker) {
  fake().queue(open_record());
  start_connected(no_retry);
  // The receiver goes first, then a frame gives the worker something to send. The failed send is
  // how it learns that nobody listens any more, and it must close the connection.
  receiver_.close();
  fake().frame({});
  EXPECT_EQ(fake().wait_calls("SimConnect_Close", 1), 1u);
  link_.reset();
}

TEST_F(MsfsLinkTest, SecondStartWhileRunningIsIgnored) {
  fake().queue(open_record());
  start_connected(no_retry);
  auto [sender, receiver] = make_channel<LinkMessage>();
  link_->start(std::move(sender));
  bool closed = false;
  // The refused sender is let go at once, so its channel closes with nothing in it, while the
  // first worker keeps using receiver_.
  const auto messages = drain_until_closed(receiver, closed);
  EXPECT_TRUE(closed) << "the second sender was released";
  EXPECT_TRUE(messages.empty());
  EXPECT_EQ(fake().calls().front().starts_with("SimConnect_Open"), true);
  // Waits a short while for a second open that must not come; the count has to stay at 1.
  EXPECT_EQ(fake().wait_calls("SimConnect_Open", 2, 200), 1u);
}

TEST_F(MsfsLinkTest, StartAfterStopRunsANewWorker) {
  fake().queue(open_record());
  start_connected(no_retry);
  link_->stop();
  bool closed = false;
  // The old worker has to be gone before another open record is queued, or it might take the
  // record meant for the new one.
  drain_until_closed(receiver_, closed);
  ASSERT_TRUE(closed);

  fake().queue(open_record());
  auto [sender, receiver] = make_channel<LinkMessage>();
  // Replaces the closed receiver, so the helpers and TearDown follow the new worker.
  receiver_ = std::move(receiver);
  link_->start(std::move(sender));
  expect_next("status: Looking for MSFS…");
  expect_next("status: Connected to MSFS.");
}

}  // namespace
}  // namespace pelmora
