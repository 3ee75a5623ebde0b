/*
 * Checks how a report link is built from the site address and the address in the answer: relative
 * ones are joined to the site, full ones are kept.
 */
#include "api/report_address.hpp"

#include <gtest/gtest.h>

namespace pelmora {
namespace {

TEST(ReportAddress, JoinsRelativeAddressesWithOneSlash) {
  struct Case {
    const char* site;
    const char* url;
    const char* address;
  };
  const Case cases[] = {
      {"https://va.example/", "/flights/7/report", "https://va.example/flights/7/report"},
      {" https://va.example// ", "flights/7", "https://va.example/flights/7"},
      {"https://va.example/ ", "//flights/7", "https://va.example/flights/7"},
      {"https://va.example", "", "https://va.example/"},
      {"https://va.example", "https://other.example/r/1", "https://other.example/r/1"},
      {"https://va.example", "http://other.example/r/1", "http://other.example/r/1"},
      {"https://va.example", "HTTPS://other.example/r", "https://va.example/HTTPS://other.example/r"},
      {"https://va.example/sub/", "/r/1", "https://va.example/sub/r/1"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.address);
    EXPECT_EQ(report_address(c.site, c.url), c.address);
  }
}

}  // namespace
}  // namespace pelmora
