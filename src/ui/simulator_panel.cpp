// The group "Simulator": which simulator to read, where X-Plane runs and the
// bridge's port.
#include <imgui.h>
#include <imgui_stdlib.h>

#include <algorithm>
#include <cstdint>
#include <string>

#include "sim/sim_table.hpp"
#include "ui/panels.hpp"
#include "ui/widgets.hpp"

namespace pelmora::ui {

namespace {

// Whole numbers only; anything outside 1 to 65535 is pulled back into it, so the
// model never holds a port a link can't use.
void edit_port(std::uint16_t& port) {
  int value = port;
  if (!ImGui::InputInt("##xplane_port", &value, 0, 0)) return;
  port = static_cast<std::uint16_t>(std::clamp(value, 1, 65535));
}

}  // namespace

void draw_simulator_panel(SimulatorSetup& simulator, bool locked, float width, const UiFonts& fonts) {
  GroupBox group("Simulator", width, fonts.bold);
  ImGui::BeginDisabled(locked);

  group.row_label("Simulator");
  ImGui::SetNextItemWidth(group.rest_width());
  const std::string current(sim_choice_label(simulator.sim_choice));
  if (ImGui::BeginCombo("##simulator", current.c_str())) {
    for (const SimDescriptor& sim : sim_table()) {
      const std::string label(sim.picker_label);
      if (ImGui::Selectable(label.c_str(), sim.choice == simulator.sim_choice))
        simulator.sim_choice = sim.choice;
    }
    ImGui::EndCombo();
  }

  group.row_label("X-Plane PC");
  // The port goes with the host: one is no use without the other.
  ImGui::BeginDisabled(!sim_uses(simulator.sim_choice, LinkSetting::XPlaneHost));
  const float spacing = ImGui::GetStyle().ItemSpacing.x;
  const float port_width = ImGui::CalcTextSize("655350").x + ImGui::GetStyle().FramePadding.x * 2.0f;
  const float port_label = ImGui::CalcTextSize("Port").x;
  ImGui::SetNextItemWidth(std::max(1.0f, group.rest_width() - port_label - port_width - spacing * 2.0f));
  ImGui::InputText("##xplane_host", &simulator.xplane_host);
  ImGui::SameLine();
  ImGui::AlignTextToFramePadding();
  ImGui::TextUnformatted("Port");
  ImGui::SameLine();
  ImGui::SetNextItemWidth(port_width);
  edit_port(simulator.xplane_port);
  ImGui::EndDisabled();

  // the bridge on this computer sends to its default port; only then is the row shown
  if (sim_uses(simulator.sim_choice, LinkSetting::BridgePort)) {
    group.row_label("MSFS bridge");
    ImGui::AlignTextToFramePadding();
    const std::string where = "Port " + std::to_string(default_bridge_port) + " on this computer";
    ImGui::TextUnformatted(where.c_str());
  }

  ImGui::EndDisabled();
}

}  // namespace pelmora::ui
