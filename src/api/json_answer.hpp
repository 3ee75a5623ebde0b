// A site answer parsed as JSON, remembering which object keys it repeated (the
// parsed value keeps only one of them, so a record could silently take either).
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <unordered_set>

#include "core/json.hpp"

namespace pelmora {

// No record nests deeper than four levels; an answer nested far deeper is not one
// of ours, and refusing it keeps every walk over the value shallow.
inline constexpr std::size_t max_answer_depth = 64;
// Values of every kind, containers included. A day of 2,000 assignments holds
// under 40,000; a flat answer of millions only costs time and memory to hold.
inline constexpr std::size_t max_answer_values = 250'000;

struct JsonAnswer {
  JsonAnswer() = default;
  // Repeats are remembered by the identity of the object that held them, which a
  // move keeps and a copy would lose.
  JsonAnswer(JsonAnswer&&) = default;
  JsonAnswer& operator=(JsonAnswer&&) = default;
  JsonAnswer(const JsonAnswer&) = delete;
  JsonAnswer& operator=(const JsonAnswer&) = delete;

  Json value;

  // Whether `object`, an object inside `value`, held `key` more than once.
  bool repeats(const Json& object, std::string_view key) const;

  // Keys seen twice, by the object that held them.
  std::unordered_map<const Json::object_t*, std::unordered_set<std::string>> repeated_keys;
};

// Exactly one JSON value, whitespace around it allowed, nested at most
// `max_answer_depth` deep and holding at most `max_answer_values` values. Linear in
// the text's length. Never throws.
std::optional<JsonAnswer> parse_json_answer(std::string_view text);

// The pointer of `key` inside the object at `object_pointer` ("~" and "/" escaped).
std::string json_pointer_append(std::string_view object_pointer, std::string_view key);

}  // namespace pelmora
