// A logbook flight's track as a file other programs open: GPX 1.1 or KML 2.2,
// every point with its time and its altitude in metres.
#pragma once

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

#include "journal/logbook.hpp"

namespace pelmora {

enum class TrackFormat { Gpx, Kml };

// "gpx" or "kml", as the pilot types it.
std::optional<TrackFormat> track_format_named(std::string_view name);

// The whole document. Points without a position are left out; the route's airports
// are waypoints when their coordinates are known.
std::string track_gpx(const LogbookFlight& flight);
std::string track_kml(const LogbookFlight& flight);
std::string track_document(const LogbookFlight& flight, TrackFormat format);

// Writes the document into the named file (through a link, keeping the file's mode,
// owner and other names; into a device or a pipe as it is) so that a failure leaves
// any earlier file as it was; nullopt on success, else what stood in the way.
std::optional<std::string> export_track(const LogbookFlight& flight, TrackFormat format,
                                        const std::filesystem::path& file);

// "2026-05-01T12:30:05Z".
std::string utc_iso8601(std::int64_t epoch_seconds);

}  // namespace pelmora
