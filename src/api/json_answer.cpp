// A SAX-built JSON value that also records repeated object keys.
#include "api/json_answer.hpp"

#include <vector>

namespace pelmora {

namespace {

class AnswerBuilder final : public nlohmann::json_sax<Json> {
 public:
  explicit AnswerBuilder(JsonAnswer& answer) : answer_(answer) {}

  bool null() override { return add(nullptr); }
  bool boolean(bool v) override { return add(v); }
  bool number_integer(number_integer_t v) override { return add(v); }
  bool number_unsigned(number_unsigned_t v) override { return add(v); }
  bool number_float(number_float_t v, const string_t&) override { return add(v); }
  bool string(string_t& v) override { return add(std::move(v)); }
  bool binary(binary_t&) override { return false; }

  bool start_object(std::size_t) override { return open(Json::object()); }
  bool end_object() override { return close(); }
  bool start_array(std::size_t) override { return open(Json::array()); }
  bool end_array() override { return close(); }

  bool key(string_t& k) override {
    Json& object = *stack_.back();
    if (object.contains(k)) answer_.repeated_keys.insert(json_pointer_append(pointer_, k));
    key_ = std::move(k);
    return true;
  }

  bool parse_error(std::size_t, const std::string&, const nlohmann::detail::exception&) override {
    return false;
  }

 private:
  // Where the next value goes: the root, the end of the open array, or the pending key.
  Json* place() {
    if (stack_.empty()) return &answer_.value;
    Json& top = *stack_.back();
    if (top.is_array()) {
      top.emplace_back();
      return &top.back();
    }
    return &top[std::move(key_)];
  }

  template <typename V>
  bool add(V&& v) {
    *place() = Json(std::forward<V>(v));
    return true;
  }

  bool open(Json empty) {
    std::string segment;
    if (!stack_.empty()) {
      const Json& top = *stack_.back();
      segment = top.is_array() ? std::to_string(top.size()) : key_;
    }
    Json* slot = place();
    *slot = std::move(empty);
    pointer_lengths_.push_back(pointer_.size());
    if (!stack_.empty()) pointer_ = json_pointer_append(pointer_, segment);
    stack_.push_back(slot);
    return true;
  }

  bool close() {
    stack_.pop_back();
    pointer_.resize(pointer_lengths_.back());
    pointer_lengths_.pop_back();
    return true;
  }

  JsonAnswer& answer_;
  std::vector<Json*> stack_;
  std::string key_;
  std::string pointer_;  // pointer of the innermost open container
  std::vector<std::size_t> pointer_lengths_;
};

}  // namespace

std::string json_pointer_append(std::string_view object_pointer, std::string_view key) {
  std::string out;
  out.reserve(object_pointer.size() + key.size() + 1);
  out.append(object_pointer);
  out.push_back('/');
  for (char c : key) {
    if (c == '~')
      out.append("~0");
    else if (c == '/')
      out.append("~1");
    else
      out.push_back(c);
  }
  return out;
}

bool JsonAnswer::repeats(std::string_view object_pointer, std::string_view key) const {
  return !repeated_keys.empty() && repeated_keys.contains(json_pointer_append(object_pointer, key));
}

std::optional<JsonAnswer> parse_json_answer(std::string_view text) {
  JsonAnswer answer;
  AnswerBuilder builder(answer);
  try {
    if (!Json::sax_parse(text, &builder)) return std::nullopt;
  } catch (const Json::exception&) {
    return std::nullopt;
  }
  return answer;
}

}  // namespace pelmora
