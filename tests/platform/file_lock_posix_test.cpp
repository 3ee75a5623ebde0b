// The lock on a real file: one holder at a time, the holder named, and the lock
// gone with a holder killed outright.
#include "platform/file_lock.hpp"

#include <gtest/gtest.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <functional>

#include "support/temp_folder.hpp"

namespace pelmora {
namespace {

TEST(FileLock, OneHolderAtATimeNamedByItsProcess) {
  TempFolder dir("pelmora-lock-");
  const auto file = dir.path() / "flights.db.lock-1";
  auto first = FileLock::take(file);
  ASSERT_TRUE(first.has_value());
  // A second claim of the same program conflicts too: one window, one flight.
  const auto second = FileLock::take(file);
  ASSERT_FALSE(second.has_value());
  EXPECT_EQ(second.error().pid, ::getpid());
  first->release_and_remove();
  EXPECT_FALSE(std::filesystem::exists(file));
  EXPECT_TRUE(FileLock::take(file).has_value());
}

TEST(FileLock, AKilledHolderLeavesItFree) {
  TempFolder dir("pelmora-lock-");
  const auto file = dir.path() / "flights.db.lock-7";
  int ready[2];
  ASSERT_EQ(::pipe(ready), 0);
  const pid_t child = ::fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    auto held = FileLock::take(file);
    const char c = held ? 'y' : 'n';
    (void)::write(ready[1], &c, 1);
    ::pause();
    ::_exit(0);
  }
  char c = 0;
  ASSERT_EQ(::read(ready[0], &c, 1), 1);
  ASSERT_EQ(c, 'y');
  const auto while_held = FileLock::take(file);
  ASSERT_FALSE(while_held.has_value());
  EXPECT_EQ(while_held.error().pid, child);
  ::kill(child, SIGKILL);
  ::waitpid(child, nullptr, 0);
  EXPECT_TRUE(FileLock::take(file).has_value());
  ::close(ready[0]);
  ::close(ready[1]);
}

// Whatever stands in the lock file's place that isn't a lock file of its own is
// nobody's lock: it is taken away and the lock taken on a fresh file, and nothing it
// led to is opened, written or removed. Before, a link there read as a flight
// "being tracked by another Pelmora" for ever.
TEST(FileLock, WhatIsntALockFileOfItsOwnIsReplacedNotFollowed) {
  struct Case {
    std::string_view name;
    std::function<void(const std::filesystem::path& lock, const std::filesystem::path& other)> put;
    bool other_exists;
  };
  const Case cases[] = {
      {"a dangling link", [](auto& lock, auto& other) { std::filesystem::create_symlink(other, lock); },
       false},
      {"a link to a file",
       [](auto& lock, auto& other) {
         write_file(other, "keep me");
         std::filesystem::create_symlink(other, lock);
       },
       true},
      {"another name of a file",
       [](auto& lock, auto& other) {
         write_file(other, "keep me");
         std::filesystem::create_hard_link(other, lock);
       },
       true},
      {"a pipe", [](auto& lock, auto&) { ASSERT_EQ(::mkfifo(lock.c_str(), 0600), 0); }, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TempFolder dir("pelmora-lock-");
    const auto file = dir.path() / "flights.db.lock-2";
    const auto other = dir.path() / "elsewhere";
    c.put(file, other);
    auto lock = FileLock::take(file);
    ASSERT_TRUE(lock.has_value()) << lock.error().problem.value_or("held");
    EXPECT_TRUE(std::filesystem::is_regular_file(std::filesystem::symlink_status(file)));
    EXPECT_EQ(std::filesystem::hard_link_count(file), 1u);
    EXPECT_EQ(std::filesystem::exists(other), c.other_exists);
    if (c.other_exists) {
      EXPECT_EQ(read_file(other), "keep me");
    }
    const auto second = FileLock::take(file);
    ASSERT_FALSE(second.has_value());
    EXPECT_EQ(second.error().pid, ::getpid());
  }
}

// A folder in the lock file's place can't be replaced: said as what it is, not as
// another holder.
TEST(FileLock, AFolderInItsPlaceIsAProblemNotAHolder) {
  TempFolder dir("pelmora-lock-");
  const auto file = dir.path() / "flights.db.lock-3";
  std::filesystem::create_directory(file);
  const auto lock = FileLock::take(file);
  ASSERT_FALSE(lock.has_value());
  EXPECT_FALSE(lock.error().pid);
  EXPECT_TRUE(lock.error().problem);
  EXPECT_TRUE(std::filesystem::is_directory(file));
}

}  // namespace
}  // namespace pelmora
