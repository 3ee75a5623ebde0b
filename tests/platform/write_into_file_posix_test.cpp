// Writing into what a name stands for, on real files: links followed, modes, owners
// and other names kept, devices and pipes written to, folders refused.
#include "platform/write_into_file.hpp"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <optional>
#include <sstream>
#include <string>
#include <string_view>
#include <thread>

#include "support/temp_folder.hpp"

namespace pelmora {
namespace {

namespace fs = std::filesystem;

std::string read_text(const fs::path& file) {
  std::ifstream in(file, std::ios::binary);
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}

void write_text(const fs::path& file, std::string_view text) {
  std::ofstream(file, std::ios::binary) << text;
}

struct stat stat_of(const fs::path& file) {
  struct stat st {};
  EXPECT_EQ(::lstat(file.c_str(), &st), 0) << file;
  return st;
}

constexpr std::string_view document = "<gpx>new</gpx>\n";

TEST(WriteIntoFile, WhatTheNameStandsForGetsTheBytes) {
  struct Case {
    std::string_view name;
    // Makes what stands at `named` in `dir`; returns the file that must hold the
    // document afterwards.
    std::function<fs::path(const fs::path& dir, const fs::path& named)> make;
    std::function<void(const fs::path& dir, const fs::path& named)> check;
  };
  const Case cases[] = {
      {"a new file, as the umask has it", [](const fs::path&, const fs::path& named) { return named; },
       [](const fs::path&, const fs::path& named) {
         EXPECT_EQ(stat_of(named).st_mode & 07777, 0666 & ~022);
       }},
      {"a file keeps its mode",
       [](const fs::path&, const fs::path& named) {
         write_text(named, "old");
         ::chmod(named.c_str(), 0644);
         return named;
       },
       [](const fs::path&, const fs::path& named) { EXPECT_EQ(stat_of(named).st_mode & 07777, 0644u); }},
      {"a link stays a link and its target is written",
       [](const fs::path& dir, const fs::path& named) {
         write_text(dir / "target", "old");
         fs::create_symlink("target", named);
         return dir / "target";
       },
       [](const fs::path&, const fs::path& named) { EXPECT_TRUE(S_ISLNK(stat_of(named).st_mode)); }},
      {"a dangling link gets its target made",
       [](const fs::path& dir, const fs::path& named) {
         fs::create_symlink(dir / "not yet", named);
         return dir / "not yet";
       },
       [](const fs::path&, const fs::path& named) { EXPECT_TRUE(S_ISLNK(stat_of(named).st_mode)); }},
      {"a file with a second name stays one file",
       [](const fs::path& dir, const fs::path& named) {
         write_text(named, "old");
         fs::create_hard_link(named, dir / "other name");
         return dir / "other name";
       },
       [](const fs::path& dir, const fs::path& named) {
         EXPECT_EQ(stat_of(named).st_ino, stat_of(dir / "other name").st_ino);
         EXPECT_EQ(stat_of(named).st_nlink, 2u);
       }},
  };
  ::umask(022);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TempFolder dir("pelmora-write-");
    const fs::path named = dir.path() / "flight.gpx";
    const fs::path holder = c.make(dir.path(), named);
    ASSERT_EQ(write_into_file(named, document), std::nullopt);
    EXPECT_EQ(read_text(holder), document);
    c.check(dir.path(), named);
    // Nothing is left beside it.
    int entries = 0;
    for ([[maybe_unused]] const auto& e : fs::directory_iterator(dir.path())) ++entries;
    EXPECT_LE(entries, 2);
  }
}

TEST(WriteIntoFile, ALongerOldFileIsCutToTheNewLength) {
  TempFolder dir("pelmora-write-");
  const fs::path named = dir.path() / "flight.gpx";
  write_text(named, std::string(10000, 'x'));
  fs::create_hard_link(named, dir.path() / "other");
  ASSERT_EQ(write_into_file(named, document), std::nullopt);
  EXPECT_EQ(read_text(dir.path() / "other"), document);
}

TEST(WriteIntoFile, APipeGetsTheBytesWrittenToIt) {
  TempFolder dir("pelmora-write-");
  const fs::path fifo = dir.path() / "pipe";
  ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
  std::string read;
  std::thread reader([&] { read = read_text(fifo); });
  EXPECT_EQ(write_into_file(fifo, document), std::nullopt);
  reader.join();
  EXPECT_EQ(read, document);
  EXPECT_TRUE(S_ISFIFO(stat_of(fifo).st_mode));
}

// Written through as root would, /dev/null must stay the device it is.
TEST(WriteIntoFile, ADeviceStaysADevice) {
  if (::geteuid() != 0) GTEST_SKIP() << "making a device node needs root";
  TempFolder dir("pelmora-write-");
  const fs::path null = dir.path() / "null";
  ASSERT_EQ(::mknod(null.c_str(), S_IFCHR | 0666, makedev(1, 3)), 0);
  EXPECT_EQ(write_into_file(null, document), std::nullopt);
  const struct stat st = stat_of(null);
  EXPECT_TRUE(S_ISCHR(st.st_mode));
  EXPECT_EQ(st.st_rdev, makedev(1, 3));
}

TEST(WriteIntoFile, AnotherOwnersFileKeepsItsOwner) {
  if (::geteuid() != 0) GTEST_SKIP() << "giving a file away needs root";
  TempFolder dir("pelmora-write-");
  const fs::path named = dir.path() / "flight.gpx";
  write_text(named, "old");
  ASSERT_EQ(::chown(named.c_str(), 65534, 65534), 0);
  ASSERT_EQ(::chmod(named.c_str(), 0640), 0);
  ASSERT_EQ(write_into_file(named, document), std::nullopt);
  const struct stat st = stat_of(named);
  EXPECT_EQ(st.st_uid, 65534u);
  EXPECT_EQ(st.st_gid, 65534u);
  EXPECT_EQ(st.st_mode & 07777, 0640u);
  EXPECT_EQ(read_text(named), document);
}

TEST(WriteIntoFile, WhatCantBeWrittenIsSaidAndLeftAlone) {
  struct Case {
    std::string_view name;
    std::function<fs::path(const fs::path& dir)> make;
    std::string problem;  // "" for the system's own words
  };
  const Case cases[] = {
      {"a folder",
       [](const fs::path& dir) {
         fs::create_directory(dir / "folder");
         return dir / "folder";
       },
       "it is a folder"},
      {"a missing folder", [](const fs::path& dir) { return dir / "absent" / "flight.gpx"; }, ""},
      {"a link that leads to itself",
       [](const fs::path& dir) {
         fs::create_symlink("loop", dir / "loop");
         return dir / "loop";
       },
       ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TempFolder dir("pelmora-write-");
    const fs::path named = c.make(dir.path());
    const auto problem = write_into_file(named, document);
    ASSERT_TRUE(problem.has_value());
    if (!c.problem.empty()) {
      EXPECT_EQ(*problem, c.problem);
    }
    EXPECT_FALSE(problem->empty());
  }
  TempFolder dir("pelmora-write-");
  EXPECT_EQ(*write_into_file(dir.path() / "absent" / "flight.gpx", document),
            "the folder " + (dir.path() / "absent").string() + " doesn't exist");
}

// A file its owner made read-only is not written by anyone but root, who writes it
// as cp does, keeping the mode.
TEST(WriteIntoFile, AReadOnlyFile) {
  TempFolder dir("pelmora-write-");
  const fs::path named = dir.path() / "flight.gpx";
  write_text(named, "old");
  ASSERT_EQ(::chmod(named.c_str(), 0444), 0);
  const auto problem = write_into_file(named, document);
  if (::geteuid() == 0) {
    EXPECT_EQ(problem, std::nullopt);
    EXPECT_EQ(read_text(named), document);
  } else {
    EXPECT_TRUE(problem.has_value());
    EXPECT_EQ(read_text(named), "old");
  }
  EXPECT_EQ(stat_of(named).st_mode & 07777, 0444u);
}

}  // namespace
}  // namespace pelmora
