// Raw HTTP answers and the texts every transport must turn them into, shared by
// the libcurl transport's tests and the WinHTTP transport's (run under Wine).
#pragma once

#include <gtest/gtest.h>

#include <expected>
#include <string>
#include <string_view>
#include <vector>

#include "api/site_error.hpp"

namespace pelmora::testing {

inline std::string http_answer(std::string_view status_line, std::string_view body,
                               std::string_view headers = "") {
  return std::string(status_line) + "\r\nContent-Length: " + std::to_string(body.size()) + "\r\n" +
         std::string(headers) + "Connection: close\r\n\r\n" + std::string(body);
}

struct SiteAnswerCase {
  const char* name;
  std::string answer;  // exactly what the server writes
  SiteError error;
  // The message goes on with the transport's own words after `error.message`.
  bool transport_words = false;
};

inline std::vector<SiteAnswerCase> site_answer_cases() {
  const std::string unexpected = unexpected_answer_text;
  return {
      {"JSON error text",
       http_answer("HTTP/1.1 401 Unauthorized", R"({"error":"Your API key is not valid."})"),
       {"Your API key is not valid.", 401}},
      {"HTML error page",
       http_answer("HTTP/1.1 401 Unauthorized", "<html><body>No</body></html>"),
       {"HTTP 401 Unauthorized", 401}},
      {"error that is not a string",
       http_answer("HTTP/1.1 500 Internal Server Error", R"({"error":5})"),
       {"HTTP 500 Internal Server Error", 500}},
      {"error inside an array",
       http_answer("HTTP/1.1 500 Oops", R"([{"error":"x"}])"),
       {"HTTP 500 Oops", 500}},
      {"site's own reason phrase",
       http_answer("HTTP/1.1 403 Go Away Now", ""),
       {"HTTP 403 Go Away Now", 403}},
      {"empty reason phrase", http_answer("HTTP/1.1 418 ", "teapot"), {"HTTP 418 ", 418}},
      {"error body that is not UTF-8",
       http_answer("HTTP/1.1 400 Bad Request", "{\"error\":\"\xff\"}"),
       {"HTTP 400 Bad Request", 400}},
      {"empty 200", http_answer("HTTP/1.1 200 OK", ""), {unexpected, 200}},
      {"HTML 200", http_answer("HTTP/1.1 200 OK", "<!doctype html><p>Welcome</p>"), {unexpected, 200}},
      {"JSON with text after it", http_answer("HTTP/1.1 200 OK", "{} x"), {unexpected, 200}},
      {"body not UTF-8",
       http_answer("HTTP/1.1 200 OK", "{\"a\":\"\xc3\x28\"}"),
       {"Can't reach the site: the answer is not valid UTF-8 text", 0}},
      {"connection lost inside the body",
       "HTTP/1.1 200 OK\r\nContent-Length: 100\r\nConnection: close\r\n\r\n{\"a\":",
       {"Can't reach the site: ", 0},
       true},
      {"not HTTP at all", "hello there\r\n\r\n", {"Can't reach the site: ", 0}, true},
  };
}

// The pilot's text and status for `c`; transports word the cut-off cases their own
// way after the common start.
template <typename T>
void expect_case(const std::expected<T, SiteError>& answer, const SiteAnswerCase& c) {
  ASSERT_FALSE(answer.has_value());
  if (c.transport_words) {
    EXPECT_TRUE(answer.error().message.starts_with(c.error.message)) << answer.error().message;
    EXPECT_EQ(answer.error().status, c.error.status);
  } else {
    EXPECT_EQ(answer.error(), c.error);
  }
}

}  // namespace pelmora::testing
