// One row of the flight list: route, arrival name, aircraft line and where the
// aircraft is, placed so that no text covers another at any width of the list,
// and coloured so that each stays readable on the row's highlight.
#pragma once

#include "api/records.hpp"
#include "ui/fonts.hpp"

namespace pelmora::ui {

// Height of the row at this width; narrow lists give a row more lines.
float flight_row_height(const Assignment& a, float width, const UiFonts& fonts);

// Draws the row at the cursor, `width` wide; true when it was clicked.
bool draw_flight_row(const Assignment& a, int id, bool selected, float width, const UiFonts& fonts);

}  // namespace pelmora::ui
