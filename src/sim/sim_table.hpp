// Every simulator the program can read, one row each: the choice, its texts, the
// settings its link reads and how the link is made. The choice's keys and labels,
// the desktop picker, the command line's --sim and the automatic choice all come
// from here, so a new simulator is one row (plus its link).
#pragma once

#include <cstdint>
#include <filesystem>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>

#include "sim/bridge/bridge_wire.hpp"
#include "sim/sim_choice.hpp"
#include "sim/sim_link.hpp"

namespace pelmora {

inline constexpr std::string_view default_xplane_host = "127.0.0.1";
inline constexpr std::uint16_t default_xplane_port = 49000;

// What the links are built from besides the choice, wherever it is kept (the
// settings file, the command line).
struct LinkSettings {
  std::string xplane_host{default_xplane_host};
  std::uint16_t xplane_port = default_xplane_port;
  std::string bridge_host{default_bridge_host};
  std::uint16_t bridge_port = default_bridge_port;
  // the pairing code the bridge shows; blank for a bridge on this computer
  std::string bridge_code{};
  // where the X-Plane link notes its subscription while it runs (the program's
  // state folder), so one a killed run left is cancelled later; blank: nowhere
  std::filesystem::path state_folder{};
};

// A field of LinkSettings, named so a row can say which ones its link reads.
enum class LinkSetting { XPlaneHost, XPlanePort, BridgeHost, BridgePort };

struct SimDescriptor {
  SimChoice choice;
  // Stored in the settings, given to --sim, answered by the link's `key` (unless
  // it `reads` another row's simulator).
  std::string_view key;
  // The link's `display_name`, also in the automatic choice's "Using {name}.".
  std::string_view display_name;
  std::string_view picker_label;
  // How the automatic choice names it while looking ("Looking for MSFS or X-Plane…").
  std::string_view short_name;
  std::span<const LinkSetting> settings;
  std::unique_ptr<SimLink> (*make)(const LinkSettings&);
  // The row of the simulator this link reads when that is another's: the bridge
  // reads MSFS, so its link answers MSFS's key and looking for it is looking for MSFS.
  std::optional<SimChoice> reads = std::nullopt;
  // Whether the automatic choice runs this link here.
  bool looked_for = true;
};

// In the desktop picker's order; the automatic choice comes first and runs every
// other row, in this order.
std::span<const SimDescriptor> sim_table();

// The row of `choice`; the automatic choice's row for a value without one.
const SimDescriptor& sim_descriptor(SimChoice choice);

// The name of the simulator a link's `key` stands for ("X-Plane", "Microsoft Flight
// Simulator"), for texts that say what the simulator did; "The simulator" for a key
// no row answers (an automatic link that chose none).
std::string sim_name_for_key(std::string_view key);

// Whether the link built for `choice` reads `setting`; the automatic choice reads
// what any of its links reads.
bool sim_uses(SimChoice choice, LinkSetting setting);

// "Looking for A…", "Looking for A or B…", "Looking for A, B or C…".
std::string looking_for_text(std::span<const std::string_view> names);

// The automatic choice's first status text, naming every simulator it looks for.
std::string automatic_looking_for_text();

}  // namespace pelmora
