// The map's cost in a frame: building its draw list at 1920×1080 with the whole
// world in view and zoomed in over a coast (the coast and borders already thinned
// for that zoom, as while following or panning), and once more where the zoom has
// just changed and they are thinned again. The counters give the map's memory.
#include <benchmark/benchmark.h>
#include <imgui.h>
#include <imgui_internal.h>

#include <cmath>
#include <numbers>
#include <vector>

#include "ui/fonts.hpp"
#include "ui/map_projection.hpp"
#include "ui/map_view.hpp"
#include "ui/mercator.hpp"
#include "ui/model/map_track.hpp"
#include "ui/theme.hpp"
#include "ui/world_map.hpp"

namespace {

using namespace pelmora;
using namespace pelmora::ui;

const ImVec2 screen(1920, 1080);

// A toolkit context with the window's fonts, in a frame, for the whole run.
struct Toolkit {
  Toolkit() {
    ImGui::CreateContext();
    ImGuiIO& io = ImGui::GetIO();
    io.IniFilename = nullptr;
    io.DisplaySize = screen;
    io.BackendFlags |= ImGuiBackendFlags_RendererHasVtxOffset;
    fonts = load_fonts(*io.Fonts);
    unsigned char* pixels = nullptr;
    int w = 0;
    int h = 0;
    io.Fonts->GetTexDataAsRGBA32(&pixels, &w, &h);
    apply_style(false, 1.0f);
    ImGui::NewFrame();
  }
  UiFonts fonts;
};

Toolkit& toolkit() {
  static Toolkit t;
  return t;
}

// London to New York, half flown, with the aircraft at the end of the track.
struct Flight {
  MapTrack track;
  MapScene scene;
  Flight() {
    const auto path = great_circle({51.47, -0.45}, {40.64, -73.78}, 400);
    for (std::size_t i = 0; i <= 200; ++i) track.points.push_back(path[i]);
    track.legs = {{0, "climb"}, {40, "cruise"}};
    track.aircraft = path[200];
    track.heading_deg = 260.0;
    scene = MapScene{.track = &track,
                     .departure = MapAirport{"EGLL", path.front()},
                     .arrival = MapAirport{"KJFK", path.back()},
                     .flight_key = "EGLL-KJFK",
                     .live = true};
  }
};

void run(benchmark::State& state, MapCamera camera, bool zoom_changes) {
  Toolkit& t = toolkit();
  const Flight flight;
  ImDrawList draw(ImGui::GetDrawListSharedData());
  MapLineCache lines;
  const MapProjection projection(camera, ImVec2(0, 0), screen);
  std::size_t vertices = 0;
  for (auto _ : state) {
    if (zoom_changes) lines = MapLineCache{};
    draw._ResetForNewFrame();
    draw.Flags |= ImDrawListFlags_AllowVtxOffset;
    draw.PushTextureID(ImGui::GetIO().Fonts->TexID);
    draw.PushClipRect(ImVec2(0, 0), screen);
    draw_map_layers(draw, projection, flight.scene, lines, t.fonts);
    vertices = static_cast<std::size_t>(draw.VtxBuffer.Size);
    benchmark::DoNotOptimize(draw.VtxBuffer.Data);
  }
  state.counters["vertices"] = static_cast<double>(vertices);
  state.counters["map_data_kB"] = static_cast<double>(world_map().bytes) / 1000.0;
  state.counters["line_cache_kB"] = static_cast<double>(lines.bytes()) / 1000.0;
}

void BM_MapFrameWorld(benchmark::State& state) {
  run(state, MapCamera{0.5, mercator_y(20.0), map_min_zoom(screen)}, false);
}

// Brittany and the Channel, about 300 nm across.
MapCamera over_a_coast() {
  return MapCamera{mercator_x(-3.0), mercator_y(48.5),
                   21600.0 * std::cos(48.5 * std::numbers::pi / 180.0) * 1920 / 300};
}

void BM_MapFrameCoast(benchmark::State& state) {
  run(state, over_a_coast(), false);
}

void BM_MapFrameCoastNewZoom(benchmark::State& state) {
  run(state, over_a_coast(), true);
}

BENCHMARK(BM_MapFrameWorld)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_MapFrameCoast)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_MapFrameCoastNewZoom)->Unit(benchmark::kMillisecond);

}  // namespace
