// The group "Simulator": which simulator to read and where X-Plane runs.
#include <imgui.h>
#include <imgui_stdlib.h>

#include <array>
#include <string>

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
    for (const SimChoice choice : {SimChoice::Auto, SimChoice::Msfs, SimChoice::XPlane}) {
      const std::string label(sim_choice_label(choice));
      if (ImGui::Selectable(label.c_str(), choice == simulator.sim_choice)) simulator.sim_choice = choice;
    }
    ImGui::EndCombo();
  }

  group.row_label("X-Plane PC");
  ImGui::SetNextItemWidth(group.rest_width());
  ImGui::BeginDisabled(simulator.sim_choice == SimChoice::Msfs);
  ImGui::InputText("##xplane_host", &simulator.xplane_host);
  ImGui::EndDisabled();

  ImGui::EndDisabled();
}

}  // namespace pelmora::ui
