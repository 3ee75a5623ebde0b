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
    auto& object = stack_.back()->get_ref<Json::object_t&>();
    if (object.contains(k)) answer_.repeated_keys[&object].insert(k);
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

  // Returning false ends the parse, so an answer too deep or too large is refused whole.
  template <typename V>
  bool add(V&& v) {
    if (++values_ > max_answer_values) return false;
    *place() = Json(std::forward<V>(v));
    return true;
  }

  bool open(Json empty) {
    if (stack_.size() >= max_answer_depth || ++values_ > max_answer_values) return false;
    Json* slot = place();
    *slot = std::move(empty);
    stack_.push_back(slot);
    return true;
  }

  bool close() {
    stack_.pop_back();
    return true;
  }

  JsonAnswer& answer_;
  // The open containers, innermost last. A container only gains children while it
  // is the innermost, so the pointers into its parents stay valid.
  std::vector<Json*> stack_;
  std::string key_;
  std::size_t values_ = 0;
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

bool JsonAnswer::repeats(const Json& object, std::string_view key) const {
  if (repeated_keys.empty() || !object.is_object()) return false;
  const auto it = repeated_keys.find(&object.get_ref<const Json::object_t&>());
  return it != repeated_keys.end() && it->second.contains(std::string(key));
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
