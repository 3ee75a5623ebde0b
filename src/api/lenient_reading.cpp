// The lenient reading rules for site records.
#include "api/lenient_reading.hpp"

#include <charconv>
#include <cmath>
#include <limits>

#include "core/numbers.hpp"
#include "core/text.hpp"

namespace pelmora {

namespace {

std::string ascii_lower(std::string_view text) {
  std::string out(text);
  for (char& c : out) {
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  }
  return out;
}

std::unexpected<std::string> not_a_number(const Json& value) {
  return std::unexpected("expected a number, got " + to_compact_json(value));
}

// from_chars reports a value beyond double's range without giving it; the
// exponent's sign says whether it overflowed or underflowed.
double out_of_range_value(std::string_view text, bool negative) {
  const std::size_t e = text.find_first_of("eE");
  bool tiny = false;
  if (e != std::string_view::npos) tiny = text.find('-', e) != std::string_view::npos;
  const double magnitude = tiny ? 0.0 : std::numeric_limits<double>::infinity();
  return negative ? -magnitude : magnitude;
}

}  // namespace

std::string lenient_text(const Json& value) {
  switch (value.type()) {
    case Json::value_t::null: return {};
    case Json::value_t::string: return value.get_ref<const std::string&>();
    case Json::value_t::boolean: return value.get<bool>() ? "true" : "false";
    default: return to_compact_json(value);
  }
}

std::optional<std::string> lenient_optional_text(const Json& value) {
  if (value.is_null()) return std::nullopt;
  return lenient_text(value);
}

std::optional<double> parse_decimal(std::string_view text) {
  bool negative = false;
  std::string_view digits = text;
  if (!digits.empty() && (digits.front() == '+' || digits.front() == '-')) {
    negative = digits.front() == '-';
    digits.remove_prefix(1);
  }
  if (digits.empty() || digits.front() == '+' || digits.front() == '-') return std::nullopt;
  // from_chars would take "nan(...)"; only the plain spellings are numbers here.
  if (digits.find('(') != std::string_view::npos) return std::nullopt;
  double x = 0.0;
  auto [end, ec] = std::from_chars(digits.data(), digits.data() + digits.size(), x);
  if (end != digits.data() + digits.size()) return std::nullopt;
  if (ec == std::errc::result_out_of_range) return out_of_range_value(digits, negative);
  if (ec != std::errc{}) return std::nullopt;
  return negative ? -x : x;
}

std::expected<double, std::string> lenient_number(const Json& value) {
  switch (value.type()) {
    case Json::value_t::null: return 0.0;
    case Json::value_t::boolean: return value.get<bool>() ? 1.0 : 0.0;
    case Json::value_t::number_integer:
    case Json::value_t::number_unsigned:
    case Json::value_t::number_float: return value.get<double>();
    case Json::value_t::string: {
      if (auto x = parse_decimal(trim(value.get_ref<const std::string&>()))) return *x;
      return not_a_number(value);
    }
    default: return not_a_number(value);
  }
}

std::expected<std::int32_t, std::string> lenient_integer(const Json& value) {
  auto x = lenient_number(value);
  if (!x) return std::unexpected(std::move(x.error()));
  return to_i32_clamped(*x);
}

bool lenient_flag(const Json& value) {
  switch (value.type()) {
    case Json::value_t::boolean: return value.get<bool>();
    case Json::value_t::number_integer:
    case Json::value_t::number_unsigned:
    case Json::value_t::number_float: return value.get<double>() != 0.0;
    case Json::value_t::string: {
      const std::string word = ascii_lower(trim(value.get_ref<const std::string&>()));
      return word == "1" || word == "yes" || word == "true";
    }
    default: return false;
  }
}

std::expected<std::vector<std::string>, std::string> string_list(const Json& value) {
  if (!value.is_array()) return std::unexpected("expected a list of strings, got " + to_compact_json(value));
  std::vector<std::string> out;
  out.reserve(value.size());
  for (const Json& element : value) {
    if (!element.is_string()) return std::unexpected("expected a string, got " + to_compact_json(element));
    out.push_back(element.get<std::string>());
  }
  return out;
}

}  // namespace pelmora
