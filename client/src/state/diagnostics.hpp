// What went wrong in this session, for the player to read back: the server's errors, orders the
// client could not send, and ends of the connection. Each is the very line the log gets, kept with the
// time it happened; a server error also shows for a moment under the HUD.
#pragma once

#include <cstddef>
#include <cstdint>
#include <deque>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace qm {

enum class DiagnosticKind : uint8_t { ServerError, RefusedOrder, ConnectionEnded };

struct Diagnostic {
  DiagnosticKind kind;
  std::string time;  // the wall clock's "HH:MM:SS" when it happened
  std::string line;  // as the log has it
};

// How long a notice shows under the HUD, in frame-clock seconds.
inline constexpr double kNoticeSeconds = 6.0;
// Notices showing at once: a burst of errors keeps its newest, and the HUD's place below stays small.
inline constexpr size_t kMaxNotices = 4;
// Lines kept for the Messages window: a server repeating an error cannot grow the client without end.
inline constexpr size_t kMaxDiagnostics = 1000;

class Diagnostics {
 public:
  // Writes `line` to the log and keeps it, stamped `time`; past kMaxDiagnostics the oldest goes.
  void report(DiagnosticKind kind, std::string line, std::string time);
  // Keeps a line its maker has logged already.
  void keep(DiagnosticKind kind, std::string line, std::string time);
  // Shows `text` under the HUD from `now` for kNoticeSeconds, below the notices still showing.
  void notify(std::string text, double now);
  // A server error: its log line ("[client] Server error: {message}"), and the message as a notice.
  void server_error(std::string_view message, std::string time, double now);

  const std::deque<Diagnostic>& lines() const { return lines_; }
  // The notices showing at `now`, oldest first.
  std::vector<std::string_view> notices_at(double now) const;
  // When the next notice showing at `now` goes, if any does: a still picture changes then.
  std::optional<double> next_change_after(double now) const;

 private:
  struct Notice {
    std::string text;
    double until = 0.0;
  };
  std::deque<Diagnostic> lines_;
  std::deque<Notice> notices_;
};

// The wall clock's local time now, as the Messages window stamps its lines: "HH:MM:SS".
std::string wall_clock_time();

}  // namespace qm
