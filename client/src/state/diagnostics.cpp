/*
 * Keeps two bounded queues: the session's logged lines, and short notices that each carry the
 * frame time at which they end. A server error goes into both, with the log's prefix in the first
 * and bare in the second. Ended notices are dropped only when a new one arrives, so the readers
 * stay const and filter by the time they are given.
 */
#include "state/diagnostics.hpp"

#include <chrono>
#include <ctime>
#include <utility>

#include <fmt/format.h>

#include "base/log.hpp"

namespace qm {

void Diagnostics::report(DiagnosticKind kind, std::string line, std::string time) {
  // Logged first, since the next line moves the string away.
  log_line(line);
  keep(kind, std::move(line), std::move(time));
}

void Diagnostics::keep(DiagnosticKind kind, std::string line, std::string time) {
  if (lines_.size() >= kMaxDiagnostics) lines_.pop_front();
  lines_.push_back({kind, std::move(time), std::move(line)});
}

void Diagnostics::notify(std::string text, double now) {
  // Gone notices leave first, so a new one never pushes out one still showing while room is free.
  while (!notices_.empty() && !(now < notices_.front().until)) notices_.pop_front();
  if (notices_.size() >= kMaxNotices) notices_.pop_front();
  notices_.push_back({std::move(text), now + kNoticeSeconds});
}

void Diagnostics::server_error(std::string_view message, std::string time, double now) {
  report(DiagnosticKind::ServerError, fmt::format("[client] Server error: {}", message), std::move(time));
  notify(std::string(message), now);
}

std::vector<std::string_view> Diagnostics::notices_at(double now) const {
  std::vector<std::string_view> showing;
  for (const Notice& n : notices_) {
    if (now < n.until) showing.emplace_back(n.text);
  }
  return showing;
}

std::optional<double> Diagnostics::next_change_after(double now) const {
  std::optional<double> next;
  for (const Notice& n : notices_) {
    // With notices ending at 10 and 12, a `now` of 10 gives 12: at its end time a notice is
    // already gone, as in notices_at.
    if (now < n.until && (!next || n.until < *next)) next = n.until;
  }
  return next;
}

std::string wall_clock_time() {
  const std::time_t t = std::chrono::system_clock::to_time_t(std::chrono::system_clock::now());
  std::tm local{};
#ifdef _WIN32
  localtime_s(&local, &t);
#else
  localtime_r(&t, &local);
#endif
  return fmt::format("{:02}:{:02}:{:02}", local.tm_hour, local.tm_min, local.tm_sec);
}

}  // namespace qm
