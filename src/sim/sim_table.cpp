// The simulator table and what is looked up in it.
#include "sim/sim_table.hpp"

#include <algorithm>
#include <utility>
#include <vector>

#include "sim/auto/auto_link.hpp"
#include "sim/bridge/bridge_link.hpp"
#include "sim/msfs/msfs_link.hpp"
#include "sim/xplane/xplane_link.hpp"

namespace pelmora {

namespace {

std::unique_ptr<SimLink> make_automatic_link(const LinkSettings& settings);

std::unique_ptr<SimLink> make_msfs_link(const LinkSettings&) {
  return std::make_unique<MsfsLink>();
}

std::unique_ptr<SimLink> make_xplane_link(const LinkSettings& settings) {
  return std::make_unique<XPlaneLink>(settings.xplane_host, settings.xplane_port, XPlaneTimings{},
                                      xplane::XPlaneDiscovery{}, settings.state_folder);
}

std::unique_ptr<SimLink> make_bridge_link(const LinkSettings& settings) {
  return std::make_unique<BridgeLink>(settings.bridge_host, settings.bridge_port, settings.bridge_code);
}

// SimConnect.dll is a Windows library. Elsewhere MSFS runs under Proton and is read
// through the bridge, so looking for the library would only give advice that can't
// be followed.
#ifdef _WIN32
constexpr bool simconnect_loads_here = true;
#else
constexpr bool simconnect_loads_here = false;
#endif

constexpr LinkSetting xplane_settings[] = {LinkSetting::XPlaneHost, LinkSetting::XPlanePort};
constexpr LinkSetting bridge_settings[] = {LinkSetting::BridgeHost, LinkSetting::BridgePort};

constexpr SimDescriptor table[] = {
    {
        .choice = SimChoice::Auto,
        .key = "auto",
        .display_name = "Any simulator",
        .picker_label = "Find automatically",
        .short_name = {},
        .settings = {},  // those of the links it runs
        .make = make_automatic_link,
    },
    {
        .choice = SimChoice::Msfs,
        .key = "msfs",
        .display_name = "Microsoft Flight Simulator",
        .picker_label = "Microsoft Flight Simulator",
        .short_name = "MSFS",
        .settings = {},
        .make = make_msfs_link,
        .looked_for = simconnect_loads_here,
    },
    {
        .choice = SimChoice::XPlane,
        .key = "xplane",
        .display_name = "X-Plane",
        .picker_label = "X-Plane",
        .short_name = "X-Plane",
        .settings = xplane_settings,
        .make = make_xplane_link,
    },
    {
        .choice = SimChoice::MsfsBridge,
        .key = "msfs-bridge",
        .display_name = "MSFS (through the bridge)",
        .picker_label = "MSFS (through the bridge)",
        .short_name = "the MSFS bridge",
        .settings = bridge_settings,
        .make = make_bridge_link,
        .reads = SimChoice::Msfs,
    },
};

bool is_automatic(const SimDescriptor& sim) {
  return sim.choice == SimChoice::Auto;
}

bool run_automatically(const SimDescriptor& sim) {
  return !is_automatic(sim) && sim.looked_for;
}

std::unique_ptr<SimLink> make_automatic_link(const LinkSettings& settings) {
  std::vector<std::unique_ptr<SimLink>> children;
  for (const SimDescriptor& sim : table) {
    if (run_automatically(sim)) children.push_back(sim.make(settings));
  }
  return std::make_unique<AutoLink>(std::move(children));
}

bool reads(const SimDescriptor& sim, LinkSetting setting) {
  return std::ranges::find(sim.settings, setting) != sim.settings.end();
}

}  // namespace

std::span<const SimDescriptor> sim_table() {
  return table;
}

const SimDescriptor& sim_descriptor(SimChoice choice) {
  const auto row = std::ranges::find(table, choice, &SimDescriptor::choice);
  if (row != std::end(table)) return *row;
  return *std::ranges::find_if(table, is_automatic);
}

std::string sim_name_for_key(std::string_view key) {
  // the bridge answers MSFS's key, and MSFS's own row names the simulator
  const auto row = std::ranges::find_if(
      table, [&](const SimDescriptor& sim) { return sim.key == key && !sim.reads && !is_automatic(sim); });
  return row != std::end(table) ? std::string(row->display_name) : std::string("The simulator");
}

bool sim_uses(SimChoice choice, LinkSetting setting) {
  const SimDescriptor& sim = sim_descriptor(choice);
  if (!is_automatic(sim)) return reads(sim, setting);
  return std::ranges::any_of(
      table, [&](const SimDescriptor& other) { return run_automatically(other) && reads(other, setting); });
}

std::string looking_for_text(std::span<const std::string_view> names) {
  std::string text = "Looking for ";
  for (std::size_t i = 0; i < names.size(); ++i) {
    if (i > 0) text += i + 1 == names.size() ? " or " : ", ";
    text += names[i];
  }
  return text + "…";
}

// Each simulator once, however many ways there are to read it; a way that is the
// only one looked for is named itself ("the MSFS bridge").
std::string automatic_looking_for_text() {
  std::vector<std::string_view> names;
  for (const SimDescriptor& sim : table) {
    if (!run_automatically(sim)) continue;
    const bool other_way = sim.reads && run_automatically(sim_descriptor(*sim.reads));
    const auto name = other_way ? sim_descriptor(*sim.reads).short_name : sim.short_name;
    if (std::ranges::find(names, name) == names.end()) names.push_back(name);
  }
  return looking_for_text(names);
}

}  // namespace pelmora
