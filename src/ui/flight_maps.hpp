// The map of the flight being tracked and of a flight of the logbook.
#pragma once

#include <imgui.h>

#include "ui/fonts.hpp"
#include "ui/model/logbook_model.hpp"
#include "ui/model/tracking_model.hpp"

namespace pelmora::ui {

// Whether the flight being tracked has anything for the map: a route or a position.
bool live_map_has_something(const TrackingModel& tracking);

void draw_live_map(const char* id, const TrackingModel& tracking, ImVec2 size, const UiFonts& fonts);

void draw_logbook_map(const LogbookModel& logbook, ImVec2 size, const UiFonts& fonts);

}  // namespace pelmora::ui
