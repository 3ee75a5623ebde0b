// pelmora-xplane-standin: stands in for X-Plane on 127.0.0.1 and flies a scripted
// flight for whoever subscribes to its datarefs, so a whole flight can be tracked on
// one machine without a simulator.
//
//   pelmora-xplane-standin [--port N] [--send-port N | --reply-from-listen-port]
//                          [--refuse-incoming] [--beacon-to PORT] [--profile demo|quick|twin]
//                          [--hold-parked S] [--cruise S] [--headwind KT] [--replay AT,FOR]
//                          [--parked-at LAT,LON[,ELEV_FT[,HDG]] | --flying-at LAT,LON,ALT_FT,HDG,KT]
//                          [--hold-at POINT,... --holds FOLDER]
//
// Prints one line, "X-Plane stand-in listening on 127.0.0.1:{port}", then serves
// until interrupted; its progress goes to standard error.
#include <atomic>
#include <charconv>
#include <cmath>
#include <csignal>
#include <cstdio>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "holds/hold_folder.hpp"
#include "xplane/flight_script.hpp"
#include "xplane/standin_server.hpp"
#include "xplane/xplane_peer.hpp"

namespace {

using namespace pelmora::tools;

// Set from the signal handler; a lock-free atomic is safe there.
std::atomic<bool> stop_requested{false};

// Does nothing but raise the flag. StandinServer::run reads it at the top of each pass, so the
// program leaves through main's normal return once the current wait for a request is over.
void request_stop(int) {
  stop_requested.store(true);
}

// The defaults are what a run without arguments gets. Cruise and headwind stay apart from the
// profile until all arguments are read, because --profile replaces the whole profile and would
// wipe out values already written into it.
struct Options {
  std::uint16_t port = 49000;
  std::uint16_t send_port = 0;
  ReplyFrom reply_from = ReplyFrom::OwnSendPort;
  StandinOptions serving;
  FlightProfile profile = demo_profile();
  // Goes into the scripted flight alone; a parked or flying start does not use it.
  double hold_parked_s = 5.0;
  std::optional<double> cruise_s;
  std::optional<double> headwind_kts;
  std::vector<HoldPoint> hold_at;
  // Needed as soon as hold_at names a point; a folder without hold points is accepted and holds
  // nothing.
  std::optional<std::string> holds;
  // X-Plane started again with the aircraft elsewhere, instead of the profile's flight.
  std::optional<StandingStart> parked_at;
  std::optional<FlyingStart> flying_at;
};

// The whole text must be the number: "12s", an empty text and a value outside T's range, such as
// 70000 for a port, all fail. On failure `out` may already have been written, as "12s" stores 12,
// so callers must drop it.
template <typename T>
bool parse_number(std::string_view text, T& out) {
  const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), out);
  return ec == std::errc{} && end == text.data() + text.size();
}

// How long a flying start flies straight and level; longer than any test waits.
constexpr double flying_start_s = 3600.0;

// "51.47,-0.45,83": numbers separated by commas, as many as `least` to `most`.
std::optional<std::vector<double>> numbers(std::string_view text, std::size_t least, std::size_t most) {
  std::vector<double> out;
  while (true) {
    const auto comma = text.find(',');
    double value = 0.0;
    // from_chars reads "inf" and "nan" as doubles, so finiteness needs its own test. An empty
    // piece, as in "1,,2" or after a trailing comma, fails to parse and refuses the whole list.
    if (!parse_number(text.substr(0, comma), value) || !std::isfinite(value)) return std::nullopt;
    out.push_back(value);
    if (comma == std::string_view::npos) break;
    text.remove_prefix(comma + 1);
  }
  // The count is checked after the last piece, so callers can index up to `least` values without
  // asking and must look at size() for the rest.
  if (out.size() < least || out.size() > most) return std::nullopt;
  return out;
}

bool on_the_earth(double lat, double lon) {
  return std::abs(lat) <= 90.0 && std::abs(lon) <= 180.0;
}

// Takes the arguments from left to right, a repeated option overwriting the earlier one. Any
// unknown option, missing value or value out of range gives nullopt, which main answers with the
// usage text.
std::optional<Options> parse_options(int argc, char** argv) {
  Options options;
  for (int i = 1; i < argc; ++i) {
    const std::string_view arg = argv[i];
    if (arg == "--reply-from-listen-port") {
      options.reply_from = ReplyFrom::ListeningPort;
      continue;
    }
    if (arg == "--refuse-incoming") {
      options.serving.accept_incoming = false;
      continue;
    }
    // The two options without a value have gone on to the next argument by now, so whatever gets
    // here needs one. The next argument is taken as that value even if it starts with dashes.
    if (i + 1 >= argc) return std::nullopt;
    const std::string_view value = argv[++i];
    if (arg == "--port") {
      // The 16-bit type sets the upper limit of 65535; 0 passes, as it asks for any free port.
      if (!parse_number(value, options.port)) return std::nullopt;
    } else if (arg == "--send-port") {
      if (!parse_number(value, options.send_port)) return std::nullopt;
    } else if (arg == "--beacon-to") {
      std::uint16_t port = 0;
      // Unlike the ports above, 0 is refused here: the beacon needs a real port to go to.
      if (!parse_number(value, port) || port == 0) return std::nullopt;
      options.serving.beacon_to = pelmora::Ipv4Endpoint{{127, 0, 0, 1}, port};
    } else if (arg == "--profile") {
      auto profile = profile_named(value);
      if (!profile) return std::nullopt;
      options.profile = *profile;
    } else if (arg == "--cruise") {
      // A longer level stretch, for a test that needs the aircraft in the air a while.
      double cruise_s = 0.0;
      // Written as !(x >= 0) rather than x < 0 because "nan" parses as a number and compares false
      // with everything; this form refuses it. The upper limit of one day also keeps out "inf".
      if (!parse_number(value, cruise_s) || !(cruise_s >= 0.0) || cruise_s > 86400.0) return std::nullopt;
      options.cruise_s = cruise_s;
    } else if (arg == "--headwind") {
      // Faster through the air than the airline allows low down, for a test of its
      // warnings, while the flight still ends where it always does.
      double kts = 0.0;
      if (!parse_number(value, kts) || !(kts >= 0.0) || kts > 400.0) return std::nullopt;
      options.headwind_kts = kts;
    } else if (arg == "--replay") {
      const auto at_for = numbers(value, 2, 2);
      // The start may be 0 but the length must be above it: "30,10" shows ten seconds of replay
      // once the flight has reached 30 s.
      if (!at_for || (*at_for)[0] < 0.0 || !((*at_for)[1] > 0.0)) return std::nullopt;
      options.serving.replay = ReplayAt{.at_s = (*at_for)[0], .for_s = (*at_for)[1]};
    } else if (arg == "--parked-at") {
      const auto n = numbers(value, 2, 4);
      if (!n || !on_the_earth((*n)[0], (*n)[1])) return std::nullopt;
      // Elevation and heading are told apart by position, so a heading can't be given without an
      // elevation; what is left out becomes 0.
      options.parked_at = StandingStart{.where = {(*n)[0], (*n)[1]},
                                        .elevation_ft = n->size() > 2 ? (*n)[2] : 0.0,
                                        .heading_deg = n->size() > 3 ? (*n)[3] : 0.0};
    } else if (arg == "--flying-at") {
      const auto n = numbers(value, 5, 5);
      // All five numbers are required, and the speed must be above zero. Altitude and heading may
      // be any finite number here.
      if (!n || !on_the_earth((*n)[0], (*n)[1]) || !((*n)[4] > 0.0)) return std::nullopt;
      options.flying_at = FlyingStart{
          .where = {(*n)[0], (*n)[1]}, .alt_ft = (*n)[2], .heading_deg = (*n)[3], .gs_kts = (*n)[4]};
    } else if (arg == "--hold-at") {
      auto points = hold_points_from(value);
      if (!points) return std::nullopt;
      options.hold_at = std::move(*points);
    } else if (arg == "--holds") {
      if (value.empty()) return std::nullopt;
      options.holds = std::string(value);
    } else if (arg == "--hold-parked") {
      // Parses straight into the options; that is harmless because a failure throws the whole set
      // away.
      if (!parse_number(value, options.hold_parked_s) || !(options.hold_parked_s >= 0.0) ||
          options.hold_parked_s > 86400.0) {
        return std::nullopt;
      }
    } else {
      return std::nullopt;
    }
  }
  // a hold nobody can release would keep the flight for good
  if (!options.hold_at.empty() && !options.holds) return std::nullopt;
  // Applied after the loop so the order of arguments doesn't matter: "--cruise 600 --profile
  // quick" gives the quick profile with at least 600 s of cruise, just as the other way round.
  if (options.cruise_s) options.profile.min_cruise_s = *options.cruise_s;
  if (options.headwind_kts) options.profile.headwind_kts = *options.headwind_kts;
  // Both replace the scripted flight, and main would take the parked start without a word if it
  // got the two together.
  if (options.parked_at && options.flying_at) return std::nullopt;
  return options;
}

}  // namespace

int main(int argc, char** argv) {
  // first thing, so an early interrupt is not lost while the script is worked out
  std::signal(SIGINT, request_stop);
  std::signal(SIGTERM, request_stop);

  const auto options = parse_options(argc, argv);
  // Exit code 2 means the arguments were wrong; 1, further down, means the port could not be
  // opened.
  if (!options) {
    std::fprintf(
        stderr,
        "usage: pelmora-xplane-standin [--port N] [--send-port N | --reply-from-listen-port]\n"
        "                              [--refuse-incoming] [--beacon-to PORT] [--profile demo|quick|twin]\n"
        "                              [--hold-parked S] [--cruise S] [--headwind KT] [--replay AT,FOR]\n"
        "                              [--parked-at LAT,LON[,ELEV_FT[,HDG]] | --flying-at "
        "LAT,LON,ALT_FT,HDG,KT]\n"
        "                              [--hold-at POINT,... --holds FOLDER]\n"
        "  --port                    UDP port on 127.0.0.1 that takes requests, 0 for any free\n"
        "                            one (default 49000)\n"
        "  --send-port               port the replies leave from, as X-Plane's own send port\n"
        "                            (X-Plane's default is 49001); 0 for any free one (default)\n"
        "  --reply-from-listen-port  answer from the port that takes the requests instead\n"
        "  --refuse-incoming         answer nothing, as X-Plane 12 set not to accept\n"
        "                            incoming connections\n"
        "  --beacon-to               send X-Plane's beacon once a second to this port of\n"
        "                            127.0.0.1 (X-Plane multicasts it to 239.255.1.1:49707;\n"
        "                            Pelmora follows only a beacon sent to that group)\n"
        "  --profile                 demo: Heathrow to Northolt, about 3.5 minutes (default);\n"
        "                            quick: the shortest complete flight, about 80 seconds;\n"
        "                            twin: the quick flight in a twin that taxis in on one\n"
        "                            engine and holds 3 s on the way\n"
        "  --hold-parked             seconds parked at the stand before pushback (default 5)\n"
        "  --cruise                  seconds of level flight at the least (default: the profile's)\n"
        "  --headwind                a wind on the nose in the air, in knots: the indicated\n"
        "                            airspeed reads that much above the ground speed\n"
        "  --replay                  at AT seconds of the flight, show X-Plane's replay of it\n"
        "                            from the start for FOR seconds, then fly on\n"
        "  --parked-at               no flight: the aircraft stands at this place with the\n"
        "                            brake set and the engines off, as X-Plane started again\n"
        "                            at a gate\n"
        "  --flying-at               no flight: the aircraft flies straight and level from\n"
        "                            here, as X-Plane started again in the air\n"
        "  --hold-at                 hold the flight at these points until released: parked,\n"
        "                            cruise, final, landed, arrived (the aircraft stays as it\n"
        "                            was there, standing still on the ground)\n"
        "  --holds                   the folder of the holds: \"reached POINT\" is added to its\n"
        "                            file status, and the file release-POINT lets the flight on\n");
    return 2;
  }

  auto peer = XPlanePeer::open(options->port, options->reply_from, options->send_port);
  if (!peer) {
    std::fprintf(stderr, "Can't open 127.0.0.1:%u: %s\n", static_cast<unsigned>(options->port),
                 peer.error().text().c_str());
    return 1;
  }
  // The profile goes into all three kinds of script, so the cruise and headwind set above travel
  // with it whichever start is chosen.
  FlightScript script = options->parked_at ? FlightScript::parked_at(options->profile, *options->parked_at)
                        : options->flying_at
                            ? FlightScript::flying_at(options->profile, *options->flying_at, flying_start_s)
                            : FlightScript(options->profile, options->hold_parked_s);
  // Goes to standard error, because standard output carries just the one line a caller waits for.
  std::fprintf(stderr, "Flight \"%s\": %.0f s from the first subscription to block on.\n",
               std::string(options->profile.name).c_str(), script.duration_s());
  StandinOptions serving = options->serving;
  // Must outlive the server: the release callback and the event callback both hold a reference to
  // it. Declared before the server, it is destroyed after it.
  std::optional<HoldFolder> holds;
  if (options->holds) {
    holds.emplace(*options->holds);
    // Copied only together with the release callback, so a server with hold points has something
    // to ask. parse_options has already refused hold points without a folder.
    serving.hold_at = options->hold_at;
    // Asked again at each reply that falls due while the flight is held, so a release file is
    // noticed within about one reply interval.
    serving.released = [&holds](HoldPoint point) { return holds->released(hold_point_name(point)); };
  }
  StandinServer server(std::move(*peer), std::move(script), {}, std::move(serving));

  // The port comes from the server and not from the options, where it may be 0 for any free one.
  std::printf("X-Plane stand-in listening on 127.0.0.1:%u\n", static_cast<unsigned>(server.port()));
  std::fflush(stdout);
  std::fprintf(stderr, "Replies leave from 127.0.0.1:%u%s.\n", static_cast<unsigned>(server.send_port()),
               options->serving.accept_incoming ? "" : ", but incoming connections are refused");

  // Blocks until the stop flag is raised. The callback runs on this same thread, between replies,
  // so slow work in it would delay them.
  server.run(stop_requested, [&holds](const StandinEvent& event) {
    std::fprintf(stderr, "%s\n", event_text(event).c_str());
    // The server reports Held before it first asks for the release, so the folder notes the point
    // as reached even when the release is already there.
    if (event.kind == StandinEvent::Kind::Held && holds) holds->report_reached(hold_point_name(event.hold));
  });
  return 0;
}
