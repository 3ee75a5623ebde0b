// The group "Simulator": which simulator to read, where X-Plane and the MSFS
// bridge run.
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
// True when the pilot has finished changing it.
bool edit_port(const char* id, std::uint16_t& port) {
  int value = port;
  if (ImGui::InputInt(id, &value, 0, 0)) port = static_cast<std::uint16_t>(std::clamp(value, 1, 65535));
  return ImGui::IsItemDeactivatedAfterEdit();
}

// A host field, then "Port" and its field, filling the row. The port goes with the
// host: one is no use without the other.
// `hint` shows in an empty host field: what leaving it blank means.
// True when the pilot has finished changing either.
bool edit_address(GroupBox& group, const char* name, std::string& host, std::uint16_t& port, bool used,
                  const char* hint) {
  ImGui::BeginDisabled(!used);
  const float spacing = ImGui::GetStyle().ItemSpacing.x;
  const float port_width = ImGui::CalcTextSize("655350").x + ImGui::GetStyle().FramePadding.x * 2.0f;
  const float port_label = ImGui::CalcTextSize("Port").x;
  ImGui::SetNextItemWidth(std::max(1.0f, group.rest_width() - port_label - port_width - spacing * 2.0f));
  const std::string host_id = std::string("##") + name + "_host";
  const std::string port_id = std::string("##") + name + "_port";
  ImGui::InputTextWithHint(host_id.c_str(), hint, &host);
  bool changed = ImGui::IsItemDeactivatedAfterEdit();
  ImGui::SameLine();
  ImGui::AlignTextToFramePadding();
  ImGui::TextUnformatted("Port");
  ImGui::SameLine();
  ImGui::SetNextItemWidth(port_width);
  changed |= edit_port(port_id.c_str(), port);
  ImGui::EndDisabled();
  return changed;
}

}  // namespace

bool draw_simulator_panel(SimulatorSetup& simulator, bool locked, float width, const UiFonts& fonts) {
  GroupBox group("Simulator", width, fonts.bold);
  bool changed = false;
  ImGui::BeginDisabled(locked);

  group.row_label("Simulator");
  ImGui::SetNextItemWidth(group.rest_width());
  const std::string current(sim_choice_label(simulator.sim_choice));
  if (ImGui::BeginCombo("##simulator", current.c_str())) {
    for (const SimDescriptor& sim : sim_table()) {
      const std::string label(sim.picker_label);
      if (ImGui::Selectable(label.c_str(), sim.choice == simulator.sim_choice) &&
          sim.choice != simulator.sim_choice) {
        simulator.sim_choice = sim.choice;
        changed = true;
      }
    }
    ImGui::EndCombo();
  }

  group.row_label("X-Plane PC");
  changed |= edit_address(group, "xplane", simulator.xplane_host, simulator.xplane_port,
                          sim_uses(simulator.sim_choice, LinkSetting::XPlaneHost),
                          "this computer, or found on the network");
  // 127.0.0.1 when the bridge runs on this computer, in the simulator's Proton prefix
  group.row_label("MSFS bridge");
  changed |= edit_address(group, "bridge", simulator.bridge_host, simulator.bridge_port,
                          sim_uses(simulator.sim_choice, LinkSetting::BridgeHost), "this computer");
  // the bridge on another PC shows it when it starts
  group.row_label("Pairing code");
  ImGui::BeginDisabled(!sim_uses(simulator.sim_choice, LinkSetting::BridgeHost));
  ImGui::SetNextItemWidth(group.rest_width());
  ImGui::InputTextWithHint("##bridge_code", "only for a bridge on another PC", &simulator.bridge_code,
                           ImGuiInputTextFlags_CharsUppercase);
  changed |= ImGui::IsItemDeactivatedAfterEdit();
  ImGui::EndDisabled();

  ImGui::EndDisabled();
  return changed;
}

}  // namespace pelmora::ui
