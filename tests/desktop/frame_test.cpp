// Whole frames of the window drawn with an ImGui context and no window: every panel
// in every state it can be in (ImGui asserts on layout mistakes, which ends the
// test), where the frame put the buttons and the rows of the flight list, and
// clicks and typing fed through the toolkit's input fields. A picture of each state
// of the window is kept in build/screenshots/frames.
#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <imgui.h>
#include <imgui_internal.h>

#include <algorithm>
#include <chrono>
#include <functional>
#include <initializer_list>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "core/text.hpp"
#include "ui/model/flight_form.hpp"
#include "ui/model/flight_picker.hpp"

#include "desktop_fixture.hpp"
#include "frame_context.hpp"
#include "frame_picture.hpp"
#include "platform/local_time.hpp"
#include "ui/draw_fingerprint.hpp"
#include "ui/fonts.hpp"
#include "ui/frame.hpp"
#include "ui/keyboard.hpp"
#include "ui/layout_probe.hpp"
#include "ui/theme.hpp"
#include "ui/widgets.hpp"

namespace pelmora::test {
namespace {

using ::testing::ElementsAre;

// These are indexes into ImGui's KeysDown array, which SetUp ties to ImGui's named keys through
// KeyMap. They start at 256 so that letter keys can use their character codes as indexes; a new
// key needs a number of its own, clear of the 300s that the keyboard tests hand out.
constexpr int escape_key = 256;
constexpr int backspace_key = 257;
constexpr int end_key = 258;
constexpr int enter_key = 259;
constexpr int tab_key = 260;

// Declared ahead of its definition because expect_buttons_in_view, inside the fixture class, needs
// it.
bool inside(ImVec2 min, ImVec2 max, ImVec2 outer_min, ImVec2 outer_max);

// A flight the form can start: from Heathrow to Northolt.
void fill_form(DesktopApp& app) {
  // Written straight into the model and not typed, so what the fields do themselves, such as
  // upper-casing and loading the fleet when From is left, isn't set off here.
  app.form.from = "EGLL";
  app.form.to = "EGWU";
  app.form.aircraft = "A320";
  app.form.load = 90;
}

// The tests share one pattern: put a state into a DesktopApp, run a few frames, then read what the
// last frame reported in laid_out or in ImGui's own context. Input goes in through ImGuiIO and
// takes effect at the next frame, so a change to the app or the pointer shows nowhere until
// frame() has run. The ImGui context outlives the app: a test that makes several apps in a loop
// carries scroll positions, popups and the pointer from one to the next.
class FrameTest : public ::testing::Test, protected FrameContext {
 protected:
  // Works on the current ImGui context, so it has to run again whenever that context is set up
  // anew, as KeyboardFrameTest's fresh_window does. Starting in the light style here keeps a test
  // that ended in the dark one from colouring the next.
  void SetUp() override {
    ImGuiIO& io = ImGui::GetIO();
    // Some tests click at (5, 755) to take the focus from a field. That point lies just inside
    // this height, so a lower window here would put those clicks outside it.
    io.DisplaySize = ImVec2(940, 760);
    // Without an entry in KeyMap ImGui doesn't know which index stands for Escape, Backspace and
    // the rest, and press() would have no effect on its fields and dialogs.
    io.KeyMap[ImGuiKey_Escape] = escape_key;
    io.KeyMap[ImGuiKey_Backspace] = backspace_key;
    io.KeyMap[ImGuiKey_End] = end_key;
    io.KeyMap[ImGuiKey_Enter] = enter_key;
    io.KeyMap[ImGuiKey_Tab] = tab_key;
    ui::apply_style(false, 1.0f);
  }

  // One frame as the shell runs it; true when the window would close.
  bool frame(DesktopApp& app, bool close_requested = false) {
    // The probe gathers items as they are drawn. Emptying it first means it describes just this
    // frame; otherwise a lookup by caption could return where a button stood some frames ago.
    laid_out.items.clear();
    ImGui::NewFrame();
    const bool closing = ui::run_frame(app, fonts, close_requested);
    // Ends the frame and builds the draw data that paint() and draw_fingerprint() read afterwards.
    // It has to follow each NewFrame, even when the window is about to close, since ImGui asserts
    // on a frame that was never ended.
    ImGui::Render();
    return closing;
  }
  // ImGui sizes windows and scroll ranges from the contents of the frame before, and a popup
  // opened in one frame may first settle in the next. Three frames let a changed state reach its
  // final layout before a test measures it.
  void frames(DesktopApp& app, int n = 3) {
    for (int i = 0; i < n; ++i) frame(app);
  }

  // Matches a part of the name because ImGui builds a child window's name from its parent's name,
  // its own and a hash, and because a dialog's title stands before its "###" part. Windows not
  // drawn in the last frame are passed over. A nested child's name can contain its parent's too;
  // the first match wins. Null when nothing matches.
  static ImGuiWindow* window_named(std::string_view part) {
    for (ImGuiWindow* w : GImGui->Windows) {
      if (w->Active && std::string_view(w->Name).find(part) != std::string_view::npos) return w;
    }
    return nullptr;
  }
  // The id of a widget inside `window`, through the ids pushed on the way.
  static ImGuiID id_in(const ImGuiWindow* window, std::initializer_list<const char*> path) {
    // Repeats ImGui's id stack: the window's id seeds the hash of the first part, and each result
    // seeds the next. For {"Flight", "##from"} that is "Flight" hashed with the window's id, then
    // "##from" hashed with that. The parts must be those the drawing code pushes, in the same
    // order, and `window` must not be null.
    ImGuiID id = window->ID;
    for (const char* part : path) id = ImHashStr(part, 0, id);
    return id;
  }

  // Moves the pointer over `rect` until the widget `id` is hovered.
  std::optional<ImVec2> find(DesktopApp& app, ImGuiID id, ImRect rect) {
    // Points lie 4 pixels apart downwards and 24 across, with a whole frame run for each, so a
    // widget narrower than 24 pixels could slip between two columns. The scan goes row by row from
    // the top left, so the point returned is near the widget's top left corner, not its middle.
    constexpr float step = 4.0f;
    for (float y = rect.Min.y + 1; y < rect.Max.y; y += step) {
      for (float x = rect.Min.x + 1; x < rect.Max.x; x += step * 6) {
        ImGui::GetIO().MousePos = ImVec2(x, y);
        frame(app);
        // ImGui works out the hovered widget while the frame is drawn, so this can be read only
        // after the frame. A widget that is scrolled away or lies behind a modal dialog is not
        // hovered and so isn't found. On success the pointer stays where it is.
        if (GImGui->HoveredId == id) return ImVec2(x, y);
      }
    }
    return std::nullopt;
  }
  void click(DesktopApp& app, ImVec2 at) {
    ImGuiIO& io = ImGui::GetIO();
    io.MousePos = at;
    // The pointer needs a frame at the new place before the button goes down, so that the widget
    // under it is already hovered. Press and release then get a frame each, as ImGui samples the
    // button once per frame, and the last frame draws what the click changed.
    frame(app);
    io.MouseDown[0] = true;
    frame(app);
    io.MouseDown[0] = false;
    frame(app);
    frame(app);
  }
  // Runs frames, which drain the jobs' messages, until `done` holds: a job's answer
  // may arrive in any frame, so tests wait for its effect instead of a set frame.
  template <typename Done>
  bool settle(DesktopApp& app, Done done) {
    // `done` is asked before the first frame, so a condition that already holds costs nothing.
    // Each further round runs one frame and sleeps a millisecond, which leaves the job's thread
    // time to work. False means that the time ran out, and callers assert on it.
    const auto deadline = std::chrono::steady_clock::now() + answer_limit;
    while (!done()) {
      if (std::chrono::steady_clock::now() > deadline) return false;
      frame(app);
      std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    return true;
  }
  // ImGui hands queued characters to the field being edited and drops them at the end of the
  // frame, so a field must already have the focus. Two frames take the text in and draw its
  // effect.
  void type(DesktopApp& app, const char* text) {
    ImGui::GetIO().AddInputCharactersUTF8(text);
    frames(app, 2);
  }
  // The key is down for exactly one frame, which ImGui counts as one press with no repeat. The
  // frames after the release let the result be drawn.
  void press(DesktopApp& app, int key) {
    ImGui::GetIO().KeysDown[key] = true;
    frame(app);
    ImGui::GetIO().KeysDown[key] = false;
    frames(app, 2);
  }
  void press_escape(DesktopApp& app) { press(app, escape_key); }
  // Clicks a field, goes to the end of its text and rubs out `n` characters.
  void clear_field(DesktopApp& app, ImVec2 at, int n) {
    // The click may put the caret anywhere in the text, so End comes first. More backspaces than
    // characters do no harm: six clear a port of up to five digits.
    click(app, at);
    press(app, end_key);
    for (int i = 0; i < n; ++i) press(app, backspace_key);
  }
  // The middle of a tracking button, where the last frame put it.
  ImVec2 button(DesktopApp& app, std::string_view caption) {
    // Runs frames first so that the place belongs to the present state and not to one drawn before
    // the last change. The first button with exactly this caption is taken, spaces included, as in
    // "  Start tracking  ".
    frames(app, 2);
    for (const auto& item : laid_out.items) {
      if (item.kind == ui::LaidOutKind::Button && item.label == caption)
        return ImVec2((item.min.x + item.max.x) / 2, (item.min.y + item.max.y) / 2);
    }
    // Marks the test as failed but lets it go on, and the (0, 0) returned sends a following click
    // into the window's corner.
    ADD_FAILURE() << "no button " << caption;
    return ImVec2(0, 0);
  }
  // Returns copies in the order they were drawn. A test can hold on to them while later frames
  // empty the probe, and can rely on the order, for instance on the load being the first field of
  // the form.
  std::vector<ui::LaidOut> laid_out_as(ui::LaidOutKind kind) const {
    std::vector<ui::LaidOut> items;
    for (const auto& item : laid_out.items) {
      if (item.kind == kind) items.push_back(item);
    }
    return items;
  }
  // Each button drawn in the last frame, unscrolled and inside a window of `size`.
  void expect_buttons_in_view(const std::vector<std::string_view>& captions, ImVec2 size) const {
    // Captions are compared whole. Two checks are needed: the clip rectangle catches a button
    // scrolled or cut off inside its own panel, the window's size one that lies beyond the edge. A
    // missing button ends this helper, though not the test that called it.
    const auto buttons = laid_out_as(ui::LaidOutKind::Button);
    for (const std::string_view caption : captions) {
      SCOPED_TRACE(caption);
      const auto b = std::ranges::find_if(buttons, [&](const ui::LaidOut& x) { return x.label == caption; });
      ASSERT_NE(b, buttons.end());
      EXPECT_TRUE(inside(b->min, b->max, b->clip_min, b->clip_max)) << "scrolled or cut off";
      EXPECT_TRUE(inside(b->min, b->max, ImVec2(0, 0), size)) << "outside the window";
    }
  }
  ImVec2 find_in_left(DesktopApp& app, std::initializer_list<const char*> path) {
    // The left column has to be drawn before its window and its widgets' ids exist. A search that
    // fails is recorded and gives (0, 0), so the caller goes on and its later checks fail as well.
    frames(app, 2);
    ImGuiWindow* left = window_named("##left");
    EXPECT_NE(left, nullptr);
    const auto at = find(app, id_in(left, path), left->Rect());
    EXPECT_TRUE(at) << "widget not found";
    return at.value_or(ImVec2(0, 0));
  }
};

// 29 flights that mix what a row can hold: a very long arrival name and an empty one, a ticket to
// buy, a military cargo flight without passengers, and a flight without a rank. The flights made
// with a last argument of false leave from elsewhere.
AssignmentList busy_day() {
  Assignment a1 = flight(1, "EGLL", "LFPG", "First Officer");
  a1.arr_name = "Paris Charles de Gaulle, a name long enough to reach the right-hand part of the row";
  Assignment a2 = flight(2, "EGKK", "EDDF", "First Officer", false);
  a2.away_nm = 22;
  a2.fare = 1500;
  a2.arr_name = "";
  Assignment a3 = flight(3, "EGLL", "EHAM", "Captain");
  a3.military = true;
  a3.pax = 0;
  a3.cargo_kg = 15000;
  Assignment a4 = flight(4, "EGSS", "LEMD", "First Officer", false);
  Assignment a5 = flight(5, "EGLL", "KJFK", "");
  std::vector<Assignment> list{a1, a2, a3, a4, a5};
  // Ids 6 to 29 are the long tail that makes the list scroll. Each third of them (6, 9, 12 and so
  // on) is not at the pilot's airport.
  for (int i = 6; i < 30; ++i) list.push_back(flight(i, "EGLL", "LIRF", "Cadet", i % 3 != 0));
  return AssignmentList{.day = "2026-03-01", .location = "EGLL", .assignments = list};
}

TEST_F(FrameTest, DrawsEveryPanelInEveryState) {
  // `set` changes a freshly made app before its first frame. Most cases write the model directly,
  // so states that would take a site or a simulator to reach can be drawn at once.
  struct Case {
    std::string_view name;
    std::function<void(DesktopApp&)> set;
  };
  const Case cases[] = {
      {"just started", [](DesktopApp&) {}},
      {"signed in with a day of flights",
       [](DesktopApp& app) {
         app.on_pilot_loaded(PilotInfo{.display_name = "Ann", .balance_cr = 12345, .current_icao = "EGLL"});
         app.on_assignments_loaded(busy_day());
       }},
      {"a flight far down the list picked",
       [](DesktopApp& app) {
         app.on_assignments_loaded(busy_day());
         // Index 27 is the flight with id 28, the last but one of the 29, so the list has to
         // scroll to show it.
         app.flights.selected = 27;
         app.flights.scroll_to_selection = true;
       }},
      {"a flight elsewhere picked",
       [](DesktopApp& app) {
         app.on_assignments_loaded(busy_day());
         app.pick_assignment(1);
       }},
      {"only here, none here",
       [](DesktopApp& app) {
         // The one flight there is leaves from another airport, so the filter set below empties
         // the list although the day has a flight.
         app.on_assignments_loaded(AssignmentList{
             .day = "d", .location = "EGLL", .assignments = {flight(1, "EGKK", "LFPG", "", false)}});
         app.flights.only_here = true;
       }},
      {"a search that matches nothing",
       [](DesktopApp& app) {
         app.on_assignments_loaded(busy_day());
         // No field of these flights contains this text, so the list is drawn with flights loaded
         // and no row to show.
         app.flights.search = "zzzz";
       }},
      {"fleet with a pick",
       [](DesktopApp& app) {
         app.form.fleet = {{.id = 1, .registration = "G-NWVA", .type = "A320"},
                           {.id = 4, .registration = "G-OWNR", .type = "C172", .own = true}};
         app.pick_fleet_aircraft(1);
       }},
      {"MSFS chosen, X-Plane PC and port disabled",
       [](DesktopApp& app) {
         app.simulator.sim_choice = SimChoice::Msfs;
         app.simulator.xplane_host = "a-host-name-long-enough-to-fill-the-field.example.com";
         app.simulator.xplane_port = 65535;
       }},
      {"busy",
       [](DesktopApp& app) { app.account.pilot_busy = app.flights.busy = app.tracking.travel_busy = true; }},
      {"a site over plain http, with the warning under the address",
       [](DesktopApp& app) {
         app.account.site_address = "http://va.example";
         // The message carries a terminal control sequence and a line break, so the pilot line is
         // drawn from text that isn't plain words.
         app.on_pilot_loaded(std::unexpected(std::string("Key\x1b[2J refused\r\nagain")));
       }},
      {"tracking",
       [](DesktopApp& app) {
         app.on_assignments_loaded(busy_day());
         app.pick_assignment(0);
         app.tracking.active = app.tracking.can_file = true;
         app.tracking.headline = "CRUISE";
         app.tracking.figures = "Alt     1,235 ft\nGS          0 kt\n⚠ slew used \n⚠ Not at EGLL";
         app.tracking.sim_status = "Connected to X-Plane";
       }},
      {"filed, with a report to open",
       [](DesktopApp& app) {
         app.tracking.headline = "APPROVED · 1,235 Cr (incl. 250 bonus)";
         app.tracking.report_url = "/flights/7";
       }},
      {"a failed sign-in with a long text",
       [](DesktopApp& app) {
         // 300 letters without a space give the text no natural place to break, and the dash, the
         // apostrophe and the ellipsis add characters of more than one byte.
         app.on_pilot_loaded(std::unexpected(std::string(300, 'x') + " – can't reach the site…"));
       }},
      {"a full log",
       [](DesktopApp& app) {
         // Each line gets (i % 7) * 30 dashes, from none up to 180, so lines that fit and lines
         // that must wrap alternate through the whole log.
         for (int i = 0; i < 2000; ++i)
           app.push_log("line " + std::to_string(i) + std::string(i % 7 * 30, '-'));
       }},
      {"a notice",
       [](DesktopApp& app) {
         // A single word of 900 letters, far wider than either window size, inside a dialog that
         // has to stay usable.
         app.dialog = dialog::Notice{"Wrong airport?", std::string(900, 'w')};
       }},
      {"file early", [](DesktopApp& app) { app.dialog = dialog::ConfirmFileEarly{}; }},
      {"cancel", [](DesktopApp& app) { app.dialog = dialog::ConfirmCancel{}; }},
      {"close", [](DesktopApp& app) { app.dialog = dialog::ConfirmClose{}; }},
      {"travel",
       [](DesktopApp& app) {
         app.dialog = dialog::ConfirmTravel{"EGKK", "G-ABC", 1500};
       }},
      {"unfinished flight",
       [](DesktopApp& app) {
         app.dialog = dialog::UnfinishedFlight{
             .local_id = 1, .flight_id = 12, .dep = "EGLL", .arr = "EGWU", .points = 345};
       }},
      {"arrived unfinished flight",
       [](DesktopApp& app) {
         app.dialog = dialog::UnfinishedFlight{
             .local_id = 1, .flight_id = 12, .dep = "EGLL", .arr = "EGWU", .points = 1, .arrived = true};
       }},
      {"numbers out of range",
       [](DesktopApp& app) {
         // Values the fields would not let a user enter, and indexes past the end: no fleet is set
         // in this case, and 40 is beyond even the 29 flights of busy_day. The drawing code must
         // check an index before using it.
         app.form.load = -5;
         app.form.planned_minutes = 99999;
         app.flights.selected = 40;
         app.form.selected_fleet = 3;
       }},
  };
  for (const ImVec2 size : {ImVec2(940, 760), ImVec2(760, 600)}) {
    for (const auto& c : cases) {
      SCOPED_TRACE(std::string(c.name) + " at " + std::to_string(static_cast<int>(size.x)));
      ImGui::GetIO().DisplaySize = size;
      // The app is new for each case while the ImGui context stays the same, so what one case
      // opened in ImGui has to be closed again before the next one starts.
      DesktopFixture f;
      DesktopApp& app = f.make();
      c.set(app);
      frames(app);
      // The two counters agree only when the last frame was both begun and ended, so a frame left
      // half way would show here.
      EXPECT_EQ(GImGui->FrameCount, GImGui->FrameCountEnded);
      // a dialog replaced by the next case's dialog must not linger
      app.dialog.reset();
      frames(app, 2);
    }
  }
}

// Rows that push the list: long names, figures in the thousands, a ticket, cargo,
// and ranks that come back after another rank. Every route is its own.
AssignmentList long_day() {
  // Routes must stay unique in this list, because rows are matched to their flights by route
  // alone. The ranks come as First Officer, Captain, First Officer, none, Captain, Cadet, so the
  // list has to gather them under their headings.
  Assignment far = flight(1, "EGLL", "YSSY", "First Officer");
  far.arr_name = "Sydney Kingsford Smith International Airport, New South Wales";
  far.distance_nm = 9353;
  far.aircraft = "Boeing 777-300ER";
  Assignment away = flight(2, "EGKK", "KJFK", "Captain", false);
  away.arr_name = "New York John F. Kennedy";
  away.away_nm = 12345;
  away.fare = 71;
  away.distance_nm = 3000;
  // Load, distance to the airport and fare are all long here, and the military mark comes on top,
  // so this row has the most to fit in.
  Assignment cargo = flight(3, "EGSS", "OMDB", "First Officer", false);
  cargo.pax = 0;
  cargo.cargo_kg = 105000;
  cargo.away_nm = 45;
  cargo.fare = 12345;
  cargo.military = true;
  Assignment unranked = flight(4, "EGLL", "LFPG");
  unranked.arr_name = "Paris";
  Assignment again = flight(5, "EGKK", "LEMD", "Captain", false);
  again.away_nm = 22;
  std::vector<Assignment> list{far, away, cargo, unranked, again};
  for (int i = 6; i < 12; ++i) {
    // The letter runs from 'G' for 6 to 'L' for 11, which gives EDGX to EDLX and keeps each route
    // different.
    Assignment a =
        flight(i, "EGLL", "ED" + std::string(1, static_cast<char>('A' + i)) + "X", "Cadet", i % 2 == 0);
    // Set on the flights that are here as well. The away text is expected only where `here` is
    // false, so for half of these the value must simply not matter.
    a.away_nm = 1234;
    a.fare = 1500;
    list.push_back(a);
  }
  return AssignmentList{.day = "2026-03-01", .location = "EGLL", .assignments = list};
}

// The margin makes rectangles that merely touch count as apart: with one ending at 100 and the
// next beginning at 100, 100 < 99.99 is false. An overlap needs both directions at once.
bool overlap(ImVec2 a_min, ImVec2 a_max, ImVec2 b_min, ImVec2 b_max) {
  constexpr float e = 0.01f;
  return a_min.x < b_max.x - e && b_min.x < a_max.x - e && a_min.y < b_max.y - e && b_min.y < a_max.y - e;
}
// Here the margin is generous the other way: an edge up to 0.01 beyond the outer rectangle still
// counts as inside, so rounding in the layout doesn't fail a test.
bool inside(ImVec2 min, ImVec2 max, ImVec2 outer_min, ImVec2 outer_max) {
  constexpr float e = 0.01f;
  return min.x >= outer_min.x - e && min.y >= outer_min.y - e && max.x <= outer_max.x + e &&
         max.y <= outer_max.y + e;
}

// A row and the texts drawn in it, as the frame reported them.
struct LaidOutRow {
  ui::LaidOut row;
  std::vector<ui::LaidOut> texts;
  // The bar after each text keeps neighbours from running together: a figure is found only if one
  // text holds it whole, not if its halves stand in two texts.
  std::string joined() const {
    std::string s;
    for (const auto& t : texts) s += t.label + "|";
    return s;
  }
};

// Relies on the drawing order, in which a row is reported before its texts. A text that comes
// before the first row is dropped, which matters because the "Now" box reports its lines as
// RowText too, also while the list is folded.
std::vector<LaidOutRow> rows_of(const ui::LayoutProbe& probe) {
  std::vector<LaidOutRow> rows;
  for (const auto& item : probe.items) {
    if (item.kind == ui::LaidOutKind::Row) rows.push_back({item, {}});
    if (item.kind == ui::LaidOutKind::RowText && !rows.empty()) rows.back().texts.push_back(item);
  }
  return rows;
}

// No two rows share a pixel; each text lies inside its row and apart from the others.
void expect_rows_apart(const std::vector<LaidOutRow>& rows) {
  // Starting the inner loop at i + 1 compares each pair once and never a row with itself; the
  // texts below are handled the same way. An empty list passes, so callers that need rows check
  // for that themselves.
  for (std::size_t i = 0; i < rows.size(); ++i) {
    const auto& r = rows[i];
    for (std::size_t j = i + 1; j < rows.size(); ++j) {
      EXPECT_FALSE(overlap(r.row.min, r.row.max, rows[j].row.min, rows[j].row.max))
          << r.row.label << " and " << rows[j].row.label;
    }
    for (std::size_t a = 0; a < r.texts.size(); ++a) {
      EXPECT_TRUE(inside(r.texts[a].min, r.texts[a].max, r.row.min, r.row.max))
          << "\"" << r.texts[a].label << "\" outside its row " << r.row.label;
      for (std::size_t b = a + 1; b < r.texts.size(); ++b) {
        EXPECT_FALSE(overlap(r.texts[a].min, r.texts[a].max, r.texts[b].min, r.texts[b].max))
            << "\"" << r.texts[a].label << "\" over \"" << r.texts[b].label << "\"";
      }
    }
  }
}

// The figures of each row are there whole: distance, load and ticket.
void expect_figures_whole(const std::vector<LaidOutRow>& rows, const std::vector<Assignment>& assignments) {
  for (const auto& r : rows) {
    // The route is the link between a drawn row and its flight, since rows may stand in another
    // order than the list. With two flights on one route the first would answer for both.
    const auto a =
        std::ranges::find_if(assignments, [&](const Assignment& x) { return route_text(x) == r.row.label; });
    ASSERT_NE(a, assignments.end()) << r.row.label;
    const std::vector<std::string> parts = row_detail_parts(*a);
    // Starts at the second part: the first one isn't required to be there in full, the figures
    // after it are.
    for (std::size_t i = 1; i < parts.size(); ++i) {
      EXPECT_THAT(r.joined(), ::testing::HasSubstr(parts[i])) << r.row.label;
    }
    if (!a->here) {
      EXPECT_THAT(r.joined(), ::testing::HasSubstr(row_away_text(*a))) << r.row.label;
    }
  }
}

// Turns a case's name into a file name, so "not approved-760x600" becomes "not-approved-760x600".
// Nothing but spaces is replaced, so a case's name must not hold characters that a file system
// refuses.
std::string file_name(std::string_view name) {
  std::string s(name);
  std::ranges::replace(s, ' ', '-');
  return s;
}

// Climbing out on the long flight of the day: a landing and warnings are not in
// the way of the figures.
FlightProgress cruise_progress(Phase phase) {
  FlightProgress p;
  p.phase = phase;
  p.sample = FlightSample{.t = 10'000,
                          .lat = 48.5,
                          .lon = 10.2,
                          .alt_ft = 35000,
                          .gs_kts = 480,
                          .ias_kts = 262,
                          .vs_fpm = -120,
                          .hdg = 97.4,
                          .fuel_kg = 61'250};
  // Two hours and 17 minutes before the sample: 10,000 - 7,200 - 1,020 = 1,780. With the tank at
  // 80,000 kg then and 61,250 kg now, 18,750 kg have been burnt. Callers that change the sample's
  // time have to move this along.
  p.block_off = 10'000 - 2 * 3600 - 17 * 60;
  p.fuel_at_block_off = 80'000;
  p.counters.max_sim_rate = 2.0;
  p.counters.time_skipped_seconds = 600;
  // The other phases carry no landing, so a picture of the cruise cannot show landing figures by
  // accident.
  if (phase == Phase::Arrived) p.landing = Landing{.fpm = -184, .g = 1.23, .pitch = 3.1};
  return p;
}

// The report's address is a path on the airline's site; the app puts the site's address in front
// when it opens the report.
FinishResult approved_with_bonus() {
  return FinishResult{.flight_id = 7,
                      .approved = true,
                      .score = 92,
                      .revenue_cr = 1235,
                      .distance_nm = 9353,
                      .bonus_cr = 250,
                      .report_url = "/flights/7"};
}

FinishResult refused_with_reasons() {
  return FinishResult{.flight_id = 8,
                      .approved = false,
                      .reasons = {"Sim rate above 1x for 10 minutes.",
                                  "Landing rate 712 fpm is harder than the airline allows (600 fpm)."},
                      .score = 41,
                      .revenue_cr = 0,
                      .distance_nm = 9353,
                      .report_url = "/flights/8"};
}

TEST_F(FrameTest, InEveryStateTheButtonsShowAndNoRowsOverlapAtTheSmallestAndAFullScreen) {
  const auto signed_in = [](DesktopApp& app) {
    app.on_pilot_loaded(PilotInfo{.display_name = "Ann", .balance_cr = 12345, .current_icao = "EGLL"});
    app.on_assignments_loaded(long_day());
  };
  // Picks the first flight, from EGLL to YSSY, and gives the tracker the same two airports, so
  // that form, route and progress tell one story.
  const auto flying = [&](DesktopApp& app, Phase phase) {
    signed_in(app);
    app.pick_assignment(0);
    app.tracking.active = app.tracking.can_file = true;
    app.tracking.sim_status = "Connected to X-Plane.";
    app.tracking.route = TrackedRoute{AirportInfo{.icao = "EGLL", .lat = 51.4775, .lon = -0.4614},
                                      AirportInfo{.icao = "YSSY", .lat = -33.9461, .lon = 151.1772}};
    // Goes through handle(), the way the tracker's own messages arrive, so the headline and the
    // figures are worked out by the app and not written in by the test.
    app.handle(TrackerUpdate{0, tracker_event::Progress{cruise_progress(phase)}});
    // Forty lines are more than the log can show in the small window, so the log has to scroll by
    // itself instead of pushing the buttons out of view.
    for (int i = 0; i < 40; ++i) app.push_log("Phase: climb, a line of the log number " + std::to_string(i));
  };
  const auto filed = [&](DesktopApp& app, FinishResult result) {
    // A report is filed from an arrived flight, so the state is built in that order; the result
    // arriving on its own would leave the flight's figures empty.
    flying(app, Phase::Arrived);
    app.handle(TrackerUpdate{0, tracker_event::Filed{std::move(result)}});
  };
  struct Case {
    std::string_view name;
    std::function<void(DesktopApp&)> set;
    // True where "Open flight report" must be in view besides the buttons that each state shows.
    bool report = false;
  };
  const Case cases[] = {
      {"signed out", [](DesktopApp&) {}},
      {"flight list",
       [&](DesktopApp& app) {
         signed_in(app);
         app.pick_assignment(1);
       }},
      {"tracking", [&](DesktopApp& app) { flying(app, Phase::Cruise); }},
      {"arrived", [&](DesktopApp& app) { flying(app, Phase::Arrived); }},
      {"filed", [&](DesktopApp& app) { filed(app, approved_with_bonus()); }, true},
      {"not approved", [&](DesktopApp& app) { filed(app, refused_with_reasons()); }, true},
  };
  for (const ImVec2 size : {ImVec2(760, 600), ImVec2(1920, 1080)}) {
    for (const auto& c : cases) {
      const std::string name = std::string(c.name) + "-" + std::to_string(static_cast<int>(size.x)) + "x" +
                               std::to_string(static_cast<int>(size.y));
      SCOPED_TRACE(name);
      ImGui::GetIO().DisplaySize = size;
      DesktopFixture f;
      f.site->assignments = long_day();  // the reload after the sign-in
      DesktopApp& app = f.make();
      c.set(app);
      // The sign-in starts a reload of the flights on a job. Measuring before its answer could
      // catch the list half way, with the old rows drawn and the new ones in the model.
      ASSERT_TRUE(settle(app, [&] { return !app.flights.busy; }));
      frames(app);

      // These four are wanted in each state, whether or not they can be pressed there. The spaces
      // around "Start tracking" belong to its caption.
      std::vector<std::string_view> wanted{"  Start tracking  ", "File report now", "Cancel flight",
                                           "Compact view"};
      if (c.report) wanted.push_back("Open flight report");
      expect_buttons_in_view(wanted, size);
      const auto rows = rows_of(laid_out);
      expect_rows_apart(rows);
      // Compared with what the app holds now, not with a fresh long_day(), so the check follows
      // the list the app actually drew.
      expect_figures_whole(rows, app.flights.assignments);
      // During and after a flight the list may be folded to one line, and the row checks above
      // then pass on nothing. In this state rows are certain to be there, so an empty list is a
      // failure.
      if (c.name == "flight list") {
        EXPECT_FALSE(rows.empty());
      }
      // The result is ignored on purpose: the picture is for a person to look at, and a build
      // without a PNG writer must still pass.
      save_png(paint(*ImGui::GetDrawData()),
               std::filesystem::path(PELMORA_FRAME_SHOTS) / (file_name(name) + ".png"));
    }
  }
}

// The form's figures whole at the smallest window and a full screen: the narrow
// column once showed "12" for a load of 120.
TEST_F(FrameTest, TheFormsFiguresShowWholeAtTheSmallestAndAFullScreen) {
  struct Case {
    std::string_view name;
    bool cargo;
    std::int32_t load;
  };
  // One everyday figure and the largest load the form allows, which is the widest text the narrow
  // column has to hold.
  const Case cases[] = {{"passengers", false, 120}, {"cargo", true, max_load}};
  for (const ImVec2 size : {ImVec2(760, 600), ImVec2(1920, 1080)}) {
    for (const Case& c : cases) {
      const std::string name = "form-" + std::string(c.name) + "-" +
                               std::to_string(static_cast<int>(size.x)) + "x" +
                               std::to_string(static_cast<int>(size.y));
      SCOPED_TRACE(name);
      ImGui::GetIO().DisplaySize = size;
      DesktopFixture f;
      DesktopApp& app = f.make();
      fill_form(app);
      app.form.cargo = c.cargo;
      app.form.load = c.load;
      app.form.planned_minutes = max_planned_minutes;
      frames(app);
      ImGuiWindow* left = window_named("##left");
      ASSERT_NE(left, nullptr);
      // ScrollMax is known only once the column has been laid out, which is why frames run before
      // this line, and the new position takes effect in the frames after it.
      ImGui::SetScrollY(left, left->ScrollMax.y);  // the form is at the foot of the groups
      frames(app);
      const auto fields = laid_out_as(ui::LaidOutKind::Field);
      // The indexes below depend on both number fields being reported, with the load first.
      ASSERT_EQ(fields.size(), 2u);
      EXPECT_EQ(fields[0].label, std::to_string(c.load));
      for (const auto& field : fields) {
        SCOPED_TRACE(field.label);
        // The field must be as wide as its text plus the padding on both sides. Less than that and
        // the figure is cut, although the model still holds the right value.
        EXPECT_GE(field.max.x - field.min.x,
                  ui::text_width(ImGui::GetFont(), field.label) + 2 * ImGui::GetStyle().FramePadding.x)
            << "the figure is cut";
        EXPECT_TRUE(inside(field.min, field.max, field.clip_min, field.clip_max)) << "scrolled away";
      }
      save_png(paint(*ImGui::GetDrawData()), std::filesystem::path(PELMORA_FRAME_SHOTS) / (name + ".png"));
    }
  }
}

// The compact view at its first size and at the smallest the window allows: the
// buttons never scroll away, "Compact view" and "Full window" go back and forth.
TEST_F(FrameTest, TheCompactViewKeepsTheButtonsAndGoesBackToTheFullWindow) {
  struct Case {
    std::string_view name;
    std::function<void(DesktopApp&)> set;
    std::vector<std::string_view> buttons;
  };
  const Case cases[] = {
      {"compact tracking",
       [](DesktopApp& app) {
         app.tracking.active = app.tracking.can_file = true;
         app.tracking.sim_status = "Connected to X-Plane.";
         app.tracking.route = TrackedRoute{AirportInfo{.icao = "EGLL", .lat = 51.4775, .lon = -0.4614},
                                           AirportInfo{.icao = "YSSY", .lat = -33.9461, .lon = 151.1772}};
         app.handle(TrackerUpdate{0, tracker_event::Progress{cruise_progress(Phase::Arrived)}});
       },
       {"File report now", "Cancel flight", "Full window"}},
      {"compact overspeed warning",
       [](DesktopApp& app) {
         app.tracking.active = app.tracking.can_file = true;
         app.tracking.sim_status = "Connected to X-Plane.";
         // A rule warning comes from a counter that grows from one sample to the next. The first
         // message sets the base; the second, half a second later, adds half a second of
         // overspeed.
         FlightProgress p = cruise_progress(Phase::Cruise);
         app.handle(TrackerUpdate{0, tracker_event::Progress{p}});
         p.sample.t += 0.5;
         p.counters.overspeed_acc += 0.5;
         app.handle(TrackerUpdate{0, tracker_event::Progress{p}});
       },
       {"File report now", "Cancel flight", "Full window"}},
      {"compact not approved",
       [](DesktopApp& app) {
         // The refusal ends the flight, so the two flight buttons are no longer expected, and the
         // report's button takes their place.
         app.tracking.active = true;
         app.handle(TrackerUpdate{0, tracker_event::Filed{refused_with_reasons()}});
       },
       {"Open flight report", "Full window"}},
  };
  for (const ImVec2 size : {ImVec2(420, 330), ImVec2(320, 240)}) {
    for (const auto& c : cases) {
      const std::string name = std::string(c.name) + "-" + std::to_string(static_cast<int>(size.x)) + "x" +
                               std::to_string(static_cast<int>(size.y));
      SCOPED_TRACE(name);
      // The way into the compact view is a button of the full window, so each case begins at a
      // size where the full window fits and shrinks only after the click.
      ImGui::GetIO().DisplaySize = ImVec2(760, 600);
      DesktopFixture f;
      DesktopApp& app = f.make();
      c.set(app);
      click(app, button(app, "Compact view"));
      EXPECT_TRUE(app.tracking.compact);
      ImGui::GetIO().DisplaySize = size;
      frames(app);
      expect_buttons_in_view(c.buttons, size);
      save_png(paint(*ImGui::GetDrawData()),
               std::filesystem::path(PELMORA_FRAME_SHOTS) / (file_name(name) + ".png"));
      // Clicked at the small size, so the way back has to be reachable exactly where room is
      // shortest.
      click(app, button(app, "Full window"));
      EXPECT_FALSE(app.tracking.compact);
    }
  }
}

// A firm touchdown at t0 that bounces once: 0.2 s samples from 10 s before to 5 s
// after, as the session keeps them.
TouchdownEvidence bounced_landing(double t0) {
  // `t0` is the first touchdown. The samples agree with the two touchdowns listed after the loop,
  // so a change to one has to be carried over to the other.
  TouchdownEvidence ev;
  // From -50 to 25 in steps of 0.2 s makes 76 samples, from -10.0 s to 5.0 s. Counting in whole
  // numbers puts one sample exactly on zero, which adding up 0.2 would not promise.
  for (int i = -50; i <= 25; ++i) {
    const double dt = i * 0.2;
    // On the ground for the first 1.2 s, in the air for the next 1.4 s, and down for good from 2.6
    // s on.
    const bool ground = (dt >= 0.0 && dt < 1.2) || dt >= 2.6;
    // The descent flares out of nothing steep: -1,050 fpm ten seconds before, easing by 40 each
    // second to about -650 at the ground. The hop climbs at 150 until 1.9 s and then sinks at 120.
    const double vs = dt < 0.0 ? -650.0 + 40.0 * dt : ground ? 0.0 : dt < 1.9 ? 150.0 : -120.0;
    // The load peaks on just two samples, the ones at the two touchdowns (0 s and 2.6 s), and is 1
    // G everywhere else.
    ev.samples.push_back(EvidenceSample{.t = t0 + dt,
                                        .alt_ft = ground ? 80.0 : 80.0 - dt * 11.0,
                                        .vs_fpm = vs,
                                        .ias_kts = 138.0 - dt,
                                        .gs_kts = 135.0 - dt,
                                        .pitch = 3.4,
                                        .g = dt == 0.0   ? 1.41
                                             : dt == 2.6 ? 1.22
                                                         : 1.0,
                                        .on_ground = ground});
  }
  // The first touchdown records when the wheels left the ground again, 1.2 s later; the second is
  // marked as a bounce and has no lift-off.
  ev.touchdowns = {Touchdown{.t = t0, .vs_fpm = -250, .g = 1.41, .liftoff_t = t0 + 1.2},
                   Touchdown{.t = t0 + 2.6, .vs_fpm = -120, .g = 1.22, .bounce = true}};
  // An index into `touchdowns`: the first one is the landing that counts, not the softer bounce.
  ev.scored = 0;
  ev.bounces = 1;
  return ev;
}

// A climb, cruise and descent of about 50 minutes.
FlightProgress progress_at(double t0, double touchdown, double t) {
  // Works out a whole sample from the time alone, so the same flight can be sent live or cut into
  // track points and give the same curve. Callers put the touchdown 50 minutes after t0, where the
  // descent reaches the ground.
  FlightProgress p;
  const double m = (t - t0) / 60.0;
  p.sample.t = t;
  // The phases follow the minutes since t0 up to the descent. Its end follows `touchdown` itself,
  // so phase, ground flag and landing change in the same sample.
  p.phase = m < 5           ? Phase::Taxi
            : m < 6         ? Phase::Takeoff
            : m < 20        ? Phase::Climb
            : m < 35        ? Phase::Cruise
            : t < touchdown ? Phase::Descent
                            : Phase::TaxiIn;
  // The pieces meet without a jump: 80 + 15 * 2,300 = 34,580 at the top of climb, and 34,580 - 15
  // * 2,300 = 80 at minute 50. After that std::max holds the field's 80 ft.
  p.sample.alt_ft = m < 5    ? 80
                    : m < 20 ? 80 + (m - 5) * 2300
                    : m < 35 ? 34'580
                             : std::max(80.0, 34'580 - (m - 35) * 2300);
  p.sample.on_ground = m < 5.5 || t >= touchdown;
  // In the air the speed grows with height, from about 140 kt near the ground up to the limit of
  // 450, which the cruise reaches since 140 + 345.8 is more.
  p.sample.gs_kts = m < 5 ? 15 : p.sample.on_ground ? 20 : std::min(450.0, 140 + p.sample.alt_ft / 100);
  p.block_off = t0 + 30;
  if (t >= touchdown) p.landing = Landing{.fpm = -250, .g = 1.41, .pitch = 3.4};
  return p;
}

// That flight's progress every 2 s; with a downtime, the window was closed for it
// and the flight resumed from the journal.
void fly_profile(DesktopApp& app, double t0, double touchdown, std::optional<Downtime> down = std::nullopt) {
  // Goes on for five minutes after the touchdown, so the profile also holds the taxi in.
  for (double t = t0; t <= touchdown + 300; t += 2.0) {
    // Both ends are left out of the gap: a sample exactly at `from` and one exactly at `to` are
    // still sent, so the line has a point on either side of it.
    if (down && t > down->from && t < down->to) continue;
    if (down && t >= down->to) {
      // Stands in for the restart: the profile so far is handed back together with the time the
      // window closed. It has to happen before the first new sample is handled, so that the sample
      // lands after the gap and isn't joined to the point before it.
      app.tracking.profile.start_from(app.tracking.profile.profile(), down->from);
      // Makes the restart happen once. From here on the samples go in as in an ordinary flight.
      down.reset();
    }
    app.handle(TrackerUpdate{0, tracker_event::Progress{progress_at(t0, touchdown, t)}});
  }
}

// Filters any kind of item, not just charts. It takes the probe as an argument, so helpers outside
// the fixture can use it as well.
std::vector<ui::LaidOut> charts_of(const ui::LayoutProbe& probe, ui::LaidOutKind kind) {
  std::vector<ui::LaidOut> found;
  for (const auto& item : probe.items) {
    if (item.kind == kind) found.push_back(item);
  }
  return found;
}

// The labels along each chart's axes keep a line of room between neighbours, and
// the lowest value label stays clear of the first time label: a short chart with
// six value labels read as one column of figures.
void expect_axis_labels_apart(const ui::LayoutProbe& probe) {
  const float line = ImGui::GetTextLineHeight();
  std::vector<ui::LaidOut> labels = charts_of(probe, ui::LaidOutKind::AxisLabel);
  // Without this a frame that drew no chart would pass, as the loops below would have nothing to
  // compare.
  ASSERT_FALSE(labels.empty());
  // "{chart}|value" or "{chart}|time"
  const auto axis_of = [](const ui::LaidOut& l) { return l.label.substr(0, l.label.rfind('|')); };
  // A label carries its chart, its axis and then its own text, parted by bars. Cutting at the last
  // bar gives the axis, as in "Altitude|time"; cutting at the first gives the chart, "Altitude".
  const auto chart_of = [](const ui::LaidOut& l) { return l.label.substr(0, l.label.find('|')); };
  for (std::size_t i = 0; i < labels.size(); ++i) {
    for (std::size_t j = i + 1; j < labels.size(); ++j) {
      const ui::LaidOut& a = labels[i];
      const ui::LaidOut& b = labels[j];
      // Labels of different charts are not compared; how far apart the charts themselves stand is
      // not decided here.
      if (chart_of(a) != chart_of(b)) continue;
      // The distance between two intervals whichever comes first: positive when they are apart,
      // negative when they overlap.
      const float gap_x = std::max(a.min.x - b.max.x, b.min.x - a.max.x);
      const float gap_y = std::max(a.min.y - b.max.y, b.min.y - a.max.y);
      const bool time_axis = axis_of(a).ends_with("|time");
      // Neighbours on the time axis are set side by side, so the room between them is horizontal;
      // values are stacked, so theirs is vertical. For labels of two axes it is enough to be clear
      // in one direction, hence the larger gap.
      const float gap = axis_of(a) != axis_of(b) ? std::max(gap_x, gap_y) : time_axis ? gap_x : gap_y;
      // On one axis a line's height of room is wanted, less half a pixel for rounding. Between the
      // axes two pixels will do.
      const float least = axis_of(a) != axis_of(b) ? 2.0f : line - 0.5f;
      EXPECT_GE(gap, least) << "\"" << a.label << "\" crowds \"" << b.label << "\"";
    }
  }
}

// The tracked flight's views: "Landing" comes to the front at the touchdown, both
// charts sit inside the window, and the pointer over one reads both out.
TEST_F(FrameTest, TheFlightsLandingAndProfileViewsDrawInsideTheWindowAndReadOutThePointer) {
  for (const ImVec2 size : {ImVec2(760, 600), ImVec2(1920, 1080)}) {
    const std::string at_size =
        std::to_string(static_cast<int>(size.x)) + "x" + std::to_string(static_cast<int>(size.y));
    SCOPED_TRACE(at_size);
    ImGui::GetIO().DisplaySize = size;
    DesktopFixture f;
    DesktopApp& app = f.make();
    app.tracking.active = app.tracking.can_file = true;
    const double t0 = 1'781'000'000;
    // Fifty minutes, the moment at which progress_at comes down to 80 ft. Another value would
    // leave the aircraft touching down in mid-air or rolling while still in descent.
    const double touchdown = t0 + 50 * 60;
    fly_profile(app, t0, touchdown);
    // The samples after the touchdown already carry a landing's figures, yet the landing view must
    // not show: it waits for the touchdown evidence sent further down.
    frames(app);
    for (const auto& c : charts_of(laid_out, ui::LaidOutKind::Chart))
      EXPECT_NE(c.label, "V/S") << "no landing yet";
    app.handle(TrackerUpdate{0, tracker_event::Touchdowns{bounced_landing(touchdown)}});
    frames(app);
    auto charts = charts_of(laid_out, ui::LaidOutKind::Chart);
    ASSERT_EQ(charts.size(), 2u) << "the landing view came to the front";
    EXPECT_EQ(charts[0].label, "V/S");
    EXPECT_EQ(charts[1].label, "Load");
    for (const auto& c : charts) {
      EXPECT_TRUE(inside(c.min, c.max, c.clip_min, c.clip_max)) << c.label;
      EXPECT_TRUE(inside(c.min, c.max, ImVec2(0, 0), size)) << c.label;
      EXPECT_GT(c.max.y - c.min.y, 40.0f) << c.label << " is readable";
    }
    // One time axis: beside the figures, as under them.
    EXPECT_FLOAT_EQ(charts[0].min.x, charts[1].min.x);
    EXPECT_FLOAT_EQ(charts[0].max.x, charts[1].max.x);
    // The pointer is over the upper chart only, but both charts share one time axis, so the lower
    // one is expected to read out the same moment.
    ImGui::GetIO().MousePos =
        ImVec2((charts[0].min.x + charts[0].max.x) / 2, (charts[0].min.y + charts[0].max.y) / 2);
    frames(app);
    const auto readouts = charts_of(laid_out, ui::LaidOutKind::ChartReadout);
    ASSERT_EQ(readouts.size(), 2u) << "both charts read out the time under the pointer";
    EXPECT_THAT(readouts[0].label, ::testing::HasSubstr(" fpm at "));
    EXPECT_THAT(readouts[1].label, ::testing::HasSubstr(" G at "));
    expect_axis_labels_apart(laid_out);
    save_png(paint(*ImGui::GetDrawData()),
             std::filesystem::path(PELMORA_FRAME_SHOTS) / ("landing-" + at_size + ".png"));

    ImGuiWindow* right = window_named("##right");
    ASSERT_NE(right, nullptr);
    // Tabs belong to the tab bar "##views", so its id comes before the tab's own in the path.
    const auto tab = find(app, id_in(right, {"##views", "Profile"}), right->Rect());
    ASSERT_TRUE(tab);
    click(app, *tab);
    // The last frame of click() already drew the new tab, so the charts can be read from the probe
    // at once.
    charts = charts_of(laid_out, ui::LaidOutKind::Chart);
    ASSERT_EQ(charts.size(), 2u);
    EXPECT_EQ(charts[0].label, "Altitude");
    EXPECT_EQ(charts[1].label, "Ground speed");
    // Now the pointer is over the lower chart, and the readout checked is the upper one's: the
    // link between the charts has to work both ways.
    ImGui::GetIO().MousePos =
        ImVec2(charts[1].min.x + (charts[1].max.x - charts[1].min.x) * 0.6f, charts[1].min.y + 10);
    frames(app);
    EXPECT_THAT(charts_of(laid_out, ui::LaidOutKind::ChartReadout)[0].label, ::testing::HasSubstr(" ft at "));
    expect_axis_labels_apart(laid_out);
    save_png(paint(*ImGui::GetDrawData()),
             std::filesystem::path(PELMORA_FRAME_SHOTS) / ("profile-" + at_size + ".png"));
  }
}

// Pelmora stopped in the cruise and the flight resumed seven minutes later: the
// stretch it wasn't running is shaded and named, and the lines stop at its edges
// instead of joining across it as if flown.
TEST_F(FrameTest, AResumedFlightsProfileShadesWherePelmoraWasntRunning) {
  for (const ImVec2 size : {ImVec2(760, 600), ImVec2(1920, 1080)}) {
    const std::string at_size =
        std::to_string(static_cast<int>(size.x)) + "x" + std::to_string(static_cast<int>(size.y));
    SCOPED_TRACE(at_size);
    ImGui::GetIO().DisplaySize = size;
    // The same gap reaches the chart by two routes: live, through the progress messages and a
    // restart, or built from stored track points as for a logged flight. Both have to leave the
    // stretch empty.
    for (const bool from_track : {false, true}) {
      SCOPED_TRACE(from_track ? "from the journaled track, as the logbook draws it" : "live");
      DesktopFixture f;
      DesktopApp& app = f.make();
      app.tracking.active = app.tracking.can_file = true;
      const double t0 = 1'781'000'000;
      const double touchdown = t0 + 50 * 60;
      // A track point's time is cut to the second: the first one back falls just
      // inside the downtime, which ends at the first sample.
      const Downtime down{.from = t0 + 24 * 60, .to = t0 + 31 * 60 + (from_track ? 0.6 : 0.0)};
      if (from_track) {
        // A point every two minutes up to the downtime and from the first one back.
        std::vector<double> times;
        // Thirteen points, from t0 to the start of the downtime at t0 + 1,440 s, which gets a
        // point of its own.
        for (double t = t0; t <= down.from; t += 120.0) times.push_back(t);
        // The downtime ends at t0 + 1,860.6 s, so rounding down puts this first point at t0 +
        // 1,860 s, 0.6 s before the end. It still has to begin the line after the gap and not be
        // lost in it.
        for (double t = std::floor(down.to); t <= touchdown + 300; t += 120.0) times.push_back(t);
        std::vector<Position> track;
        for (const double t : times) {
          const FlightProgress p = progress_at(t0, touchdown, t);
          // A track point stores whole numbers and the phase as a word, so the figures are cut
          // down here just as a stored track would hold them.
          track.push_back(Position{.t = static_cast<std::int64_t>(t),
                                   .alt_ft = static_cast<std::int32_t>(p.sample.alt_ft),
                                   .gs_kts = static_cast<std::int32_t>(p.sample.gs_kts),
                                   .phase = std::string(phase_name(p.phase)),
                                   .on_ground = p.sample.on_ground});
        }
        app.tracking.profile.start_from(profile_of_track(track, ProfileMarks{.block_off = t0 + 30}, {down}));
      } else {
        fly_profile(app, t0, touchdown, down);
      }
      frames(app);
      ImGuiWindow* right = window_named("##right");
      ASSERT_NE(right, nullptr);
      const auto tab = find(app, id_in(right, {"##views", "Profile"}), right->Rect());
      ASSERT_TRUE(tab);
      click(app, *tab);
      const auto charts = charts_of(laid_out, ui::LaidOutKind::Chart);
      ASSERT_EQ(charts.size(), 2u);
      std::vector<ui::LaidOut> labels;
      // Kept apart from the pointer's readouts, which are reported under the same kind.
      for (const auto& r : charts_of(laid_out, ui::LaidOutKind::ChartReadout))
        if (r.label == "Pelmora not running") labels.push_back(r);
      ASSERT_EQ(labels.size(), 1u) << "named once, on the upper chart";
      EXPECT_TRUE(inside(labels[0].min, labels[0].max, charts[0].min, charts[0].max));

      // Where the downtime falls on the time axis, which starts at block off.
      const FlightProfile& profile = app.tracking.profile.profile();
      // Needs a block-off mark, which both ways of building the profile supply at t0 + 30 s.
      const double zero = *profile.marks.block_off;
      // The first point lies 30 s before block off, so the axis begins at -30 and not at zero. The
      // last point gives 3,300 - 30 = 3,270, so the axis spans 3,300 s.
      const double low = std::min(0.0, profile.t.front() - zero);
      const double high = profile.t.back() - zero;
      const Picture picture = paint(*ImGui::GetDrawData());
      for (const auto& chart : charts) {
        SCOPED_TRACE(chart.label);
        // Repeats the chart's own mapping from time to pixels. The downtime's start at t0 + 1,440
        // s falls at (1,410 + 30) / 3,300, about 0.44 of the width, and its end at about 0.56. If
        // the chart maps time differently, the columns looked at below are the wrong ones.
        const auto x_of = [&](double t) {
          return static_cast<int>(chart.min.x +
                                  (t - zero - low) / (high - low) * (chart.max.x - chart.min.x));
        };
        // Pixels of the line's blue in the columns from x0 to x1.
        const auto line_pixels = [&](int x0, int x1) {
          // Counts over the chart's whole height, leaving out its outermost rows. The columns run
          // from x0 up to but not including x1.
          int n = 0;
          for (int y = static_cast<int>(chart.min.y) + 1; y < static_cast<int>(chart.max.y); ++y) {
            for (int x = x0; x < x1; ++x) {
              // Four bytes to a pixel, row after row. The cast comes before the multiplication, so
              // the offset is worked out in the wider type.
              const std::uint8_t* px = &picture.rgba[(static_cast<std::size_t>(y) * picture.width + x) * 4];
              // Blue has to stand out clearly from both red and green. Greys have three equal
              // channels and a pale tint nearly so, which keeps the background and the labels out
              // of the count.
              if (px[2] > px[0] + 80 && px[2] > px[1] + 40) ++n;
            }
          }
          return n;
        };
        const int from = x_of(down.from);
        const int to = x_of(down.to);
        // The next check leaves out three columns at either edge, so a narrower gap would have
        // next to nothing left to look at and pass without meaning.
        ASSERT_GT(to - from, 8) << "wide enough to look into";
        // The margin of three columns leaves room for the thickness and the soft edge of the lines
        // that end on either side.
        EXPECT_EQ(line_pixels(from + 3, to - 3), 0) << "a line drawn across the downtime";
        // Looks at a stretch as wide as the gap itself, just before it. It proves that the colour
        // test does find the line, so the zero above means something.
        EXPECT_GT(line_pixels(from - (to - from), from - 3), 0) << "the line before it is drawn";
        // A narrow strip right after the gap, so the line has to start at the first point back and
        // not one or more points later.
        EXPECT_GT(line_pixels(to + 2, to + 8), 0) << "the line goes on from the first point back";
      }
      save_png(picture,
               std::filesystem::path(PELMORA_FRAME_SHOTS) /
                   ("profile-resumed-" + std::string(from_track ? "track-" : "") + at_size + ".png"));
    }
  }
}

// The times hang together: block on an hour after block off, filed 400 s later. The landing
// figures match bounced_landing, so an entry and its evidence agree. A refused entry gets a
// reason, a low score and no revenue.
LogbookEntry logged(std::int64_t id, const char* dep, const char* arr, double day, bool approved) {
  return LogbookEntry{.local_id = id,
                      .flight_id = static_cast<std::int32_t>(id + 100),
                      .site = "https://va.example/",
                      .filed_at = day + 4000,
                      .flight_number = "NWV" + std::to_string(id),
                      .departure = dep,
                      .arrival = arr,
                      .aircraft = "Airbus A320 G-NWVA",
                      .block_off = day,
                      .block_on = day + 3600,
                      .distance_nm = 320,
                      .landing_fpm = -250,
                      .landing_g = 1.41,
                      .bounces = 1,
                      .approved = approved,
                      .reasons = approved ? std::vector<std::string>{}
                                          : std::vector<std::string>{"Landing rate above 600 fpm."},
                      .score = approved ? 92 : 40,
                      .revenue_cr = approved ? 1235.0 : 0.0,
                      .report_url = "/flights/1"};
}

// The logbook in the whole window at the smallest and a full-screen size: rows,
// buttons and charts in view, the selected flight's landing drawn.
TEST_F(FrameTest, TheLogbookShowsItsFlightsAndTheSelectedOnesViews) {
  for (const ImVec2 size : {ImVec2(760, 600), ImVec2(1920, 1080)}) {
    const std::string at_size =
        std::to_string(static_cast<int>(size.x)) + "x" + std::to_string(static_cast<int>(size.y));
    SCOPED_TRACE(at_size);
    ImGui::GetIO().DisplaySize = size;
    DesktopFixture f;
    DesktopApp& app = f.make();
    const double day = 1'781'000'000;
    app.logbook.open = true;
    // Newest first. The selected index 1 is therefore the middle flight, the one with local id 2.
    app.logbook.entries = {logged(3, "EGLL", "EGWU", day + 86400, false),
                           logged(2, "EGKK", "EHAM", day, true),
                           logged(1, "EGWU", "EGKK", day - 86400, true)};
    app.logbook.totals = LogbookTotals{.flights = 3, .block_hours = 3.0, .average_landing_fpm = -250};
    app.logbook.selected = 1;
    // Entry, evidence and the profile's marks describe the same flight, with the touchdown at day
    // + 3,000 s in each.
    LogbookFlight flight{.entry = app.logbook.entries[1], .evidence = bounced_landing(day + 3000)};
    app.logbook.flight = flight;
    // Four points are enough for a curve: taxi, take-off, cruise and landing. The marks add the
    // block times, which the points don't carry.
    app.logbook.profile = profile_of_track(
        {{.t = static_cast<std::int64_t>(day), .alt_ft = 80, .phase = "taxi", .on_ground = true},
         {.t = static_cast<std::int64_t>(day + 600), .alt_ft = 90, .gs_kts = 150, .phase = "takeoff"},
         {.t = static_cast<std::int64_t>(day + 1500), .alt_ft = 24000, .gs_kts = 420, .phase = "cruise"},
         {.t = static_cast<std::int64_t>(day + 3000),
          .alt_ft = 80,
          .gs_kts = 135,
          .phase = "landed",
          .on_ground = true}},
        ProfileMarks{.block_off = day, .touchdown = day + 3000, .block_on = day + 3600});
    frames(app);
    const auto rows = rows_of(laid_out);
    ASSERT_EQ(rows.size(), 3u);
    // Each text inside its row, none over another: a narrow list once cut the
    // aircraft in the middle of a letter at the row's edge.
    expect_rows_apart(rows);
    for (const auto& row : rows) {
      // Asked of the refused flight too, so its verdict must contain the same word, whatever
      // stands before it.
      EXPECT_THAT(row.joined(), ::testing::HasSubstr("APPROVED")) << row.row.label;
      EXPECT_THAT(row.joined(), ::testing::HasSubstr("Airbus A320 G-NWVA")) << row.row.label;
    }
    expect_buttons_in_view({"Back to tracking", "Open flight report", "Export…"}, size);
    // The flight opens with its map; the landing is the next tab.
    ImGuiWindow* details = window_named("##logbook flight");
    ASSERT_NE(details, nullptr);
    const auto landing_tab = find(app, id_in(details, {"##logbook views", "Landing"}), details->Rect());
    ASSERT_TRUE(landing_tab);
    click(app, *landing_tab);
    const auto charts = charts_of(laid_out, ui::LaidOutKind::Chart);
    ASSERT_EQ(charts.size(), 2u);
    for (const auto& c : charts) EXPECT_TRUE(inside(c.min, c.max, ImVec2(0, 0), size)) << c.label;
    expect_axis_labels_apart(laid_out);
    save_png(paint(*ImGui::GetDrawData()),
             std::filesystem::path(PELMORA_FRAME_SHOTS) / ("logbook-" + at_size + ".png"));

    click(app, button(app, "Back to tracking"));
    EXPECT_FALSE(app.logbook.open);
  }
}

// A radio button or check box that is not chosen still shows its circle or box, in
// both themes: on a dialog's white the empty "KML" circle could not be seen.
TEST_F(FrameTest, EmptyChoicesShowTheirCircleOrBox) {
  // Reads one painted pixel as the colour type that ui::contrast takes. It doesn't check the
  // bounds, so the caller has to stay inside the picture.
  const auto pixel = [](const Picture& p, int x, int y) {
    const std::uint8_t* px = &p.rgba[(static_cast<std::size_t>(y) * p.width + x) * 4];
    return ImVec4(px[0] / 255.0f, px[1] / 255.0f, px[2] / 255.0f, 1.0f);
  };
  struct Case {
    std::string_view name;
    std::function<void(DesktopApp&)> set;
    std::string_view choice;
  };
  const Case cases[] = {
      {"export-kml",
       [](DesktopApp& app) {
         // The export can be asked for only with a flight at hand, so the logbook is opened,
         // filled and given its selected flight before the question.
         app.logbook.open = true;
         app.logbook.entries = {logged(1, "EGLL", "EGWU", 1'781'000'000, true)};
         app.logbook.selected = 0;
         app.logbook.flight = LogbookFlight{.entry = app.logbook.entries[0]};
         app.ask_logbook_export();
       },
       "KML (Google Earth)"},
      {"preferences-small-map", [](DesktopApp&) {}, "Small map in the compact view"},
  };
  for (const bool dark : {false, true}) {
    for (const ImVec2 size : {ImVec2(760, 600), ImVec2(1920, 1080)}) {
      for (const Case& c : cases) {
        const std::string name = "choice-" + std::string(c.name) + (dark ? "-dark-" : "-") +
                                 std::to_string(static_cast<int>(size.x)) + "x" +
                                 std::to_string(static_cast<int>(size.y));
        SCOPED_TRACE(name);
        ui::apply_style(dark, 1.0f);
        ImGui::GetIO().DisplaySize = size;
        DesktopFixture f;
        DesktopApp& app = f.make();
        c.set(app);
        frames(app, 4);
        const auto choices = laid_out_as(ui::LaidOutKind::Choice);
        const auto found =
            std::ranges::find_if(choices, [&](const ui::LaidOut& x) { return x.label == c.choice; });
        ASSERT_NE(found, choices.end());
        const Picture picture = paint(*ImGui::GetDrawData());
        // The circle or box is the square at the left of the item; what is behind it
        // shows just left of it.
        const int side = static_cast<int>(found->max.y - found->min.y);
        const int x0 = static_cast<int>(found->min.x);
        const int y0 = static_cast<int>(found->min.y);
        // Three pixels to the left is clear of the circle's soft edge and still on the surface
        // that the choice is drawn on, half way down its height.
        const ImVec4 behind = pixel(picture, x0 - 3, y0 + side / 2);
        // Starts at 1, the contrast of a colour with itself, so a square with nothing drawn in it
        // stays at 1 and fails. One pixel of the outline is enough to raise it, whatever shape the
        // outline has.
        float most = 1.0f;
        for (int y = y0; y < y0 + side; ++y)
          for (int x = x0; x < x0 + side; ++x)
            most = std::max(most, ui::contrast(pixel(picture, x, y), behind));
        EXPECT_GE(most, 1.4f) << "the empty choice doesn't show";
        save_png(picture, std::filesystem::path(PELMORA_FRAME_SHOTS) / (name + ".png"));
      }
    }
  }
  // A failed ASSERT above leaves the test before this line; SetUp applies the light style to the
  // next test in any case.
  ui::apply_style(false, 1.0f);
}

// A flight the site filed while the journal couldn't be written has no verdict,
// score or report address: it reads as filed, says why, and offers no report to
// open, only its track to export.
TEST_F(FrameTest, ALogbookFlightWithoutItsVerdictReadsAsFiled) {
  ImGui::GetIO().DisplaySize = ImVec2(760, 600);
  DesktopFixture f;
  DesktopApp& app = f.make();
  const double day = 1'781'000'000;
  // Begins as a refused entry, then loses what only the site's answer could have told. The landing
  // stays, because it comes from the flight itself.
  LogbookEntry unjudged = logged(4, "EGLL", "EGWU", day, false);
  unjudged.verdict_kept = false;
  unjudged.reasons.clear();
  unjudged.score = 0;
  unjudged.distance_nm = 0;
  unjudged.report_url.clear();
  app.logbook.open = true;
  app.logbook.entries = {unjudged, logged(2, "EGKK", "EHAM", day - 86400, true)};
  app.logbook.totals = LogbookTotals{.flights = 2, .block_hours = 2.0, .average_landing_fpm = -250};
  app.logbook.selected = 0;
  app.logbook.flight = LogbookFlight{.entry = unjudged, .evidence = bounced_landing(day + 3000)};
  frames(app);
  expect_buttons_in_view({"Back to tracking", "Export…"}, ImGui::GetIO().DisplaySize);
  // Looks through all the buttons of the frame, since a missing one can't be searched for by its
  // place.
  for (const auto& b : charts_of(laid_out, ui::LaidOutKind::Button)) EXPECT_NE(b.label, "Open flight report");
  save_png(paint(*ImGui::GetDrawData()), std::filesystem::path(PELMORA_FRAME_SHOTS) / "logbook-unjudged.png");
}

TEST_F(FrameTest, FlightRowsKeepApartAndWholeAtEveryWidth) {
  DesktopFixture f;
  DesktopApp& app = f.make();
  app.on_assignments_loaded(long_day());
  app.pick_assignment(2);
  // 59 widths from the smallest window to a full screen, as a layout that fits at both ends can
  // still collide at some width between them. The height stays the same throughout.
  for (int width = 760; width <= 1920; width += 20) {
    SCOPED_TRACE(width);
    ImGui::GetIO().DisplaySize = ImVec2(static_cast<float>(width), 700);
    frames(app, 2);
    const auto rows = rows_of(laid_out);
    // The rows scrolled out of view have to be reported as well, so a row left out at some width
    // is noticed before the checks on the rest.
    ASSERT_EQ(rows.size(), app.flights.assignments.size());
    expect_rows_apart(rows);
    expect_figures_whole(rows, app.flights.assignments);
  }
}

TEST_F(FrameTest, EachRankHasOneHeadingAndItsFlightsTogether) {
  DesktopFixture f;
  DesktopApp& app = f.make();
  app.on_assignments_loaded(long_day());
  frames(app);
  std::vector<std::string> ranks;
  for (const auto& r : rows_of(laid_out)) {
    const auto a = std::ranges::find_if(app.flights.assignments,
                                        [&](const Assignment& x) { return route_text(x) == r.row.label; });
    ASSERT_NE(a, app.flights.assignments.end());
    // Notes a rank only where it differs from the row before. A rank whose flights stand in two
    // places would therefore appear twice in the list and fail the comparison.
    if (ranks.empty() || ranks.back() != a->rank) ranks.push_back(a->rank);
  }
  // Flights without a rank come first; the others follow in the order in which long_day first
  // names them.
  EXPECT_THAT(ranks, ElementsAre("", "First Officer", "Captain", "Cadet"));
}

TEST_F(FrameTest, TextsOfAHoveredOrSelectedRowStayReadable) {
  DesktopFixture f;
  DesktopApp& app = f.make();
  app.on_assignments_loaded(long_day());
  app.pick_assignment(1);
  frames(app);
  // The colour behind a row that is neither hovered nor selected: the list's own background, which
  // may be see-through, laid over the window's.
  const ImVec4 plain =
      ui::over(ImGui::GetStyleColorVec4(ImGuiCol_ChildBg), ImGui::GetStyleColorVec4(ImGuiCol_WindowBg));
  int highlighted = 0;
  for (const auto& target : rows_of(laid_out)) {
    SCOPED_TRACE(target.row.label);
    ImGui::GetIO().MousePos =
        ImVec2((target.row.min.x + target.row.max.x) / 2, (target.row.min.y + target.row.max.y) / 2);
    frames(app, 2);
    for (const auto& row : rows_of(laid_out)) {
      for (const auto& t : row.texts) {
        // An exact comparison will do, because the frame works out an unmarked row's background
        // from the same two colours. Any other background means that the row is marked.
        const bool on_plain =
            t.background.x == plain.x && t.background.y == plain.y && t.background.z == plain.z;
        if (on_plain) continue;
        ++highlighted;
        // 4.5 to 1 is the usual accessibility limit for text of normal size.
        EXPECT_GE(ui::contrast(t.colour, t.background), 4.5f) << "\"" << t.label << "\" in " << row.row.label;
      }
    }
  }
  // Guards the loop itself: if the frame reported no marked backgrounds, everything above would be
  // skipped and the test would pass without looking at a single text.
  EXPECT_GT(highlighted, 20);
}

TEST_F(FrameTest, DuringAFlightTheFilledInGroupsFoldToALineAndUnfoldOnAClick) {
  DesktopFixture f;
  DesktopApp& app = f.make();
  app.on_assignments_loaded(long_day());
  app.pick_assignment(0);
  frames(app);
  EXPECT_FALSE(rows_of(laid_out).empty());
  app.tracking.active = true;
  frames(app);
  EXPECT_TRUE(rows_of(laid_out).empty()) << "the list folded";
  ImGuiWindow* left = window_named("##left");
  ASSERT_NE(left, nullptr);
  // The part from "###" on is what ImGui makes the id from, so the header keeps its id while the
  // text shown before it changes with the flight.
  const auto header = find(app, id_in(left, {"###fold Today's flights (25% bonus)"}), left->Rect());
  ASSERT_TRUE(header);
  click(app, *header);
  EXPECT_FALSE(rows_of(laid_out).empty()) << "unfolded";
  // Ending the flight and starting another shows that unfolding by hand holds for that one flight
  // and is not remembered for the next.
  app.tracking.active = false;
  frames(app);
  app.tracking.active = true;
  frames(app);
  EXPECT_TRUE(rows_of(laid_out).empty()) << "folded again at the next flight";
}

// Folded headers and list rows cut what has no room with "…", never inside a letter.
TEST_F(FrameTest, ShortenedTextsFitWithWholeLetters) {
  // ImGui has no current font until a frame has begun, and the widths below need one. The fixture
  // is a temporary that lives until the end of this statement, long enough for the frames to use
  // its app.
  frames(DesktopFixture().make());
  ImFont* font = ImGui::GetFont();
  const std::string route = "Today's flights (25% bonus) · Flying EGLL → YSSY in G-ABCD";
  struct Case {
    const char* name;
    std::string text;
    float room;
    std::string expected;  // empty: any start of the text with "…"
  };
  const Case cases[] = {
      {"fits", route, 2000.0f, route},
      {"one sign short", route, ui::text_width(font, route) - 1.0f, ""},
      {"half", route, ui::text_width(font, route) / 2.0f, ""},
      {"only the ellipsis", route, ui::text_width(font, "…"), "…"},
      {"no room", route, 1.0f, ""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const std::string cut = ui::shortened(font, c.text, c.room);
    // Holds in each case, also where there is no room even for the ellipsis; an empty result is
    // allowed there.
    EXPECT_LE(ui::text_width(font, cut), c.room);
    if (!c.expected.empty()) {
      EXPECT_EQ(cut, c.expected);
    } else if (!cut.empty()) {
      ASSERT_TRUE(cut.ends_with("…")) << cut;
      // The ellipsis takes several bytes in UTF-8, so its length is taken from the string itself
      // and not counted as one.
      const std::string start = cut.substr(0, cut.size() - std::string("…").size());
      EXPECT_TRUE(c.text.starts_with(start)) << cut;
      EXPECT_FALSE(start.ends_with(" ")) << "no space before the ellipsis";
      // The route contains "·" and "→", each of several bytes; a cut between those bytes would
      // leave text that isn't valid.
      EXPECT_TRUE(is_valid_utf8(cut)) << cut;
    }
  }
}

// The filed card's figures break between them, never inside one.
TEST_F(FrameTest, FiguresBreakBetweenThemNeverInsideOne) {
  frames(DesktopFixture().make());
  ImFont* font = ImGui::GetFont();
  // Two spaces on either side of the dot. The dot inside the landing figure has only one, so "142
  // fpm · 1.18 G" must not be taken for a place to break.
  const std::string separator = "  ·  ";
  const std::string landing = "Landing 142 fpm · 1.18 G";
  const std::string block = "Block 1:10";
  const std::string fuel = "Fuel 2,940 kg";
  const std::string line = landing + separator + block + separator + fuel;
  // Exactly as wide as the first two figures, so the case also shows that a line which just fits
  // is not broken early.
  const float two_parts = ui::text_width(font, landing + separator + block);
  struct Case {
    const char* name;
    float room;
    std::string wrapped;
  };
  const Case cases[] = {
      {"fits", ui::text_width(font, line), line},
      {"the last figure just doesn't fit", ui::text_width(font, line) - 1.0f,
       landing + separator + block + "\n" + fuel},
      {"room for two", two_parts, landing + separator + block + "\n" + fuel},
      {"narrower than any figure", 1.0f, landing + "\n" + block + "\n" + fuel},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(ui::wrapped_between(font, line, separator, c.room), c.wrapped);
  }
  // The edges: nothing in gives nothing out, and a single figure wider than the room stays whole,
  // since there is no separator to break at.
  EXPECT_EQ(ui::wrapped_between(font, "", separator, 10.0f), "");
  EXPECT_EQ(ui::wrapped_between(font, fuel, separator, 1.0f), fuel);
}

// The log breaks its lines at spaces only: an address stays on one line.
TEST_F(FrameTest, LogLinesBreakAtSpacesOnly) {
  frames(DesktopFixture().make());
  ImFont* font = ImGui::GetFont();
  const std::string address = "http://127.0.0.1:8080/flights/7";
  const std::string line = "09:50:13  Couldn't open a browser. The report is at " + address;
  // Wider than the room it gets below, which is a third of its own width, so it has to be broken
  // inside the word.
  const std::string long_word(120, 'w');
  struct Case {
    const char* name;
    std::string text;
    float room;
    bool at_spaces;  // every break where a space was
  };
  const Case cases[] = {
      {"fits", line, 2000.0f, true},
      {"the address at the end of a narrow line", line, ui::text_width(font, line) * 0.6f, true},
      {"narrower than the address", line, ui::text_width(font, address) * 0.5f, false},
      {"a word longer than the line", "x " + long_word + " y", ui::text_width(font, long_word) / 3, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const std::string wrapped = ui::wrapped_at_spaces(font, c.text, c.room);
    std::size_t start = 0;
    // Walks the wrapped text row by row. The last row has no line break after it, so `end` becomes
    // npos and the loop stops once that row has been checked.
    for (std::size_t end = 0; end != std::string::npos; start = end + 1) {
      end = wrapped.find('\n', start);
      const std::string row =
          wrapped.substr(start, end == std::string::npos ? std::string::npos : end - start);
      EXPECT_LE(ui::text_width(font, row), c.room + 0.5f) << row;
      EXPECT_TRUE(is_valid_utf8(row));
    }
    // Each break has to replace exactly one space, so putting the spaces back gives the original
    // text, including the double space after the time.
    if (c.at_spaces) {
      std::string joined = wrapped;
      std::ranges::replace(joined, '\n', ' ');
      EXPECT_EQ(joined, c.text);
      EXPECT_THAT(wrapped, ::testing::HasSubstr(address)) << "the address in one piece";
    } else {
      // Here a break may fall inside a word or at a space, and the two can't be told apart
      // afterwards. Spaces and breaks are therefore left out on both sides and only the other
      // characters compared.
      std::string joined;
      std::ranges::copy_if(wrapped, std::back_inserter(joined),
                           [](char ch) { return ch != '\n' && ch != ' '; });
      std::string original;
      std::ranges::copy_if(c.text, std::back_inserter(original), [](char ch) { return ch != ' '; });
      EXPECT_EQ(joined, original) << "nothing lost";
    }
  }
}

TEST_F(FrameTest, TheBuiltInFontServesWhenNoSystemFontIsThere) {
  ImGuiIO& io = ImGui::GetIO();
  // Clearing the atlas destroys the fonts that `fonts` still points to, so all of them have to be
  // replaced before the next frame is drawn.
  io.Fonts->Clear();
  ImFont* builtin = io.Fonts->AddFontDefault();
  fonts = ui::UiFonts{builtin, builtin, builtin, builtin, builtin, builtin, false};
  unsigned char* pixels = nullptr;
  int width = 0;
  int height = 0;
  // Asking for the pixels builds the atlas. NewFrame asserts when the atlas hasn't been built; the
  // pixels themselves aren't needed here.
  io.Fonts->GetTexDataAsRGBA32(&pixels, &width, &height);
  DesktopFixture f;
  DesktopApp& app = f.make();
  app.on_assignments_loaded(busy_day());
  app.dialog = dialog::ConfirmTravel{"EGKK", "G-ABC", 0};
  // There is nothing more to check: the frames pass if ImGui asserts nothing while it draws a full
  // list and a dialog with this font.
  frames(app);
}

TEST_F(FrameTest, TheSystemFontsHaveTheSignsTheTextsUse) {
#ifdef _WIN32
  // Windows has no DejaVu: the program carries it, so it must be found.
  ASSERT_TRUE(fonts.system_fonts);
#else
  if (!fonts.system_fonts) GTEST_SKIP() << "DejaVu fonts are not installed";
#endif
  // In turn the ellipsis, the middle dot, the en dash, the right arrow, the check mark, the
  // warning sign and the replacement character. FindGlyphNoFallback gives null for a missing sign,
  // where the ordinary lookup would return the font's substitute and hide the gap.
  for (const ImWchar c : {0x2026, 0x00B7, 0x2013, 0x2192, 0x2714, 0x26A0, 0xFFFD}) {
    SCOPED_TRACE(c);
    EXPECT_NE(fonts.regular->FindGlyphNoFallback(c), nullptr);
    EXPECT_NE(fonts.bold->FindGlyphNoFallback(c), nullptr);
  }
  EXPECT_NE(fonts.mono_bold->FindGlyphNoFallback(0x2192), nullptr);
  EXPECT_NE(fonts.figures->FindGlyphNoFallback(0x26A0), nullptr);
}

TEST_F(FrameTest, AtTheMonitorsScaleTextAndGapsGrowTogether) {
  ImGuiIO& io = ImGui::GetIO();
  io.Fonts->Clear();
  // Loading the fonts also sets the scale for everything measured with ui::dp, so 12 becomes 18
  // without a further call.
  fonts = ui::load_fonts(*io.Fonts, 1.5f);
  unsigned char* pixels = nullptr;
  int width = 0;
  int height = 0;
  io.Fonts->GetTexDataAsRGBA32(&pixels, &width, &height);
  EXPECT_FLOAT_EQ(ui::ui_scale(), 1.5f);
  EXPECT_FLOAT_EQ(ui::dp(12.0f), 18.0f);
  if (fonts.system_fonts) {
    // 1.5 times 15, and below it 1.5 times 20. The built-in font isn't held to these sizes, hence
    // the condition.
    EXPECT_FLOAT_EQ(fonts.regular->FontSize, 22.5f);
    EXPECT_FLOAT_EQ(fonts.headline->FontSize, 30.0f);
  }
  // The default window of 940 by 760 times 1.5, so the layout has the same room in proportion as
  // at scale 1.
  io.DisplaySize = ImVec2(1410, 1140);
  DesktopFixture f;
  DesktopApp& app = f.make();
  app.on_assignments_loaded(busy_day());
  frames(app);
}

TEST_F(FrameTest, ClickingARowPicksTheFlightAndFillsTheForm) {
  DesktopFixture f;
  DesktopApp& app = f.make();
  AssignmentList day = busy_day();
  for (auto& a : day.assignments) a.rank.clear();  // no headers: row 0 is at the top
  app.on_assignments_loaded(day);
  frames(app);
  const ImGuiWindow* list = window_named("##flights");
  ASSERT_NE(list, nullptr);
  click(app, ImVec2(list->Pos.x + 40, list->Pos.y + 14));
  EXPECT_EQ(app.flights.selected, 0u);
  EXPECT_EQ(app.form.to, "LFPG");
  EXPECT_TRUE(app.flight_locked());

  // Leaving the day's flight unpicks the row but keeps what it had filled in, so the pilot can go
  // on from there.
  const ImVec2 free_flight = find_in_left(app, {"Today's flights (25% bonus)", "Free flight instead"});
  click(app, free_flight);
  EXPECT_FALSE(app.flights.selected);
  EXPECT_EQ(app.form.to, "LFPG");
}

TEST_F(FrameTest, AnOpenDialogBlocksTheWindowUntilAnswered) {
  DesktopFixture f;
  DesktopApp& app = f.make();
  AssignmentList day = busy_day();
  for (auto& a : day.assignments) a.rank.clear();
  app.on_assignments_loaded(day);
  app.dialog = dialog::ConfirmTravel{"EGKK", "G-ABC", 0};
  frames(app);
  const ImGuiWindow* list = window_named("##flights");
  ASSERT_NE(list, nullptr);
  // The same spot that picks the first row when no dialog is open, so a missing selection here is
  // the dialog's doing.
  click(app, ImVec2(list->Pos.x + 40, list->Pos.y + 14));
  EXPECT_FALSE(app.flights.selected);

  // The dialogs share this id behind differing titles, so one search finds whichever is open and
  // the title tells which one it is.
  ImGuiWindow* modal = window_named("###pelmora_dialog");
  ASSERT_NE(modal, nullptr);
  EXPECT_THAT(modal->Name, ::testing::StartsWith("Travel first?"));
  const auto yes = find(app, id_in(modal, {"  Yes  "}), modal->Rect());
  ASSERT_TRUE(yes);
  click(app, *yes);
  // The answer closes the question; the ticket's own outcome may already have
  // opened the next dialog, depending on how fast the job ran.
  EXPECT_FALSE(app.dialog && std::holds_alternative<dialog::ConfirmTravel>(*app.dialog));
  // The ticket is bought on a job, so the site's calls can be read reliably only once the busy
  // flag has gone.
  ASSERT_TRUE(settle(app, [&] { return !app.tracking.travel_busy; }));
  ASSERT_FALSE(f.site->calls().empty());
  EXPECT_EQ(f.site->calls().front(), "travel EGKK");
}

// The offer of an unfinished flight: its four answers in one row inside the window
// at its smallest, cancelling asked about first, and "Leave for later" closing it.
TEST_F(FrameTest, TheUnfinishedFlightsChoicesSitInOneRow) {
  ImGui::GetIO().DisplaySize = ImVec2(760, 600);
  DesktopFixture f;
  DesktopApp& app = f.make();
  const dialog::UnfinishedFlight offer{
      .local_id = 3, .flight_id = 12, .dep = "EGLL", .arr = "EGWU", .points = 345};
  app.dialog = offer;
  frames(app);
  ImGuiWindow* modal = window_named("###pelmora_dialog");
  ASSERT_NE(modal, nullptr);
  EXPECT_THAT(modal->Name, ::testing::StartsWith("Unfinished flight"));
  EXPECT_LE(modal->Size.x, 760.0f);
  // The captions are listed from left to right, so each one must be found further right than the
  // one before.
  float last_x = 0.0f;
  std::optional<float> row_y;
  for (const char* caption : {"Resume tracking", "File report now", "Leave for later", "Cancel flight"}) {
    SCOPED_TRACE(caption);
    const auto at = find(app, id_in(modal, {caption}), modal->Rect());
    ASSERT_TRUE(at);
    EXPECT_GT(at->x, last_x);
    last_x = at->x;
    // each button is found at the top of its row; the row is one line
    if (row_y) {
      // find() steps 4 pixels down at a time and stops at the first hit, so buttons on one row are
      // found within one step of each other.
      EXPECT_NEAR(at->y, *row_y, 4.0f);
    }
    row_y = at->y;
  }

  click(app, *find(app, id_in(modal, {"Cancel flight"}), modal->Rect()));
  ASSERT_TRUE(app.dialog);
  ASSERT_TRUE(std::holds_alternative<dialog::ConfirmCancel>(*app.dialog));
  // The question replaced the offer inside the click. Frames have to draw it before its window and
  // its buttons can be found, so the window is looked up anew as well.
  frames(app);
  modal = window_named("###pelmora_dialog");
  const auto no = find(app, id_in(modal, {"  No  "}), modal->Rect());
  ASSERT_TRUE(no);
  click(app, *no);
  ASSERT_TRUE(app.dialog);
  ASSERT_TRUE(std::holds_alternative<dialog::UnfinishedFlight>(*app.dialog)) << "back to the offer";

  frames(app);
  modal = window_named("###pelmora_dialog");
  const auto later = find(app, id_in(modal, {"Leave for later"}), modal->Rect());
  ASSERT_TRUE(later);
  click(app, *later);
  EXPECT_FALSE(app.dialog);
  EXPECT_FALSE(app.tracking.active);
  // One line and no more: going to the question and back must not have logged anything. The number
  // in the text is the site's flight id 12, not the local id 3.
  ASSERT_EQ(app.tracking.log.size(), 1u);
  EXPECT_THAT(app.tracking.log[0],
              ::testing::EndsWith("  The unfinished flight #12 is offered again at the next start."));
}

// Where no browser opens, the report's address stands on one line in a dialog, and
// "Copy address" puts it on the clipboard: in the log it wrapped in the middle
// ("127.0.0. 1:8080").
TEST_F(FrameTest, AReportAddressWithoutABrowserIsShownWholeToCopy) {
  const char* url = "http://127.0.0.1:8080/flights/7";
  for (const ImVec2 size : {ImVec2(760, 600), ImVec2(1920, 1080)}) {
    const std::string name = "report-address-" + std::to_string(static_cast<int>(size.x)) + "x" +
                             std::to_string(static_cast<int>(size.y));
    SCOPED_TRACE(name);
    ImGui::GetIO().DisplaySize = size;
    DesktopFixture f;
    // Makes the attempt to open a browser fail, which is what leads the app to show the address
    // instead.
    f.browser_opens = false;
    DesktopApp& app = f.make();
    app.account.site_address = "http://127.0.0.1:8080";
    app.tracking.report_url = "/flights/7";
    app.open_report();
    ASSERT_TRUE(settle(app, [&] { return app.dialog.has_value(); }));
    frames(app);
    const auto fields = laid_out_as(ui::LaidOutKind::Field);
    const auto field = std::ranges::find_if(fields, [&](const ui::LaidOut& x) { return x.label == url; });
    ASSERT_NE(field, fields.end());
    // The height of a single-line field. A wrapped address would need more than that.
    EXPECT_NEAR(field->max.y - field->min.y, ImGui::GetFrameHeight(), 0.5f) << "on one line";
    EXPECT_GE(field->max.x - field->min.x,
              ui::text_width(ImGui::GetFont(), url) + 2 * ImGui::GetStyle().FramePadding.x)
        << "whole";
    EXPECT_TRUE(inside(field->min, field->max, ImVec2(0, 0), size));
    save_png(paint(*ImGui::GetDrawData()), std::filesystem::path(PELMORA_FRAME_SHOTS) / (name + ".png"));
    click(app, button(app, "Copy address"));
    EXPECT_STREQ(ImGui::GetClipboardText(), url);
    // Copying is also the answer to the dialog, so it closes without a second click.
    EXPECT_FALSE(app.dialog);
  }
}

TEST_F(FrameTest, TestIsRefusedWhileACheckRuns) {
  DesktopFixture f;
  DesktopApp& app = f.make();
  // The button's place is looked up once and used for both clicks, since nothing between them
  // moves it.
  const ImVec2 test = find_in_left(app, {"Airline website", "Test"});
  app.account.pilot_busy = true;
  click(app, test);
  EXPECT_TRUE(f.connected.empty());
  app.account.pilot_busy = false;
  click(app, test);
  ASSERT_FALSE(f.connected.empty());
  ASSERT_TRUE(settle(app, [&] { return !app.account.pilot_busy; }));
  const auto calls = f.site->calls();
  // The first call has to be the check itself, and there must be just one of it: neither the
  // refused click nor the wait may have added another.
  ASSERT_FALSE(calls.empty());
  EXPECT_EQ(calls.front(), "pilot");
  EXPECT_EQ(std::count(calls.begin(), calls.end(), "pilot"), 1);
}

TEST_F(FrameTest, FromIsUpperCasedLimitedAndLoadsTheFleetWhenLeft) {
  DesktopFixture f;
  DesktopApp& app = f.make();
  const ImVec2 from = find_in_left(app, {"Flight", "##from"});
  click(app, from);
  type(app, "eg");
  EXPECT_EQ(app.form.from, "EG");
  // Two letters are no airport code, so leaving the field must not connect to the site at all.
  click(app, ImVec2(5, 755));  // somewhere empty: the field loses the focus
  EXPECT_TRUE(f.connected.empty()) << "too short for a fleet load";

  click(app, ImVec2(from.x + 150, from.y));  // right of the text: the caret goes to its end
  // Two of the letters complete the code and are put in capitals; the third would be a fifth
  // character and doesn't go in.
  type(app, "llx");
  EXPECT_EQ(app.form.from, "EGLL") << "a fifth character is refused";
  click(app, ImVec2(5, 755));
  ASSERT_TRUE(settle(app, [&] { return !f.site->calls().empty(); }));
  EXPECT_THAT(f.site->calls(), ElementsAre("fleet EGLL"));
}

TEST_F(FrameTest, FlightNumberIsUpperCasedWithFullCaseMapping) {
  DesktopFixture f;
  DesktopApp& app = f.make();
  click(app, find_in_left(app, {"Flight", "##flight_number"}));
  // "ß" has no single capital letter in this mapping but becomes "SS", so the text grows by a
  // character while it is in the field. Converting one letter at a time would leave it as it was.
  type(app, "pm straße 1");
  EXPECT_EQ(app.form.flight_number, "PM STRASSE 1");
}

TEST_F(FrameTest, EscapeInTheSearchFieldClearsIt) {
  DesktopFixture f;
  DesktopApp& app = f.make();
  app.on_assignments_loaded(busy_day());
  click(app, find_in_left(app, {"Today's flights (25% bonus)", "##search"}));
  type(app, "lfpg");
  EXPECT_EQ(app.flights.search, "lfpg");
  press_escape(app);
  EXPECT_EQ(app.flights.search, "");
}

TEST_F(FrameTest, ThePortSitsBesideTheXPlanePcAndTakesOnlyUsablePorts) {
  DesktopFixture f;
  DesktopApp& app = f.make();
  const ImVec2 host = find_in_left(app, {"Simulator", "##xplane_host"});
  const ImVec2 port = find_in_left(app, {"Simulator", "##xplane_port"});
  EXPECT_GT(port.x, host.x);
  EXPECT_NEAR(port.y, host.y, 20.0f) << "on the row of the X-Plane PC";

  struct Case {
    std::string_view name;
    const char* typed;
    std::uint16_t port;
  };
  const Case cases[] = {
      {"a port", "49010", 49010}, {"above the highest port", "70000", 65535}, {"zero", "0", 1},
      {"below zero", "-5", 1},    {"letters are refused", "4x9y", 49},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    clear_field(app, port, 6);
    type(app, c.typed);
    // A number out of range is brought to the nearest usable port when the field is left: 70000
    // becomes 65535, 0 and -5 become 1. Letters are refused while typing, so "4x9y" leaves 49.
    click(app, ImVec2(5, 755));  // somewhere empty: the field lets go
    EXPECT_EQ(app.simulator.xplane_port, c.port);
  }

  // The field is disabled now, so the port must stay at 49, the value left by the last case above.
  // A case added at the end of that table changes the number expected here.
  app.simulator.sim_choice = SimChoice::Msfs;
  clear_field(app, port, 6);
  type(app, "1234");
  EXPECT_EQ(app.simulator.xplane_port, 49) << "disabled with the host for MSFS";

  app.simulator.sim_choice = SimChoice::XPlane;
  clear_field(app, port, 6);
  type(app, "49005");
  click(app, ImVec2(5, 755));
  app.save_settings();
  ASSERT_FALSE(f.saved.empty());
  EXPECT_EQ(f.saved.back().XPlanePort, 49005);
}

TEST_F(FrameTest, FileReportNowAfterArrivalFilesWithoutAsking) {
  DesktopFixture f;
  DesktopApp& app = f.make();
  // The app gets the sending end and the test keeps the other, so what the button sends can be
  // read here with no tracker running.
  auto [tx, rx] = make_channel<TrackerCommand>();
  app.commands = std::move(tx);
  app.tracking.active = app.tracking.can_file = true;
  FlightProgress arrived;
  arrived.phase = Phase::Arrived;
  app.handle(TrackerUpdate{0, tracker_event::Progress{arrived}});
  click(app, button(app, "File report now"));
  EXPECT_FALSE(app.dialog);
  // try_recv doesn't wait. That is enough, because the command is sent while the click's frames
  // run.
  const auto [status, command] = rx.try_recv();
  ASSERT_EQ(status, RecvStatus::Value);
  EXPECT_EQ(*command, TrackerCommand::FileReport);
  EXPECT_FALSE(app.tracking.can_file) << "until the result";
}

TEST_F(FrameTest, TheOnlyHereBoxSavesAtOnce) {
  DesktopFixture f;
  DesktopApp& app = f.make();
  click(app, find_in_left(app, {"Today's flights (25% bonus)", "Only from here"}));
  EXPECT_TRUE(app.flights.only_here);
  // One click, one save: the settings go out when the box changes and not again with each frame.
  ASSERT_EQ(f.saved.size(), 1u);
  EXPECT_TRUE(f.saved[0].TodayOnlyHere);
}

// The preferences under the log: each change is kept at once, and a dark theme
// lifts the models' colours so they stay readable.
TEST_F(FrameTest, ThePreferencesLineSavesAtOnce) {
  DesktopFixture f;
  DesktopApp& app = f.make();
  frames(app, 2);
  ImGuiWindow* right = window_named("##right");
  ASSERT_NE(right, nullptr);
  const auto box = find(app, id_in(right, {"Desktop notifications"}), right->Rect());
  ASSERT_TRUE(box);
  click(app, *box);
  EXPECT_FALSE(app.preferences.notifications);
  ASSERT_EQ(f.saved.size(), 1u);
  EXPECT_FALSE(f.saved[0].Notifications);

  const Rgb here{46, 139, 87};
  // colour() answers for the style in force, so the light value has to be taken before the style
  // is switched.
  const ImVec4 on_light = ui::colour(here);
  ui::apply_style(true, 1.0f);
  frames(app, 2);
  EXPECT_TRUE(ui::style_is_dark());
  const ImVec4 on_dark = ui::colour(here);
  // Compares the green channel, the strongest in this colour; it has to rise by at least a tenth
  // to count as lifted.
  EXPECT_GT(on_dark.y, on_light.y + 0.1f);
}

// Enter answers a dialog with its first button, unless that loses the flight, and Esc
// with the one that changes nothing; the key press that opens a dialog doesn't answer it.
TEST_F(FrameTest, DialogsAnswerEnterAndEsc) {
  dialog::UnfinishedFlight offer{.local_id = 1, .flight_id = 7, .dep = "EGLL", .arr = "EGWU", .points = 3};
  struct Case {
    std::string_view name;
    PendingDialog dialog;
    int key;
    // Empty where the answer must send nothing to the tracker.
    std::optional<TrackerCommand> sent;
    bool still_open;
  };
  const Case cases[] = {
      // Enter on "Cancel this flight?" keeps the flight: its safe answer is the default.
      {"Enter on cancel: no", dialog::ConfirmCancel{}, enter_key, std::nullopt, false},
      {"Esc on cancel: no", dialog::ConfirmCancel{}, escape_key, std::nullopt, false},
      {"Enter on filing early: yes", dialog::ConfirmFileEarly{}, enter_key, TrackerCommand::FileReport,
       false},
      {"Esc on filing early: no", dialog::ConfirmFileEarly{}, escape_key, std::nullopt, false},
      {"Esc on a notice: OK", dialog::Notice{"Pelmora", "Something."}, escape_key, std::nullopt, false},
      {"Esc on an unfinished flight: later", offer, escape_key, std::nullopt, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    DesktopFixture f;
    DesktopApp& app = f.make();
    auto [tx, rx] = make_channel<TrackerCommand>();
    app.commands = std::move(tx);
    app.tracking.active = app.tracking.can_file = true;
    app.dialog = c.dialog;
    // Held down as the dialog appears: that press is not an answer.
    ImGui::GetIO().KeysDown[c.key] = true;
    // The dialog and the pressed key meet in this first frame. The key is then let go and the
    // dialog has to be still open.
    frame(app);
    ImGui::GetIO().KeysDown[c.key] = false;
    frames(app, 2);
    EXPECT_TRUE(app.dialog.has_value()) << "answered by the key that opened it";
    // The same key pressed anew, with the dialog already on the screen, is a real answer.
    press(app, c.key);
    EXPECT_EQ(app.dialog.has_value(), c.still_open);
    const auto [status, command] = rx.try_recv();
    // Looking at the channel tells yes from no, since the dialog closes in both cases.
    if (c.sent) {
      ASSERT_EQ(status, RecvStatus::Value);
      EXPECT_EQ(*command, *c.sent);
    } else {
      EXPECT_NE(status, RecvStatus::Value);
    }
  }
}

// Enter in the key field tests the key, with keyboard navigation on as in the program.
TEST_F(FrameTest, EnterInTheKeyFieldTestsIt) {
  ImGuiIO& io = ImGui::GetIO();
  // With keyboard navigation on, ImGui also uses Enter to press the focused widget, so the key
  // field has to get its Enter in spite of that.
  io.ConfigFlags |= ImGuiConfigFlags_NavEnableKeyboard;
  // Navigation needs these keys mapped, as the window's back end does.
  int key = 300;
  for (ImGuiKey nav_key : {ImGuiKey_Space, ImGuiKey_LeftArrow, ImGuiKey_RightArrow, ImGuiKey_UpArrow,
                           ImGuiKey_DownArrow, ImGuiKey_PageUp, ImGuiKey_PageDown, ImGuiKey_Home})
    io.KeyMap[nav_key] = key++;
  DesktopFixture f;
  DesktopApp& app = f.make();
  app.account.site_address = "https://va.example";
  click(app, find_in_left(app, {"Airline website", "##api_key"}));
  type(app, "key-1");
  press(app, enter_key);
  ASSERT_TRUE(settle(app, [&] { return !f.site->calls().empty(); }));
  EXPECT_EQ(f.site->calls().front(), "pilot");
  EXPECT_EQ(app.account.api_key, "key-1");
}

TEST_F(FrameTest, ClosingDuringAFlightAsksAndClosesAfterYes) {
  DesktopFixture f;
  DesktopApp& app = f.make();
  EXPECT_FALSE(frame(app));
  app.tracking.active = true;
  // The request is turned down for now: the frame reports that the window stays, and a question is
  // opened instead.
  EXPECT_FALSE(frame(app, true));
  frames(app);
  ImGuiWindow* modal = window_named("###pelmora_dialog");
  ASSERT_NE(modal, nullptr);
  const auto yes = find(app, id_in(modal, {"  Yes  "}), modal->Rect());
  ASSERT_TRUE(yes);
  click(app, *yes);
  // Yes makes the app ask the toolkit to close the window. Nothing is saved yet; that happens when
  // the close request comes round again.
  EXPECT_EQ(f.toolkit->closes, 1);
  EXPECT_TRUE(f.saved.empty());
  // The toolkit's close comes back as a second request. Having been answered, it goes through
  // without another question, and the settings are saved once.
  EXPECT_TRUE(frame(app, true));
  EXPECT_EQ(f.saved.size(), 1u);
}

TEST_F(FrameTest, TrackingButtonsFollowTheirRules) {
  DesktopFixture f;
  DesktopApp& app = f.make();
  fill_form(app);
  // The buttons move up when a flight folds the groups above them: each click
  // looks for its button again.
  const auto start = [&] { return button(app, "  Start tracking  "); };
  const auto file = [&] { return button(app, "File report now"); };
  const auto cancel = [&] { return button(app, "Cancel flight"); };

  // The buttons are drawn before a flight too, so they can be found and clicked; the clicks must
  // do nothing.
  click(app, file());
  click(app, cancel());
  EXPECT_FALSE(app.dialog) << "nothing to file or cancel before a flight";
  app.tracking.travel_busy = true;
  click(app, start());
  EXPECT_FALSE(app.tracking.active) << "not while a ticket is being bought";
  app.tracking.travel_busy = false;

  click(app, start());
  ASSERT_TRUE(app.tracking.active);
  click(app, cancel());
  ASSERT_TRUE(app.dialog);
  EXPECT_TRUE(std::holds_alternative<dialog::ConfirmCancel>(*app.dialog));
  app.answer_dialog(false);

  app.tracking.can_file = false;  // as while a filing is on its way
  click(app, file());
  EXPECT_FALSE(app.dialog);
  app.tracking.can_file = true;
  click(app, file());
  ASSERT_TRUE(app.dialog);
  EXPECT_TRUE(std::holds_alternative<dialog::ConfirmFileEarly>(*app.dialog));
  // Yes files for real: the tracker started by the click sends the report to the test's site, and
  // the flight ends when the answer comes back.
  app.answer_dialog(true);
  ASSERT_TRUE(settle(app, [&] { return !app.tracking.active; }));
  EXPECT_EQ(app.tracking.headline, "APPROVED · 1,235 Cr");

  // The filed flight's report opens from the button that appeared under the row.
  // The answers of the reloads after the filing move it, possibly mid-click: the
  // pointer follows it, and a click that lost it goes again.
  ASSERT_TRUE(settle(app, [&] { return !app.flights.busy && !app.account.pilot_busy; }));
  // Goes round again only while nothing has been opened, so a click that worked isn't repeated and
  // the address appears once.
  for (int attempt = 0; attempt < 3 && f.opened.empty(); ++attempt) {
    ImGuiIO& io = ImGui::GetIO();
    // Move there, press, release, and one more frame. button() runs two frames of its own at each
    // step, so the pointer is set to where the button is now, not to where it was at the start of
    // the click.
    for (const bool down : {false, true, false, false}) {
      io.MousePos = button(app, "Open flight report");
      io.MouseDown[0] = down;
      frame(app);
    }
  }
  EXPECT_THAT(f.opened, ElementsAre("https://va.example/flights/42"));
}

// Fast below 10,000 ft on the way in: the warning in the warning colour, readable,
// whole and inside the window, under the trip line; gone once the speed is back.
TEST_F(FrameTest, ALiveRuleWarningAndTheTripLineShowInTheNowBox) {
  for (const bool dark : {false, true}) {
    for (const ImVec2 size : {ImVec2(760, 600), ImVec2(1920, 1080)}) {
      const std::string name = std::to_string(static_cast<int>(size.x)) + "x" +
                               std::to_string(static_cast<int>(size.y)) + (dark ? "-dark" : "-light");
      SCOPED_TRACE(name);
      ImGui::GetIO().DisplaySize = size;
      ui::apply_style(dark, 1.0f);
      DesktopFixture f;
      DesktopApp& app = f.make();
      app.tracking.active = app.tracking.can_file = true;
      app.tracking.route = TrackedRoute{AirportInfo{.icao = "EGLL", .lat = 51.4775, .lon = -0.4614},
                                        AirportInfo{.icao = "EGWU", .lat = 51.5530, .lon = -0.4182}};
      FlightProgress p;
      p.phase = Phase::Descent;
      p.sample = FlightSample{.t = 1'781'000'000,
                              .lat = 51.1,
                              .lon = -0.4,
                              .alt_ft = 7400,
                              .gs_kts = 290,
                              .ias_kts = 280,
                              .vs_fpm = -1500,
                              .hdg = 2,
                              .fuel_kg = 2400};
      p.block_off = p.sample.t - 1500;
      p.fuel_at_block_off = 3100;
      // Each call moves the flight on by 30 s and burns 5 kg. `fast_s` is how much the counter of
      // time spent too fast grows, and with 0 the rule is being kept.
      const auto send = [&](double fast_s) {
        p.sample.t += 30;
        p.sample.fuel_kg -= 5;
        p.counters.speed_below_10k_acc += fast_s;
        app.handle(TrackerUpdate{0, tracker_event::Progress{p}});
        frames(app);
      };
      // The first sample gives the counter its base, and the next two make it grow. Together they
      // span 60 s, which is also what the fuel figure of the trip line needs.
      send(0);
      send(0.5);
      send(0.5);
      const auto texts = laid_out_as(ui::LaidOutKind::RowText);
      const auto line = [&](std::string_view start) {
        return std::ranges::find_if(texts, [&](const ui::LaidOut& t) { return t.label.starts_with(start); });
      };
      const auto warning = line("⚠ Over 255 kt below 10,000 ft");
      // About 27 nm at 290 kt takes under six minutes, so the hours are 0. The minutes are left
      // out of the search, as they depend on how the time is worked out.
      const auto trip = line("Time to go 0:");
      ASSERT_NE(warning, texts.end());
      ASSERT_NE(trip, texts.end());
      EXPECT_THAT(trip->label, ::testing::EndsWith(" kg")) << "the burn rate is known after a minute";
      for (const auto& t : {*warning, *trip}) {
        EXPECT_TRUE(inside(t.min, t.max, t.clip_min, t.clip_max)) << t.label;
        EXPECT_TRUE(inside(t.min, t.max, ImVec2(0, 0), size)) << t.label;
        EXPECT_GE(ui::contrast(t.colour, t.background), 4.5f) << t.label;
      }
      EXPECT_GT(warning->min.y, trip->min.y);
      // Warm, not the colour of the other texts.
      EXPECT_GT(warning->colour.x, warning->colour.z + 0.2f);
      save_png(paint(*ImGui::GetDrawData()),
               std::filesystem::path(PELMORA_FRAME_SHOTS) / ("now-warning-" + name + ".png"));

      // -1 stands for a log that wasn't drawn; the check that the value is above zero catches it
      // before two equal misses could pass as "stays put".
      const auto log_top = [] {
        const ImGuiWindow* log = window_named("##log");
        return log ? log->Pos.y : -1.0f;
      };
      const float log_with_warning = log_top();
      EXPECT_GT(log_with_warning, 0.0f);
      // The counter stands still between this sample and the last one, and that is what ends the
      // warning.
      send(0);
      EXPECT_EQ(log_top(), log_with_warning) << "the log and its tabs stay put as a warning goes";
      EXPECT_EQ(std::ranges::count_if(laid_out_as(ui::LaidOutKind::RowText),
                                      [](const ui::LaidOut& t) { return t.label.starts_with("⚠ "); }),
                0)
          << "the warning went with the speed";
    }
  }
  ui::apply_style(false, 1.0f);
}

// A few seconds without a sample grey the "Now" box's headline and figures and say
// when they were last heard; a minute later the strip says what to do. The next
// sample brings the box back to life.
bool same_colour(const ImVec4& a, const ImVec4& b) {
  // Exact comparison, meant for colours taken unchanged from the style; one that has been mixed or
  // faded would not match.
  return a.x == b.x && a.y == b.y && a.z == b.z && a.w == b.w;
}

TEST_F(FrameTest, ALostSimulatorGreysTheNowBox) {
  for (const bool dark : {false, true}) {
    for (const bool compact : {false, true}) {
      for (const ImVec2 size : {ImVec2(760, 600), ImVec2(1920, 1080)}) {
        const std::string name =
            std::string("now-silent") + (compact ? "-compact" : "") + (dark ? "-dark" : "-light") + "-" +
            std::to_string(static_cast<int>(size.x)) + "x" + std::to_string(static_cast<int>(size.y));
        SCOPED_TRACE(name);
        ImGui::GetIO().DisplaySize = size;
        ui::apply_style(dark, 1.0f);
        DesktopFixture f;
        DesktopApp& app = f.make();
        app.tracking.active = app.tracking.can_file = true;
        app.tracking.compact = compact;
        app.tracking.sim_status = "Lost X-Plane, reconnecting…";
        FlightProgress p = cruise_progress(Phase::Cruise);
        p.sample.t = 1'781'000'000;
        p.block_off = p.sample.t - 3600;
        app.handle(TrackerUpdate{0, tracker_event::Progress{p}});
        frames(app);
        // Looks up a line of the "Now" box in the last frame by how it begins and returns a copy,
        // or nothing. Asking again after more frames gives the new state.
        const auto shown = [&](std::string_view start) -> std::optional<ui::LaidOut> {
          for (const auto& t : laid_out_as(ui::LaidOutKind::NowText))
            if (t.label.starts_with(start)) return t;
          return std::nullopt;
        };
        // Read after the style has been applied, since live and greyed text have other colours in
        // the dark style.
        const ImVec4 live = ImGui::GetStyleColorVec4(ImGuiCol_Text);
        const ImVec4 old = ImGui::GetStyleColorVec4(ImGuiCol_TextDisabled);
        ASSERT_TRUE(shown("CRUISE"));
        EXPECT_TRUE(same_colour(shown("CRUISE")->colour, live));
        EXPECT_FALSE(shown("last heard"));

        // Two messages as they would come in turn: the short silence, which greys the box, and
        // then the long one, which brings the advice in the strip. Both name the time of the last
        // sample.
        app.handle(TrackerUpdate{0, tracker_event::SimSilence{p.sample.t, "X-Plane", false}});
        app.handle(TrackerUpdate{0, tracker_event::SimSilence{p.sample.t, "X-Plane", true}});
        frames(app);
        const auto heard = shown("last heard ");
        ASSERT_TRUE(heard);
        // The expected time is made by the program's own conversion, so the test holds in any time
        // zone.
        EXPECT_EQ(heard->label, "last heard " + local_time_hms(p.sample.t));
        EXPECT_GE(ui::contrast(heard->colour, heard->background), 4.5f) << "the time itself reads well";
        for (std::string_view greyed : {"CRUISE", "Alt "}) {
          ASSERT_TRUE(shown(greyed)) << greyed;
          EXPECT_TRUE(same_colour(shown(greyed)->colour, old)) << greyed;
          EXPECT_TRUE(inside(shown(greyed)->min, shown(greyed)->max, ImVec2(0, 0), size)) << greyed;
        }
        // The line stands between the headline and the figures, next to what it has greyed.
        EXPECT_GT(heard->min.y, shown("CRUISE")->min.y);
        EXPECT_LT(heard->min.y, shown("Alt ")->min.y);
        const auto strips = laid_out_as(ui::LaidOutKind::StripText);
        ASSERT_EQ(strips.size(), 1u);
        EXPECT_EQ(strips[0].label, sim_lost_text("X-Plane", p.sample.t));
        expect_buttons_in_view({"File report now"}, size);
        save_png(paint(*ImGui::GetDrawData()), std::filesystem::path(PELMORA_FRAME_SHOTS) / (name + ".png"));

        // A newer sample is all it takes to end the silence; no message says that the simulator is
        // back.
        p.sample.t += 90;
        app.handle(TrackerUpdate{0, tracker_event::Progress{p}});
        frames(app);
        EXPECT_FALSE(shown("last heard"));
        EXPECT_TRUE(same_colour(shown("CRUISE")->colour, live));
      }
    }
  }
  ui::apply_style(false, 1.0f);
}

// Tab, Shift+Tab, Enter and the shortcuts, with the keys mapped as the window's back
// end maps them.
class KeyboardFrameTest : public FrameTest {
 protected:
  static constexpr int shift_key = 320;
  static constexpr int ctrl_key = 321;
  // A letter key's index is the code of its capital, so the others are reached from here: key_a +
  // ('L' - 'A') is L.
  static constexpr int key_a = 'A';

  void SetUp() override {
    // The base class's keys and style come first, as the navigation keys are added to that map.
    FrameTest::SetUp();
    ImGuiIO& io = ImGui::GetIO();
    io.ConfigFlags |= ImGuiConfigFlags_NavEnableKeyboard;
    int key = 300;
    // Navigation asserts when keys it needs are unmapped. The indexes run from 300 to 307, clear
    // of the ones the base class uses.
    for (ImGuiKey nav_key : {ImGuiKey_Space, ImGuiKey_LeftArrow, ImGuiKey_RightArrow, ImGuiKey_UpArrow,
                             ImGuiKey_DownArrow, ImGuiKey_PageUp, ImGuiKey_PageDown, ImGuiKey_Home})
      io.KeyMap[nav_key] = key++;
    io.KeyMap[ImGuiKey_A] = key_a;
  }
  void press_with(DesktopApp& app, int key, bool shift, bool ctrl) {
    // The modifiers are held through all the frames of press() and let go after it. Two more
    // frames without them keep a held Shift or Ctrl from colouring the next key.
    ImGuiIO& io = ImGui::GetIO();
    io.KeyShift = shift;
    io.KeyCtrl = ctrl;
    press(app, key);
    io.KeyShift = io.KeyCtrl = false;
    frames(app, 2);
  }
  // A window opened anew: what it remembers of the last one goes.
  void fresh_window() {
    // The reopened context knows nothing of keys, style or window size, so SetUp has to run again.
    // A test that wants another size sets it after this call.
    reopen();
    SetUp();
  }
  void tab(DesktopApp& app, bool back = false) { press_with(app, tab_key, back, false); }
  // The widget under the keyboard's focus: the field being typed into, else the
  // one Tab landed on.
  static ImGuiID focused() { return GImGui->ActiveId != 0 ? GImGui->ActiveId : GImGui->NavId; }
  // Works like id_in, but takes a vector, so that paths can stand in a table of cases, and finds
  // the window itself. 0, which ImGui uses for "no widget", when the column isn't drawn.
  static ImGuiID left_id(const std::vector<const char*>& path) {
    const ImGuiWindow* left = window_named("##left");
    if (!left) return 0;
    ImGuiID id = left->ID;
    for (const char* part : path) id = ImHashStr(part, 0, id);
    return id;
  }
};

TEST_F(KeyboardFrameTest, TheSignInGoesByKeyboardAlone) {
  struct Case {
    std::string_view name;
    std::string address;
    std::string key;
    std::vector<std::vector<const char*>> first_stops;
  };
  const Case cases[] = {
      {"first start: the address first",
       "",
       "",
       {{"Airline website", "##site_address"},
        {"Airline website", "##api_key"},
        {"Airline website", "Test"}}},
      {"address kept, no key: the key first",
       "https://va.example",
       "",
       {{"Airline website", "##api_key"}, {"Airline website", "Test"}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Which field gets the focus is decided when a window opens, so each case needs one that
    // remembers no earlier focus.
    fresh_window();
    DesktopFixture f;
    DesktopApp& app = f.make();
    app.account.site_address = c.address;
    app.account.api_key = c.key;
    frames(app, 3);
    for (std::size_t i = 0; i < c.first_stops.size(); ++i) {
      SCOPED_TRACE(i);
      // The first stop has to have the focus without any key, so Tab is pressed only from the
      // second one on.
      if (i > 0) tab(app);
      EXPECT_EQ(focused(), left_id(c.first_stops[i]));
    }
    // And back again, a stop at a time.
    for (std::size_t i = c.first_stops.size() - 1; i > 0; --i) {
      // Starts at the last stop, where the loop above ended. `i` stops at 1, so i - 1 stays a
      // valid index.
      tab(app, true);
      EXPECT_EQ(focused(), left_id(c.first_stops[i - 1]));
    }
  }

  // Typed into the field that has the focus, and Enter on the focused "Test".
  fresh_window();
  DesktopFixture f;
  DesktopApp& app = f.make();
  frames(app, 3);
  // No click before this: the text arrives only if the address field already has the focus.
  type(app, "https://va.example");
  tab(app);
  type(app, "key-1");
  tab(app);
  // Neither typing nor moving on may contact the site; Enter on the button does.
  EXPECT_TRUE(f.site->calls().empty());
  press(app, enter_key);
  ASSERT_TRUE(settle(app, [&] { return !f.site->calls().empty(); }));
  EXPECT_EQ(app.account.site_address, "https://va.example");
  EXPECT_EQ(app.account.api_key, "key-1");
  EXPECT_EQ(f.site->calls().front(), "pilot");
}

TEST_F(KeyboardFrameTest, TabReachesTheButtonsBelowTheFormsAndEnterPressesThem) {
  DesktopFixture f;
  DesktopApp& app = f.make();
  app.account.site_address = "https://va.example";
  app.account.api_key = "key-1";
  fill_form(app);
  frames(app, 3);
  const ImGuiWindow* buttons = window_named("##buttons");
  ASSERT_NE(buttons, nullptr);
  const ImGuiID start = id_in(buttons, {"  Start tracking  "});
  bool reached = false;
  // The limit ends the search if Tab goes round without ever landing on the button.
  for (int i = 0; i < 100 && !reached; ++i) {
    tab(app);
    reached = focused() == start;
  }
  ASSERT_TRUE(reached) << "Tab never came to \"  Start tracking  \"";
  press(app, enter_key);
  EXPECT_TRUE(settle(app, [&] { return app.tracking.active; }));
}

TEST_F(KeyboardFrameTest, ShortcutsDoWhatTheirButtonsDo) {
  struct Case {
    std::string_view name;
    int key;
    std::function<bool(const DesktopApp&)> done;
  };
  const Case cases[] = {
      {"Ctrl+L opens the logbook", key_a + ('L' - 'A'), [](const DesktopApp& a) { return a.logbook.open; }},
      {"Ctrl+M shows the compact view", key_a + ('M' - 'A'),
       [](const DesktopApp& a) { return a.tracking.compact; }},
      {"Ctrl+Enter starts tracking", enter_key, [](const DesktopApp& a) { return a.tracking.active; }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    DesktopFixture f;
    DesktopApp& app = f.make();
    app.account.site_address = "https://va.example";
    fill_form(app);
    frames(app, 3);
    // No widget is clicked first, so the shortcut has to work from wherever the focus is on a new
    // window.
    press_with(app, c.key, false, true);
    EXPECT_TRUE(settle(app, [&] { return c.done(app); }));
  }

  // Ctrl+R files only while "File report now" could be pressed.
  DesktopFixture f;
  DesktopApp& app = f.make();
  auto [tx, rx] = make_channel<TrackerCommand>();
  app.commands = std::move(tx);
  app.tracking.active = true;
  // A flight is on but its report can't be filed, the state in which the button is disabled as
  // well. The shortcut has to follow the same rule.
  app.tracking.can_file = false;
  frames(app, 3);
  press_with(app, key_a + ('R' - 'A'), false, true);
  EXPECT_FALSE(app.dialog);
  app.tracking.can_file = true;
  press_with(app, key_a + ('R' - 'A'), false, true);
  ASSERT_TRUE(app.dialog);
  // The flight hasn't arrived, so the shortcut asks first, just as a click on the button does.
  EXPECT_TRUE(std::holds_alternative<dialog::ConfirmFileEarly>(*app.dialog));
}

// The keys are shown where a keyboard user looks: beside the button Tab reaches, and
// all of them in a list F1 opens from anywhere.
TEST_F(KeyboardFrameTest, TheKeysShowOnTheFocusedButtonAndInTheListOfF1) {
  for (const ImVec2 size : {ImVec2(760, 600), ImVec2(1920, 1080)}) {
    const std::string at_size =
        std::to_string(static_cast<int>(size.x)) + "x" + std::to_string(static_cast<int>(size.y));
    SCOPED_TRACE(at_size);
    fresh_window();
    ImGui::GetIO().DisplaySize = size;
    DesktopFixture f;
    DesktopApp& app = f.make();
    app.account.site_address = "https://va.example";
    app.account.api_key = "key-1";
    fill_form(app);
    frames(app, 3);
    const ImGuiWindow* buttons = window_named("##buttons");
    ASSERT_NE(buttons, nullptr);
    const ImGuiID start = id_in(buttons, {"  Start tracking  "});
    for (int i = 0; i < 100 && focused() != start; ++i) tab(app);
    ASSERT_EQ(focused(), start);
    // ImGui names its tooltip windows with this beginning and a number. Nothing is hovered on
    // purpose here, so the tooltip comes from the keyboard's focus.
    EXPECT_NE(window_named("##Tooltip"), nullptr) << "no keys beside the focused button";
    save_png(paint(*ImGui::GetDrawData()),
             std::filesystem::path(PELMORA_FRAME_SHOTS) / ("keys-focus-" + at_size + ".png"));

    press(app, ui::help_key_code);
    ASSERT_TRUE(app.dialog);
    ASSERT_TRUE(std::holds_alternative<dialog::Keys>(*app.dialog));
    frames(app);
    const ImGuiWindow* modal = window_named("###pelmora_dialog");
    ASSERT_NE(modal, nullptr);
    EXPECT_THAT(modal->Name, ::testing::StartsWith("Keys"));
    EXPECT_TRUE(inside(modal->Rect().Min, modal->Rect().Max, ImVec2(0, 0), size));
    save_png(paint(*ImGui::GetDrawData()),
             std::filesystem::path(PELMORA_FRAME_SHOTS) / ("keys-" + at_size + ".png"));
    // "Start tracking" still had the focus when the list opened, so closing it must not press the
    // button behind it.
    press_escape(app);
    EXPECT_FALSE(app.dialog);
    EXPECT_FALSE(app.tracking.active) << "the keys list starts nothing";
  }
}

TEST_F(KeyboardFrameTest, ADialogsButtonsAreTabbedAndEnterPressesTheFocusedOne) {
  DesktopFixture f;
  DesktopApp& app = f.make();
  auto [tx, rx] = make_channel<TrackerCommand>();
  app.commands = std::move(tx);
  app.tracking.active = app.tracking.can_file = true;
  app.dialog = dialog::ConfirmCancel{};
  frames(app, 3);
  // From "  No  ", the default, Tab goes round to "  Yes  ", which Enter then presses.
  tab(app);
  const ImGuiWindow* modal = window_named("###pelmora_dialog");
  ASSERT_NE(modal, nullptr);
  // The first Tab may only bring the focus mark into view, so a few more are allowed. The limit
  // keeps a dialog that never reaches "Yes" from hanging the test.
  for (int i = 0; i < 3 && focused() != id_in(modal, {"  Yes  "}); ++i) tab(app);
  ASSERT_EQ(focused(), id_in(modal, {"  Yes  "}));
  press(app, enter_key);
  EXPECT_FALSE(app.dialog);
  const auto [status, command] = rx.try_recv();
  ASSERT_EQ(status, RecvStatus::Value);
  EXPECT_EQ(*command, TrackerCommand::Cancel);
}

// The window draws a frame only when its fingerprint changes: a sample that shows
// the same rounded figures must leave it as it was, one that moves a figure not.
TEST_F(FrameTest, ASampleThatShowsNothingNewLeavesTheFrameAsItWas) {
  DesktopFixture f;
  DesktopApp& app = f.make();
  app.tracking.active = true;
  // Sends a sample, lets the layout settle for three frames and sums up the draw data in one
  // number. Two equal numbers mean that the window would show the same picture.
  const auto shown_after = [&](const FlightProgress& p) {
    app.handle(TrackerUpdate{0, tracker_event::Progress{p}});
    frames(app, 3);
    return ui::draw_fingerprint(*ImGui::GetDrawData());
  };
  FlightProgress p = cruise_progress(Phase::Cruise);
  const std::uint64_t first = shown_after(p);
  struct Case {
    std::string_view name;
    std::function<void(FlightProgress&)> change;
    bool shows_new;
  };
  const Case cases[] = {
      {"the same sample again", [](FlightProgress&) {}, false},
      {"a tenth of a foot and a knot",
       [](FlightProgress& q) {
         // 35,000.2 ft and 480.3 kt still round to 35,000 and 480, so nothing on the screen may
         // change.
         q.sample.alt_ft += 0.2;
         q.sample.gs_kts += 0.3;
       },
       false},
      {"a second later, the same rounded figures", [](FlightProgress& q) { q.sample.t += 1.0; }, false},
      {"a hundred feet higher", [](FlightProgress& q) { q.sample.alt_ft += 100.0; }, true},
      {"descending now", [](FlightProgress& q) { q.phase = Phase::Descent; }, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    FlightProgress q = p;
    c.change(q);
    // Compared with the first picture and not with the case before, so each change is judged on
    // its own.
    EXPECT_EQ(shown_after(q) != first, c.shows_new);
    // Puts the first sample back, so a phase or height from this case isn't what the next one
    // starts from.
    shown_after(p);
  }
}

// Where no keyring took the key: the warning and the offer under the pilot line, then
// the offer taken; and the ring of the keyboard's focus on "Test".
TEST_F(KeyboardFrameTest, PicturesOfTheKeyFileOfferAndOfTheFocus) {
  for (const ImVec2 size : {ImVec2(760, 600), ImVec2(1920, 1080)}) {
    for (const bool dark : {false, true}) {
      const std::string name = std::to_string(static_cast<int>(size.x)) + "x" +
                               std::to_string(static_cast<int>(size.y)) + (dark ? "-dark" : "-light");
      SCOPED_TRACE(name);
      fresh_window();
      ImGui::GetIO().DisplaySize = size;
      ui::apply_style(dark, 1.0f);
      DesktopFixture f;
      f.no_keyring = true;
      DesktopApp& app = f.make();
      app.account.site_address = "https://va.example";
      app.account.api_key = "key-1";
      // Saving is when the app tries to put the key away and finds no keyring; the flag checked
      // next, and with it the offer, comes from that.
      app.save_settings();
      ASSERT_TRUE(app.account.key_unprotected);
      frames(app, 3);
      for (int i = 0; i < 3 && focused() != left_id({"Airline website", "Test"}); ++i) tab(app);
      ASSERT_EQ(focused(), left_id({"Airline website", "Test"}));
      save_png(paint(*ImGui::GetDrawData()),
               std::filesystem::path(PELMORA_FRAME_SHOTS) / ("key-file-offer-" + name + ".png"));
      // Takes the offer the way its button would, so the second picture shows the line after the
      // choice.
      app.keep_key_in_file(true);
      frames(app, 3);
      save_png(paint(*ImGui::GetDrawData()),
               std::filesystem::path(PELMORA_FRAME_SHOTS) / ("key-file-kept-" + name + ".png"));
    }
  }
}

// The status strip in each state of a flight, in both themes and views, at the
// smallest window and a full screen: its text whole and readable at the foot of the
// window, its button inside it; the strip's "File report now" files at once.
TEST_F(FrameTest, TheStatusStripSaysWhatTheFlightWaitsForInEveryView) {
  const auto flying = [](DesktopApp& app) {
    app.tracking.active = app.tracking.can_file = true;
    app.tracking.sim_status = "Using X-Plane.";
    FlightProgress p = cruise_progress(Phase::Arrived);
    app.handle(TrackerUpdate{0, tracker_event::Progress{p}});
  };
  struct Case {
    std::string_view name;
    std::function<void(DesktopApp&)> set;
    std::string_view strip;
    std::string_view button;
  };
  const Case cases[] = {
      {"strip waiting for X-Plane",
       [](DesktopApp& app) {
         app.tracking.active = app.tracking.can_file = true;
         app.handle(TrackerUpdate{0, tracker_event::SimStatus{"Looking for X-Plane at 10.0.0.5:49000…"}});
       },
       "Looking for X-Plane at 10.0.0.5:49000…", ""},
      {"strip bad X-Plane host",
       [](DesktopApp& app) {
         app.tracking.active = app.tracking.can_file = true;
         // The flag at the end marks a status that needs the user. The ordinary status sent after
         // it must not take its place in the strip.
         app.handle(TrackerUpdate{0, tracker_event::SimStatus{"Can't find the X-Plane PC \"xp-pc\".", true}});
         app.handle(TrackerUpdate{0, tracker_event::SimStatus{"Waiting for the MSFS bridge on port 49005…"}});
       },
       "Can't find the X-Plane PC \"xp-pc\". Change the Simulator settings to try again; the flight stays "
       "open.",
       ""},
      {"strip site down",
       [&](DesktopApp& app) {
         flying(app);
         app.tracking.waits.site_down_since = "14:02";
       },
       "Site not answering since 14:02 — points kept", ""},
      {"strip filing outage",
       [&](DesktopApp& app) {
         flying(app);
         // A failed filing leaves the flight open. The wait that follows gives the seconds until
         // the next try, and the strip joins both into one sentence.
         app.handle(TrackerUpdate{0, tracker_event::Filed{std::unexpected(SiteError{"Down.", 503})}});
         app.handle(TrackerUpdate{0, tracker_event::FilingWait{12.0}});
       },
       "Filing failed: Down. Next try in 12 s", "File report now"},
      {"strip filed",
       [&](DesktopApp& app) {
         flying(app);
         app.handle(TrackerUpdate{0, tracker_event::Filed{approved_with_bonus()}});
       },
       "Report filed.", "Open flight report"},
      {"strip came back without a landing",
       [&](DesktopApp& app) {
         app.tracking.active = app.tracking.can_file = true;
         FlightProgress p = cruise_progress(Phase::Cruise);
         // The simulator came back after a break in which the landing would have happened, so the
         // flight can't finish by itself and the user has to choose.
         p.discontinuity = Discontinuity{.no_landing = true};
         app.handle(TrackerUpdate{0, tracker_event::Progress{p}});
       },
       "No landing was seen: file the flight as it stands (without a landing, counted as slew) or cancel it.",
       "File report now"},
  };
  for (const bool dark : {false, true}) {
    for (const bool compact : {false, true}) {
      for (const ImVec2 size : {ImVec2(760, 600), ImVec2(1920, 1080)}) {
        for (const auto& c : cases) {
          const std::string name = std::string(c.name) + (compact ? "-compact" : "") + (dark ? "-dark" : "") +
                                   "-" + std::to_string(static_cast<int>(size.x)) + "x" +
                                   std::to_string(static_cast<int>(size.y));
          SCOPED_TRACE(name);
          ui::apply_style(dark, 1.0f);
          ImGui::GetIO().DisplaySize = size;
          DesktopFixture f;
          DesktopApp& app = f.make();
          c.set(app);
          app.tracking.compact = compact;
          frames(app);
          const auto strips = laid_out_as(ui::LaidOutKind::StripText);
          ASSERT_EQ(strips.size(), 1u);
          // Compared whole, so a text shortened to fit the compact view or the small window would
          // fail here.
          EXPECT_EQ(strips[0].label, c.strip);
          EXPECT_TRUE(inside(strips[0].min, strips[0].max, ImVec2(0, 0), size)) << "outside the window";
          if (!c.button.empty()) expect_buttons_in_view({c.button}, size);
          save_png(paint(*ImGui::GetDrawData()),
                   std::filesystem::path(PELMORA_FRAME_SHOTS) / (file_name(name) + ".png"));
        }
      }
    }
  }
  ui::apply_style(false, 1.0f);
}

// The link's long hint is told once, in the strip: the line above the "Now" box
// once repeated it over four to six lines and pushed the box and the log down.
TEST_F(FrameTest, ALongWordFromTheLinkIsToldOnceInTheStrip) {
  const std::string hint =
      "No answer from X-Plane at 127.0.0.1:49001: check that X-Plane is running on that PC and port, and in "
      "X-Plane 12 turn on \"Accept incoming connections\" in the Network settings.";
  for (const ImVec2 size : {ImVec2(760, 600), ImVec2(1920, 1080)}) {
    const std::string name = "strip-long-hint-" + std::to_string(static_cast<int>(size.x)) + "x" +
                             std::to_string(static_cast<int>(size.y));
    SCOPED_TRACE(name);
    ImGui::GetIO().DisplaySize = size;
    DesktopFixture f;
    DesktopApp& app = f.make();
    app.tracking.active = app.tracking.can_file = true;
    // Sends a status and gives the top of the log after it, or -1 if the log isn't drawn. The app
    // stays the same between the calls, so only the length of the status differs.
    const auto log_top = [&](const std::string& status) {
      app.handle(TrackerUpdate{0, tracker_event::SimStatus{status}});
      frames(app);
      const ImGuiWindow* log = window_named("##log");
      return log ? log->Pos.y : -1.0f;
    };
    const float short_top = log_top("Looking for X-Plane at 127.0.0.1:49001…");
    const float long_top = log_top(hint);
    EXPECT_GT(short_top, 0.0f);
    EXPECT_EQ(long_top, short_top) << "the log moved down for the hint";
    const auto strips = laid_out_as(ui::LaidOutKind::StripText);
    ASSERT_EQ(strips.size(), 1u);
    EXPECT_EQ(strips[0].label, hint);
    EXPECT_TRUE(inside(strips[0].min, strips[0].max, ImVec2(0, 0), size));
    save_png(paint(*ImGui::GetDrawData()), std::filesystem::path(PELMORA_FRAME_SHOTS) / (name + ".png"));
  }
}

TEST_F(FrameTest, TheStripsFileReportNowFilesAtOnceAfterArrival) {
  ImGui::GetIO().DisplaySize = ImVec2(760, 600);
  DesktopFixture f;
  DesktopApp& app = f.make();
  // No tracker runs behind this channel, so the command stays in it until the test reads it, and
  // no answer changes the app in the meantime.
  auto [tx, rx] = make_channel<TrackerCommand>();
  app.commands = std::move(tx);
  app.tracking.active = app.tracking.can_file = true;
  app.handle(TrackerUpdate{0, tracker_event::Progress{cruise_progress(Phase::Arrived)}});
  // After a failed filing the strip gets a button of its own with the same caption as the one
  // among the tracking buttons.
  app.handle(TrackerUpdate{0, tracker_event::Filed{std::unexpected(SiteError{"Down.", 503})}});
  app.handle(TrackerUpdate{0, tracker_event::FilingWait{4.0}});
  frames(app, 2);
  // the strip's button is the lower of the two
  std::optional<ImVec2> strip_button;
  // button() would return the first one with this caption, so the two have to be told apart by
  // their height on the screen.
  for (const auto& item : laid_out_as(ui::LaidOutKind::Button)) {
    if (item.label != "File report now") continue;
    const ImVec2 middle((item.min.x + item.max.x) / 2, (item.min.y + item.max.y) / 2);
    if (!strip_button || middle.y > strip_button->y) strip_button = middle;
  }
  ASSERT_TRUE(strip_button);
  // 540 is 60 pixels above the bottom edge of this window, which shows that the lower button
  // really is the strip's and not one of the row above.
  EXPECT_GT(strip_button->y, 540.0f) << "at the foot of the window";
  click(app, *strip_button);
  EXPECT_FALSE(app.dialog);
  const auto [status, command] = rx.try_recv();
  ASSERT_EQ(status, RecvStatus::Value);
  EXPECT_EQ(*command, TrackerCommand::FileReport);
  // The strip changes with the click itself, before any answer, so the user sees that the wait for
  // the next try is over.
  EXPECT_EQ(status_strip(app.tracking, app.account).text, "Filing the report…");
}

}  // namespace
}  // namespace pelmora::test
