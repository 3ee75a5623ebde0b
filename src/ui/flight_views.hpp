// The "Landing" and "Profile" views, for the flight being tracked and for a flight
// of the logbook.
#pragma once

#include <imgui.h>

#include <optional>
#include <vector>

#include "journal/plan_comparison.hpp"
#include "session/landing.hpp"
#include "session/touchdown_evidence.hpp"
#include "ui/fonts.hpp"
#include "ui/model/flight_profile.hpp"

namespace pelmora::ui {

// Vertical speed and load around the touchdowns, the scored one and each bounce
// marked, with the landing's figures beside (or above, where narrow).
void draw_landing_view(const TouchdownEvidence& evidence, const std::optional<Landing>& landing, ImVec2 size,
                       const UiFonts& fonts);

// Planned against flown: a figure per row, the planned, flown and difference
// columns right-aligned under their headings, `width` at most.
void draw_plan_table(const std::vector<PlanRow>& rows, float width);

// Altitude and ground speed over the flight, the phases as bands, block off and
// on, take-off and touchdown marked, and where Pelmora wasn't running shaded.
void draw_profile_view(const FlightProfile& profile, ImVec2 size);

}  // namespace pelmora::ui
