// The real website behind the window's jobs and flights: a SiteClient per job or flight.
#include "api/site_client.hpp"
#include "ui/app/desktop_site.hpp"

namespace pelmora {

namespace {

// Forwards each call to the one SiteClient it shares, on whatever thread makes it. run_job makes
// the call on its own short-lived thread, so waiting for an answer doesn't hold up the window.
class SiteClientCalls final : public DesktopSite {
 public:
  explicit SiteClientCalls(std::shared_ptr<SiteClient> client) : client_(std::move(client)) {}
  SiteResult<PilotInfo> get_pilot() override { return client_->get_pilot(); }
  SiteResult<AssignmentList> get_assignments() override { return client_->get_assignments(); }
  SiteResult<FleetList> get_fleet(std::string_view icao) override { return client_->get_fleet(icao); }
  SiteResult<TravelResult> travel(std::string_view icao) override { return client_->travel(icao); }

 private:
  std::shared_ptr<SiteClient> client_;
};

}  // namespace

SiteConnector site_client_connector() {
  return [](std::string_view site_address,
            std::string_view api_key) -> SiteResult<std::shared_ptr<DesktopSite>> {
    auto client = SiteClient::create(site_address, api_key);
    // The error goes back to run_job, which sends it as the job's failed outcome without starting
    // a thread.
    if (!client) return std::unexpected(std::move(client.error()));
    return std::make_shared<SiteClientCalls>(std::move(*client));
  };
}

FlightSiteConnector flight_site_connector() {
  return [](std::string_view site_address, std::string_view api_key) -> SiteResult<std::shared_ptr<SiteApi>> {
    auto client = SiteClient::create(site_address, api_key);
    if (!client) return std::unexpected(std::move(client.error()));
    // A flight takes the client itself as its SiteApi, with no adapter. Every connect creates a
    // new client, so the tracker and the route lookup don't share one.
    return std::shared_ptr<SiteApi>(std::move(*client));
  };
}

}  // namespace pelmora
