// Waiting on a Network from a test, and counting the threads a worker leaves behind.
#pragma once

#include <chrono>
#include <cstddef>
#include <filesystem>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "net/network.hpp"
#include "shared/messages.hpp"

namespace qm::test {

using Clock = std::chrono::steady_clock;

// The next message the worker queued, polling as the frame loop does; none after the deadline.
inline std::optional<ServerMessage> receive_within(Network& network, std::chrono::milliseconds deadline) {
  const auto end = Clock::now() + deadline;
  for (;;) {
    if (auto message = network.try_receive()) return message;
    if (Clock::now() >= end) return std::nullopt;
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
}

// How the connection ended, polling as the frame loop does, which takes every message before the
// end; none when it has not ended by the deadline.
inline std::optional<ConnectionEnd> end_within(Network& network, std::chrono::milliseconds deadline) {
  const auto end = Clock::now() + deadline;
  for (;;) {
    while (network.try_receive()) {
    }
    if (auto ended = network.take_end()) return ended;
    if (Clock::now() >= end) return std::nullopt;
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
}

// The reason a connection that failed to open gives, or a note saying what came instead.
inline std::string error_text_within(Network& network, std::chrono::milliseconds deadline) {
  if (network.try_receive()) return "<a message before the end>";
  const auto ended = end_within(network, deadline);
  if (!ended) return "<nothing arrived>";
  if (ended->cause != EndCause::OpenFailed) return "<an end other than a failure to open: " + ended->reason + ">";
  return ended->reason;
}

// Threads of this process, as /proc tells; none where it cannot be read.
inline std::optional<size_t> live_threads() {
  std::error_code ec;
  std::filesystem::directory_iterator tasks("/proc/self/task", ec);
  if (ec) return std::nullopt;
  size_t count = 0;
  for (const auto& entry : tasks) {
    (void)entry;
    ++count;
  }
  return count;
}

// Whether the thread count falls to `limit` within the deadline. Where threads cannot be counted the
// check cannot be made, and fails: a stuck worker would otherwise pass unseen.
inline bool threads_fall_to(size_t limit, std::chrono::milliseconds deadline) {
  const auto end = Clock::now() + deadline;
  for (;;) {
    const auto count = live_threads();
    if (!count) {
      ADD_FAILURE() << "cannot count this process's threads: /proc/self/task is not readable";
      return false;
    }
    if (*count <= limit) return true;
    if (Clock::now() >= end) return false;
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
}

// Whether `condition` holds within the deadline, looking every millisecond: for states of another
// thread that no callback announces.
template <class Condition>
bool holds_within(Condition condition, std::chrono::milliseconds deadline) {
  const auto end = Clock::now() + deadline;
  while (!condition()) {
    if (Clock::now() >= end) return false;
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
  return true;
}

// A few orders of different kinds, each with a marker so their order on the wire can be checked.
inline std::vector<ClientMessage> numbered_orders(int first, int count) {
  std::vector<ClientMessage> orders;
  for (int i = first; i < first + count; ++i) {
    switch (i % 3) {
      case 0: orders.emplace_back(msg::Move{"colonist-" + std::to_string(i), i, -i, "area-1"}); break;
      case 1: orders.emplace_back(msg::SubscribeToArea{"area-" + std::to_string(i)}); break;
      default: orders.emplace_back(msg::CreateDesignation{"tree-" + std::to_string(i), "Chop"}); break;
    }
  }
  return orders;
}

}  // namespace qm::test

namespace qm::test {

// Every test against a loopback server ends by checking that the worker threads it started have
// ended on their own: a worker is never joined, so this is the only place a stuck one shows.
class WorkerTest : public testing::Test {
 protected:
  void SetUp() override {
    // ThreadSanitizer starts a thread of its own at the first thread creation; let that happen first.
    std::thread([] {}).join();
    const auto count = live_threads();
    ASSERT_TRUE(count) << "cannot count this process's threads: /proc/self/task is not readable";
    baseline_ = *count;
  }
  void TearDown() override {
    EXPECT_TRUE(threads_fall_to(baseline_, std::chrono::seconds(10))) << "a worker thread is still running";
  }
  size_t baseline_ = 0;
};

}  // namespace qm::test

namespace qm::test {

// What the code under test writes to standard error meanwhile, line by line.
class StderrLines {
 public:
  StderrLines() { testing::internal::CaptureStderr(); }
  StderrLines(const StderrLines&) = delete;
  StderrLines& operator=(const StderrLines&) = delete;
  // A capture a failed assertion left behind ends with its test instead of aborting the next.
  ~StderrLines() {
    if (!taken_) testing::internal::GetCapturedStderr();
  }
  std::vector<std::string> lines() {
    taken_ = true;
    const std::string text = testing::internal::GetCapturedStderr();
    std::vector<std::string> lines;
    for (size_t start = 0; start < text.size();) {
      const size_t end = text.find('\n', start);
      lines.push_back(text.substr(start, end == std::string::npos ? std::string::npos : end - start));
      if (end == std::string::npos) break;
      start = end + 1;
    }
    return lines;
  }

 private:
  bool taken_ = false;
};

}  // namespace qm::test
