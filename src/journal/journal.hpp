// The flight journal: every flight from the moment the site opened it until it is
// filed or cancelled, kept in an SQLite file so that a crash of the program, the
// simulator or the computer loses no more than the last seconds of it. It holds the
// site, the pilot's id, the plan, the session's state and the track, never the key.
//
// One connection, used from any thread under one lock. Writes come in batches from
// the tracker (see FlightRecorder); reads serve a flight's resumption.
#pragma once

#include <cstdint>
#include <expected>
#include <filesystem>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "api/ofp.hpp"
#include "api/position.hpp"
#include "journal/downtime.hpp"
#include "journal/logbook.hpp"
#include "journal/sqlite_db.hpp"
#include "session/session_state.hpp"

namespace pelmora {

// "open" while flying, "arrived" once parked with the report not yet taken by the
// site, then "filed" or "cancelled"; the first two are unfinished.
enum class FlightStatus { Open, Arrived, Filed, Cancelled };

std::string_view status_name(FlightStatus status);
// What a state says about its flight: filed, arrived or still open.
FlightStatus status_of(const SessionState& state);

struct JournalError {
  std::string message;  // a sentence for the log
};

template <typename T>
using JournalResult = std::expected<T, JournalError>;

struct JournaledPoint {
  Position position;
  bool sent = false;  // the site has it
  bool operator==(const JournaledPoint&) const = default;
};

// One line of the pilot's log, kept while the flight is open so that a resumed
// flight shows what came before. The same text again in a row is one line with a
// count, as the window shows it.
struct JournaledLogLine {
  std::int64_t seq = 0;
  double t = 0.0;  // wall clock when it was said, seconds since the epoch
  std::string text;
  std::int32_t repeats = 1;
  bool operator==(const JournaledLogLine&) const = default;
};

struct JournaledFlight {
  std::int64_t local_id = 0;
  std::string site;
  std::int32_t pilot_id = 0;
  FlightStatus status = FlightStatus::Open;
  double started_at = 0.0;  // wall clock, seconds since the epoch
  double updated_at = 0.0;
  // Plan, flight id and simulator are the state's; its pending points are the
  // track's points the site doesn't have yet.
  SessionState state;
  std::vector<JournaledPoint> points;
  // Points whose row didn't decode; they are left out of `points`.
  std::size_t damaged_points = 0;
  // The last lines of the pilot's log, oldest first.
  std::vector<JournaledLogLine> log;
  // Where the flight was resumed after Pelmora had stopped, in order.
  std::vector<Downtime> downtimes;
  // The OFP the flight was planned with; none when it had none, or it doesn't decode.
  std::optional<Ofp> ofp;
};

struct FlightSummary {
  std::int64_t local_id = 0;
  std::optional<std::int32_t> flight_id;
  FlightStatus status = FlightStatus::Open;
  double started_at = 0.0;
  double updated_at = 0.0;
};

struct FoundFlight {
  std::optional<JournaledFlight> flight;
  // Newer unfinished flights whose rows didn't decode, one line each.
  std::vector<JournalError> skipped;
};

// What one transaction writes for one flight.
struct JournalBatch {
  std::int64_t flight = 0;
  // Points numbered from `first_seq` on, in order.
  std::int64_t first_seq = 0;
  std::span<const Position> points;
  // Every point numbered below this is on the site.
  std::optional<std::int64_t> sent_count;
  const SessionState* state = nullptr;
  // Log lines, new or with a new count; with them, lines numbered below
  // `log_kept_from` are dropped, so the log stays the last few hundred lines.
  std::span<const JournaledLogLine> log_lines{};
  std::int64_t log_kept_from = 0;
  std::optional<Downtime> downtime{};
};

class Journal;

struct OpenedJournal {
  std::shared_ptr<Journal> journal;
  // Set when a newer or damaged file was moved aside for a fresh one.
  std::optional<std::string> notice;
};

class Journal {
 public:
  // 2 added the logbook, 3 the pilot's log and the downtimes of open flights, 4 the
  // scored landing's pitch, 5 the OFPs flights were planned with, 6 logbook lines
  // without the site's verdict; an older file is brought up to it in place.
  static constexpr std::int64_t schema_version = 6;

  // Opens or creates the file. A file of a newer schema or a damaged one is never
  // written: it is renamed aside ("flights.db.damaged-20250101-120000", UTC) and
  // a fresh journal takes its place, with a notice saying so.
  //
  // Every commit adds whole pages to the log, the flight's state among them several
  // times a minute: by SQLite's default of 1,000 pages before a checkpoint, a short
  // flight's log grows to megabytes while the file holds a tenth of that, and a
  // small disk fills with the log and keeps nothing. 100 pages keep it under half a
  // megabyte, at one more sync of the file every few dozen commits.
  static constexpr std::int64_t checkpoint_pages = 100;
  static JournalResult<OpenedJournal> open(const std::filesystem::path& file,
                                           std::int64_t log_pages = checkpoint_pages);

  // --- writing ---
  // Called with a new row's id before the row is committed, so that no other
  // program sees the row before its claim is held. A number another program holds
  // a claim on (a flight of a journal moved aside since) is passed over.
  enum class Claimed { Yes, NumberHeld, No };
  using RowClaim = std::function<Claimed(std::int64_t local_id)>;
  // The row of a flight the site has just opened; its local id.
  JournalResult<std::int64_t> add_flight(std::string_view site, std::int32_t pilot_id,
                                         const SessionState& state, const RowClaim& claim = {});
  // One transaction: a point that is already there is replaced, so a batch can be
  // written again after a failure.
  JournalResult<void> write(const JournalBatch& batch);
  // The OFP the flight was planned with, kept with it for as long as the flight.
  JournalResult<void> keep_ofp(std::int64_t flight, const Ofp& ofp);
  JournalResult<void> mark_filed(std::int64_t flight);
  JournalResult<void> mark_cancelled(std::int64_t flight);

  // --- reading ---
  // The unfinished flights of a pilot on a site, newest first.
  JournalResult<std::vector<FlightSummary>> unfinished_flights(std::string_view site, std::int32_t pilot_id);
  // One flight with its track; an error when its state or plan doesn't decode.
  JournalResult<JournaledFlight> load_flight(std::int64_t flight);
  // The newest unfinished flight that decodes, after any that don't.
  JournalResult<FoundFlight> newest_unfinished(std::string_view site, std::int32_t pilot_id);

  // --- the logbook ---
  // Enters a filed flight (its state holds the site's answer to the report); a
  // flight entered again has its line replaced. An error when the state isn't filed.
  JournalResult<void> add_to_logbook(std::int64_t flight, const SessionState& state,
                                     const RouteAirports& airports);
  // Enters a flight the site says is filed although the journal never got its
  // answer (the report went up while the journal couldn't be written): the row is
  // marked filed, and its logbook line has the track and figures the journal kept
  // and no verdict.
  JournalResult<void> add_unjudged_to_logbook(std::int64_t flight, const SessionState& state,
                                              const RouteAirports& airports);
  // Every filed flight, newest first.
  JournalResult<std::vector<LogbookEntry>> logbook_entries();
  // One flight with its track and touchdown evidence; nullopt when the logbook has
  // no such flight.
  JournalResult<std::optional<LogbookFlight>> logbook_flight(std::int64_t local_id);
  // The same, found by the site's flight number; the newest when two sites gave
  // the same number.
  JournalResult<std::optional<LogbookFlight>> logbook_flight_by_site_id(std::int32_t flight_id);
  JournalResult<LogbookTotals> logbook_totals();

  const std::filesystem::path& file() const { return file_; }

 private:
  struct Statements {
    Statement begin, commit, rollback;
    Statement insert_flight, delete_flight, insert_point, mark_sent, save_state, set_status;
    Statement insert_log_line, trim_log, insert_downtime, insert_ofp;
    Statement unfinished, load_flight, load_points, load_log, load_downtimes, load_ofp;
  };

  Journal(std::filesystem::path file, Database db, Statements statements);
  static JournalResult<std::shared_ptr<Journal>> from_database(const std::filesystem::path& file,
                                                               Database db);
  JournalResult<void> set_status(std::int64_t flight, FlightStatus status);
  JournalResult<std::int64_t> insert_flight_locked(std::string_view site, std::int32_t pilot_id,
                                                   const SessionState& state, const RowClaim& claim);
  // Ends the transaction `begin` started: committed when `done`, else rolled back.
  JournalResult<void> end_transaction(bool done, std::string_view doing);
  JournalResult<void> write_transaction(const JournalBatch& batch);
  JournalResult<void> write_locked(const JournalBatch& batch);
  JournalResult<JournaledFlight> load_locked(std::int64_t flight);
  JournalResult<void> write_log_locked(const JournalBatch& batch);
  JournalResult<std::vector<Downtime>> downtimes_locked(std::int64_t flight);
  JournalResult<std::optional<Ofp>> ofp_locked(std::int64_t flight);
  JournalError error(std::string_view doing, const DbError& e) const;
  JournalResult<void> insert_logbook_line(std::int64_t flight, const LogbookEntry& entry,
                                          const TouchdownEvidence& evidence, const RouteAirports& airports,
                                          double filed_at);
  // Filed flights without a line (a crash between the filing and its line, or a
  // file from before the logbook) are entered from their stored state.
  JournalResult<void> complete_logbook();
  JournalResult<std::optional<LogbookFlight>> logbook_flight_where(std::string_view condition,
                                                                   std::int64_t value);

  std::mutex mutex_;
  std::filesystem::path file_;
  Database db_;  // declared before the statements, so it closes after them
  Statements st_;
  std::string text_;  // the encoding of the value being written, reused
};

}  // namespace pelmora
