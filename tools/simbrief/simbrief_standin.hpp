// A stand-in of SimBrief's OFP fetcher on 127.0.0.1, for the demo and the tests: the
// latest OFP of each of its users, and SimBrief's ways of failing, each kept for a
// user of its own so that a test or a pilot at the window picks one by name.
#pragma once

#include <chrono>
#include <condition_variable>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "standin_ofps.hpp"

namespace httplib {
class Server;
}  // namespace httplib

namespace pelmora::simbrief_standin {

// Users that don't fly but fail the way SimBrief does.
inline constexpr const char* no_plan_user = "nwv_noplan";  // 400, no flight plan on file
inline constexpr const char* slow_user = "nwv_slow";       // answers after the hold
inline constexpr const char* html_user = "nwv_html";       // a maintenance page
inline constexpr const char* broken_user = "nwv_broken";   // JSON cut off halfway
inline constexpr const char* fetcher_path = "/api/xml.fetcher.php";

// One request to the fetcher, as it arrived.
struct FetchRequest {
  std::string target;    // path and query, still encoded
  std::string username;  // the decoded query values, empty when not sent
  std::string userid;
  std::string json;
  int status = 0;
};

class SimbriefStandin {
 public:
  // `hold` is how long the slow user's answer takes.
  explicit SimbriefStandin(std::chrono::milliseconds hold = std::chrono::seconds(45));
  ~SimbriefStandin();
  SimbriefStandin(const SimbriefStandin&) = delete;
  SimbriefStandin& operator=(const SimbriefStandin&) = delete;

  // Binds 127.0.0.1:port (0 picks a free one) and serves on a background thread.
  bool listen(int port = 0);
  int bound_port() const { return port_; }
  // "http://127.0.0.1:{port}/api/xml.fetcher.php"
  std::string fetcher_url() const;
  void stop();

  std::vector<FetchRequest> received() const;

 private:
  struct Answer {
    int status = 200;
    std::string body;
    std::string type = "application/json";
  };
  Answer answer(const std::string& username, const std::string& userid, const std::string& json);

  std::unique_ptr<httplib::Server> server_;
  std::thread thread_;
  int port_ = 0;
  std::chrono::milliseconds hold_;
  std::vector<PlannedFlight> flights_;

  mutable std::mutex mutex_;
  std::condition_variable stopping_;
  bool stopped_ = false;
  std::vector<FetchRequest> received_;
};

}  // namespace pelmora::simbrief_standin
