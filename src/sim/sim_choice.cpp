// Simulator choice keys and labels, as the simulator table gives them.
#include "sim/sim_choice.hpp"

#include <algorithm>

#include "sim/sim_table.hpp"

namespace pelmora {

SimChoice sim_choice_from_key(std::string_view key) {
  const auto table = sim_table();
  const auto row = std::ranges::find(table, key, &SimDescriptor::key);
  return row == table.end() ? SimChoice::Auto : row->choice;
}

std::string_view sim_choice_key(SimChoice choice) {
  return sim_descriptor(choice).key;
}

std::string_view sim_choice_label(SimChoice choice) {
  return sim_descriptor(choice).picker_label;
}

}  // namespace pelmora
