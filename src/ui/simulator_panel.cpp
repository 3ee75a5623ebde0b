// The group "Simulator": which simulator to read and where X-Plane runs.
#include <imgui.h>
#include <imgui_stdlib.h>

#include <string>

#include "sim/sim_table.hpp"
#include "ui/panels.hpp"
#include "ui/widgets.hpp"

namespace pelmora::ui {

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
  ImGui::SetNextItemWidth(group.rest_width());
  ImGui::BeginDisabled(!sim_uses(simulator.sim_choice, LinkSetting::XPlaneHost));
  ImGui::InputText("##xplane_host", &simulator.xplane_host);
  ImGui::EndDisabled();

  ImGui::EndDisabled();
}

}  // namespace pelmora::ui
