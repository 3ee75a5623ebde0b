// A power cut leaves the journal's files cut short wherever the disk stopped: the
// database at a page boundary, its log anywhere. Reopened the normal way, the file
// either gives back what it had made durable, in order and whole, or is refused and
// kept aside as it was; it never takes the program down.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <fstream>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "journal/journal.hpp"
#include "journal/wal_check.hpp"
#include "journal_flight.hpp"
#include "support/temp_folder.hpp"

namespace pelmora {
namespace {

using namespace test_support;

namespace fs = std::filesystem;

// What was written for one flight.
struct Written {
  std::int64_t local_id = 0;
  std::vector<Position> points;
  std::size_t sent = 0;
};

// The files of a journal at one moment: the database and its log, if any.
struct Snapshot {
  std::string db;
  std::optional<std::string> wal;
};

Snapshot take_snapshot(const fs::path& file) {
  Snapshot s{read_file(file), std::nullopt};
  fs::path wal = file;
  wal += "-wal";
  if (fs::exists(wal)) s.wal = read_file(wal);
  return s;
}

// A journal with a flight filed in an earlier run of the program and one in the
// cruise, written by the recorder the way the tracker writes it: points, states at
// every event and every 10 s, sent marks every 30 s. Snapshots are taken while the
// second flight goes on (the first in the database, the second in the log) and
// once the program has closed the journal (all of it in the database).
class PowerLoss : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    TempFolder folder("pelmora-journal-");
    const fs::path file = folder.path() / "flights.db";
    const Flight flight = journal_flight(120);
    {
      auto earlier = Journal::open(file);
      ASSERT_TRUE(earlier.has_value()) << earlier.error().message;
      filed_ = fly(earlier->journal, flight, flight.samples().size());
      ASSERT_TRUE(earlier->journal->mark_filed(filed_.local_id).has_value());
    }
    // Checkpointed as seldom as SQLite does by default, so the whole of the second
    // flight is in one long log.
    constexpr std::int64_t sqlite_default_pages = 1000;
    auto opened = Journal::open(file, sqlite_default_pages);
    ASSERT_TRUE(opened.has_value()) << opened.error().message;
    open_ = fly(opened->journal, flight, flight.samples().size() / 2);
    while_open_ = take_snapshot(file);
    opened->journal.reset();
    closed_ = take_snapshot(file);
  }

  static Written fly(const std::shared_ptr<Journal>& journal, const Flight& flight, std::size_t samples) {
    FlightSession session = opened_session();
    FlightRecorder recorder({journal, journal_site, journal_pilot_id});
    recorder.opened(session.state());
    Written w;
    for (std::size_t i = 0; i < samples; ++i)
      fly_sample(session, recorder, flight.samples()[i], i, &w.points);
    recorder.flush(session.state());
    w.local_id = recorder.local_id().value_or(0);
    w.sent = w.points.size() - session.state().pending_positions.size();
    return w;
  }

  // The flight as the journal gives it back: nullopt when its row isn't there.
  static std::optional<JournaledFlight> reopened_flight(Journal& journal, const Written& w) {
    auto flight = journal.load_flight(w.local_id);
    if (!flight) {
      EXPECT_NE(flight.error().message.find("doesn't exist"), std::string::npos) << flight.error().message;
      return std::nullopt;
    }
    return std::move(*flight);
  }

  // A prefix of what was written: the same points in the same order with none
  // missing between, the sent ones first and only those that were sent, a state
  // that decodes to this flight. The number of points kept.
  static std::size_t check_prefix(const JournaledFlight& f, const Written& w) {
    EXPECT_EQ(f.damaged_points, 0u);
    EXPECT_EQ(f.state.flight_id, journal_flight_id);
    EXPECT_EQ(f.state.plan, journal_plan());
    EXPECT_LE(f.points.size(), w.points.size());
    bool unsent_seen = false;
    for (std::size_t i = 0; i < f.points.size() && i < w.points.size(); ++i) {
      EXPECT_EQ(f.points[i].position, w.points[i]) << "point " << i;
      if (f.points[i].sent) {
        EXPECT_FALSE(unsent_seen) << "point " << i << " is marked sent after one that isn't";
        EXPECT_LT(i, w.sent) << "point " << i << " was never sent";
      }
      unsent_seen = unsent_seen || !f.points[i].sent;
    }
    return f.points.size();
  }

  struct Outcome {
    bool refused = false;
    // Points of each flight that came back, when the file reopened.
    std::size_t filed_points = 0;
    std::size_t open_points = 0;
  };

  // Puts the files in a folder of their own and opens them as the programs do.
  static Outcome reopen(const Snapshot& cut) {
    TempFolder folder("pelmora-journal-");
    const fs::path file = folder.path() / "flights.db";
    write_file(file, cut.db);
    if (cut.wal) write_file(fs::path(file.string() + "-wal"), *cut.wal);

    auto opened = Journal::open(file);
    EXPECT_TRUE(opened.has_value()) << opened.error().message;
    if (!opened) return {};
    Outcome outcome;
    if (opened->notice) {
      outcome.refused = true;
      check_kept_aside(folder.path(), *opened->notice, cut);
      return outcome;
    }
    // Flights are committed one after the other: the open one only exists
    // in a file that kept the filed one whole.
    auto filed = reopened_flight(*opened->journal, filed_);
    auto open = reopened_flight(*opened->journal, open_);
    if (filed) {
      outcome.filed_points = check_prefix(*filed, filed_);
      if (open) {
        EXPECT_EQ(filed->status, FlightStatus::Filed);
        EXPECT_EQ(outcome.filed_points, filed_.points.size());
      }
    }
    if (open) {
      EXPECT_TRUE(filed) << "a later flight survived an earlier one";
      outcome.open_points = check_prefix(*open, open_);
    }
    return outcome;
  }

  // A refused file is moved aside byte for byte, log included, and the program
  // goes on with a fresh journal.
  static void check_kept_aside(const fs::path& folder, const std::string& notice, const Snapshot& cut) {
    EXPECT_TRUE(notice.starts_with("The flight journal ")) << notice;
    EXPECT_NE(notice.find(" is damaged ("), std::string::npos) << notice;
    std::optional<fs::path> aside;
    for (const auto& entry : fs::directory_iterator(folder)) {
      const std::string name = entry.path().filename().string();
      if (name.starts_with("flights.db.damaged-") && !name.ends_with("-wal") && !name.ends_with("-shm"))
        aside = entry.path();
    }
    ASSERT_TRUE(aside) << notice;
    EXPECT_NE(notice.find(aside->filename().string()), std::string::npos) << notice;
    EXPECT_TRUE(read_file(*aside) == cut.db) << "the refused file isn't kept as it was";
    if (cut.wal) {
      EXPECT_TRUE(read_file(fs::path(aside->string() + "-wal")) == *cut.wal)
          << "the refused file's log isn't kept as it was";
    }
    auto fresh = Journal::open(folder / "flights.db");
    ASSERT_TRUE(fresh.has_value());
    EXPECT_FALSE(fresh->notice) << *fresh->notice;
    auto found = fresh->journal->newest_unfinished(journal_site, journal_pilot_id);
    ASSERT_TRUE(found.has_value());
    EXPECT_FALSE(found->flight);
  }

  static std::size_t page_size(const std::string& db) {
    // Bytes 16 and 17 of the header, big-endian; 1 stands for 65536.
    const auto size = static_cast<std::size_t>(static_cast<unsigned char>(db.at(16)) << 8 |
                                               static_cast<unsigned char>(db.at(17)));
    return size == 1 ? 65536 : size;
  }

  static inline Written filed_;
  static inline Written open_;
  static inline Snapshot while_open_;
  static inline Snapshot closed_;
};

TEST_F(PowerLoss, TheDatabaseCutAtAnyPageBoundary) {
  struct Case {
    std::string_view name;
    const Snapshot* snapshot;
  };
  const Case cases[] = {
      {"written while the flight was open, the log beside it", &while_open_},
      {"closed, everything in the database", &closed_},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const std::string& db = c.snapshot->db;
    const std::size_t page = page_size(db);
    ASSERT_EQ(db.size() % page, 0u);
    std::size_t refused = 0;
    for (std::size_t end = 0; end <= db.size(); end += page) {
      SCOPED_TRACE("cut after page " + std::to_string(end / page) + " of " +
                   std::to_string(db.size() / page));
      const Outcome outcome = reopen({db.substr(0, end), c.snapshot->wal});
      if (outcome.refused) {
        ++refused;
        continue;
      }
      // Opened as it is, the file must have lost nothing: the log has every change
      // since the database was last whole. Only a file with nothing in it at all
      // starts afresh.
      if (end > 0 || c.snapshot->wal) {
        EXPECT_EQ(outcome.filed_points, filed_.points.size());
        EXPECT_EQ(outcome.open_points, open_.points.size());
      }
    }
    // Most cuts lose pages the file still points to.
    EXPECT_GT(refused, 0u);
  }
}

// Bytes changed inside the log are no power cut: SQLite would read up to them and
// forget the rest. The file and its log are copied aside as they were, said once,
// and the journal goes on with what could be read.
TEST_F(PowerLoss, ALogDamagedInTheMiddleIsCopiedAsideFirst) {
  ASSERT_TRUE(while_open_.wal);
  std::string damaged = *while_open_.wal;
  ASSERT_GT(damaged.size(), 20000u);
  const std::size_t middle = damaged.size() / 2;
  for (std::size_t i = middle; i < middle + 5000; ++i) damaged[i] = static_cast<char>(i * 7 + 1);
  EXPECT_FALSE(wal_damaged(*while_open_.wal));
  EXPECT_TRUE(wal_damaged(damaged));

  TempFolder folder("pelmora-journal-");
  const fs::path file = folder.path() / "flights.db";
  write_file(file, while_open_.db);
  write_file(fs::path(file.string() + "-wal"), damaged);
  {
    auto opened = Journal::open(file);
    ASSERT_TRUE(opened.has_value()) << opened.error().message;
    ASSERT_TRUE(opened->notice);
    EXPECT_NE(opened->notice->find("is damaged; both were copied to flights.db.damaged-"), std::string::npos)
        << *opened->notice;
    std::optional<fs::path> copy;
    for (const auto& entry : fs::directory_iterator(folder.path())) {
      const std::string name = entry.path().filename().string();
      if (name.starts_with("flights.db.damaged-") && !name.ends_with("-wal")) copy = entry.path();
    }
    ASSERT_TRUE(copy);
    EXPECT_NE(opened->notice->find(copy->filename().string()), std::string::npos);
    EXPECT_TRUE(read_file(*copy) == while_open_.db);
    EXPECT_TRUE(read_file(fs::path(copy->string() + "-wal")) == damaged);
    // What came before the damage is still there to fly on.
    EXPECT_TRUE(reopened_flight(*opened->journal, filed_));
  }
  auto again = Journal::open(file);
  ASSERT_TRUE(again.has_value());
  EXPECT_FALSE(again->notice) << *again->notice;
}

// A header that doesn't check out makes SQLite forget the whole log. The frames
// carry the salts, and their checksum chain, run back from the first frame, gives
// what the header's checksum must have been: the header is made again byte for byte
// after the file and its log are copied aside as they were, and every flight comes
// back whole. With the first frame damaged too there is nothing to make it from:
// the copies are kept and the journal goes on with the database as it was.
TEST_F(PowerLoss, ALogWithADamagedHeaderIsReadAgainWithItsHeaderRebuilt) {
  ASSERT_TRUE(while_open_.wal);
  const std::string& wal = *while_open_.wal;
  const std::string header = wal.substr(0, wal_header_size);
  struct Case {
    std::string_view name;
    std::function<void(std::string&)> damage;
    bool rebuilt;
    std::string_view said;
  };
  const Case cases[] = {
      {"salt-1 changed (byte 16)", [](std::string& w) { w[16] = static_cast<char>(w[16] ^ 0x5a); }, true,
       "had a damaged header; both were copied to flights.db.damaged-"},
      {"the first 32 bytes zeroed", [](std::string& w) { std::fill_n(w.begin(), 32, '\0'); }, true,
       "the header was rebuilt from the log's own frames, and the journal goes on with all the log held."},
      {"the page size unreadable", [](std::string& w) { std::fill_n(w.begin() + 8, 4, '\xff'); }, true,
       "had a damaged header"},
      {"the magic of the other byte order", [](std::string& w) { w[3] = static_cast<char>(w[3] ^ 1); }, true,
       "had a damaged header"},
      {"the header's checksum changed", [](std::string& w) { w[30] = static_cast<char>(w[30] + 1); }, true,
       "had a damaged header"},
      {"the first frame's page damaged too",
       [](std::string& w) {
         std::fill_n(w.begin(), 32, '\0');
         w[32 + 24 + 100] = static_cast<char>(w[32 + 24 + 100] ^ 1);
       },
       false, "has a damaged header that couldn't be rebuilt; both were copied to flights.db.damaged-"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::string damaged = wal;
    c.damage(damaged);
    const WalCheck check = check_wal(damaged);
    EXPECT_TRUE(check.header_damaged);
    EXPECT_FALSE(check.frames_damaged);
    ASSERT_EQ(check.rebuilt_header.has_value(), c.rebuilt);
    if (c.rebuilt) {
      EXPECT_EQ(std::string(check.rebuilt_header->data(), wal_header_size), header);
    }

    TempFolder folder("pelmora-journal-");
    const fs::path file = folder.path() / "flights.db";
    write_file(file, while_open_.db);
    write_file(fs::path(file.string() + "-wal"), damaged);
    {
      auto opened = Journal::open(file);
      ASSERT_TRUE(opened.has_value()) << opened.error().message;
      ASSERT_TRUE(opened->notice);
      EXPECT_NE(opened->notice->find(c.said), std::string::npos) << *opened->notice;
      std::optional<fs::path> copy;
      for (const auto& entry : fs::directory_iterator(folder.path())) {
        const std::string name = entry.path().filename().string();
        if (name.starts_with("flights.db.damaged-") && !name.ends_with("-wal")) copy = entry.path();
      }
      ASSERT_TRUE(copy);
      EXPECT_TRUE(read_file(*copy) == while_open_.db);
      EXPECT_TRUE(read_file(fs::path(copy->string() + "-wal")) == damaged);
      auto filed = reopened_flight(*opened->journal, filed_);
      ASSERT_TRUE(filed);
      EXPECT_EQ(check_prefix(*filed, filed_), filed_.points.size());
      auto open = reopened_flight(*opened->journal, open_);
      EXPECT_EQ(open.has_value(), c.rebuilt) << "the flight in the log";
      if (open) {
        EXPECT_EQ(check_prefix(*open, open_), open_.points.size());
      }
    }
    auto again = Journal::open(file);
    ASSERT_TRUE(again.has_value());
    EXPECT_FALSE(again->notice) << *again->notice;
  }
}

// The log is read a frame at a time, and a hole of a sparse file is stepped over
// unread; a frame of the log's generation beyond the hole is still seen.
TEST_F(PowerLoss, HolesInTheLogAreSteppedOverAndWhatFollowsThemIsSeen) {
  ASSERT_TRUE(while_open_.wal);
  const std::string& wal = *while_open_.wal;
  const std::size_t frame = 24 + page_size(while_open_.db);
  constexpr std::size_t hole_frames = 2000;
  struct Case {
    std::string_view name;
    bool frame_after_hole;
  };
  const Case cases[] = {{"a hole after the last frame", false}, {"a frame of the log past the hole", true}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TempFolder folder("pelmora-journal-");
    const fs::path file = folder.path() / "flights.db";
    const fs::path log = file.string() + "-wal";
    write_file(file, while_open_.db);
    write_file(log, wal);
    const std::size_t frames = (wal.size() - wal_header_size) / frame;
    const std::uintmax_t end = wal_header_size + (frames + hole_frames) * frame;
    fs::resize_file(log, end);
    if (c.frame_after_hole) {
      std::fstream out(log, std::ios::in | std::ios::out | std::ios::binary);
      out.seekp(static_cast<std::streamoff>(end));
      out.write(wal.data() + wal_header_size, static_cast<std::streamsize>(frame));
    }
    auto opened = Journal::open(file);
    ASSERT_TRUE(opened.has_value()) << opened.error().message;
    EXPECT_EQ(opened->notice.has_value(), c.frame_after_hole);
    if (opened->notice) {
      EXPECT_NE(opened->notice->find("is damaged; both were copied to"), std::string::npos)
          << *opened->notice;
    }
    auto open = reopened_flight(*opened->journal, open_);
    ASSERT_TRUE(open);
    EXPECT_EQ(check_prefix(*open, open_), open_.points.size());
  }
}

TEST_F(PowerLoss, TheLogCutAnywhere) {
  ASSERT_TRUE(while_open_.wal);
  const std::string& wal = *while_open_.wal;
  const std::size_t frame = 24 + page_size(while_open_.db);
  constexpr std::size_t wal_header = 32;
  // The header itself, and frames spread over the whole log cut at their start,
  // inside their header, at the end of their header, in the middle of their page
  // and one byte short; a longer log never gives back less.
  std::vector<std::size_t> cuts = {0, 1, 16, wal_header - 1, wal_header, wal_header + 1, wal_header + 23};
  constexpr std::size_t spread = 16;
  const std::size_t frames = (wal.size() - wal_header) / frame;
  for (std::size_t n = 0; n < spread; ++n) {
    const std::size_t start = wal_header + frames * n / spread * frame;
    for (std::size_t into : {std::size_t{0}, std::size_t{1}, std::size_t{24}, frame / 2, frame - 1})
      cuts.push_back(start + into);
  }
  cuts.push_back(wal.size() - 1);
  cuts.push_back(wal.size());
  std::erase_if(cuts, [&](std::size_t cut) { return cut > wal.size(); });
  std::sort(cuts.begin(), cuts.end());
  cuts.erase(std::unique(cuts.begin(), cuts.end()), cuts.end());

  std::size_t kept_before = 0;
  for (std::size_t cut : cuts) {
    SCOPED_TRACE("log cut at byte " + std::to_string(cut) + " of " + std::to_string(wal.size()));
    const Outcome outcome = reopen({while_open_.db, wal.substr(0, cut)});
    // The database holds everything up to the last checkpoint, which a cut log
    // can't take away: it reopens.
    EXPECT_FALSE(outcome.refused);
    EXPECT_EQ(outcome.filed_points, filed_.points.size());
    EXPECT_GE(outcome.open_points, kept_before);
    kept_before = outcome.open_points;
  }
  EXPECT_EQ(kept_before, open_.points.size());
}

}  // namespace
}  // namespace pelmora
