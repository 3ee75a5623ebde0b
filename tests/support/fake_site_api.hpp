// A SiteApi that records every call and answers from a script, for tests of the
// session and the tracker. Safe to use from the tracker thread while the test
// thread reads what it recorded.
#pragma once

#include <cstdint>
#include <deque>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "api/site_api.hpp"

namespace pelmora::test_support {

// Each override takes the lock, stores a copy of its arguments and returns the front of that
// method's own script queue, or a default when the queue is empty. A test fills the queues, lets
// the code under test call the SiteApi methods, then reads the recorded calls as copies. One mutex
// guards the queues, the records and the known airports, so scripting, calling and reading may
// overlap.
class FakeSiteApi : public SiteApi {
 public:
  struct StartCall {
    FlightPlan plan;
    std::string sim_key;
  };
  struct UploadCall {
    std::int32_t flight_id = 0;
    std::vector<Position> positions;
  };
  struct FinishCall {
    std::int32_t flight_id = 0;
    Json report;
  };

  // Only flight_id follows the argument; the score, revenue, distance and report_url stay the same
  // for every flight.
  static FinishResult approved_result(std::int32_t flight_id = 42) {
    FinishResult r;
    r.flight_id = flight_id;
    r.approved = true;
    r.score = 87;
    r.revenue_cr = 1234.5;
    r.distance_nm = 212.0;
    r.report_url = "https://va.example/flights/42";
    return r;
  }

  // Scripted answers are used in order; once a script runs out, the default answers.
  void script_start(SiteResult<std::int32_t> answer) { push(start_script_, std::move(answer)); }
  void script_upload(SiteResult<NoRecord> answer) { push(upload_script_, std::move(answer)); }
  void script_finish(SiteResult<FinishResult> answer) { push(finish_script_, std::move(answer)); }
  void script_cancel(SiteResult<NoRecord> answer) { push(cancel_script_, std::move(answer)); }
  void script_airport(SiteResult<std::optional<AirportInfo>> answer) {
    push(airport_script_, std::move(answer));
  }
  // Answered for their code once the airport script has run out, in any order.
  void know_airports(std::vector<AirportInfo> airports) {
    std::lock_guard lock(mutex_);
    // Replaces the earlier list rather than adding to it, so pass all airports in one call.
    known_airports_ = std::move(airports);
  }

  SiteResult<std::int32_t> start_flight(const FlightPlan& plan, const std::string& sim_key) override {
    // Held across both recording and answering, so with concurrent callers the nth recorded call
    // is still the one that got the nth scripted answer.
    std::lock_guard lock(mutex_);
    start_calls_.push_back({plan, sim_key});
    return next(start_script_, SiteResult<std::int32_t>(42));
  }
  SiteResult<NoRecord> upload_positions(std::int32_t flight_id,
                                        const std::vector<Position>& positions) override {
    std::lock_guard lock(mutex_);
    // One entry per call, so a test can check how positions were split into batches. The call is
    // recorded before its answer is picked, so uploads scripted to fail show up too.
    upload_calls_.push_back({flight_id, positions});
    return next(upload_script_, SiteResult<NoRecord>(NoRecord{}));
  }
  SiteResult<FinishResult> finish_flight(std::int32_t flight_id, const Json& report) override {
    std::lock_guard lock(mutex_);
    finish_calls_.push_back({flight_id, report});
    // The default echoes the caller's flight_id, so finishing flight 7 unscripted reports flight
    // 7, not 42.
    return next(finish_script_, SiteResult<FinishResult>(approved_result(flight_id)));
  }
  SiteResult<NoRecord> cancel_flight(std::int32_t flight_id) override {
    std::lock_guard lock(mutex_);
    cancel_calls_.push_back(flight_id);
    return next(cancel_script_, SiteResult<NoRecord>(NoRecord{}));
  }
  SiteResult<std::optional<AirportInfo>> get_airport(const std::string& icao) override {
    std::lock_guard lock(mutex_);
    airport_calls_.push_back(icao);
    std::optional<AirportInfo> known;
    for (const AirportInfo& airport : known_airports_) {
      // Exact, case-sensitive match. The loop runs on after a hit, so the last of several entries
      // with the same code wins; with no hit the default answer holds an empty optional.
      if (airport.icao == icao) known = airport;
    }
    return next(airport_script_, SiteResult<std::optional<AirportInfo>>(known));
  }

  std::vector<StartCall> start_calls() const { return locked_copy(start_calls_); }
  std::vector<UploadCall> upload_calls() const { return locked_copy(upload_calls_); }
  std::vector<FinishCall> finish_calls() const { return locked_copy(finish_calls_); }
  std::vector<std::int32_t> cancel_calls() const { return locked_copy(cancel_calls_); }
  std::vector<std::string> airport_calls() const { return locked_copy(airport_calls_); }

 private:
  template <typename T>
  void push(std::deque<T>& script, T answer) {
    // Locks by itself, so it must not be called from an override that already holds the
    // non-recursive mutex_.
    std::lock_guard lock(mutex_);
    script.push_back(std::move(answer));
  }
  // Takes no lock: the caller must hold mutex_. With a script of A and B, the first two calls get
  // A and B and the third gets the fallback.
  template <typename T>
  static T next(std::deque<T>& script, T fallback) {
    if (script.empty()) return fallback;
    T answer = std::move(script.front());
    script.pop_front();
    return answer;
  }
  template <typename T>
  T locked_copy(const T& value) const {
    // The argument is only a reference until here; the copy is made while the lock is still held,
    // because the return value is built before the guard is destroyed.
    std::lock_guard lock(mutex_);
    return value;
  }

  mutable std::mutex mutex_;
  std::deque<SiteResult<std::int32_t>> start_script_;
  std::deque<SiteResult<NoRecord>> upload_script_;
  std::deque<SiteResult<FinishResult>> finish_script_;
  std::deque<SiteResult<NoRecord>> cancel_script_;
  std::deque<SiteResult<std::optional<AirportInfo>>> airport_script_;
  std::vector<StartCall> start_calls_;
  std::vector<UploadCall> upload_calls_;
  std::vector<FinishCall> finish_calls_;
  std::vector<std::int32_t> cancel_calls_;
  std::vector<std::string> airport_calls_;
  std::vector<AirportInfo> known_airports_;
};

}  // namespace pelmora::test_support
