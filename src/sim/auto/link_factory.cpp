// The choice's key picks the row of the simulator table that makes the link.
#include "sim/auto/link_factory.hpp"

#include "sim/sim_choice.hpp"

namespace pelmora {

std::unique_ptr<SimLink> make_sim_link(std::string_view key, const LinkSettings& settings) {
  return sim_descriptor(sim_choice_from_key(key)).make(settings);
}

}  // namespace pelmora
