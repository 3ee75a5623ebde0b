// The journal on real SQLite files: a flight comes back as it was written, files
// it can't trust are moved aside, and rows that don't decode are skipped.
#include "journal/journal.hpp"

#include <gtest/gtest.h>
#ifndef _WIN32
#include <sys/stat.h>
#include <unistd.h>
#endif

#include <cstdlib>
#include <fstream>
#include <functional>
#include <string>
#include <string_view>

#include "journal/sqlite_db.hpp"
#include "journal/user_journal.hpp"
#include "journal_flight.hpp"
#include "support/temp_folder.hpp"

namespace pelmora {
namespace {

using namespace test_support;

class JournalTest : public ::testing::Test {
 public:
  std::shared_ptr<Journal> open_journal() {
    auto opened = Journal::open(file_);
    EXPECT_TRUE(opened.has_value()) << opened.error().message;
    if (!opened) return nullptr;
    EXPECT_FALSE(opened->notice) << *opened->notice;
    return opened->journal;
  }

  // Flies the first `samples` samples of a flight into a journal of its own.
  struct Flown {
    SessionState state;
    std::vector<Position> made;
    std::size_t sent = 0;
    std::int64_t local_id = 0;
  };
  Flown fly(std::size_t samples) {
    auto journal = open_journal();
    FlightSession session = opened_session();
    FlightRecorder recorder({journal, journal_site, journal_pilot_id});
    recorder.opened(session.state());
    Flown flown;
    const Flight flight = journal_flight(600);
    for (std::size_t i = 0; i < samples && i < flight.samples().size(); ++i)
      fly_sample(session, recorder, flight.samples()[i], i, &flown.made);
    recorder.flush(session.state());
    flown.state = session.state();
    flown.sent = flown.made.size() - flown.state.pending_positions.size();
    flown.local_id = recorder.local_id().value_or(0);
    return flown;
  }

  // Runs fixed SQL on the file behind the journal's back.
  void tamper(const char* sql) {
    auto db = Database::open(file_);
    ASSERT_TRUE(db.has_value());
    ASSERT_TRUE(db->exec(sql).has_value()) << sql;
  }

  TempFolder folder_{"pelmora-journal-"};
  std::filesystem::path file_ = folder_.path() / "flights.db";
};

TEST_F(JournalTest, AFlightTakenMidFlightComesBackAsItWas) {
  struct Case {
    std::string_view name;
    std::size_t samples;
    FlightStatus status;
  };
  const Case cases[] = {
      {"boarding", 3, FlightStatus::Open},
      {"taxiing, nothing on the site yet", 200, FlightStatus::Open},
      {"mid-cruise", 3000, FlightStatus::Open},
      {"parked, the report not yet filed", 100000, FlightStatus::Arrived},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::filesystem::remove(file_);
    const Flown flown = fly(c.samples);
    // Read back the way a restarted program would, with the address as typed.
    auto journal = open_journal();
    auto found = journal->newest_unfinished("  https://va.example/air// ", journal_pilot_id);
    ASSERT_TRUE(found.has_value()) << found.error().message;
    EXPECT_TRUE(found->skipped.empty());
    ASSERT_TRUE(found->flight);
    const JournaledFlight& f = *found->flight;
    EXPECT_EQ(f.state, flown.state);
    EXPECT_EQ(f.status, c.status);
    EXPECT_EQ(f.site, journal_site);
    EXPECT_EQ(f.pilot_id, journal_pilot_id);
    EXPECT_EQ(f.damaged_points, 0u);
    ASSERT_EQ(f.points.size(), flown.made.size());
    for (std::size_t i = 0; i < f.points.size(); ++i) {
      EXPECT_EQ(f.points[i].position, flown.made[i]) << i;
      EXPECT_EQ(f.points[i].sent, i < flown.sent) << i;
    }
  }
}

TEST_F(JournalTest, FiledAndCancelledFlightsAreFinished) {
  const Flown filed = fly(3000);
  auto journal = open_journal();
  ASSERT_TRUE(journal->mark_filed(filed.local_id).has_value());
  const Flown cancelled = fly(500);
  ASSERT_TRUE(journal->mark_cancelled(cancelled.local_id).has_value());
  auto found = journal->newest_unfinished(journal_site, journal_pilot_id);
  ASSERT_TRUE(found.has_value());
  EXPECT_FALSE(found->flight);
  auto kept = journal->load_flight(filed.local_id);
  ASSERT_TRUE(kept.has_value());
  EXPECT_EQ(kept->status, FlightStatus::Filed);
}

TEST_F(JournalTest, OnlyThePilotsFlightsOnTheSameSiteAreFound) {
  fly(200);
  auto journal = open_journal();
  struct Case {
    std::string_view name;
    std::string_view site;
    std::int32_t pilot;
    bool found;
  };
  const Case cases[] = {
      {"the same", journal_site, journal_pilot_id, true},
      {"typed without the slash", "https://va.example/air", journal_pilot_id, true},
      {"another pilot", journal_site, journal_pilot_id + 1, false},
      {"another site", "https://other.example/air/", journal_pilot_id, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    auto found = journal->newest_unfinished(c.site, c.pilot);
    ASSERT_TRUE(found.has_value());
    EXPECT_EQ(found->flight.has_value(), c.found);
  }
}

TEST_F(JournalTest, AFileItCantTrustIsMovedAsideAndANewOneStarted) {
  struct Case {
    std::string_view name;
    std::function<void(JournalTest&)> spoil;
    std::string_view aside_prefix;
    std::string_view says;
  };
  const Case cases[] = {
      {"garbage", [](JournalTest& t) { write_file(t.file_, std::string(8192, 'x')); }, "flights.db.damaged-",
       "is damaged"},
      {"of a newer Pelmora",
       [](JournalTest& t) {
         t.fly(50);
         t.tamper("PRAGMA user_version = 99");
       },
       "flights.db.newer-", "newer Pelmora"},
      {"another program's database", [](JournalTest& t) { t.tamper("CREATE TABLE notes (text TEXT)"); },
       "flights.db.damaged-", "not a flight journal"},
      {"cut short",
       [](JournalTest& t) {
         t.fly(3000);
         const std::string whole = read_file(t.file_);
         write_file(t.file_, whole.substr(0, whole.size() / 3));
       },
       "flights.db.damaged-", "is damaged"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::filesystem::remove_all(folder_.path());
    std::filesystem::create_directories(folder_.path());
    c.spoil(*this);
    const std::string before = read_file(file_);

    auto opened = Journal::open(file_);
    ASSERT_TRUE(opened.has_value()) << opened.error().message;
    ASSERT_TRUE(opened->notice);
    EXPECT_NE(opened->notice->find(c.says), std::string::npos) << *opened->notice;

    std::vector<std::filesystem::path> aside;
    for (const auto& entry : std::filesystem::directory_iterator(folder_.path())) {
      const std::string name = entry.path().filename().string();
      if (name.starts_with(c.aside_prefix) && !name.ends_with("-wal") && !name.ends_with("-shm"))
        aside.push_back(entry.path());
    }
    ASSERT_EQ(aside.size(), 1u);
    EXPECT_NE(opened->notice->find(aside[0].filename().string()), std::string::npos);
    EXPECT_TRUE(read_file(aside[0]) == before) << "the old file is kept as it was";

    // The fresh journal takes a flight.
    FlightSession session = opened_session();
    auto id = opened->journal->add_flight(journal_site, journal_pilot_id, session.state());
    ASSERT_TRUE(id.has_value());
    auto found = opened->journal->newest_unfinished(journal_site, journal_pilot_id);
    ASSERT_TRUE(found.has_value() && found->flight);
    EXPECT_EQ(found->flight->local_id, *id);
  }
}

TEST_F(JournalTest, ARowThatDoesntDecodeIsSkippedAndTheOthersStayReadable) {
  struct Case {
    std::string_view name;
    const char* sql;
    std::size_t skipped;
    std::size_t damaged_points;
  };
  // The second flight (local id 2) is the newer one.
  const Case cases[] = {
      {"a state that is no JSON", "UPDATE flights SET state = '{\"phase\":' WHERE id = 2", 1, 0},
      {"a state of the wrong form", "UPDATE flights SET state = '{\"phase\":\"hovering\"}' WHERE id = 2", 1,
       0},
      {"a state that is a number", "UPDATE flights SET state = 42 WHERE id = 2", 1, 0},
      {"a state that is a blob", "UPDATE flights SET state = x'00ff00' WHERE id = 2", 1, 0},
      {"a damaged track point", "UPDATE points SET point = 'nonsense' WHERE flight = 2 AND seq = 1", 0, 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::filesystem::remove_all(folder_.path());
    std::filesystem::create_directories(folder_.path());
    const Flown older = fly(3000);
    const Flown newer = fly(4000);
    ASSERT_EQ(newer.local_id, 2);
    tamper(c.sql);

    auto journal = open_journal();
    auto found = journal->newest_unfinished(journal_site, journal_pilot_id);
    ASSERT_TRUE(found.has_value()) << found.error().message;
    ASSERT_EQ(found->skipped.size(), c.skipped);
    ASSERT_TRUE(found->flight);
    if (c.skipped) {
      EXPECT_NE(found->skipped[0].message.find("entry 2"), std::string::npos) << found->skipped[0].message;
      EXPECT_EQ(found->flight->state, older.state);
      EXPECT_FALSE(journal->load_flight(2).has_value());
    } else {
      EXPECT_EQ(found->flight->local_id, 2);
      EXPECT_EQ(found->flight->damaged_points, c.damaged_points);
      EXPECT_EQ(found->flight->points.size(), newer.made.size() - c.damaged_points);
    }
    auto first = journal->load_flight(1);
    ASSERT_TRUE(first.has_value());
    EXPECT_EQ(first->state, older.state);
  }
}

// Who may read the file is a matter of POSIX modes here; Windows keeps the
// per-user folder private by itself.
#ifndef _WIN32
TEST_F(JournalTest, TheUsersJournalIsPrivate) {
  const std::string state_home = (folder_.path() / "state").string();
  ASSERT_EQ(setenv("XDG_STATE_HOME", state_home.c_str(), 1), 0);
  auto opened = open_user_journal();
  ASSERT_TRUE(opened.has_value()) << opened.error().message;
  FlightSession session = opened_session();
  ASSERT_TRUE(opened->journal->add_flight(journal_site, journal_pilot_id, session.state()).has_value());

  const auto folder = folder_.path() / "state" / "Pelmora";
  EXPECT_EQ(opened->journal->file(), folder / "flights.db");
  struct Case {
    std::filesystem::path path;
    mode_t mode;
  };
  const Case cases[] = {{folder, 0700}, {folder / "flights.db", 0600}, {folder / "flights.db-wal", 0600}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.path.string());
    struct stat st {};
    ASSERT_EQ(stat(c.path.c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, c.mode);
  }
  unsetenv("XDG_STATE_HOME");
}

// What stands where the journal goes is used only if it is the user's own folder
// and file: a link is never followed and nothing it points to is changed.
TEST_F(JournalTest, LinksAndOtherUsersFoldersAreRefusedNotFollowed) {
  struct Case {
    std::string_view name;
    // Lays out `state`/Pelmora; returns the path whose mode must be left alone.
    std::function<std::filesystem::path(const std::filesystem::path& state)> lay_out;
    mode_t untouched_mode;
    std::string_view said;
    bool root_only = false;
  };
  namespace fs = std::filesystem;
  const Case cases[] = {
      {"the folder a link to a shared folder",
       [](const fs::path& state) {
         fs::create_directories(state.parent_path() / "shared");
         ::chmod((state.parent_path() / "shared").c_str(), 01777);
         fs::create_directories(state);
         fs::create_directory_symlink(state.parent_path() / "shared", state / "Pelmora");
         return state.parent_path() / "shared";
       },
       01777, "is a link or not a folder"},
      {"the journal a link to another file",
       [](const fs::path& state) {
         fs::create_directories(state / "Pelmora");
         std::ofstream(state.parent_path() / "notes.txt") << "mine";
         ::chmod((state.parent_path() / "notes.txt").c_str(), 0644);
         fs::create_symlink(state.parent_path() / "notes.txt", state / "Pelmora" / "flights.db");
         return state.parent_path() / "notes.txt";
       },
       0644, "it is a link"},
      {"the journal a dangling link",
       [](const fs::path& state) {
         fs::create_directories(state / "Pelmora");
         fs::create_symlink(state.parent_path() / "elsewhere.db", state / "Pelmora" / "flights.db");
         return state / "Pelmora";
       },
       0700, "it is a link"},
      {"the folder another user's",
       [](const fs::path& state) {
         fs::create_directories(state / "Pelmora");
         ::chmod((state / "Pelmora").c_str(), 0755);
         ::chown((state / "Pelmora").c_str(), 65534, 65534);
         return state / "Pelmora";
       },
       0755, "belongs to another user", true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    if (c.root_only && ::geteuid() != 0) continue;
    TempFolder root("pelmora-state-");
    const auto state = root.path() / "state";
    const fs::path untouched = c.lay_out(state);
    ASSERT_EQ(setenv("XDG_STATE_HOME", state.c_str(), 1), 0);
    auto opened = open_user_journal();
    unsetenv("XDG_STATE_HOME");
    ASSERT_FALSE(opened.has_value());
    EXPECT_NE(opened.error().message.find(c.said), std::string::npos) << opened.error().message;
    struct stat st {};
    ASSERT_EQ(::stat(untouched.c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 07777, c.untouched_mode);
    EXPECT_FALSE(fs::exists(root.path() / "elsewhere.db"));
  }
}

#endif

}  // namespace
}  // namespace pelmora
