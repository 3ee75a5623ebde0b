// Failures on demand: routes whose path matches answer an error for a number of
// requests or for a while, so clients can be tested against an unwell site.
#pragma once

#include <chrono>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace pelmora::airline_site {

struct FailRule {
  std::string path;  // part of the request path to match ("positions"); empty matches every route
  int status = 503;
  // How long the rule lasts: a number of requests, a time, or whichever ends first.
  // With neither, it fails one request.
  std::optional<int> count;
  std::optional<std::chrono::milliseconds> duration;
  std::string error = "The site is down for maintenance. Try again later.";
  std::optional<std::string> raw_body;  // sent as text/html instead of {"error": ...}
  // A slow site rather than a failing one: the request is held this long, then
  // answered as if no rule matched.
  std::optional<std::chrono::milliseconds> hold;
  // An outage that lasts until the test releases this name (holds/hold_folder.hpp),
  // however many requests it refuses meanwhile, unless a count or a time ends it first.
  std::optional<std::string> until_released{};
};

// Not thread-safe: the site calls it under its own lock.
class FaultPlan {
 public:
  using Clock = std::chrono::steady_clock;

  void add(FailRule rule, Clock::time_point now);
  void clear() { rules_.clear(); }

  // Whether the test has released a rule's name.
  using Released = std::function<bool(std::string_view)>;

  // The rule that fails a request to `path` now, with one request taken off its count.
  std::optional<FailRule> take(std::string_view path, Clock::time_point now, const Released& released = {});

 private:
  struct Active {
    FailRule rule;
    std::optional<int> left;
    std::optional<Clock::time_point> until;
  };
  std::vector<Active> rules_;
};

}  // namespace pelmora::airline_site
