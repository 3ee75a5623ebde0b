// A site answer parsed as JSON, remembering which object keys it repeated (the
// parsed value keeps only one of them, so a record could silently take either).
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <unordered_set>

#include "core/json.hpp"

namespace pelmora {

struct JsonAnswer {
  Json value;
  // JSON pointers of repeated keys: "/assignments/3/id" when the fourth
  // assignment holds "id" twice, "/id" for the top object.
  std::unordered_set<std::string> repeated_keys;

  // `object_pointer` is the object's own pointer ("" for the top object).
  bool repeats(std::string_view object_pointer, std::string_view key) const;
};

// Exactly one JSON value, whitespace around it allowed. Never throws.
std::optional<JsonAnswer> parse_json_answer(std::string_view text);

// The pointer of `key` inside the object at `object_pointer` ("~" and "/" escaped).
std::string json_pointer_append(std::string_view object_pointer, std::string_view key);

}  // namespace pelmora
