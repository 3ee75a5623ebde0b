// The four site calls the window makes, each on a client built from the address and
// key of the moment, and the client a flight's tracker uses. The real website is
// behind site_client_connector() and flight_site_connector(); tests hand in their own.
#pragma once

#include <functional>
#include <memory>
#include <string_view>

#include "api/records.hpp"
#include "api/site_api.hpp"
#include "api/site_error.hpp"

namespace pelmora {

class DesktopSite {
 public:
  virtual ~DesktopSite() = default;
  virtual SiteResult<PilotInfo> get_pilot() = 0;
  virtual SiteResult<AssignmentList> get_assignments() = 0;
  virtual SiteResult<FleetList> get_fleet(std::string_view icao) = 0;
  virtual SiteResult<TravelResult> travel(std::string_view icao) = 0;
};

// Builds a client; fails (on the UI thread, before any job starts) for a bad address.
using SiteConnector = std::function<SiteResult<std::shared_ptr<DesktopSite>>(std::string_view site_address,
                                                                             std::string_view api_key)>;

SiteConnector site_client_connector();

// Builds the client a flight's tracker keeps for the whole flight.
using FlightSiteConnector = std::function<SiteResult<std::shared_ptr<SiteApi>>(std::string_view site_address,
                                                                               std::string_view api_key)>;

FlightSiteConnector flight_site_connector();

}  // namespace pelmora
