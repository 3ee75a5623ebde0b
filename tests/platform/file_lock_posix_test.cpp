// The lock on a real file: one holder at a time, the holder named, and the lock
// gone with a holder killed outright.
#include "platform/file_lock.hpp"

#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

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

TEST(FileLock, ALinkInItsPlaceIsNotFollowed) {
  TempFolder dir("pelmora-lock-");
  const auto file = dir.path() / "flights.db.lock-2";
  std::filesystem::create_symlink(dir.path() / "elsewhere", file);
  EXPECT_FALSE(FileLock::take(file).has_value());
  EXPECT_FALSE(std::filesystem::exists(dir.path() / "elsewhere"));
}

}  // namespace
}  // namespace pelmora
