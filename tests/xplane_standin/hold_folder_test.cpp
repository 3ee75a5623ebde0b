// The stand-ins' side of the hold folder, against the files the test's side writes.
#include "holds/hold_folder.hpp"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>

#include "support/temp_folder.hpp"

namespace pelmora::tools {
namespace {

// Checks what HoldFolder reads and writes in a folder of plain files: reached points are appended
// as lines to a status file, and a release is found by its file being there. The fixture plays the
// other side, reading the status file and writing the release files by hand. Its members depend on
// each other in the order declared.
class HoldFolderTest : public ::testing::Test {
 protected:
  // A status file that doesn't exist reads as an empty string, which is how the tests see that
  // nothing was reported.
  std::string status() const {
    std::ifstream in(folder / "status");
    return {std::istreambuf_iterator<char>(in), {}};
  }
  void write(const char* file, const char* text) const { std::ofstream(folder / file) << text; }

  // Each test a folder of its own: the tests run side by side.
  TempFolder scratch{"pelmora-hold-folder-"};
  std::filesystem::path folder = scratch.path();
  HoldFolder holds{folder.string()};
};

TEST_F(HoldFolderTest, ReachedPointsAreLinesOfTheStatusFile) {
  holds.report_reached("cruise");
  holds.report_reached("filing");
  HoldFolder(folder.string()).report_reached("cruise");  // another stand-in
  EXPECT_EQ(status(), "reached cruise\nreached filing\nreached cruise\n");
}

TEST_F(HoldFolderTest, AReleaseIsAFileHoldingItsTime) {
  struct Case {
    const char* name;
    const char* text;  // nullptr: no file
    bool released;
    std::optional<double> at;
  };
  // Presence alone releases the hold; the text only supplies the time. An empty file or one that
  // isn't a number still releases, but with no time given.
  const Case cases[] = {
      {"final", nullptr, false, std::nullopt},
      {"cruise", "1765000000.125\n", true, 1765000000.125},
      {"landed", "", true, std::nullopt},
      {"arrived", "soon", true, std::nullopt},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    if (c.text) write(("release-" + std::string(c.name)).c_str(), c.text);
    EXPECT_EQ(holds.released(c.name), c.released);
    EXPECT_EQ(holds.released_at(c.name), c.at);
  }
}

TEST_F(HoldFolderTest, OnlyPlainNamesBecomeFileNames) {
  // The file an empty name would lead to if it were not refused first.
  write("release-", "1\n");
  write("status-x", "1\n");
  for (const char* bad : {"", "../status", "a/b", "Cruise", "with space", "x\\y",
                          "a-name-far-too-long-to-be-the-name-of-a-hold"}) {
    SCOPED_TRACE(bad);
    EXPECT_FALSE(HoldFolder::valid_name(bad));
    EXPECT_FALSE(holds.released(bad));
    holds.report_reached(bad);
  }
  EXPECT_EQ(status(), "");
  for (const char* good : {"parked", "filing", "final-2"}) EXPECT_TRUE(HoldFolder::valid_name(good)) << good;
}

}  // namespace
}  // namespace pelmora::tools
