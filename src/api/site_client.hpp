// The only place that talks to the airline website: a validated address, the
// pilot's key, one HTTP agent, and every call the programs make.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "api/http_agent.hpp"
#include "api/record_decoding.hpp"
#include "api/records.hpp"
#include "api/site_api.hpp"
#include "api/site_error.hpp"
#include "core/json.hpp"
#include "platform/http_transport.hpp"

namespace pelmora {

class SiteClient final : public SiteApi {
 public:
  static constexpr std::size_t positions_per_batch = 400;

  // Checks and normalises the address; nothing is sent. Fails with "The site
  // address isn't a valid URL." (status 0). `options` are the real transport
  // settings unless a test shortens them.
  static SiteResult<std::shared_ptr<SiteClient>> create(std::string_view site_address,
                                                        std::string_view api_key,
                                                        const TransportOptions& options = {});

  // The address followed by exactly one "/"; request URLs are this plus the path.
  const std::string& base_url() const { return base_url_; }

  // `path` is relative ("api/v1/me"). The answer is decoded as T (see decode_answer).
  template <typename T>
  SiteResult<T> get_json(std::string_view path) {
    return decode<T>(request("GET", path, nullptr));
  }
  // `body` goes out as compact JSON with keys in byte order.
  template <typename T>
  SiteResult<T> post_json(std::string_view path, const Json& body) {
    return decode<T>(request("POST", path, &body));
  }

  SiteResult<PilotInfo> get_pilot();
  SiteResult<AssignmentList> get_assignments();
  SiteResult<FleetList> get_fleet(std::string_view icao);
  // `icao` is sent exactly as given.
  SiteResult<TravelResult> travel(std::string_view icao);

  SiteResult<std::int32_t> start_flight(const FlightPlan& plan, const std::string& sim_key) override;
  // Batches of `positions_per_batch`; the first failing batch stops the rest.
  SiteResult<NoRecord> upload_positions(std::int32_t flight_id,
                                        const std::vector<Position>& positions) override;
  SiteResult<FinishResult> finish_flight(std::int32_t flight_id, const Json& report) override;
  SiteResult<NoRecord> cancel_flight(std::int32_t flight_id) override;
  SiteResult<std::optional<AirportInfo>> get_airport(const std::string& icao) override;

 private:
  // A successful answer's status and body, still to be decoded.
  struct Answer {
    std::uint16_t status = 0;
    std::string text;
  };

  SiteClient(std::string base_url, std::string api_key, const TransportOptions& options);

  SiteResult<Answer> request(std::string_view method, std::string_view path, const Json* body);
  SiteError error_for_status(std::uint16_t status, const HttpResponse& response) const;
  // No answer, or no whole body: a time-out has its own text, the rest say why.
  SiteError unreachable(const TransportFailure& failure) const;
  SiteError error(std::string message, std::uint16_t status) const;

  template <typename T>
  static SiteResult<T> decode(SiteResult<Answer> answer) {
    if (!answer) return std::unexpected(std::move(answer.error()));
    auto record = decode_answer<T>(answer->text);
    if (!record) return std::unexpected(SiteError{unexpected_answer_text, answer->status});
    return std::move(*record);
  }

  std::string base_url_;
  std::string api_key_;
  HttpAgent agent_;
};

// The "start_flight" body: keys in byte order, the optional ones left out when absent.
Json start_flight_body(const FlightPlan& plan, std::string_view sim_key);

}  // namespace pelmora
