// The system's opener on Linux: xdg-open found on PATH or not, and what its exit
// status says.
#include <unistd.h>

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <string_view>

#include "platform/shell_open.hpp"

namespace pelmora {
namespace {

TEST(ShellOpen, TheSystemsOpenerReportsFailure) {
  const std::filesystem::path dir =
      std::filesystem::temp_directory_path() / ("pelmora-opener-" + std::to_string(::getpid()));
  std::filesystem::create_directories(dir);
  const auto opener = [&](std::string_view name, std::string_view script) {
    const std::filesystem::path sub = dir / name;
    std::filesystem::create_directories(sub);
    std::ofstream(sub / "xdg-open") << "#!/bin/sh\n" << script << "\n";
    std::filesystem::permissions(sub / "xdg-open", std::filesystem::perms::owner_all);
    return sub.string();
  };
  struct Case {
    std::string_view name;
    std::string path;  // PATH while opening
    bool opened;
  };
  const Case cases[] = {
      {"no opener at all", (dir / "empty").string(), false},
      {"the opener fails", opener("fails", "exit 3"), false},
      {"the opener is killed", opener("killed", "kill -9 $$"), false},
      {"the opener succeeds", opener("works", "test \"$1\" = https://va.example/flights/7"), true},
  };
  std::filesystem::create_directories(dir / "empty");
  const char* old_path = std::getenv("PATH");
  const std::string saved_path = old_path ? old_path : "";
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // The scripts need nothing from PATH: "#!/bin/sh" and the shell's built-ins.
    ::setenv("PATH", c.path.c_str(), 1);
    EXPECT_EQ(shell_open("https://va.example/flights/7"), c.opened);
  }
  ::setenv("PATH", saved_path.c_str(), 1);
  std::filesystem::remove_all(dir);
}

}  // namespace
}  // namespace pelmora
