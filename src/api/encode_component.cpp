// Percent-encoding of airport codes and query values.
#include "api/encode_component.hpp"

#include "core/text.hpp"
#include "platform/text_case.hpp"

namespace pelmora {

namespace {
bool copied_as_is(unsigned char c) {
  return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '-' || c == '_' ||
         c == '.' || c == '~';
}
}  // namespace

std::string encode_component(std::string_view text) {
  return percent_encode(to_upper_full(trim(text)));
}

std::string percent_encode(std::string_view text) {
  static constexpr char hex[] = "0123456789ABCDEF";
  std::string out;
  out.reserve(text.size());
  for (unsigned char c : text) {
    if (copied_as_is(c)) {
      out.push_back(static_cast<char>(c));
    } else {
      out.push_back('%');
      out.push_back(hex[c >> 4]);
      out.push_back(hex[c & 0xF]);
    }
  }
  return out;
}

}  // namespace pelmora
