// Opening the journal file: the schema made or checked, and a file that can't be
// trusted moved aside, never written over.
#include <array>
#include <chrono>
#include <cstdio>
#include <fstream>
#include <iterator>
#include <system_error>

#include "core/utc_time.hpp"
#include "journal/journal.hpp"
#include "journal/wal_check.hpp"
#include "platform/file_pieces.hpp"
#include "platform/state_folder.hpp"

namespace pelmora {

namespace {

constexpr const char* schema_sql = R"sql(
BEGIN IMMEDIATE;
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
COMMIT;
)sql";

// Version 2: the logbook, one line per filed flight. Its figures are columns so that
// totals are sums; what is shown only whole (the rule figures, the site's reasons,
// the touchdown evidence) is the journal's JSON.
constexpr const char* logbook_sql = R"sql(
BEGIN IMMEDIATE;
CREATE TABLE logbook (
  flight INTEGER PRIMARY KEY REFERENCES flights (id) ON DELETE CASCADE,
  flight_id INTEGER NOT NULL,
  filed_at REAL NOT NULL,
  flight_number TEXT NOT NULL,
  departure TEXT NOT NULL,
  arrival TEXT NOT NULL,
  aircraft TEXT NOT NULL,
  block_off REAL,
  block_on REAL,
  distance_nm REAL NOT NULL,
  landing_fpm INTEGER,
  landing_g REAL,
  bounces INTEGER NOT NULL,
  rules TEXT NOT NULL,
  approved INTEGER NOT NULL,
  reasons TEXT NOT NULL,
  score INTEGER NOT NULL,
  revenue_cr REAL NOT NULL,
  bonus_cr REAL NOT NULL,
  report_url TEXT NOT NULL,
  evidence TEXT NOT NULL,
  departure_lat REAL,
  departure_lon REAL,
  arrival_lat REAL,
  arrival_lon REAL
);
CREATE INDEX logbook_by_flight_id ON logbook (flight_id);
PRAGMA user_version = 2;
COMMIT;
)sql";

// Version 3: the pilot's log of each flight, the last few hundred lines, and the
// stretches during which Pelmora wasn't running, so that a resumed flight shows
// both.
constexpr const char* log_sql = R"sql(
BEGIN IMMEDIATE;
CREATE TABLE log_lines (
  flight INTEGER NOT NULL REFERENCES flights (id) ON DELETE CASCADE,
  seq INTEGER NOT NULL,
  t REAL NOT NULL,
  text TEXT NOT NULL,
  repeats INTEGER NOT NULL,
  PRIMARY KEY (flight, seq)
) WITHOUT ROWID;
CREATE TABLE downtimes (
  flight INTEGER NOT NULL REFERENCES flights (id) ON DELETE CASCADE,
  from_t REAL NOT NULL,
  to_t REAL NOT NULL,
  PRIMARY KEY (flight, from_t)
) WITHOUT ROWID;
PRAGMA user_version = 3;
COMMIT;
)sql";

// Version 4: the scored landing's pitch, so the logbook shows the landing the report
// filed rather than one read again from the evidence.
constexpr const char* landing_pitch_sql = R"sql(
BEGIN IMMEDIATE;
ALTER TABLE logbook ADD COLUMN landing_pitch REAL;
PRAGMA user_version = 4;
COMMIT;
)sql";

// Version 5: the OFP a flight was planned with, one row per flight that had one,
// kept as the journal's JSON; an older flight simply has none.
constexpr const char* ofp_sql = R"sql(
BEGIN IMMEDIATE;
CREATE TABLE flight_ofps (
  flight INTEGER PRIMARY KEY REFERENCES flights (id) ON DELETE CASCADE,
  ofp TEXT NOT NULL
);
PRAGMA user_version = 5;
COMMIT;
)sql";

// Version 6: whether a logbook line holds the site's verdict. A flight the site
// filed while the journal couldn't be written is entered all the same, with the
// track it has and no verdict (score, revenue, reasons and report unknown).
constexpr const char* verdict_kept_sql = R"sql(
BEGIN IMMEDIATE;
ALTER TABLE logbook ADD COLUMN verdict_kept INTEGER NOT NULL DEFAULT 1;
PRAGMA user_version = 6;
COMMIT;
)sql";

// Each step brings a file of an older version up by one and sets the version it
// makes in the same transaction; a new file is made as version 1 and brought up
// like any older one. The last step's version is Journal::schema_version.
struct Migration {
  std::int64_t makes = 0;
  const char* sql = nullptr;
};
constexpr Migration migrations[] = {{1, schema_sql},        {2, logbook_sql}, {3, log_sql},
                                    {4, landing_pitch_sql}, {5, ofp_sql},     {6, verdict_kept_sql}};
static_assert(std::end(migrations)[-1].makes == Journal::schema_version);

enum class Refusal { None, Damaged, Newer };

struct OpenFailure {
  Refusal refusal = Refusal::None;
  std::string reason;
};

OpenFailure failure_of(const DbError& e) {
  return {e.damaged() ? Refusal::Damaged : Refusal::None, e.message};
}

std::filesystem::path with_suffix(std::filesystem::path file, std::string_view suffix) {
  file += std::string(suffix);
  return file;
}

// SQLite deletes the log beside an empty database file without a word. The journal
// never leaves one (the file's first page is written before anything goes to the
// log), so this is a file cut short, and its log may hold flights.
bool log_without_database(const std::filesystem::path& file) {
  std::error_code ec;
  const auto size = std::filesystem::file_size(file, ec);
  if (ec || size > 0) return false;
  const auto log_size = std::filesystem::file_size(with_suffix(file, "-wal"), ec);
  return !ec && log_size > 0;
}

std::expected<Database, OpenFailure> open_checked(const std::filesystem::path& file, std::int64_t log_pages) {
  if (auto problem = create_private_file(file)) return std::unexpected(OpenFailure{Refusal::None, *problem});
  if (log_without_database(file))
    return std::unexpected(OpenFailure{Refusal::Damaged, "it is empty but its log isn't"});
  auto db = Database::open(file);
  if (!db) return std::unexpected(failure_of(db.error()));
  // Until the file is found sound, closing must not fold its log into it: a file
  // that is refused is kept aside exactly as the crash left it, log and all.
  if (auto r = db->checkpoint_on_close(false); !r) return std::unexpected(failure_of(r.error()));
  // Reads every page's structure: a few milliseconds for a long flight's journal,
  // and a damaged file is found before anything is written into it.
  auto check = db->query_text("PRAGMA quick_check");
  if (!check) return std::unexpected(failure_of(check.error()));
  if (*check != "ok") return std::unexpected(OpenFailure{Refusal::Damaged, *check});
  auto version = db->query_int("PRAGMA user_version");
  if (!version) return std::unexpected(failure_of(version.error()));
  if (*version > Journal::schema_version) return std::unexpected(OpenFailure{Refusal::Newer, ""});
  // Nothing is changed in a file that turns out to be another program's.
  auto objects = db->query_int("SELECT count(*) FROM sqlite_master");
  if (!objects) return std::unexpected(failure_of(objects.error()));
  if (*version == 0 && *objects > 0)
    return std::unexpected(OpenFailure{Refusal::Damaged, "it is not a flight journal"});
  if (auto r = db->checkpoint_on_close(true); !r) return std::unexpected(failure_of(r.error()));
  // WAL: a commit appends to the log instead of rewriting pages, and readers never
  // wait for the writer. A file system without it keeps the rollback journal.
  if (auto mode = db->query_text("PRAGMA journal_mode = WAL"); !mode)
    return std::unexpected(failure_of(mode.error()));
  // FULL: in WAL mode every commit syncs the log, so a committed batch survives a
  // power cut too. NORMAL would sync only at checkpoints and could lose committed
  // batches to a power cut, breaking the promise of at most the last seconds. The
  // cost is one sync per batch, and batches are seconds apart.
  if (auto r = db->exec("PRAGMA synchronous = FULL; PRAGMA foreign_keys = ON"); !r)
    return std::unexpected(failure_of(r.error()));
  const std::string checkpoint = "PRAGMA wal_autocheckpoint = " + std::to_string(log_pages);
  if (auto r = db->exec(checkpoint.c_str()); !r) return std::unexpected(failure_of(r.error()));
  for (const Migration& step : migrations) {
    if (*version >= step.makes) continue;
    if (auto made = db->exec(step.sql); !made) {
      (void)db->exec("ROLLBACK");
      return std::unexpected(failure_of(made.error()));
    }
  }
  return std::move(*db);
}

// "20250101-120000" in UTC, for the name of a file moved aside.
std::string utc_stamp() {
  using namespace std::chrono;
  const UtcTime u = utc_time(floor<seconds>(system_clock::now()).time_since_epoch().count());
  char text[32];
  std::snprintf(text, sizeof text, "%04d%02u%02u-%02d%02d%02d", u.year, u.month, u.day, u.hour, u.minute,
                u.second);
  return text;
}

// Moves the file and its log aside under a name not yet taken; the new name.
std::expected<std::filesystem::path, std::string> move_aside(const std::filesystem::path& file, Refusal why) {
  const std::string base = std::string(why == Refusal::Newer ? ".newer-" : ".damaged-") + utc_stamp();
  std::filesystem::path aside = with_suffix(file, base);
  std::error_code ec;
  for (int n = 2; std::filesystem::exists(aside, ec); ++n)
    aside = with_suffix(file, base + "-" + std::to_string(n));
  // The log first: moved without it, the file would look complete to SQLite.
  for (std::string_view companion : {"-wal", "-shm"}) {
    const auto from = with_suffix(file, companion);
    if (std::filesystem::exists(from, ec)) std::filesystem::rename(from, with_suffix(aside, companion), ec);
  }
  std::filesystem::rename(file, aside, ec);
  if (ec) return std::unexpected(ec.message());
  return aside;
}

std::string refusal_text(const std::filesystem::path& file, const OpenFailure& failure) {
  if (failure.refusal == Refusal::Newer)
    return "The flight journal " + file.string() + " is of a newer Pelmora";
  return "The flight journal " + file.string() + " is damaged (" + failure.reason + ")";
}

// The page size the database's header names (bytes 16 and 17, 1 for 65536), for a
// log whose own header has lost it.
std::optional<std::uint32_t> database_page_size(const std::filesystem::path& file) {
  auto db = FilePieces::open(file);
  std::array<char, 18> header{};
  if (!db || !db->read(0, header) ||
      std::string_view(header.data(), 16) != std::string_view("SQLite format 3\0", 16))
    return std::nullopt;
  const auto size = static_cast<std::uint32_t>(static_cast<unsigned char>(header[16]) << 8 |
                                               static_cast<unsigned char>(header[17]));
  return size == 1 ? 65536 : size;
}

// Copies the file and its log aside as they are; the copy's name, or why not.
std::expected<std::filesystem::path, std::string> copy_aside(const std::filesystem::path& file) {
  const std::string base = ".damaged-" + utc_stamp();
  std::error_code ec;
  std::filesystem::path copy = with_suffix(file, base);
  for (int n = 2; std::filesystem::exists(copy, ec); ++n)
    copy = with_suffix(file, base + "-" + std::to_string(n));
  const auto options = std::filesystem::copy_options::none;
  if (!std::filesystem::copy_file(file, copy, options, ec) ||
      !std::filesystem::copy_file(with_suffix(file, "-wal"), with_suffix(copy, "-wal"), options, ec))
    return std::unexpected(ec.message());
  return copy;
}

// Puts the rebuilt header in place of the damaged one, unless the log changed
// meanwhile: a program that has the journal open restarts its log with a header of
// its own, which must not be written over.
bool put_header(const std::filesystem::path& wal, const std::array<char, wal_header_size>& damaged,
                const std::array<char, wal_header_size>& rebuilt) {
  std::fstream log(wal, std::ios::in | std::ios::out | std::ios::binary);
  std::array<char, wal_header_size> now{};
  if (!log.read(now.data(), now.size()) || now != damaged) return false;
  log.seekp(0);
  return static_cast<bool>(log.write(rebuilt.data(), rebuilt.size()).flush());
}

std::string log_damage_text(const std::filesystem::path& file, const WalCheck& check, bool header_put,
                            const std::expected<std::filesystem::path, std::string>& copy) {
  const std::string log = "The log of the flight journal " + file.string();
  if (!copy) {
    if (check.header_damaged && !header_put)
      return log + " has a damaged header and couldn't be copied aside (" + copy.error() +
             "); what it holds is lost.";
    return log + " is damaged and couldn't be copied aside (" + copy.error() +
           "); what it holds after the damage may be lost.";
  }
  const std::string kept = "both were copied to " + copy->filename().string() + " as they were";
  if (check.header_damaged && !header_put)
    return log + " has a damaged header that couldn't be rebuilt; " + kept +
           ", and the journal goes on without what the log held.";
  if (check.header_damaged) {
    return log + " had a damaged header; " + kept + ", the header was rebuilt from the log's own frames, " +
           (check.frames_damaged ? "and the journal goes on with what could be read."
                                 : "and the journal goes on with all the log held.");
  }
  return log + " is damaged; " + kept + ", and the journal goes on with what could be read.";
}

// SQLite would read a damaged log up to the damage and then forget the rest, and
// forget all of it behind a damaged header: a copy of the file and its log as they
// are keeps what it forgets, and a header rebuilt from the frames lets it read the
// log after all.
std::optional<std::string> keep_damaged_log(const std::filesystem::path& file) {
  const auto wal = with_suffix(file, "-wal");
  auto pieces = FilePieces::open(wal);
  if (!pieces || pieces->size() == 0) return std::nullopt;
  const WalSource source{
      .size = pieces->size(),
      .read = [&](std::uint64_t offset, std::span<char> into) { return pieces->read(offset, into); },
      .data_from = [&](std::uint64_t offset) { return pieces->data_from(offset); }};
  const WalCheck check = check_wal(source, database_page_size(file));
  if (!check.damaged()) return std::nullopt;
  std::array<char, wal_header_size> damaged{};
  (void)pieces->read(0, damaged);
  pieces.reset();
  const auto copy = copy_aside(file);
  // Even without a copy: behind the damaged header SQLite would drop the log.
  const bool header_put = check.rebuilt_header && put_header(wal, damaged, *check.rebuilt_header);
  return log_damage_text(file, check, header_put, copy);
}

}  // namespace

JournalResult<OpenedJournal> Journal::open(const std::filesystem::path& file, std::int64_t log_pages) {
  std::optional<std::string> notice = keep_damaged_log(file);
  auto db = open_checked(file, log_pages);
  if (!db && db.error().refusal != Refusal::None) {
    const std::string refused = refusal_text(file, db.error());
    auto aside = move_aside(file, db.error().refusal);
    if (!aside)
      return std::unexpected(JournalError{refused + " and couldn't be moved aside: " + aside.error() + "."});
    notice = (notice ? *notice + " " : std::string()) + refused + "; it was kept as " +
             aside->filename().string() + " and a new journal was started.";
    db = open_checked(file, log_pages);
  }
  if (!db) {
    return std::unexpected(JournalError{"The flight journal " + file.string() +
                                        " couldn't be opened: " + db.error().reason + "."});
  }
  auto journal = from_database(file, std::move(*db));
  if (!journal) return std::unexpected(journal.error());
  // Not being able to complete the logbook loses nothing: the flights stay in the
  // journal and the next start tries again.
  (void)(*journal)->complete_logbook();
  return OpenedJournal{std::move(*journal), std::move(notice)};
}

}  // namespace pelmora
