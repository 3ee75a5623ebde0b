// Unbounded multi-producer channels. Sending never blocks; the receiver learns
// when every sender is gone, and a sender learns when the receiver is gone.
// A Signal shared by several channels lets one thread wait on all of them.
#pragma once

#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <deque>
#include <memory>
#include <mutex>
#include <optional>
#include <utility>

namespace pelmora {

// Wakes a waiter whenever any channel it is attached to changes.
class Signal {
 public:
  void notify() {
    {
      std::lock_guard lock(mutex_);
      ++generation_;
    }
    cv_.notify_all();
  }
  std::uint64_t generation() const {
    std::lock_guard lock(mutex_);
    return generation_;
  }
  // Waits until the generation moves past `seen` or the deadline passes.
  template <typename Clock, typename Duration>
  void wait_past(std::uint64_t seen, std::chrono::time_point<Clock, Duration> deadline) {
    std::unique_lock lock(mutex_);
    cv_.wait_until(lock, deadline, [&] { return generation_ != seen; });
  }
  void wait_past(std::uint64_t seen) {
    std::unique_lock lock(mutex_);
    cv_.wait(lock, [&] { return generation_ != seen; });
  }

 private:
  mutable std::mutex mutex_;
  std::condition_variable cv_;
  std::uint64_t generation_ = 0;
};

namespace detail {
template <typename T>
struct ChannelState {
  std::mutex mutex;
  std::condition_variable cv;
  std::deque<T> queue;
  std::size_t senders = 0;
  bool receiver_alive = true;
  std::shared_ptr<Signal> signal;

  // Called with the lock released; `sig` is the signal read under the lock.
  void wake(const std::shared_ptr<Signal>& sig) {
    cv.notify_all();
    if (sig) sig->notify();
  }
};
}  // namespace detail

template <typename T>
class Sender {
 public:
  Sender() = default;
  explicit Sender(std::shared_ptr<detail::ChannelState<T>> state) : state_(std::move(state)) {
    if (state_) {
      std::lock_guard lock(state_->mutex);
      ++state_->senders;
    }
  }
  Sender(const Sender& other) : Sender(other.state_) {}
  Sender(Sender&& other) noexcept : state_(std::move(other.state_)) {}
  Sender& operator=(Sender other) noexcept {
    std::swap(state_, other.state_);
    return *this;
  }
  ~Sender() { reset(); }

  // False when the receiver is gone (or this sender is empty); the value is dropped.
  bool send(T value) const {
    if (!state_) return false;
    std::shared_ptr<Signal> sig;
    {
      std::lock_guard lock(state_->mutex);
      if (!state_->receiver_alive) return false;
      state_->queue.push_back(std::move(value));
      sig = state_->signal;
    }
    state_->wake(sig);
    return true;
  }

  // Lets go of this end; the last sender gone closes the channel.
  void reset() {
    if (!state_) return;
    bool closed = false;
    std::shared_ptr<Signal> sig;
    {
      std::lock_guard lock(state_->mutex);
      closed = --state_->senders == 0;
      sig = state_->signal;
    }
    if (closed) state_->wake(sig);
    state_.reset();
  }

  explicit operator bool() const { return state_ != nullptr; }

 private:
  std::shared_ptr<detail::ChannelState<T>> state_;
};

// Outcome of a receive that does not wait forever.
enum class RecvStatus { Value, Empty, Closed };

template <typename T>
class Receiver {
 public:
  Receiver() = default;
  explicit Receiver(std::shared_ptr<detail::ChannelState<T>> state) : state_(std::move(state)) {}
  Receiver(Receiver&&) noexcept = default;
  Receiver& operator=(Receiver&& other) noexcept {
    if (this != &other) {
      close();
      state_ = std::move(other.state_);
    }
    return *this;
  }
  Receiver(const Receiver&) = delete;
  Receiver& operator=(const Receiver&) = delete;
  ~Receiver() { close(); }

  // Blocks until a value arrives; nullopt once the channel is empty and every sender is gone.
  std::optional<T> recv() {
    std::unique_lock lock(state_->mutex);
    state_->cv.wait(lock, [&] { return !state_->queue.empty() || state_->senders == 0; });
    return pop_locked();
  }

  template <typename Clock, typename Duration>
  std::pair<RecvStatus, std::optional<T>> recv_until(std::chrono::time_point<Clock, Duration> deadline) {
    std::unique_lock lock(state_->mutex);
    state_->cv.wait_until(lock, deadline, [&] { return !state_->queue.empty() || state_->senders == 0; });
    return status_locked();
  }

  template <typename Rep, typename Period>
  std::pair<RecvStatus, std::optional<T>> recv_for(std::chrono::duration<Rep, Period> timeout) {
    return recv_until(std::chrono::steady_clock::now() + timeout);
  }

  std::pair<RecvStatus, std::optional<T>> try_recv() {
    std::unique_lock lock(state_->mutex);
    return status_locked();
  }

  // Every send and close of this channel also notifies the signal.
  void attach(std::shared_ptr<Signal> signal) {
    std::lock_guard lock(state_->mutex);
    state_->signal = std::move(signal);
  }

  // Drops everything queued and makes later sends fail.
  void close() {
    if (!state_) return;
    std::deque<T> dropped;
    {
      std::lock_guard lock(state_->mutex);
      state_->receiver_alive = false;
      dropped.swap(state_->queue);
    }
    state_.reset();
  }

  explicit operator bool() const { return state_ != nullptr; }

 private:
  std::optional<T> pop_locked() {
    if (state_->queue.empty()) return std::nullopt;
    T value = std::move(state_->queue.front());
    state_->queue.pop_front();
    return value;
  }
  std::pair<RecvStatus, std::optional<T>> status_locked() {
    if (!state_->queue.empty()) return {RecvStatus::Value, pop_locked()};
    if (state_->senders == 0) return {RecvStatus::Closed, std::nullopt};
    return {RecvStatus::Empty, std::nullopt};
  }

  std::shared_ptr<detail::ChannelState<T>> state_;
};

template <typename T>
std::pair<Sender<T>, Receiver<T>> make_channel() {
  auto state = std::make_shared<detail::ChannelState<T>>();
  return {Sender<T>(state), Receiver<T>(state)};
}

}  // namespace pelmora
