// Where a frame put the things a pilot must be able to see and read: the tracking
// buttons, the rows of the flight list and the texts in them. The panels report
// them to the probe a test hangs on the toolkit's io.UserData; the program hangs
// none, and then reporting costs a pointer check.
#pragma once

#include <imgui.h>

#include <string>
#include <string_view>
#include <vector>

namespace pelmora::ui {

// Field: a field, labelled with the text it shows. Choice: a radio button or a
// check box, labelled with its caption.
// AxisLabel: a label along a chart's axis, labelled "{chart}|value|{text}" or
// "{chart}|time|{text}".
enum class LaidOutKind {
  Button,
  Row,
  RowText,
  Chart,
  ChartReadout,
  Map,
  StripText,
  // A text of the "Now" box, with its colour.
  NowText,
  Field,
  Choice,
  AxisLabel
};

struct LaidOut {
  LaidOutKind kind;
  std::string label;
  ImVec2 min;
  ImVec2 max;
  // The part of the window that shows anything, where the item was drawn.
  ImVec2 clip_min;
  ImVec2 clip_max;
  // Texts only: their colour and the opaque colour behind them.
  ImVec4 colour{};
  ImVec4 background{};
};

struct LayoutProbe {
  std::vector<LaidOut> items;
};

// Reports an item drawn at [min, max] in the current window.
void report_layout(LaidOutKind kind, std::string_view label, ImVec2 min, ImVec2 max);
void report_text(std::string_view text, ImVec2 min, ImVec2 max, ImVec4 colour, ImVec4 background,
                 LaidOutKind kind = LaidOutKind::RowText);
// Reports the item just drawn.
void report_last_item(LaidOutKind kind, std::string_view label);

}  // namespace pelmora::ui
