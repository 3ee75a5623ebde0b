// The stored JSON form of the session's state. Doubles that aren't finite are
// kept as the strings "nan", "inf" and "-inf", so a state always comes back equal.
#include "journal/state_json.hpp"

#include <cmath>
#include <cstdint>
#include <limits>
#include <optional>
#include <string_view>

#include "api/flight_plan_json.hpp"
#include "core/json.hpp"

namespace pelmora {

namespace {

// ---- writing ----

Json real(double x) {
  if (std::isfinite(x)) return x;
  if (std::isnan(x)) return "nan";
  return x > 0 ? "inf" : "-inf";
}

template <typename T, typename F>
Json optional_of(const std::optional<T>& value, F&& encode) {
  return value ? encode(*value) : Json(nullptr);
}

Json real_or_null(const std::optional<double>& x) {
  return optional_of(x, [](double v) { return real(v); });
}

Json phase_json(Phase phase) {
  return std::string(phase_name(phase));
}

Json sample_json(const FlightSample& s) {
  Json j(Json::value_t::object);
  j["t"] = real(s.t);
  j["lat"] = real(s.lat);
  j["lon"] = real(s.lon);
  j["alt_ft"] = real(s.alt_ft);
  j["gs_kts"] = real(s.gs_kts);
  j["ias_kts"] = real(s.ias_kts);
  j["vs_fpm"] = real(s.vs_fpm);
  j["hdg"] = real(s.hdg);
  j["pitch"] = real(s.pitch);
  j["g"] = real(s.g);
  j["fuel_kg"] = real(s.fuel_kg);
  j["sim_rate"] = real(s.sim_rate);
  j["on_ground"] = s.on_ground;
  j["slew"] = s.slew;
  j["overspeed"] = s.overspeed;
  j["stall"] = s.stall;
  j["crashed"] = s.crashed;
  j["parking_brake"] = s.parking_brake;
  j["engine_running"] = s.engine_running;
  j["touchdown_fpm"] = real_or_null(s.touchdown_fpm);
  return j;
}

Json window_json(const SampleWindow& window) {
  Json j(Json::value_t::array);
  for (std::size_t i = 0; i < window.size(); ++i) j.push_back(sample_json(window[i]));
  return j;
}

// Samples as arrays: a window of them goes with every state the journal saves.
Json evidence_sample_json(const EvidenceSample& s) {
  return Json{real(s.t),       real(s.alt_ft), real(s.vs_fpm),
              real(s.ias_kts), real(s.gs_kts), real(s.pitch),
              real(s.g),       s.on_ground,    real_or_null(s.touchdown_fpm)};
}

Json lead_in_json(const EvidenceWindow& window) {
  Json j(Json::value_t::array);
  for (std::size_t i = 0; i < window.size(); ++i) j.push_back(evidence_sample_json(window[i]));
  return j;
}

Json touchdown_json(const Touchdown& d) {
  Json j(Json::value_t::object);
  j["t"] = real(d.t);
  j["vs_fpm"] = real(d.vs_fpm);
  j["sim_fpm"] = real_or_null(d.sim_fpm);
  j["g"] = real(d.g);
  j["bounce"] = d.bounce;
  j["liftoff_t"] = real_or_null(d.liftoff_t);
  return j;
}

Json evidence_json(const TouchdownEvidence& e) {
  Json j(Json::value_t::object);
  Json samples(Json::value_t::array);
  for (const EvidenceSample& s : e.samples) samples.push_back(evidence_sample_json(s));
  Json touchdowns(Json::value_t::array);
  for (const Touchdown& d : e.touchdowns) touchdowns.push_back(touchdown_json(d));
  j["samples"] = std::move(samples);
  j["touchdowns"] = std::move(touchdowns);
  j["scored"] = optional_of(e.scored, [](std::size_t i) { return Json(static_cast<std::int64_t>(i)); });
  j["scored_by"] = std::string(scored_by_name(e.scored_by));
  j["bounces"] = e.bounces;
  return j;
}

Json landing_json(const Landing& l) {
  return Json{{"fpm", l.fpm}, {"g", real(l.g)}, {"pitch", real(l.pitch)}};
}

Json counters_json(const RuleCounters& c) {
  Json j(Json::value_t::object);
  j["slew_used"] = c.slew_used;
  j["max_sim_rate"] = real(c.max_sim_rate);
  j["sim_rate_seconds"] = c.sim_rate_seconds;
  j["time_skipped_seconds"] = c.time_skipped_seconds;
  j["speed_below_10k_seconds"] = c.speed_below_10k_seconds;
  j["overspeed_seconds"] = c.overspeed_seconds;
  j["stall_count"] = c.stall_count;
  j["crashed"] = c.crashed;
  j["sim_rate_acc"] = real(c.sim_rate_acc);
  j["time_skipped_acc"] = real(c.time_skipped_acc);
  j["speed_below_10k_acc"] = real(c.speed_below_10k_acc);
  j["overspeed_acc"] = real(c.overspeed_acc);
  return j;
}

Json discontinuity_json(const Discontinuity& d) {
  Json j(Json::value_t::object);
  j["t"] = real(d.t);
  j["gap_s"] = real(d.gap_s);
  j["lat"] = real(d.lat);
  j["lon"] = real(d.lon);
  j["no_landing"] = d.no_landing;
  j["moved_nm"] = real(d.moved_nm);
  return j;
}

Json finish_json(const FinishResult& r) {
  Json j(Json::value_t::object);
  j["flight_id"] = r.flight_id;
  j["approved"] = r.approved;
  j["reasons"] = r.reasons;
  j["score"] = r.score;
  j["revenue_cr"] = real(r.revenue_cr);
  j["distance_nm"] = real(r.distance_nm);
  j["bonus_cr"] = real(r.bonus_cr);
  j["report_url"] = r.report_url;
  return j;
}

Json plan_json(const FlightPlan& plan) {
  return Json(flight_plan_to_json(plan));
}

// ---- reading: each reader says whether the value had exactly its form ----

bool read(const Json& v, FlightSample& s);
bool read(const Json& v, SampleWindow& window);
bool read(const Json& v, Landing& l);
bool read(const Json& v, EvidenceWindow& window);
bool read(const Json& v, ScoredBy& out);
bool read(const Json& v, TouchdownEvidence& e);
bool read(const Json& v, RuleCounters& c);
bool read(const Json& v, FinishResult& r);
bool read(const Json& v, Discontinuity& d);
bool read(const Json& v, FlightPlan& plan);

bool read(const Json& v, double& out) {
  if (v.is_number()) {
    out = v.get<double>();
    return true;
  }
  if (!v.is_string()) return false;
  const auto& s = v.get_ref<const std::string&>();
  if (s == "nan") {
    out = std::numeric_limits<double>::quiet_NaN();
  } else if (s == "inf") {
    out = std::numeric_limits<double>::infinity();
  } else if (s == "-inf") {
    out = -std::numeric_limits<double>::infinity();
  } else {
    return false;
  }
  return true;
}

bool read(const Json& v, bool& out) {
  if (!v.is_boolean()) return false;
  out = v.get<bool>();
  return true;
}

bool read(const Json& v, std::int64_t& out) {
  if (v.is_number_unsigned()) {
    const auto u = v.get<std::uint64_t>();
    if (u > static_cast<std::uint64_t>(std::numeric_limits<std::int64_t>::max())) return false;
    out = static_cast<std::int64_t>(u);
    return true;
  }
  if (!v.is_number_integer()) return false;
  out = v.get<std::int64_t>();
  return true;
}

bool read(const Json& v, std::int32_t& out) {
  std::int64_t wide = 0;
  if (!read(v, wide) || wide < std::numeric_limits<std::int32_t>::min() ||
      wide > std::numeric_limits<std::int32_t>::max())
    return false;
  out = static_cast<std::int32_t>(wide);
  return true;
}

bool read(const Json& v, std::string& out) {
  if (!v.is_string()) return false;
  out = v.get<std::string>();
  return true;
}

bool read(const Json& v, Phase& out) {
  if (!v.is_string()) return false;
  const auto& name = v.get_ref<const std::string&>();
  for (Phase p : {Phase::Boarding, Phase::Taxi, Phase::Takeoff, Phase::Climb, Phase::Cruise, Phase::Descent,
                  Phase::Landed, Phase::TaxiIn, Phase::Arrived}) {
    if (phase_name(p) == name) {
      out = p;
      return true;
    }
  }
  return false;
}

bool read(const Json& v, std::vector<std::string>& out) {
  if (!v.is_array()) return false;
  out.clear();
  for (const Json& item : v) {
    if (!item.is_string()) return false;
    out.push_back(item.get<std::string>());
  }
  return true;
}

template <typename T>
bool read(const Json& v, std::optional<T>& out) {
  if (v.is_null()) {
    out.reset();
    return true;
  }
  T value{};
  if (!read(v, value)) return false;
  out = std::move(value);
  return true;
}

// Reads the fields of one object; a missing key keeps the field's default, a key
// of the wrong form fails the whole object and names itself.
class Fields {
 public:
  Fields(const Json& object, std::string& problem) : object_(object), problem_(problem) {
    if (!object.is_object()) fail("not an object");
  }
  template <typename T>
  Fields& operator()(const char* key, T& out) {
    if (!problem_.empty()) return *this;
    auto it = object_.find(key);
    if (it != object_.end() && !read(*it, out)) fail(key);
    return *this;
  }
  bool ok() const { return problem_.empty(); }

 private:
  void fail(std::string_view what) {
    if (problem_.empty()) problem_ = std::string(what);
  }
  const Json& object_;
  std::string& problem_;
};

bool read(const Json& v, FlightSample& s) {
  std::string problem;
  return Fields(v, problem)("t", s.t)("lat", s.lat)("lon", s.lon)("alt_ft", s.alt_ft)("gs_kts", s.gs_kts)(
             "ias_kts", s.ias_kts)("vs_fpm", s.vs_fpm)("hdg", s.hdg)("pitch", s.pitch)("g", s.g)(
             "fuel_kg", s.fuel_kg)("sim_rate", s.sim_rate)("on_ground", s.on_ground)("slew", s.slew)(
             "overspeed", s.overspeed)("stall", s.stall)("crashed", s.crashed)(
             "parking_brake", s.parking_brake)("engine_running", s.engine_running)("touchdown_fpm",
                                                                                   s.touchdown_fpm)
      .ok();
}

bool read(const Json& v, SampleWindow& window) {
  if (!v.is_array()) return false;
  window = SampleWindow{};
  for (const Json& item : v) {
    FlightSample s;
    if (!read(item, s)) return false;
    window.push_back(s);
  }
  return true;
}

bool read(const Json& v, EvidenceSample& s) {
  if (!v.is_array() || v.size() != 9) return false;
  return read(v[0], s.t) && read(v[1], s.alt_ft) && read(v[2], s.vs_fpm) && read(v[3], s.ias_kts) &&
         read(v[4], s.gs_kts) && read(v[5], s.pitch) && read(v[6], s.g) && read(v[7], s.on_ground) &&
         read(v[8], s.touchdown_fpm);
}

bool read(const Json& v, EvidenceWindow& window) {
  if (!v.is_array()) return false;
  window = EvidenceWindow{};
  for (const Json& item : v) {
    EvidenceSample s;
    if (!read(item, s)) return false;
    window.push_back(s);
  }
  return true;
}

bool read(const Json& v, Touchdown& d) {
  std::string problem;
  return Fields(v, problem)("t", d.t)("vs_fpm", d.vs_fpm)("sim_fpm", d.sim_fpm)("g", d.g)("bounce", d.bounce)(
             "liftoff_t", d.liftoff_t)
      .ok();
}

bool read(const Json& v, ScoredBy& out) {
  if (!v.is_string()) return false;
  const auto reason = scored_by_from(v.get_ref<const std::string&>());
  if (!reason) return false;
  out = *reason;
  return true;
}

bool read(const Json& v, TouchdownEvidence& e) {
  std::string problem;
  Fields fields(v, problem);
  fields("scored_by", e.scored_by)("bounces", e.bounces);
  std::optional<std::int64_t> scored;
  fields("scored", scored);
  if (!fields.ok()) return false;
  const auto samples = v.find("samples");
  if (samples != v.end()) {
    if (!samples->is_array()) return false;
    for (const Json& item : *samples) {
      EvidenceSample s;
      if (!read(item, s)) return false;
      e.samples.push_back(s);
    }
  }
  const auto touchdowns = v.find("touchdowns");
  if (touchdowns != v.end()) {
    if (!touchdowns->is_array()) return false;
    for (const Json& item : *touchdowns) {
      Touchdown d;
      if (!read(item, d)) return false;
      e.touchdowns.push_back(d);
    }
  }
  // An index past the touchdowns would point the scored one at nothing.
  if (scored && (*scored < 0 || static_cast<std::uint64_t>(*scored) >= e.touchdowns.size())) return false;
  if (scored) e.scored = static_cast<std::size_t>(*scored);
  return true;
}

bool read(const Json& v, Landing& l) {
  std::string problem;
  return Fields(v, problem)("fpm", l.fpm)("g", l.g)("pitch", l.pitch).ok();
}

bool read(const Json& v, RuleCounters& c) {
  std::string problem;
  return Fields(v, problem)("slew_used", c.slew_used)("max_sim_rate", c.max_sim_rate)(
             "sim_rate_seconds", c.sim_rate_seconds)("time_skipped_seconds", c.time_skipped_seconds)(
             "speed_below_10k_seconds", c.speed_below_10k_seconds)("overspeed_seconds", c.overspeed_seconds)(
             "stall_count", c.stall_count)("crashed", c.crashed)("sim_rate_acc", c.sim_rate_acc)(
             "time_skipped_acc", c.time_skipped_acc)("speed_below_10k_acc", c.speed_below_10k_acc)(
             "overspeed_acc", c.overspeed_acc)
      .ok();
}

bool read(const Json& v, FinishResult& r) {
  std::string problem;
  return Fields(v, problem)("flight_id", r.flight_id)("approved", r.approved)("reasons", r.reasons)(
             "score", r.score)("revenue_cr", r.revenue_cr)("distance_nm", r.distance_nm)(
             "bonus_cr", r.bonus_cr)("report_url", r.report_url)
      .ok();
}

bool read(const Json& v, Discontinuity& d) {
  std::string problem;
  return Fields(v, problem)("t", d.t)("gap_s", d.gap_s)("lat", d.lat)("lon", d.lon)(
             "no_landing", d.no_landing)("moved_nm", d.moved_nm)
      .ok();
}

bool read(const Json& v, FlightPlan& plan) {
  auto decoded = flight_plan_from_json(v);
  if (!decoded) return false;
  plan = std::move(*decoded);
  return true;
}

bool read(const Json& v, Position& p) {
  std::string problem;
  // The site's form writes a latitude or longitude that isn't a number as null.
  auto coordinate = [](const Json& value, double& out) {
    if (value.is_null()) {
      out = std::numeric_limits<double>::quiet_NaN();
      return true;
    }
    return value.is_number() && read(value, out);
  };
  if (!v.is_object()) return false;
  for (auto [key, field] : {std::pair{"lat", &p.lat}, std::pair{"lon", &p.lon}}) {
    if (auto it = v.find(key); it != v.end() && !coordinate(*it, *field)) return false;
  }
  return Fields(v, problem)("t", p.t)("alt_ft", p.alt_ft)("gs_kts", p.gs_kts)("ias_kts", p.ias_kts)(
             "vs_fpm", p.vs_fpm)("hdg", p.hdg)("phase", p.phase)("on_ground", p.on_ground)
      .ok();
}

std::expected<Json, std::string> parse_object(std::string_view text) {
  auto json = parse_json(text);
  if (!json) return std::unexpected("not JSON");
  if (!json->is_object()) return std::unexpected("not an object");
  return std::move(*json);
}

}  // namespace

std::string encode_session_state(const SessionState& s) {
  Json j(Json::value_t::object);
  j["plan"] = plan_json(s.plan);
  j["flight_id"] = optional_of(s.flight_id, [](std::int32_t id) { return Json(id); });
  j["sim_key"] = s.sim_key;
  j["phase"] = phase_json(s.phase);
  j["took_off"] = s.took_off;
  j["block_off"] = real_or_null(s.block_off);
  j["fuel_at_block_off"] = real_or_null(s.fuel_at_block_off);
  j["block_on"] = real_or_null(s.block_on);
  j["fuel_used_kg"] = real_or_null(s.fuel_used_kg);
  j["airborne_since"] = real_or_null(s.airborne_since);
  j["pending_phase"] = optional_of(s.pending_phase, phase_json);
  j["pending_since"] = real(s.pending_since);
  j["parked_since"] = real_or_null(s.parked_since);
  j["vs_smoothed"] = real(s.vs_smoothed);
  j["last_sample"] = optional_of(s.last_sample, sample_json);
  j["last_airborne_sample"] = optional_of(s.last_airborne_sample, sample_json);
  j["recent_samples"] = window_json(s.recent_samples);
  j["landing"] = optional_of(s.landing, landing_json);
  j["touchdown_t"] = real_or_null(s.touchdown_t);
  j["evidence"] = evidence_json(s.evidence);
  j["evidence_lead_in"] = lead_in_json(s.evidence_lead_in);
  j["counters"] = counters_json(s.counters);
  j["discontinuity"] = optional_of(s.discontinuity, discontinuity_json);
  j["last_position_t"] = real(s.last_position_t);
  j["finish_result"] = optional_of(s.finish_result, finish_json);
  return to_compact_json(j);
}

std::string encode_flight_plan(const FlightPlan& plan) {
  return to_compact_json(plan_json(plan));
}

std::string encode_position(const Position& position) {
  return to_compact_json(position_to_json(position));
}

std::expected<SessionState, std::string> decode_session_state(std::string_view text) {
  auto json = parse_object(text);
  if (!json) return std::unexpected(json.error());
  SessionState s;
  std::string problem;
  // Nested records name the field that failed, so a damaged row says where.
  auto nested = [&](const char* key, auto& out) {
    if (!problem.empty()) return;
    auto it = json->find(key);
    if (it != json->end() && !read(*it, out)) problem = key;
  };
  Fields fields(*json, problem);
  fields("flight_id", s.flight_id)("sim_key", s.sim_key)("phase", s.phase)("took_off", s.took_off)(
      "block_off", s.block_off)("fuel_at_block_off", s.fuel_at_block_off)("block_on", s.block_on)(
      "fuel_used_kg", s.fuel_used_kg)("airborne_since", s.airborne_since)("pending_phase", s.pending_phase)(
      "pending_since", s.pending_since)("parked_since", s.parked_since)("vs_smoothed", s.vs_smoothed)(
      "touchdown_t", s.touchdown_t)("last_position_t", s.last_position_t);
  nested("plan", s.plan);
  nested("last_sample", s.last_sample);
  nested("last_airborne_sample", s.last_airborne_sample);
  nested("recent_samples", s.recent_samples);
  nested("landing", s.landing);
  nested("evidence", s.evidence);
  nested("evidence_lead_in", s.evidence_lead_in);
  nested("counters", s.counters);
  // Journals of earlier versions have none: a flight that came back where it wasn't
  // flown was filed by itself then.
  nested("discontinuity", s.discontinuity);
  nested("finish_result", s.finish_result);
  if (!problem.empty()) return std::unexpected("the field \"" + problem + "\" is damaged");
  return s;
}

std::string encode_touchdown_evidence(const TouchdownEvidence& evidence) {
  return to_compact_json(evidence_json(evidence));
}

std::expected<TouchdownEvidence, std::string> decode_touchdown_evidence(std::string_view text) {
  auto json = parse_object(text);
  if (!json) return std::unexpected(json.error());
  TouchdownEvidence evidence;
  if (!read(*json, evidence)) return std::unexpected("the touchdown evidence is damaged");
  return evidence;
}

std::string encode_rule_counters(const RuleCounters& counters) {
  return to_compact_json(counters_json(counters));
}

std::expected<RuleCounters, std::string> decode_rule_counters(std::string_view text) {
  auto json = parse_object(text);
  if (!json) return std::unexpected(json.error());
  RuleCounters counters;
  if (!read(*json, counters)) return std::unexpected("the rule figures are damaged");
  return counters;
}

std::expected<FlightPlan, std::string> decode_flight_plan(std::string_view text) {
  auto json = parse_object(text);
  if (!json) return std::unexpected(json.error());
  FlightPlan plan;
  if (!read(*json, plan)) return std::unexpected("the plan is damaged");
  return plan;
}

std::expected<Position, std::string> decode_position(std::string_view text) {
  auto json = parse_object(text);
  if (!json) return std::unexpected(json.error());
  Position p;
  if (!read(*json, p)) return std::unexpected("the track point is damaged");
  return p;
}

}  // namespace pelmora
