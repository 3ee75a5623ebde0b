// Reading pelmora-cli's command line into a plan and link settings.
#pragma once

#include <cstdint>
#include <expected>
#include <filesystem>
#include <map>
#include <optional>
#include <span>
#include <string>
#include <string_view>

#include "api/ofp_plan.hpp"
#include "api/records.hpp"
#include "api/simbrief_client.hpp"
#include "journal/track_export.hpp"
#include "sim/sim_choice.hpp"
#include "sim/sim_table.hpp"

namespace pelmora {

// --sim lists the keys of the simulator table, in its order; a simulator added
// later is offered by a line of --help of its own (below), so the usage that
// scripts and pilots already know stays as it was.
inline constexpr std::string_view cli_usage =
    "Usage: pelmora-cli --site URL --key API_KEY --dep ICAO --arr ICAO [--aircraft NAME] "
    "[--pax N | --cargo KG] [--flight NUM] [--minutes N] [--sim auto|msfs|xplane] "
    "[--xplane-host HOST] [--xplane-port PORT]\n"
    "       pelmora-cli --site URL --key API_KEY --resume [--sim auto|msfs|xplane] [--xplane-host HOST] "
    "[--xplane-port PORT]\n"
    "       pelmora-cli --export FLIGHT_ID --format gpx|kml --out FILE\n"
    "--key-file FILE instead of --key API_KEY reads the key from the file's first line, out of the process "
    "list.";

// --help's line after the usage, for the simulators the usage doesn't list.
inline constexpr std::string_view cli_more_simulators =
    "MSFS through pelmora-msfs-bridge.exe: --sim msfs-bridge [--bridge-host HOST] [--bridge-port PORT] "
    "[--bridge-code CODE]";

// --help's line for a flight planned on SimBrief, after the simulators' line.
inline constexpr std::string_view cli_simbrief_line =
    "A flight planned on SimBrief: --simbrief USER [--simbrief-url URL] in place of --dep and --arr fills "
    "the "
    "plan from the latest OFP of USER (a Navigraph alias or SimBrief pilot ID); plan options given as well "
    "win "
    "over it.";

// --export: a flight of the logbook written to a file; the site isn't asked.
struct ExportOptions {
  std::int32_t flight_id = 0;  // the site's number, as the logbook shows it
  TrackFormat format = TrackFormat::Gpx;
  std::filesystem::path out;
};

// The line above the usage in --help's answer.
inline constexpr std::string_view cli_purpose =
    "pelmora-cli tracks one flight from X-Plane or Microsoft Flight Simulator and files its report "
    "with your virtual airline's website.";

// --help and --version are answered at once, whatever else is on the line; help
// wins when both are asked for.
enum class CliInfo { none, help, version };
CliInfo requested_info(std::span<const std::string> args);

struct CliOptions {
  std::string site;
  std::string key;
  // --key-file: where to read the key, so that it stays out of the process list.
  std::optional<std::string> key_file;
  // Both --key and --key-file were given; only one of them may be.
  bool key_twice = false;
  FlightPlan plan;
  // --resume: carry on the newest unfinished flight of the journal; there is no plan.
  bool resume = false;
  // Without --sim, the X-Plane link (the desktop program starts with the automatic choice).
  std::string sim_key{sim_choice_key(SimChoice::XPlane)};
  // Blank: this computer, or an X-Plane that announces itself on the network.
  std::string xplane_host;
  std::uint16_t xplane_port = default_xplane_port;
  // Where pelmora-msfs-bridge.exe runs and the port it sends to.
  std::string bridge_host{default_bridge_host};
  std::uint16_t bridge_port = default_bridge_port;
  // The pairing code a bridge on another computer shows; given on this computer,
  // its datagrams must carry it too.
  std::string bridge_code;
  std::optional<ExportOptions> export_track;
  // --simbrief: whose latest OFP fills what the plan options leave out, and where
  // SimBrief's fetcher answers (its own address unless a test points elsewhere).
  std::optional<std::string> simbrief_user;
  std::string simbrief_url{default_simbrief_url};
  OfpFields from_ofp;
};

// "--name value" pairs: a following argument is the value when it is shorter than
// two characters or does not start with "--"; repeated names keep the last value.
std::map<std::string, std::string> read_option_values(std::span<const std::string> args);

// nullopt when one of --site, --key (or --key-file), --dep or --arr is missing
// (empty counts as given); with --resume or --simbrief, --dep and --arr are not
// needed. --export needs none of them, but a flight number, a known --format and an
// --out file.
std::optional<CliOptions> read_cli_options(std::span<const std::string> args);

// The key in the first line of the file, white space around it removed; otherwise a
// one-line text for the pilot saying why there is none.
std::expected<std::string, std::string> read_key_file(const std::string& file);

// Optional sign and decimal digits only; "-" only where the type is signed.
std::optional<std::int32_t> parse_i32(std::string_view text);
std::optional<std::uint16_t> parse_u16(std::string_view text);

}  // namespace pelmora
