// A program started by a test: its output read line by line, signals, and its exit
// status, all with deadlines so a hung program fails the test instead of CI.
#pragma once

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <condition_variable>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "support/temp_folder.hpp"

extern char** environ;

namespace pelmora::test_support {

class ChildProcess {
 public:
  // `environment` holds NAME=VALUE entries that replace or add to this process's.
  ChildProcess(const std::string& program, const std::vector<std::string>& args,
               const std::vector<std::string>& environment = {}) {
    std::vector<std::string> env_text = merged_environment(environment);
    std::vector<char*> envp;
    for (auto& e : env_text) envp.push_back(e.data());
    envp.push_back(nullptr);
    int out[2], err[2];
    if (pipe2(out, O_CLOEXEC) != 0 || pipe2(err, O_CLOEXEC) != 0) return;
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, out[1], 1);
    posix_spawn_file_actions_adddup2(&actions, err[1], 2);
    std::vector<char*> argv;
    argv.push_back(const_cast<char*>(program.c_str()));
    for (const auto& a : args) argv.push_back(const_cast<char*>(a.c_str()));
    argv.push_back(nullptr);
    // The child must not inherit a blocked SIGINT from the test runner.
    posix_spawnattr_t attr;
    posix_spawnattr_init(&attr);
    sigset_t none;
    sigemptyset(&none);
    posix_spawnattr_setsigmask(&attr, &none);
    posix_spawnattr_setflags(&attr, POSIX_SPAWN_SETSIGMASK);
    if (posix_spawn(&pid_, program.c_str(), &actions, &attr, argv.data(), envp.data()) != 0) pid_ = -1;
    posix_spawnattr_destroy(&attr);
    posix_spawn_file_actions_destroy(&actions);
    close(out[1]);
    close(err[1]);
    readers_.emplace_back([this, fd = out[0]] { read_lines(fd, out_); });
    readers_.emplace_back([this, fd = err[0]] { read_lines(fd, err_); });
  }
  ~ChildProcess() {
    if (pid_ > 0 && !status_) {
      kill(pid_, SIGKILL);
      wait_exit(std::chrono::seconds(10));
    }
    for (auto& t : readers_) t.join();
  }
  ChildProcess(const ChildProcess&) = delete;
  ChildProcess& operator=(const ChildProcess&) = delete;

  bool started() const { return pid_ > 0; }
  pid_t pid() const { return pid_; }
  void signal(int sig) { kill(pid_, sig); }

  // The first output line (from `from` on) containing `text`, waiting until the deadline.
  std::optional<std::string> wait_for_line(const std::string& text, std::chrono::milliseconds timeout,
                                           std::size_t from = 0) {
    std::unique_lock lock(mutex_);
    std::optional<std::string> found;
    cv_.wait_for(lock, timeout, [&] {
      for (std::size_t i = from; i < out_.size(); ++i)
        if (out_[i].find(text) != std::string::npos) return (found = out_[i]).has_value();
      return closed_ == 2;
    });
    return found;
  }

  // The exit status, or nullopt when it has not ended by the deadline.
  std::optional<int> wait_exit(std::chrono::milliseconds timeout) {
    const auto deadline = std::chrono::steady_clock::now() + timeout;
    while (!status_) {
      int status = 0;
      const pid_t r = waitpid(pid_, &status, WNOHANG);
      if (r == pid_) {
        status_ = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
        break;
      }
      if (r < 0 || std::chrono::steady_clock::now() > deadline) break;
      std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    // The program has ended but its last lines may still sit in the pipes: the
    // readers get a moment to take them, so a test never sees half the output.
    if (status_) {
      std::unique_lock lock(mutex_);
      cv_.wait_for(lock, std::chrono::seconds(5), [&] { return closed_ == 2; });
    }
    return status_;
  }

  std::vector<std::string> out_lines() const {
    std::lock_guard lock(mutex_);
    return out_;
  }
  std::vector<std::string> err_lines() const {
    std::lock_guard lock(mutex_);
    return err_;
  }

 private:
  static std::vector<std::string> merged_environment(const std::vector<std::string>& changes) {
    std::vector<std::string> merged;
    auto name_of = [](const std::string& entry) { return entry.substr(0, entry.find('=')); };
    for (char** e = environ; *e; ++e) {
      const std::string entry = *e;
      bool replaced = false;
      for (const auto& change : changes) replaced = replaced || name_of(change) == name_of(entry);
      if (!replaced) merged.push_back(entry);
    }
    merged.insert(merged.end(), changes.begin(), changes.end());
    return merged;
  }

  void read_lines(int fd, std::vector<std::string>& lines) {
    std::string partial;
    char buf[4096];
    for (;;) {
      const ssize_t n = read(fd, buf, sizeof buf);
      if (n <= 0) break;
      std::lock_guard lock(mutex_);
      partial.append(buf, static_cast<std::size_t>(n));
      for (std::size_t nl; (nl = partial.find('\n')) != std::string::npos; partial.erase(0, nl + 1))
        lines.push_back(partial.substr(0, nl));
      cv_.notify_all();
    }
    close(fd);
    std::lock_guard lock(mutex_);
    if (!partial.empty()) lines.push_back(partial);
    ++closed_;
    cv_.notify_all();
  }

  pid_t pid_ = -1;
  std::optional<int> status_;
  mutable std::mutex mutex_;
  std::condition_variable cv_;
  std::vector<std::string> out_, err_;
  int closed_ = 0;
  std::vector<std::thread> readers_;
};

struct OwnStateFolder {
  TempFolder state_folder{"pelmora-state-"};
};

// A Pelmora program with XDG_STATE_HOME in a temporary folder of its own, so a test
// never touches the user's flight journal; the folder goes when the program has.
class PelmoraProcess : private OwnStateFolder, public ChildProcess {
 public:
  PelmoraProcess(const std::string& program, const std::vector<std::string>& args)
      : ChildProcess(program, args, {"XDG_STATE_HOME=" + state_folder.path().string()}) {}
  const std::filesystem::path& state_home() const { return state_folder.path(); }
};

}  // namespace pelmora::test_support
