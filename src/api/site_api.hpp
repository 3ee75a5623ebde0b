// The five site calls a tracked flight makes; SiteClient implements them, and
// tests hand in their own.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "api/position.hpp"
#include "api/records.hpp"
#include "api/site_error.hpp"
#include "core/json.hpp"

namespace pelmora {

struct NoRecord {};  // an answer that carries nothing the caller needs

class SiteApi {
 public:
  virtual ~SiteApi() = default;

  virtual SiteResult<std::int32_t> start_flight(const FlightPlan& plan, const std::string& sim_key) = 0;
  virtual SiteResult<NoRecord> upload_positions(std::int32_t flight_id,
                                                const std::vector<Position>& positions) = 0;
  // `report` is the finish report object, sent unchanged.
  virtual SiteResult<FinishResult> finish_flight(std::int32_t flight_id, const Json& report) = 0;
  virtual SiteResult<NoRecord> cancel_flight(std::int32_t flight_id) = 0;
  // nullopt when the site does not know the airport (it answers 404).
  virtual SiteResult<std::optional<AirportInfo>> get_airport(const std::string& icao) = 0;
};

}  // namespace pelmora
