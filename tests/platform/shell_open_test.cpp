#include "platform/shell_open.hpp"

#include <gtest/gtest.h>

namespace pelmora {
namespace {

// Only web addresses reach the system's "open": anything else could start a program.
TEST(ShellOpen, OnlyWebAddressesAreHandedOver) {
  struct Case {
    std::string_view url;
    bool web;
  };
  const Case cases[] = {
      {"https://air.example/flights/1/report", true},
      {"http://127.0.0.1:8080/flights/1/report", true},
      {"HTTPS://air.example/", false},
      {"file:///C:/Windows/System32/calc.exe", false},
      {"C:\\Windows\\System32\\calc.exe", false},
      {"javascript:alert(1)", false},
      {"", false},
      {"https://air.example/\r\nx", false},
      {std::string_view("https://air.example/\0x", 22), false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.url);
    EXPECT_EQ(is_web_address(c.url), c.web);
  }
  EXPECT_FALSE(shell_open("file:///etc/passwd"));
}

}  // namespace
}  // namespace pelmora
