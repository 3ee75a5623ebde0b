// Where the library is looked for, and binding its entry points.
#include <gtest/gtest.h>

#include "sim/msfs/simconnect_library.hpp"

namespace pelmora {
namespace {

std::filesystem::path in_sdk(const std::filesystem::path& sdk) {
  return sdk / "SimConnect SDK" / "lib" / "SimConnect.dll";
}

TEST(SimConnectLibrary, CandidateOrder) {
  const SimConnectSearch search{"/opt/pelmora", "/sdk/2020", "/sdk/2024"};
  const std::vector<std::filesystem::path> expected = {
      "/opt/pelmora/SimConnect.dll",
      in_sdk("/sdk/2020"),
      in_sdk("/sdk/2024"),
      in_sdk("C:\\MSFS SDK"),
      in_sdk("C:\\MSFS 2024 SDK"),
      in_sdk("C:\\Program Files\\MSFS SDK"),
      in_sdk("C:\\Program Files (x86)\\MSFS SDK"),
  };
  EXPECT_EQ(simconnect_candidates(search), expected);
}

TEST(SimConnectLibrary, UnsetPlacesAreLeftOut) {
  const auto candidates = simconnect_candidates({std::nullopt, std::nullopt, "/sdk/2024"});
  ASSERT_EQ(candidates.size(), 5u);
  EXPECT_EQ(candidates.front(), in_sdk("/sdk/2024"));
}

TEST(SimConnectLibrary, LoadsFirstExistingCandidate) {
  const std::filesystem::path fake = PELMORA_FAKE_SIMCONNECT;
  const std::filesystem::path no_close = PELMORA_FAKE_SIMCONNECT_NO_CLOSE;
  // The folder of the program comes first, but holds no library here.
  const SimConnectSearch search{"/nonexistent/folder",
                                no_close.parent_path().parent_path().parent_path().string(),
                                fake.parent_path().parent_path().parent_path().string()};
  const auto library = load_simconnect(search);
  ASSERT_TRUE(library);
  const auto bound = bind_simconnect(*library);
  ASSERT_FALSE(bound);  // the first existing one wins, and it has no SimConnect_Close
#ifdef _WIN32
  EXPECT_EQ(bound.error(), "GetProcAddress failed");
#else
  EXPECT_NE(bound.error().find("SimConnect_Close"), std::string::npos) << bound.error();
#endif
}

TEST(SimConnectLibrary, NothingAnywhere) {
  EXPECT_FALSE(load_simconnect({"/nonexistent/folder", "/nonexistent/sdk", std::nullopt}));
}

TEST(SimConnectLibrary, BindsAllSix) {
  const auto library = DynamicLibrary::load(PELMORA_FAKE_SIMCONNECT);
  ASSERT_TRUE(library);
  const auto api = bind_simconnect(*library);
  ASSERT_TRUE(api) << api.error();
  EXPECT_TRUE(api->open && api->add_to_data_definition && api->request_data_on_sim_object &&
              api->get_next_dispatch && api->subscribe_to_system_event && api->close);
}

}  // namespace
}  // namespace pelmora
