// The real website behind the window's jobs.
#include "main/desktop_site.hpp"

namespace pelmora {

// The site client is not part of this build yet: every job reports that, so the
// window runs and shows it instead of failing to build. Wire SiteClient in here.
SiteConnector site_client_connector() {
  return [](std::string_view, std::string_view) -> SiteResult<std::shared_ptr<DesktopSite>> {
    return std::unexpected(SiteError{"This build has no site client.", 0});
  };
}

}  // namespace pelmora
