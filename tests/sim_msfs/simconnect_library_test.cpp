// Where the library is looked for, and binding its entry points.
#include <gtest/gtest.h>

#include "sim/msfs/simconnect_library.hpp"
#include "sim_msfs/fake_simconnect.hpp"

namespace pelmora {
namespace {

std::filesystem::path in_sdk(const std::filesystem::path& sdk) {
  return sdk / "SimConnect SDK" / "lib" / "SimConnect.dll";
}

// An absolute path on this system.
std::filesystem::path rooted(const std::string& rest) {
#ifdef _WIN32
  return std::filesystem::path("C:\\") / rest;
#else
  return std::filesystem::path("/") / rest;
#endif
}

// The SDK's usual install folders are Windows paths: relative, so left out, elsewhere.
std::vector<std::filesystem::path> usual_sdk_candidates() {
#ifdef _WIN32
  return {in_sdk("C:\\MSFS SDK"), in_sdk("C:\\MSFS 2024 SDK"), in_sdk("C:\\Program Files\\MSFS SDK"),
          in_sdk("C:\\Program Files (x86)\\MSFS SDK")};
#else
  return {};
#endif
}

TEST(SimConnectLibrary, CandidateOrder) {
  const SimConnectSearch search{rooted("opt/pelmora"), rooted("sdk/2020").string(),
                                rooted("sdk/2024").string()};
  std::vector<std::filesystem::path> expected = {
      rooted("opt/pelmora") / "SimConnect.dll",
      in_sdk(rooted("sdk/2020")),
      in_sdk(rooted("sdk/2024")),
  };
  for (const auto& usual : usual_sdk_candidates()) expected.push_back(usual);
  EXPECT_EQ(simconnect_candidates(search), expected);
}

TEST(SimConnectLibrary, UnsetPlacesAreLeftOut) {
  const auto candidates = simconnect_candidates({std::nullopt, std::nullopt, rooted("sdk/2024").string()});
  ASSERT_EQ(candidates.size(), 1 + usual_sdk_candidates().size());
  EXPECT_EQ(candidates.front(), in_sdk(rooted("sdk/2024")));
}

// Anything relative would be looked up from the current folder.
TEST(SimConnectLibrary, OnlyAbsolutePlacesAreCandidates) {
  struct Case {
    std::string_view name;
    SimConnectSearch search;
    std::vector<std::filesystem::path> expected;  // before the usual folders
  };
  const Case cases[] = {
      {"nothing set", {std::nullopt, std::nullopt, std::nullopt}, {}},
      {"bare folder names", {std::nullopt, "sdk", "MSFS SDK"}, {}},
      {"the current folder", {std::nullopt, ".", "./sdk"}, {}},
      {"from the parent folder", {std::nullopt, "../sdk", std::nullopt}, {}},
      {"drive without a folder", {std::nullopt, "C:sdk", std::nullopt}, {}},
      {"folder without a drive", {std::nullopt, "\\sdk", std::nullopt}, {}},
      {"Windows style",
       {std::nullopt, "C:\\MSFS SDK", std::nullopt},
#ifdef _WIN32
       {in_sdk("C:\\MSFS SDK")}},
#else
       {}},
#endif
      {"empty value", {std::nullopt, "", std::nullopt}, {}},
      {"relative program folder", {"bin", std::nullopt, std::nullopt}, {}},
      {"relative next to absolute",
       {rooted("opt/pelmora"), "sdk", rooted("sdk").string()},
       {rooted("opt/pelmora") / "SimConnect.dll", in_sdk(rooted("sdk"))}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    auto expected = c.expected;
    for (const auto& usual : usual_sdk_candidates()) expected.push_back(usual);
    EXPECT_EQ(simconnect_candidates(c.search), expected);
  }
}

TEST(SimConnectLibrary, LoadsFirstExistingCandidate) {
  const auto fake = testing::absolute_path(PELMORA_FAKE_SIMCONNECT);
  const auto no_close = testing::absolute_path(PELMORA_FAKE_SIMCONNECT_NO_CLOSE);
  // The folder of the program comes first, but holds no library here.
  const SimConnectSearch search{rooted("nonexistent/folder"), testing::sdk_folder_of(no_close).string(),
                                testing::sdk_folder_of(fake).string()};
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
  EXPECT_FALSE(
      load_simconnect({rooted("nonexistent/folder"), rooted("nonexistent/sdk").string(), std::nullopt}));
}

TEST(SimConnectLibrary, BindsAllSix) {
  const auto library = DynamicLibrary::load(testing::absolute_path(PELMORA_FAKE_SIMCONNECT));
  ASSERT_TRUE(library);
  const auto api = bind_simconnect(*library);
  ASSERT_TRUE(api) << api.error();
  EXPECT_TRUE(api->open && api->add_to_data_definition && api->request_data_on_sim_object &&
              api->get_next_dispatch && api->subscribe_to_system_event && api->close);
}

}  // namespace
}  // namespace pelmora
