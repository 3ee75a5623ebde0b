// A stand-in of the airline website on 127.0.0.1: the whole JSON API, scoring,
// report pages and failures on demand, with its state in memory. The demo program
// and the tests run this one class.
#pragma once

#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <set>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "core/json.hpp"
#include "fault_plan.hpp"
#include "flight_record.hpp"
#include "holds/hold_folder.hpp"
#include "site_data.hpp"

namespace httplib {
class Server;
struct Request;
struct Response;
}  // namespace httplib

namespace pelmora::airline_site {

// One request to "api/v1/...", as it arrived, with the status it was answered with.
struct ReceivedRequest {
  std::string method;
  std::string target;  // path and query as sent, still encoded
  std::vector<std::pair<std::string, std::string>> headers;
  std::string body;
  int status = 0;
};

struct StartedFlight {
  std::int32_t flight_id = 0;
  Json body;
};

struct PositionsBatch {
  std::int32_t flight_id = 0;
  Json points;  // the accepted "points" array
};

struct FiledReport {
  std::int32_t flight_id = 0;
  Json report;  // the body as received
  Json result;  // what the site answered
};

// Everything the site has received so far, in order of arrival. Refused requests
// appear in `requests` only.
struct Received {
  std::vector<ReceivedRequest> requests;
  std::vector<StartedFlight> started;
  std::vector<PositionsBatch> positions;
  std::vector<FiledReport> finished;
  std::vector<std::int32_t> cancelled;
};

class AirlineSite {
 public:
  static constexpr const char* default_api_key = "demo-key";

  explicit AirlineSite(std::string api_key = default_api_key,
                       SiteData data = make_demo_data(utc_day_today()));
  ~AirlineSite();
  AirlineSite(const AirlineSite&) = delete;
  AirlineSite& operator=(const AirlineSite&) = delete;

  // Binds host:port (0 picks a free port) and serves on a background thread.
  // False when the address cannot be bound.
  bool listen(const std::string& host = "127.0.0.1", int port = 0);
  int bound_port() const { return port_; }
  // "http://127.0.0.1:{port}/"
  std::string base_url() const;
  void stop();

  // Failures on demand, the same as POST /admin/fail and /admin/clear.
  void fail(FailRule rule);
  void clear_failures();
  // Where outages held until released tell that they refused a request and learn
  // of their release; without a folder they last until cleared.
  void hold_in(std::string folder);

  Received received() const;
  // Waits until `ready` holds for what has been received, at most `timeout`.
  bool wait_for(const std::function<bool(const Received&)>& ready,
                std::chrono::milliseconds timeout = std::chrono::seconds(5)) const;
  SiteData data() const;

 private:
  struct Answer {
    int status = 200;
    Json body;
  };

  void add_routes();
  bool authorized(const httplib::Request& req) const;
  bool answer_failure(const httplib::Request& req, httplib::Response& res);
  void record(const httplib::Request& req, const httplib::Response& res);

  Answer received_requests() const;
  Answer get_me() const;
  Answer get_assignments(bool all) const;
  Answer get_fleet(const std::string& at) const;
  Answer get_airport(const std::string& code) const;
  Answer travel(const Json& body);
  Answer start_flight(const Json& body);
  Answer upload_positions(FlightRecord& flight, const Json& body);
  Answer finish_flight(FlightRecord& flight, const Json& body);
  Answer cancel_flight(FlightRecord& flight);
  Answer add_failure(const Json& body);
  FlightRecord* find_flight(const std::string& id_text);
  Json finish_result_json(const FlightRecord& flight) const;
  Json assignment_json(const AssignmentEntry& assignment) const;

  const std::string api_key_;
  std::unique_ptr<httplib::Server> server_;
  std::thread thread_;
  int port_ = 0;

  mutable std::mutex mutex_;
  mutable std::condition_variable changed_;
  SiteData data_;
  std::map<std::int32_t, FlightRecord> flights_;
  std::int32_t next_flight_id_ = 1;
  std::size_t stored_points_ = 0;
  FaultPlan faults_;
  std::optional<tools::HoldFolder> holds_;
  std::set<std::string> holds_reported_;
  Received received_;
};

}  // namespace pelmora::airline_site
