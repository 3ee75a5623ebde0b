// The choice's key decides the link; the automatic one holds MSFS first, then X-Plane.
#include "sim/auto/link_factory.hpp"

#include <utility>
#include <vector>

#include "sim/auto/auto_link.hpp"
#include "sim/msfs/msfs_link.hpp"
#include "sim/sim_choice.hpp"
#include "sim/xplane/xplane_link.hpp"

namespace pelmora {

std::unique_ptr<SimLink> make_sim_link(std::string_view key, std::string host, std::uint16_t port) {
  switch (sim_choice_from_key(key)) {
    case SimChoice::Msfs: return std::make_unique<MsfsLink>();
    case SimChoice::XPlane: return std::make_unique<XPlaneLink>(std::move(host), port);
    case SimChoice::Auto: break;
  }
  std::vector<std::unique_ptr<SimLink>> children;
  children.push_back(std::make_unique<MsfsLink>());
  children.push_back(std::make_unique<XPlaneLink>(std::move(host), port));
  return std::make_unique<AutoLink>(std::move(children));
}

}  // namespace pelmora
