// The fetcher's answers. As Navigraph describes the fetcher, a known user gets
// HTTP 200 and the OFP; an unknown user or a failed fetch gets HTTP 400 with a small
// message whose "status" says what went wrong; XML unless "json" asks for JSON.
#include "simbrief_standin.hpp"

#include <httplib.h>

namespace pelmora::simbrief_standin {

namespace {

// Once this many are recorded, later requests are still answered but no longer kept, which bounds
// the memory of a long run.
constexpr std::size_t most_recorded_requests = 10'000;

std::string fetch_error_json(const std::string& status) {
  return to_compact_json(
      Json{{"fetch", {{"userid", ""}, {"static_id", ""}, {"status", status}, {"time", "0.0009"}}}});
}

// The status goes into the markup as it is, so it must hold no characters special to XML, such as
// < or &.
std::string fetch_error_xml(const std::string& status) {
  return "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<OFP><fetch><userid></userid><static_id></static_id>"
         "<status>" +
         status + "</status><time>0.0009</time></fetch></OFP>\n";
}

}  // namespace

SimbriefStandin::SimbriefStandin(std::chrono::milliseconds hold)
    : server_(std::make_unique<httplib::Server>()), hold_(hold), flights_(standin_flights()) {
  server_->Get(fetcher_path, [this](const httplib::Request& req, httplib::Response& res) {
    const std::string username = req.get_param_value("username");
    const std::string userid = req.get_param_value("userid");
    const std::string json = req.get_param_value("json");
    // Runs before the lock below is taken, because answer() locks the same mutex for the slow
    // user. A held request therefore shows up in received() only after its hold ends.
    const Answer a = answer(username, userid, json);
    res.status = a.status;
    res.set_content(a.body, a.type);
    std::lock_guard lock(mutex_);
    if (received_.size() < most_recorded_requests)
      received_.push_back(FetchRequest{
          .target = req.target, .username = username, .userid = userid, .json = json, .status = a.status});
  });
}

SimbriefStandin::~SimbriefStandin() {
  // A std::thread destroyed while still joinable ends the program, so the server thread is joined
  // here if the owner has not done it.
  stop();
}

bool SimbriefStandin::listen(int port) {
  if (thread_.joinable()) return false;
  if (port == 0) {
    port_ = server_->bind_to_any_port("127.0.0.1");
    // The library reports failure as a negative port; 0 is this class's mark for "not bound",
    // tested below.
    if (port_ < 0) port_ = 0;
  } else if (server_->bind_to_port("127.0.0.1", port)) {
    port_ = port;
  }
  if (port_ == 0) return false;
  thread_ = std::thread([this] { server_->listen_after_bind(); });
  // stop() only reaches a server that has entered its accept loop.
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(5);
  while (!server_->is_running() && std::chrono::steady_clock::now() < deadline)
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  return server_->is_running();
}

std::string SimbriefStandin::fetcher_url() const {
  return "http://127.0.0.1:" + std::to_string(port_) + fetcher_path;
}

void SimbriefStandin::stop() {
  {
    // Changing the flag under the mutex means a waiter can't check it, miss the notification and
    // then sleep out the whole hold.
    std::lock_guard lock(mutex_);
    stopped_ = true;
  }
  // Waking the held requests comes before the join, which would otherwise wait for a slow answer
  // to run its full time.
  stopping_.notify_all();
  // Makes a repeated call harmless, such as the destructor's after an explicit stop().
  if (!thread_.joinable()) return;
  server_->stop();
  thread_.join();
}

std::vector<FetchRequest> SimbriefStandin::received() const {
  std::lock_guard lock(mutex_);
  return received_;
}

SimbriefStandin::Answer SimbriefStandin::answer(const std::string& username, const std::string& userid,
                                                const std::string& json) {
  const bool as_json = json == "v2" || json == "1";
  const auto error = [&](const std::string& status) {
    return as_json ? Answer{400, fetch_error_json(status)}
                   : Answer{400, fetch_error_xml(status), "application/xml"};
  };
  if (username.empty() && userid.empty()) return error("Error: No UserID or Username specified");
  if (username == html_user) {
    return Answer{200,
                  "<!DOCTYPE html>\n<html><head><title>SimBrief</title></head><body><h1>Down for "
                  "maintenance</h1><p>We'll be back shortly.</p></body></html>\n",
                  "text/html"};
  }
  if (username == no_plan_user) return error("Error: No flight plan on file for the specified user");
  const PlannedFlight* flight = nullptr;
  if (username == slow_user) {
    std::unique_lock lock(mutex_);
    // The wait gives up the mutex, so other requests can be recorded meanwhile. It ends after
    // hold_ or as soon as stop() sets the flag, and the answer is then the first flight.
    stopping_.wait_for(lock, hold_, [this] { return stopped_; });
    flight = &flights_.front();
  }
  // Either name or id is enough, and empty values are skipped so that a parameter not sent matches
  // nobody. With no break, the last match wins.
  for (const PlannedFlight& f : flights_) {
    if ((!username.empty() && f.user == username) || (!userid.empty() && f.pilot_id == userid)) flight = &f;
  }
  if (username == broken_user) {
    const std::string whole = to_compact_json(ofp_v2(flights_.front()));
    // Status 200 with half the text, whatever `json` asked for: of 1001 bytes the first 500 are
    // sent, so the client meets the failure only when it parses.
    return Answer{200, whole.substr(0, whole.size() / 2)};
  }
  if (!flight) return error("Error: Unknown UserID");
  if (!as_json) {
    return Answer{200,
                  "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<OFP><fetch><userid>" + flight->pilot_id +
                      "</userid><status>Success</status></fetch><params><request_id>" + flight->request_id +
                      "</request_id></params></OFP>\n",
                  "application/xml"};
  }
  return Answer{200, to_compact_json(ofp_v2(*flight))};
}

}  // namespace pelmora::simbrief_standin
