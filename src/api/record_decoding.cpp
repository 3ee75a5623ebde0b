// Record decoders: the field's type picks its reading rule (text, optional text,
// number, integer, flag, list), so each record is just its list of keys.
#include "api/record_decoding.hpp"

#include <charconv>
#include <limits>
#include <optional>

#include "api/lenient_reading.hpp"

namespace pelmora {

namespace {

class RecordReader {
 public:
  RecordReader(const JsonAnswer& answer, const Json& object, std::string pointer)
      : answer_(answer), object_(object), pointer_(std::move(pointer)) {
    if (!object_.is_object()) failure_ = "expected an object at \"" + pointer_ + "\"";
  }

  void read(std::string_view key, std::string& out) {
    if (const Json* v = find(key)) out = lenient_text(*v);
  }
  void read(std::string_view key, std::optional<std::string>& out) {
    if (const Json* v = find(key)) out = lenient_optional_text(*v);
  }
  void read(std::string_view key, double& out) {
    if (const Json* v = find(key)) take(lenient_number(*v), out);
  }
  void read(std::string_view key, std::int32_t& out) {
    if (const Json* v = find(key)) take(lenient_integer(*v), out);
  }
  void read(std::string_view key, bool& out) {
    if (const Json* v = find(key)) out = lenient_flag(*v);
  }
  void read(std::string_view key, std::vector<std::string>& out) {
    if (const Json* v = find(key)) take(string_list(*v), out);
  }
  template <typename R>
  void read(std::string_view key, std::vector<R>& out);

  const std::optional<std::string>& failure() const { return failure_; }

 private:
  // The key's value, or nullptr when it is missing (the field keeps its default)
  // or when reading has already failed.
  const Json* find(std::string_view key) {
    if (failure_) return nullptr;
    auto it = object_.find(key);
    if (it == object_.end()) return nullptr;
    if (answer_.repeats(object_, key)) {
      failure_ = "key \"" + std::string(key) + "\" occurs twice at \"" + pointer_ + "\"";
      return nullptr;
    }
    return &*it;
  }

  template <typename T>
  void take(std::expected<T, std::string> value, T& out) {
    if (value)
      out = std::move(*value);
    else
      failure_ = "\"" + pointer_ + "\": " + value.error();
  }

  const JsonAnswer& answer_;
  const Json& object_;
  std::string pointer_;
  std::optional<std::string> failure_;
};

void read_fields(RecordReader& r, PilotInfo& p) {
  r.read("id", p.id);
  r.read("username", p.username);
  r.read("display_name", p.display_name);
  r.read("balance_cr", p.balance_cr);
  r.read("current_icao", p.current_icao);
  r.read("airline", p.airline);
}

void read_fields(RecordReader& r, AirportInfo& a) {
  r.read("icao", a.icao);
  r.read("name", a.name);
  r.read("lat", a.lat);
  r.read("lon", a.lon);
}

void read_fields(RecordReader& r, Assignment& a) {
  r.read("id", a.id);
  r.read("fleet_id", a.fleet_id);
  r.read("registration", a.registration);
  r.read("aircraft", a.aircraft);
  r.read("dep", a.dep);
  r.read("arr", a.arr);
  r.read("dep_name", a.dep_name);
  r.read("arr_name", a.arr_name);
  r.read("rank", a.rank);
  r.read("military", a.military);
  r.read("distance_nm", a.distance_nm);
  r.read("pax", a.pax);
  r.read("cargo_kg", a.cargo_kg);
  r.read("status", a.status);
  r.read("here", a.here);
  r.read("away_nm", a.away_nm);
  r.read("fare", a.fare);
  r.read("flight_number", a.flight_number);
}

void read_fields(RecordReader& r, AssignmentList& l) {
  r.read("day", l.day);
  r.read("location", l.location);
  r.read("assignments", l.assignments);
}

void read_fields(RecordReader& r, FleetAircraft& a) {
  r.read("id", a.id);
  r.read("registration", a.registration);
  r.read("type", a.type);
  r.read("icao", a.icao);
  r.read("seats", a.seats);
  r.read("cargo_kg", a.cargo_kg);
  r.read("own", a.own);
}

void read_fields(RecordReader& r, FleetList& l) {
  r.read("at", l.at);
  r.read("aircraft", l.aircraft);
}

void read_fields(RecordReader& r, TravelResult& t) {
  r.read("location", t.location);
  r.read("balance_cr", t.balance_cr);
  r.read("fare", t.fare);
}

void read_fields(RecordReader& r, FinishResult& f) {
  r.read("flight_id", f.flight_id);
  r.read("approved", f.approved);
  r.read("reasons", f.reasons);
  r.read("score", f.score);
  r.read("revenue_cr", f.revenue_cr);
  r.read("distance_nm", f.distance_nm);
  r.read("bonus_cr", f.bonus_cr);
  r.read("report_url", f.report_url);
}

template <typename R>
std::expected<R, std::string> read_record(const JsonAnswer& answer, const Json& object, std::string pointer) {
  RecordReader reader(answer, object, std::move(pointer));
  R record;
  read_fields(reader, record);
  if (reader.failure()) return std::unexpected(*reader.failure());
  return record;
}

template <typename R>
void RecordReader::read(std::string_view key, std::vector<R>& out) {
  const Json* v = find(key);
  if (!v) return;
  if (!v->is_array()) {
    failure_ = "expected a list at \"" + json_pointer_append(pointer_, key) + "\"";
    return;
  }
  const std::string list_pointer = json_pointer_append(pointer_, key);
  std::vector<R> records;
  records.reserve(v->size());
  for (std::size_t i = 0; i < v->size(); ++i) {
    auto record = read_record<R>(answer_, (*v)[i], json_pointer_append(list_pointer, std::to_string(i)));
    if (!record) {
      failure_ = record.error();
      return;
    }
    records.push_back(std::move(*record));
  }
  out = std::move(records);
}

template <typename R>
std::expected<R, std::string> decode_record_answer(std::string_view text) {
  auto answer = parse_json_answer(text);
  if (!answer) return std::unexpected(std::string("the answer is not JSON"));
  return read_record<R>(*answer, answer->value, "");
}

// Optional sign, then decimal digits only.
std::optional<std::int64_t> parse_signed_digits(std::string_view text) {
  std::string_view digits = text;
  bool negative = false;
  if (!digits.empty() && (digits.front() == '+' || digits.front() == '-')) {
    negative = digits.front() == '-';
    digits.remove_prefix(1);
  }
  if (digits.empty() || digits.front() == '+' || digits.front() == '-') return std::nullopt;
  // Parsing with the sign attached lets INT64_MIN through and nothing beyond it.
  const std::string signed_text = (negative ? "-" : "") + std::string(digits);
  std::int64_t value = 0;
  auto [end, ec] = std::from_chars(signed_text.data(), signed_text.data() + signed_text.size(), value);
  if (ec != std::errc{} || end != signed_text.data() + signed_text.size()) return std::nullopt;
  return value;
}

std::optional<std::int64_t> flight_id_value(const Json& v) {
  if (v.is_number_unsigned()) {
    if (v.get<std::uint64_t>() > static_cast<std::uint64_t>(std::numeric_limits<std::int64_t>::max())) {
      return std::nullopt;
    }
    return static_cast<std::int64_t>(v.get<std::uint64_t>());
  }
  if (v.is_number_integer()) return v.get<std::int64_t>();
  if (v.is_string()) return parse_signed_digits(v.get_ref<const std::string&>());
  return std::nullopt;
}

}  // namespace

// The records: their readers do the work.
template <typename T>
std::expected<T, std::string> decode_answer(std::string_view text) {
  return decode_record_answer<T>(text);
}
template std::expected<PilotInfo, std::string> decode_answer<PilotInfo>(std::string_view);
template std::expected<AirportInfo, std::string> decode_answer<AirportInfo>(std::string_view);
template std::expected<AssignmentList, std::string> decode_answer<AssignmentList>(std::string_view);
template std::expected<FleetList, std::string> decode_answer<FleetList>(std::string_view);
template std::expected<TravelResult, std::string> decode_answer<TravelResult>(std::string_view);
template std::expected<FinishResult, std::string> decode_answer<FinishResult>(std::string_view);

template <>
std::expected<JsonAnswer, std::string> decode_answer<JsonAnswer>(std::string_view text) {
  auto answer = parse_json_answer(text);
  if (!answer) return std::unexpected(std::string("the answer is not JSON"));
  return std::move(*answer);
}

template <>
std::expected<NoRecord, std::string> decode_answer<NoRecord>(std::string_view text) {
  if (!parse_json_answer(text)) return std::unexpected(std::string("the answer is not JSON"));
  return NoRecord{};
}

std::expected<std::int32_t, std::string> flight_id_from(const JsonAnswer& answer) {
  if (!answer.value.is_object()) return std::unexpected(std::string("the answer is not an object"));
  auto it = answer.value.find("flight_id");
  if (it == answer.value.end()) return std::unexpected(std::string("no \"flight_id\""));
  if (answer.repeats(answer.value, "flight_id"))
    return std::unexpected(std::string("\"flight_id\" occurs twice"));
  const auto id = flight_id_value(*it);
  if (!id) return std::unexpected("unusable \"flight_id\": " + to_compact_json(*it));
  // A wider id cut to 32 bits would name some other flight.
  if (*id < std::numeric_limits<std::int32_t>::min() || *id > std::numeric_limits<std::int32_t>::max()) {
    return std::unexpected("\"flight_id\" beyond 32 bits: " + to_compact_json(*it));
  }
  return static_cast<std::int32_t>(*id);
}

}  // namespace pelmora
