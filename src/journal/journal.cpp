// The journal's statements: flights and their track written in batches, and read
// back for a resumption.
#include "journal/journal.hpp"

#include <utility>

#include "api/site_address.hpp"
#include "core/numbers.hpp"
#include "journal/ofp_json.hpp"
#include "journal/state_json.hpp"
#include "sim/flight_sample.hpp"

namespace pelmora {

namespace {

constexpr std::string_view unfinished_sql =
    "SELECT id, flight_id, status, started_at, updated_at FROM flights "
    "WHERE site = ?1 AND pilot_id = ?2 AND status IN ('open', 'arrived') ORDER BY id DESC";
constexpr std::string_view load_flight_sql =
    "SELECT site, pilot_id, status, started_at, updated_at, state FROM flights WHERE id = ?1";

// One address however the pilot typed it, so a flight is found again.
std::string site_key(std::string_view site) {
  return normalise_site_address(site).value_or(std::string(site));
}

std::optional<FlightStatus> status_from(std::string_view name) {
  for (FlightStatus s :
       {FlightStatus::Open, FlightStatus::Arrived, FlightStatus::Filed, FlightStatus::Cancelled}) {
    if (status_name(s) == name) return s;
  }
  return std::nullopt;
}

}  // namespace

std::string_view status_name(FlightStatus status) {
  switch (status) {
    case FlightStatus::Open: return "open";
    case FlightStatus::Arrived: return "arrived";
    case FlightStatus::Filed: return "filed";
    case FlightStatus::Cancelled: return "cancelled";
  }
  return "open";
}

FlightStatus status_of(const SessionState& state) {
  if (state.finish_result) return FlightStatus::Filed;
  if (state.phase == Phase::Arrived) return FlightStatus::Arrived;
  return FlightStatus::Open;
}

Journal::Journal(std::filesystem::path file, Database db, Statements statements)
    : file_(std::move(file)), db_(std::move(db)), st_(std::move(statements)) {}

JournalResult<std::shared_ptr<Journal>> Journal::from_database(const std::filesystem::path& file,
                                                               Database db) {
  Statements st;
  const std::pair<Statement*, std::string_view> sql[] = {
      {&st.begin, "BEGIN IMMEDIATE"},
      {&st.commit, "COMMIT"},
      {&st.rollback, "ROLLBACK"},
      {&st.insert_flight,
       "INSERT INTO flights (id, site, pilot_id, flight_id, sim_key, plan, state, status, started_at, "
       "updated_at) "
       "VALUES (?9, ?1, ?2, ?3, ?4, ?5, ?6, ?7, ?8, ?8)"},
      {&st.delete_flight, "DELETE FROM flights WHERE id = ?1"},
      {&st.insert_point, "INSERT OR REPLACE INTO points (flight, seq, point, sent) VALUES (?1, ?2, ?3, ?4)"},
      {&st.mark_sent, "UPDATE points SET sent = 1 WHERE flight = ?1 AND seq < ?2 AND sent = 0"},
      {&st.save_state,
       "UPDATE flights SET state = ?2, flight_id = ?3, sim_key = ?4, status = ?5, updated_at = ?6 WHERE id = "
       "?1"},
      {&st.set_status, "UPDATE flights SET status = ?2, updated_at = ?3 WHERE id = ?1"},
      {&st.insert_log_line,
       "INSERT OR REPLACE INTO log_lines (flight, seq, t, text, repeats) VALUES (?1, ?2, ?3, ?4, ?5)"},
      {&st.trim_log, "DELETE FROM log_lines WHERE flight = ?1 AND seq < ?2"},
      {&st.insert_downtime, "INSERT OR REPLACE INTO downtimes (flight, from_t, to_t) VALUES (?1, ?2, ?3)"},
      {&st.insert_ofp, "INSERT OR REPLACE INTO flight_ofps (flight, ofp) VALUES (?1, ?2)"},
      {&st.unfinished, unfinished_sql},
      {&st.load_flight, load_flight_sql},
      {&st.load_points, "SELECT seq, point, sent FROM points WHERE flight = ?1 ORDER BY seq"},
      {&st.load_log, "SELECT seq, t, text, repeats FROM log_lines WHERE flight = ?1 ORDER BY seq"},
      {&st.load_downtimes, "SELECT from_t, to_t FROM downtimes WHERE flight = ?1 ORDER BY from_t"},
      {&st.load_ofp, "SELECT ofp FROM flight_ofps WHERE flight = ?1"},
  };
  for (const auto& [statement, text] : sql) {
    auto prepared = db.prepare(text);
    if (!prepared) {
      return std::unexpected(JournalError{"The flight journal " + file.string() +
                                          " couldn't be used: " + prepared.error().message + "."});
    }
    *statement = std::move(*prepared);
  }
  return std::shared_ptr<Journal>(new Journal(file, std::move(db), std::move(st)));
}

JournalError Journal::error(std::string_view doing, const DbError& e) const {
  return JournalError{"The flight journal couldn't " + std::string(doing) + ": " + e.message + "."};
}

JournalResult<std::int64_t> Journal::add_flight(std::string_view site, std::int32_t pilot_id,
                                                const SessionState& state, const RowClaim& claim) {
  std::lock_guard lock(mutex_);
  {
    Using using_it(st_.begin);
    if (auto r = st_.begin.run(); !r) return std::unexpected(error("record the flight", r.error()));
  }
  auto id = insert_flight_locked(site, pilot_id, state, claim);
  if (auto ended = end_transaction(id.has_value(), "record the flight"); !ended)
    return std::unexpected(ended.error());
  return id;
}

JournalResult<std::int64_t> Journal::insert_flight_locked(std::string_view site, std::int32_t pilot_id,
                                                          const SessionState& state, const RowClaim& claim) {
  constexpr int numbers_tried = 8;
  const std::string site_text = site_key(site);
  const std::string plan = encode_flight_plan(state.plan);
  text_ = encode_session_state(state);
  std::optional<std::int64_t> number;  // none: the next free one
  for (int attempt = 0; attempt < numbers_tried; ++attempt) {
    {
      Statement& s = st_.insert_flight;
      Using using_it(s);
      s.bind(1, std::string_view(site_text));
      s.bind(2, static_cast<std::int64_t>(pilot_id));
      s.bind(3, state.flight_id);
      s.bind(4, std::string_view(state.sim_key));
      s.bind(5, std::string_view(plan));
      s.bind(6, std::string_view(text_));
      s.bind(7, status_name(status_of(state)));
      s.bind(8, wall_clock_seconds());
      if (number) {
        s.bind(9, *number);
      } else {
        s.bind_null(9);
      }
      if (auto r = s.run(); !r) return std::unexpected(error("record the flight", r.error()));
    }
    auto id = db_.query_int("SELECT last_insert_rowid()");
    if (!id) return std::unexpected(error("record the flight", id.error()));
    const Claimed claimed = claim ? claim(*id) : Claimed::Yes;
    if (claimed == Claimed::Yes) return *id;
    if (claimed == Claimed::No) break;
    Statement& undo = st_.delete_flight;
    Using using_undo(undo);
    undo.bind(1, *id);
    if (auto r = undo.run(); !r) return std::unexpected(error("record the flight", r.error()));
    number = *id + 1;
  }
  return std::unexpected(JournalError{"The flight journal couldn't claim the flight."});
}

JournalResult<void> Journal::end_transaction(bool done, std::string_view doing) {
  Statement& end = done ? st_.commit : st_.rollback;
  Using using_it(end);
  auto ended = end.run();
  if (!done || ended) return {};
  // COMMIT can fail with the transaction still open; it must not linger.
  Using undo(st_.rollback);
  (void)st_.rollback.run();
  return std::unexpected(error(doing, ended.error()));
}

JournalResult<void> Journal::write(const JournalBatch& batch) {
  std::lock_guard lock(mutex_);
  auto written = write_transaction(batch);
  if (written) return written;
  // A full disk may be full of the log itself: until a checkpoint every commit
  // adds whole pages to it, a flight's worth of megabytes. Folded into the file
  // they take a fraction of that, and the log starts again from nothing.
  if (!db_.exec("PRAGMA wal_checkpoint(TRUNCATE)")) return written;
  return write_transaction(batch);
}

JournalResult<void> Journal::write_transaction(const JournalBatch& batch) {
  {
    Using using_it(st_.begin);
    if (auto r = st_.begin.run(); !r) return std::unexpected(error("be written", r.error()));
  }
  auto written = write_locked(batch);
  auto ended = end_transaction(written.has_value(), "be written");
  if (!written) return std::unexpected(written.error());
  return ended;
}

JournalResult<void> Journal::write_locked(const JournalBatch& batch) {
  const std::int64_t sent_count = batch.sent_count.value_or(0);
  std::int64_t seq = batch.first_seq;
  for (const Position& point : batch.points) {
    text_ = encode_position(point);
    Statement& s = st_.insert_point;
    Using using_it(s);
    s.bind(1, batch.flight);
    s.bind(2, seq);
    s.bind(3, std::string_view(text_));
    s.bind(4, static_cast<std::int64_t>(seq < sent_count ? 1 : 0));
    if (auto r = s.run(); !r) return std::unexpected(error("record a track point", r.error()));
    ++seq;
  }
  if (batch.sent_count) {
    Statement& s = st_.mark_sent;
    Using using_it(s);
    s.bind(1, batch.flight);
    s.bind(2, *batch.sent_count);
    if (auto r = s.run(); !r) return std::unexpected(error("mark points as sent", r.error()));
  }
  if (batch.state) {
    text_ = encode_session_state(*batch.state);
    Statement& s = st_.save_state;
    Using using_it(s);
    s.bind(1, batch.flight);
    s.bind(2, std::string_view(text_));
    s.bind(3, batch.state->flight_id);
    s.bind(4, std::string_view(batch.state->sim_key));
    s.bind(5, status_name(status_of(*batch.state)));
    s.bind(6, wall_clock_seconds());
    if (auto r = s.run(); !r) return std::unexpected(error("record the flight's state", r.error()));
  }
  if (batch.downtime) {
    Statement& s = st_.insert_downtime;
    Using using_it(s);
    s.bind(1, batch.flight);
    s.bind(2, batch.downtime->from);
    s.bind(3, batch.downtime->to);
    if (auto r = s.run(); !r) return std::unexpected(error("record when Pelmora was stopped", r.error()));
  }
  return write_log_locked(batch);
}

JournalResult<void> Journal::write_log_locked(const JournalBatch& batch) {
  if (batch.log_lines.empty()) return {};
  for (const JournaledLogLine& line : batch.log_lines) {
    Statement& s = st_.insert_log_line;
    Using using_it(s);
    s.bind(1, batch.flight);
    s.bind(2, line.seq);
    s.bind(3, line.t);
    s.bind(4, std::string_view(line.text));
    s.bind(5, static_cast<std::int64_t>(line.repeats));
    if (auto r = s.run(); !r) return std::unexpected(error("record a log line", r.error()));
  }
  Statement& s = st_.trim_log;
  Using using_it(s);
  s.bind(1, batch.flight);
  s.bind(2, batch.log_kept_from);
  if (auto r = s.run(); !r) return std::unexpected(error("record a log line", r.error()));
  return {};
}

JournalResult<void> Journal::set_status(std::int64_t flight, FlightStatus status) {
  std::lock_guard lock(mutex_);
  Statement& s = st_.set_status;
  Using using_it(s);
  s.bind(1, flight);
  s.bind(2, status_name(status));
  s.bind(3, wall_clock_seconds());
  if (auto r = s.run(); !r) return std::unexpected(error("record the flight's end", r.error()));
  return {};
}

JournalResult<void> Journal::keep_ofp(std::int64_t flight, const Ofp& ofp) {
  std::lock_guard lock(mutex_);
  text_ = encode_ofp(ofp);
  Statement& s = st_.insert_ofp;
  Using using_it(s);
  s.bind(1, flight);
  s.bind(2, std::string_view(text_));
  if (auto r = s.run(); !r) return std::unexpected(error("keep the flight's OFP", r.error()));
  return {};
}

JournalResult<void> Journal::mark_filed(std::int64_t flight) {
  return set_status(flight, FlightStatus::Filed);
}

JournalResult<void> Journal::mark_cancelled(std::int64_t flight) {
  return set_status(flight, FlightStatus::Cancelled);
}

JournalResult<std::vector<FlightSummary>> Journal::unfinished_flights(std::string_view site,
                                                                      std::int32_t pilot_id) {
  std::lock_guard lock(mutex_);
  const std::string site_text = site_key(site);
  Statement& s = st_.unfinished;
  Using using_it(s);
  s.bind(1, std::string_view(site_text));
  s.bind(2, static_cast<std::int64_t>(pilot_id));
  std::vector<FlightSummary> found;
  for (;;) {
    auto row = s.step();
    if (!row) return std::unexpected(error("be read", row.error()));
    if (!*row) break;
    FlightSummary f;
    f.local_id = s.int64(0);
    if (!s.is_null(1)) f.flight_id = static_cast<std::int32_t>(s.int64(1));
    f.status = status_from(s.text(2)).value_or(FlightStatus::Open);
    f.started_at = s.real(3);
    f.updated_at = s.real(4);
    found.push_back(f);
  }
  return found;
}

JournalResult<JournaledFlight> Journal::load_flight(std::int64_t flight) {
  std::lock_guard lock(mutex_);
  return load_locked(flight);
}

JournalResult<JournaledFlight> Journal::load_locked(std::int64_t id) {
  const std::string entry = "Flight journal entry " + std::to_string(id);
  JournaledFlight flight;
  flight.local_id = id;
  {
    Statement& s = st_.load_flight;
    Using using_it(s);
    s.bind(1, id);
    auto row = s.step();
    if (!row) return std::unexpected(error("be read", row.error()));
    if (!*row) return std::unexpected(JournalError{entry + " doesn't exist."});
    flight.site = std::string(s.text(0));
    flight.pilot_id = static_cast<std::int32_t>(s.int64(1));
    const auto status = status_from(s.text(2));
    if (!status) return std::unexpected(JournalError{entry + " has an unknown status; it is skipped."});
    flight.status = *status;
    flight.started_at = s.real(3);
    flight.updated_at = s.real(4);
    auto state = decode_session_state(s.text(5));
    if (!state)
      return std::unexpected(JournalError{entry + " can't be read (" + state.error() + "); it is skipped."});
    flight.state = std::move(*state);
  }
  Statement& s = st_.load_points;
  Using using_it(s);
  s.bind(1, id);
  for (;;) {
    auto row = s.step();
    if (!row) return std::unexpected(error("be read", row.error()));
    if (!*row) break;
    auto point = decode_position(s.text(1));
    if (!point) {
      ++flight.damaged_points;
      continue;
    }
    const bool sent = s.int64(2) != 0;
    if (!sent) flight.state.pending_positions.push_back(*point);
    flight.points.push_back(JournaledPoint{std::move(*point), sent});
  }
  {
    Statement& log = st_.load_log;
    Using using_log(log);
    log.bind(1, id);
    for (;;) {
      auto row = log.step();
      if (!row) return std::unexpected(error("be read", row.error()));
      if (!*row) break;
      flight.log.push_back(JournaledLogLine{.seq = log.int64(0),
                                            .t = log.real(1),
                                            .text = std::string(log.text(2)),
                                            .repeats = to_i32_clamped(static_cast<double>(log.int64(3)))});
    }
  }
  auto downtimes = downtimes_locked(id);
  if (!downtimes) return std::unexpected(downtimes.error());
  flight.downtimes = std::move(*downtimes);
  auto ofp = ofp_locked(id);
  if (!ofp) return std::unexpected(ofp.error());
  flight.ofp = std::move(*ofp);
  return flight;
}

// An OFP that doesn't decode costs only itself: the flight goes on without it.
JournalResult<std::optional<Ofp>> Journal::ofp_locked(std::int64_t flight) {
  Statement& s = st_.load_ofp;
  Using using_it(s);
  s.bind(1, flight);
  auto row = s.step();
  if (!row) return std::unexpected(error("be read", row.error()));
  if (!*row) return std::optional<Ofp>();
  auto ofp = decode_ofp(s.text(0));
  return ofp ? std::optional<Ofp>(std::move(*ofp)) : std::nullopt;
}

JournalResult<std::vector<Downtime>> Journal::downtimes_locked(std::int64_t flight) {
  Statement& s = st_.load_downtimes;
  Using using_it(s);
  s.bind(1, flight);
  std::vector<Downtime> found;
  for (;;) {
    auto row = s.step();
    if (!row) return std::unexpected(error("be read", row.error()));
    if (!*row) break;
    found.push_back(Downtime{.from = s.real(0), .to = s.real(1)});
  }
  return found;
}

JournalResult<FoundFlight> Journal::newest_unfinished(std::string_view site, std::int32_t pilot_id) {
  auto candidates = unfinished_flights(site, pilot_id);
  if (!candidates) return std::unexpected(candidates.error());
  FoundFlight found;
  std::lock_guard lock(mutex_);
  for (const FlightSummary& candidate : *candidates) {
    auto flight = load_locked(candidate.local_id);
    if (flight) {
      found.flight = std::move(*flight);
      break;
    }
    found.skipped.push_back(std::move(flight.error()));
  }
  return found;
}

}  // namespace pelmora
