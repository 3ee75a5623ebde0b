// pelmora-sample-flight: flies the sample flight through a flight session, with a
// stand-in website that accepts it, and prints what the pilot would read and the
// report that was filed.
#include <cmath>
#include <cstdio>
#include <ctime>
#include <memory>
#include <string>

#include "core/json.hpp"
#include "sample_flight_path.hpp"
#include "session/flight_session.hpp"

namespace pelmora {
namespace {

// Accepts every flight and keeps the last report it was sent.
class DemoSite : public SiteApi {
 public:
  // Flight id 1 for any plan; the upload and finish calls below succeed regardless of what they
  // are given.
  SiteResult<std::int32_t> start_flight(const FlightPlan&, const std::string&) override { return 1; }
  SiteResult<NoRecord> upload_positions(std::int32_t, const std::vector<Position>& positions) override {
    uploaded += positions.size();
    return NoRecord{};
  }
  SiteResult<FinishResult> finish_flight(std::int32_t flight_id, const Json& report) override {
    last_report = report;
    FinishResult r;
    r.flight_id = flight_id;
    r.approved = true;
    r.score = 96;
    r.revenue_cr = 18450.5;
    r.distance_nm = 236.0;
    r.report_url = "https://va.example/flights/1";
    return r;
  }
  SiteResult<NoRecord> cancel_flight(std::int32_t) override { return NoRecord{}; }
  SiteResult<std::optional<AirportInfo>> get_airport(const std::string&) override { return std::nullopt; }

  std::size_t uploaded = 0;
  Json last_report;
};

// UTC time of day with the fraction dropped: 1765000000.8 gives 05:46:40.
std::string clock_text(double t) {
  const std::time_t whole = static_cast<std::time_t>(std::floor(t));
  std::tm utc{};
  gmtime_r(&whole, &utc);
  char buf[16];
  std::strftime(buf, sizeof buf, "%H:%M:%S", &utc);
  return buf;
}

// Stamps the lines with the sample time passed in, not the computer's clock, so the output follows
// the replayed flight.
void print_lines(FlightSession& session, double t) {
  for (const std::string& line : session.take_log_lines())
    std::printf("[%s] %s\n", clock_text(t).c_str(), line.c_str());
}

int run() {
  constexpr double upload_interval_s = 30.0;
  auto site = std::make_shared<DemoSite>();
  FlightPlan plan;
  plan.FlightNumber = "PLM123";
  plan.Departure = "EDDF";
  plan.Arrival = "EDDM";
  plan.Aircraft = "A320";
  plan.Pax = 142;
  FlightSession session(plan, site);
  session.set_sim_key("xplane");
  // The flight id is unwrapped without a check because DemoSite's start_flight returns a value in
  // every case.
  session.opened(*site->start_flight(plan, session.state().sim_key));

  // Sample times are large epoch seconds, so starting from zero makes the first pending positions
  // go out at once; later uploads are at least 30 s apart.
  double last_upload_t = 0;
  double t = 0;
  for (const FlightSample& sample : make_sample_flight()) {
    t = sample.t;
    session.update(sample);
    session.queue_new_positions();
    print_lines(session, t);
    if (t - last_upload_t >= upload_interval_s && !session.state().pending_positions.empty()) {
      const auto& pending = session.state().pending_positions;
      // Positions are marked as sent only after the upload succeeds. The time is noted either way,
      // so a failed upload is tried again after the full interval.
      if (site->upload_positions(*session.state().flight_id, pending)) session.positions_sent(pending.size());
      last_upload_t = t;
    }
    // Samples left after arrival are not fed to the session.
    if (session.phase() == Phase::Arrived) break;
  }

  const auto result = session.finish();
  // Printed before the result is checked, so the pilot's lines show even when finishing fails and
  // the exit code is 1.
  print_lines(session, t);
  if (!result) return 1;
  std::printf("Track points uploaded during the flight: %zu\n", site->uploaded);
  std::printf("Report sent:\n%s\n", to_compact_json(site->last_report).c_str());
  return 0;
}

}  // namespace
}  // namespace pelmora

int main() {
  return pelmora::run();
}
