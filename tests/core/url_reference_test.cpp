#include "core/url_reference.hpp"

#include <gtest/gtest.h>

namespace pelmora {
namespace {

TEST(UrlReference, ResolvesAsBrowsersDo) {
  struct Case {
    const char* reference;
    const char* expected;
  };
  const char* base = "http://a.example:8080/b/c/d;p?q";
  // The normal and abnormal examples of RFC 3986 section 5.4, plus redirect shapes.
  const Case cases[] = {
      {"g", "http://a.example:8080/b/c/g"},
      {"./g", "http://a.example:8080/b/c/g"},
      {"g/", "http://a.example:8080/b/c/g/"},
      {"/g", "http://a.example:8080/g"},
      {"//g", "http://g"},
      {"?y", "http://a.example:8080/b/c/d;p?y"},
      {"g?y#s", "http://a.example:8080/b/c/g?y#s"},
      {"", "http://a.example:8080/b/c/d;p?q"},
      {".", "http://a.example:8080/b/c/"},
      {"..", "http://a.example:8080/b/"},
      {"../g", "http://a.example:8080/b/g"},
      {"../../../g", "http://a.example:8080/g"},
      {"/./g", "http://a.example:8080/g"},
      {"g..", "http://a.example:8080/b/c/g.."},
      {"https://other.example/x/../y?z", "https://other.example/y?z"},
      {"https://other.example", "https://other.example"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.reference);
    EXPECT_EQ(resolve_url_reference(base, c.reference), c.expected);
  }
  EXPECT_EQ(resolve_url_reference("https://site.example", "api/v1/me"), "https://site.example/api/v1/me");
}

}  // namespace
}  // namespace pelmora
