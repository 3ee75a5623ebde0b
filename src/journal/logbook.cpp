// The logbook's rows: a filed flight entered once, and read back as lines, totals
// or one whole flight with its track.
#include "journal/logbook.hpp"

#include <cmath>
#include <utility>

#include "core/json.hpp"
#include "journal/journal.hpp"
#include "journal/state_json.hpp"
#include "sim/flight_sample.hpp"

namespace pelmora {

namespace {

constexpr std::string_view entry_columns =
    "SELECT l.flight, l.flight_id, f.site, f.pilot_id, l.filed_at, l.flight_number, l.departure, l.arrival, "
    "l.aircraft, l.block_off, l.block_on, l.distance_nm, l.landing_fpm, l.landing_g, l.bounces, l.rules, "
    "l.approved, l.reasons, l.score, l.revenue_cr, l.bonus_cr, l.report_url, l.evidence, l.departure_lat, "
    "l.departure_lon, l.arrival_lat, l.arrival_lon, l.landing_pitch, l.verdict_kept FROM logbook l JOIN "
    "flights f "
    "ON f.id = l.flight ";
constexpr int evidence_column = 22;
constexpr int airports_column = 23;
constexpr int landing_pitch_column = 27;
constexpr int verdict_kept_column = 28;

constexpr std::string_view insert_sql =
    "INSERT OR REPLACE INTO logbook (flight, flight_id, filed_at, flight_number, departure, arrival, "
    "aircraft, "
    "block_off, block_on, distance_nm, landing_fpm, landing_g, bounces, rules, approved, reasons, score, "
    "revenue_cr, bonus_cr, report_url, evidence, departure_lat, departure_lon, arrival_lat, arrival_lon, "
    "landing_pitch, verdict_kept) "
    "VALUES (?1, ?2, ?3, ?4, ?5, ?6, ?7, ?8, ?9, ?10, ?11, ?12, ?13, ?14, ?15, ?16, ?17, ?18, ?19, ?20, ?21, "
    "?22, ?23, ?24, ?25, ?26, ?27)";

// SQLite keeps a NaN as NULL, which a NOT NULL column refuses: what isn't a number
// is stored as nothing, or as zero where a value must be.
double finite_or_zero(double x) {
  return std::isfinite(x) ? x : 0.0;
}

void bind_optional(Statement& s, int index, const std::optional<double>& x) {
  if (x && std::isfinite(*x)) {
    s.bind(index, *x);
  } else {
    s.bind_null(index);
  }
}

std::optional<double> optional_real(const Statement& s, int column) {
  if (s.is_null(column)) return std::nullopt;
  return s.real(column);
}

std::string reasons_text(const std::vector<std::string>& reasons) {
  return to_compact_json(Json(reasons));
}

std::vector<std::string> reasons_from(std::string_view text) {
  std::vector<std::string> reasons;
  auto json = parse_json(text);
  if (!json || !json->is_array()) return reasons;
  for (const Json& item : *json) {
    if (item.is_string()) reasons.push_back(item.get<std::string>());
  }
  return reasons;
}

LogbookEntry read_entry(const Statement& s) {
  LogbookEntry e;
  e.local_id = s.int64(0);
  e.flight_id = static_cast<std::int32_t>(s.int64(1));
  e.site = std::string(s.text(2));
  e.pilot_id = static_cast<std::int32_t>(s.int64(3));
  e.filed_at = s.real(4);
  e.flight_number = std::string(s.text(5));
  e.departure = std::string(s.text(6));
  e.arrival = std::string(s.text(7));
  e.aircraft = std::string(s.text(8));
  e.block_off = optional_real(s, 9);
  e.block_on = optional_real(s, 10);
  e.distance_nm = s.real(11);
  if (!s.is_null(12)) e.landing_fpm = static_cast<std::int32_t>(s.int64(12));
  e.landing_g = optional_real(s, 13);
  e.landing_pitch = optional_real(s, landing_pitch_column);
  e.bounces = static_cast<std::int32_t>(s.int64(14));
  // A line whose figures don't decode still shows the flight.
  e.rules = decode_rule_counters(s.text(15)).value_or(RuleCounters{});
  e.verdict_kept = s.int64(verdict_kept_column) != 0;
  e.approved = s.int64(16) != 0;
  e.reasons = reasons_from(s.text(17));
  e.score = static_cast<std::int32_t>(s.int64(18));
  e.revenue_cr = s.real(19);
  e.bonus_cr = s.real(20);
  e.report_url = std::string(s.text(21));
  return e;
}

std::optional<RouteAirport> read_airport(const Statement& s, int column, const std::string& icao) {
  if (s.is_null(column) || s.is_null(column + 1)) return std::nullopt;
  return RouteAirport{.icao = icao, .lat = s.real(column), .lon = s.real(column + 1)};
}

}  // namespace

std::optional<double> LogbookEntry::block_hours() const {
  if (!block_off || !block_on || *block_on < *block_off) return std::nullopt;
  return (*block_on - *block_off) / 3600.0;
}

std::optional<Landing> LogbookEntry::landing(const TouchdownEvidence& evidence) const {
  if (!landing_fpm) return std::nullopt;
  Landing l{.fpm = *landing_fpm, .g = landing_g.value_or(1.0)};
  if (landing_pitch) {
    l.pitch = *landing_pitch;
  } else if (const auto pitch = scored_pitch(evidence)) {
    l.pitch = *pitch;
  }
  return l;
}

LogbookEntry unjudged_entry_of(const SessionState& state) {
  LogbookEntry e;
  e.flight_id = state.flight_id.value_or(0);
  e.flight_number = state.plan.FlightNumber;
  e.departure = state.plan.Departure;
  e.arrival = state.plan.Arrival;
  e.aircraft = state.plan.Aircraft;
  e.block_off = state.block_off;
  e.block_on = state.block_on;
  if (state.landing) {
    e.landing_fpm = state.landing->fpm;
    e.landing_g = state.landing->g;
    e.landing_pitch = state.landing->pitch;
  }
  e.bounces = state.evidence.bounces;
  e.rules = state.counters;
  e.verdict_kept = false;
  return e;
}

std::optional<LogbookEntry> logbook_entry_of(const SessionState& state) {
  if (!state.finish_result) return std::nullopt;
  const FinishResult& r = *state.finish_result;
  LogbookEntry e = unjudged_entry_of(state);
  e.flight_id = state.flight_id.value_or(r.flight_id);
  e.distance_nm = r.distance_nm;
  e.verdict_kept = true;
  e.approved = r.approved;
  e.reasons = r.reasons;
  e.score = r.score;
  e.revenue_cr = r.revenue_cr;
  e.bonus_cr = r.bonus_cr;
  e.report_url = r.report_url;
  return e;
}

JournalResult<void> Journal::add_to_logbook(std::int64_t flight, const SessionState& state,
                                            const RouteAirports& airports) {
  auto entry = logbook_entry_of(state);
  if (!entry) return std::unexpected(JournalError{"A flight that wasn't filed can't go into the logbook."});
  std::lock_guard lock(mutex_);
  return insert_logbook_line(flight, *entry, state.evidence, airports, wall_clock_seconds());
}

JournalResult<void> Journal::add_unjudged_to_logbook(std::int64_t flight, const SessionState& state,
                                                     const RouteAirports& airports) {
  std::lock_guard lock(mutex_);
  {
    Using using_it(st_.begin);
    if (auto r = st_.begin.run(); !r)
      return std::unexpected(error("enter the flight in the logbook", r.error()));
  }
  auto entered = [&]() -> JournalResult<void> {
    Statement& s = st_.set_status;
    Using using_it(s);
    s.bind(1, flight);
    s.bind(2, status_name(FlightStatus::Filed));
    s.bind(3, wall_clock_seconds());
    if (auto r = s.run(); !r) return std::unexpected(error("record the flight's end", r.error()));
    return insert_logbook_line(flight, unjudged_entry_of(state), state.evidence, airports,
                               wall_clock_seconds());
  }();
  auto ended = end_transaction(entered.has_value(), "enter the flight in the logbook");
  if (!entered) return entered;
  return ended;
}

JournalResult<void> Journal::insert_logbook_line(std::int64_t flight, const LogbookEntry& e,
                                                 const TouchdownEvidence& evidence,
                                                 const RouteAirports& airports, double filed_at) {
  auto prepared = db_.prepare(insert_sql);
  if (!prepared) return std::unexpected(error("enter the flight in the logbook", prepared.error()));
  Statement& s = *prepared;
  const std::string rules = encode_rule_counters(e.rules);
  const std::string reasons = reasons_text(e.reasons);
  const std::string evidence_text = encode_touchdown_evidence(evidence);
  s.bind(1, flight);
  s.bind(2, static_cast<std::int64_t>(e.flight_id));
  s.bind(3, filed_at);
  s.bind(4, std::string_view(e.flight_number));
  s.bind(5, std::string_view(e.departure));
  s.bind(6, std::string_view(e.arrival));
  s.bind(7, std::string_view(e.aircraft));
  bind_optional(s, 8, e.block_off);
  bind_optional(s, 9, e.block_on);
  s.bind(10, finite_or_zero(e.distance_nm));
  s.bind(11, e.landing_fpm);
  bind_optional(s, 12, e.landing_g);
  s.bind(13, static_cast<std::int64_t>(e.bounces));
  s.bind(14, std::string_view(rules));
  s.bind(15, static_cast<std::int64_t>(e.approved ? 1 : 0));
  s.bind(16, std::string_view(reasons));
  s.bind(17, static_cast<std::int64_t>(e.score));
  s.bind(18, finite_or_zero(e.revenue_cr));
  s.bind(19, finite_or_zero(e.bonus_cr));
  s.bind(20, std::string_view(e.report_url));
  s.bind(21, std::string_view(evidence_text));
  const auto& dep = airports.departure;
  const auto& arr = airports.arrival;
  bind_optional(s, 22, dep ? std::optional(dep->lat) : std::nullopt);
  bind_optional(s, 23, dep ? std::optional(dep->lon) : std::nullopt);
  bind_optional(s, 24, arr ? std::optional(arr->lat) : std::nullopt);
  bind_optional(s, 25, arr ? std::optional(arr->lon) : std::nullopt);
  bind_optional(s, 26, e.landing_pitch);
  s.bind(27, static_cast<std::int64_t>(e.verdict_kept ? 1 : 0));
  if (auto r = s.run(); !r) return std::unexpected(error("enter the flight in the logbook", r.error()));
  return {};
}

JournalResult<void> Journal::complete_logbook() {
  std::lock_guard lock(mutex_);
  auto prepared = db_.prepare(
      "SELECT id, state, updated_at FROM flights WHERE status = 'filed' AND id NOT IN (SELECT flight FROM "
      "logbook) ORDER BY id");
  if (!prepared) return std::unexpected(error("be read", prepared.error()));
  struct Missing {
    std::int64_t id = 0;
    SessionState state;
    double filed_at = 0.0;  // its row's last change: the filing
  };
  std::vector<Missing> missing;
  for (;;) {
    auto row = prepared->step();
    if (!row) return std::unexpected(error("be read", row.error()));
    if (!*row) break;
    // A state that doesn't decode has nothing to enter; its row stays as it is. A
    // filed row without the site's answer was filed on the site while the journal
    // couldn't be written, and is entered without its verdict.
    if (auto state = decode_session_state(prepared->text(1)))
      missing.push_back(Missing{prepared->int64(0), std::move(*state), prepared->real(2)});
  }
  prepared->reset();
  for (const Missing& m : missing) {
    const LogbookEntry entry = logbook_entry_of(m.state).value_or(unjudged_entry_of(m.state));
    auto r = insert_logbook_line(m.id, entry, m.state.evidence, {}, m.filed_at);
    if (!r) return r;
  }
  return {};
}

JournalResult<std::vector<LogbookEntry>> Journal::logbook_entries() {
  std::lock_guard lock(mutex_);
  auto prepared = db_.prepare(std::string(entry_columns) + "ORDER BY l.filed_at DESC, l.flight DESC");
  if (!prepared) return std::unexpected(error("be read", prepared.error()));
  std::vector<LogbookEntry> entries;
  for (;;) {
    auto row = prepared->step();
    if (!row) return std::unexpected(error("be read", row.error()));
    if (!*row) break;
    entries.push_back(read_entry(*prepared));
  }
  return entries;
}

JournalResult<std::optional<LogbookFlight>> Journal::logbook_flight(std::int64_t local_id) {
  return logbook_flight_where("l.flight = ?1", local_id);
}

JournalResult<std::optional<LogbookFlight>> Journal::logbook_flight_by_site_id(std::int32_t flight_id) {
  return logbook_flight_where("l.flight_id = ?1", flight_id);
}

JournalResult<std::optional<LogbookFlight>> Journal::logbook_flight_where(std::string_view condition,
                                                                          std::int64_t value) {
  std::lock_guard lock(mutex_);
  auto prepared = db_.prepare(std::string(entry_columns) + "WHERE " + std::string(condition) +
                              " ORDER BY l.filed_at DESC, l.flight DESC LIMIT 1");
  if (!prepared) return std::unexpected(error("be read", prepared.error()));
  Statement& s = *prepared;
  s.bind(1, value);
  auto row = s.step();
  if (!row) return std::unexpected(error("be read", row.error()));
  if (!*row) return std::optional<LogbookFlight>{};
  LogbookFlight flight;
  flight.entry = read_entry(s);
  flight.evidence = decode_touchdown_evidence(s.text(evidence_column)).value_or(TouchdownEvidence{});
  flight.airports.departure = read_airport(s, airports_column, flight.entry.departure);
  flight.airports.arrival = read_airport(s, airports_column + 2, flight.entry.arrival);
  s.reset();

  auto points = db_.prepare("SELECT point FROM points WHERE flight = ?1 ORDER BY seq");
  if (!points) return std::unexpected(error("be read", points.error()));
  Using using_it(*points);
  points->bind(1, flight.entry.local_id);
  for (;;) {
    auto point_row = points->step();
    if (!point_row) return std::unexpected(error("be read", point_row.error()));
    if (!*point_row) break;
    // A point that doesn't decode is left out, as it is when a flight is resumed.
    if (auto point = decode_position(points->text(0))) flight.track.push_back(std::move(*point));
  }
  auto downtimes = downtimes_locked(flight.entry.local_id);
  if (!downtimes) return std::unexpected(downtimes.error());
  flight.downtimes = std::move(*downtimes);
  auto ofp = ofp_locked(flight.entry.local_id);
  if (!ofp) return std::unexpected(ofp.error());
  flight.ofp = std::move(*ofp);
  if (flight.ofp) {
    // The fuel it is held against is the state's: the logbook's line keeps none.
    auto state = db_.prepare("SELECT state FROM flights WHERE id = ?1");
    if (!state) return std::unexpected(error("be read", state.error()));
    Using using_state(*state);
    state->bind(1, flight.entry.local_id);
    auto state_row = state->step();
    if (!state_row) return std::unexpected(error("be read", state_row.error()));
    if (*state_row) {
      if (auto decoded = decode_session_state(state->text(0))) {
        flight.fuel_at_block_off_kg = decoded->fuel_at_block_off;
        flight.fuel_used_kg = decoded->fuel_used_kg;
      }
    }
  }
  return std::optional<LogbookFlight>(std::move(flight));
}

JournalResult<LogbookTotals> Journal::logbook_totals() {
  std::lock_guard lock(mutex_);
  auto prepared = db_.prepare(
      "SELECT count(*), total(CASE WHEN block_on >= block_off THEN block_on - block_off END), "
      "avg(landing_fpm) "
      "FROM logbook");
  if (!prepared) return std::unexpected(error("be read", prepared.error()));
  auto row = prepared->step();
  if (!row) return std::unexpected(error("be read", row.error()));
  LogbookTotals totals;
  if (!*row) return totals;
  totals.flights = prepared->int64(0);
  totals.block_hours = prepared->real(1) / 3600.0;
  totals.average_landing_fpm = optional_real(*prepared, 2);
  return totals;
}

}  // namespace pelmora
