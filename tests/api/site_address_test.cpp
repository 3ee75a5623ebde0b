/*
 * Runs a table of site addresses through sends_key_unencrypted, which is expected to be true just
 * for a valid http address whose host is not this machine. Addresses that are https, loopback or
 * invalid all expect false, so false alone does not mean that an address can be used.
 */
#include "api/site_address.hpp"

#include <gtest/gtest.h>

#include <string_view>

namespace pelmora {
namespace {

TEST(SiteAddress, PlainHttpToAnotherHostSendsTheKeyUnencrypted) {
  struct Case {
    std::string_view name;
    std::string_view address;
    bool unencrypted;
  };
  const Case cases[] = {
      {"https elsewhere", "https://va.example", false},
      {"http elsewhere", "http://va.example", true},
      {"http with port and path", " http://va.example:8080/crew// ", true},
      {"http to an address on the network", "http://192.168.1.20", true},
      {"localhost", "http://localhost:8080/", false},
      {"localhost in capitals", "http://LOCALHOST", false},
      {"loopback", "http://127.0.0.1:5000", false},
      {"anywhere in 127/8", "http://127.45.6.200/va", false},
      {"IPv6 loopback", "http://[::1]:8080", false},
      {"user part before the host", "http://me@127.0.0.1/", false},
      {"a local name in the user part", "http://127.0.0.1@va.example/", true},
      {"loopback as a prefix of a name", "http://127.0.0.1.va.example", true},
      {"not in 127/8", "http://128.0.0.1", true},
      {"short form is not trusted", "http://127.1", true},
      {"a part too big", "http://127.0.0.256", true},
      {"localhost as a prefix", "http://localhost.va.example", true},
      {"invalid address", "ftp://va.example", false},
      {"http in capitals is invalid", "HTTP://va.example", false},
      {"empty", "", false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(sends_key_unencrypted(c.address), c.unencrypted);
  }
}

}  // namespace
}  // namespace pelmora
