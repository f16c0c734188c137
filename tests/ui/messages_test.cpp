// What went wrong, told in the window: the server's errors as notices under the HUD, and the Messages
// window with the session's lines.
#include <gtest/gtest.h>
#include <imgui.h>

#include <string>
#include <string_view>
#include <vector>

#include <fmt/format.h>

#include "app/panel_access.hpp"
#include "../client/fixtures.hpp"
#include "panel_harness.hpp"
#include "state/diagnostics.hpp"
#include "ui/components/game_chrome.hpp"
#include "ui/components/hud.hpp"
#include "ui/components/messages_window.hpp"

namespace qm {
namespace {

using Shown = std::vector<std::string_view>;

// The time is passed into each call, so the test moves through a notice's life without waiting on
// a clock.
TEST(Diagnostics, NoticesStackNewestLastGoAfterTheirTimeAndABurstKeepsItsNewest) {
  Diagnostics d;
  d.notify("a", 0.0);
  d.notify("b", 1.0);
  EXPECT_EQ(d.notices_at(1.0), (Shown{"a", "b"}));
  // Of the two notices, "a" from 0.0 runs out first, at 0.0 + kNoticeSeconds, so that is the next
  // moment the picture changes.
  EXPECT_EQ(d.next_change_after(1.0), kNoticeSeconds);
  // The end is exclusive: at exactly kNoticeSeconds "a" is gone, while "b", given a second later,
  // still has one second left.
  EXPECT_EQ(d.notices_at(kNoticeSeconds), (Shown{"b"}));
  EXPECT_EQ(d.notices_at(kNoticeSeconds + 1.0), Shown{});
  EXPECT_EQ(d.next_change_after(kNoticeSeconds + 1.0), std::nullopt);

  // All ten carry the same time, so which four stay is settled by the order of the calls.
  for (int i = 0; i < 10; ++i) d.notify(fmt::format("n{}", i), 20.0);
  EXPECT_EQ(d.notices_at(20.0), (Shown{"n6", "n7", "n8", "n9"}));
  // A notice long gone makes room at once rather than pushing out one still showing.
  Diagnostics late;
  late.notify("old", 0.0);
  // With "old" this is one more than the cap, so n0 stays in front only if the expired notice is
  // dropped before the cap is applied.
  for (int i = 0; i < static_cast<int>(kMaxNotices); ++i) late.notify(fmt::format("n{}", i), 100.0);
  EXPECT_EQ(late.notices_at(100.0).size(), kMaxNotices);
  EXPECT_EQ(late.notices_at(100.0).front(), "n0");
}

TEST(Diagnostics, AServerErrorIsLoggedKeptAndShownAndTheListKeepsTheNewestThousand) {
  Diagnostics d;
  // The capture has to exist before server_error runs, since the line goes to stderr during that
  // call.
  test::StderrCapture log;
  d.server_error("(121, 133) is taken by Berry bush", "12:03:45", 5.0);
  EXPECT_EQ(log.text(), "[client] Server error: (121, 133) is taken by Berry bush\n");
  ASSERT_EQ(d.lines().size(), 1u);
  EXPECT_EQ(ui::messages_window::row_text(d.lines()[0]),
            "12:03:45  [client] Server error: (121, 133) is taken by Berry bush");
  // The notice carries the server's bare words; the "[client] Server error: " prefix belongs to
  // the log and the kept line.
  EXPECT_EQ(d.notices_at(5.0), (Shown{"(121, 133) is taken by Berry bush"}));

  // The server error is already in the list, so this makes kMaxDiagnostics + 6 lines and six must
  // go: that error and l0 to l4. That leaves l5 in front.
  for (size_t i = 0; i < kMaxDiagnostics + 5; ++i) d.keep(DiagnosticKind::RefusedOrder, fmt::format("l{}", i), "t");
  EXPECT_EQ(d.lines().size(), kMaxDiagnostics);
  EXPECT_EQ(d.lines().front().line, "l5");
  EXPECT_EQ(d.lines().back().line, fmt::format("l{}", kMaxDiagnostics + 4));
}

struct Messages : test::PanelHarness {
  std::function<void()> draw = drawing(ui::draw_game_chrome);
};

// The server's words whole, under the HUD and the toast, one notice below the other, gone in time.
TEST_F(Messages, ServerErrorsShowWholeUnderTheHudAndTheToastOneBelowTheOther) {
  const std::string long_words =
      "(121, 133) is taken by Berry bush, and the field next to it is taken by a Hut that is still being built";
  diagnostics.server_error(long_words, "12:00:00", 0.0);
  diagnostics.server_error("no path", "12:00:01", 0.5);
  game.show_toast("Save complete", 0.5);
  frame_clock = 1.0;
  gui.frame(draw);
  gui.frame(draw);
  // Spaces draw no glyphs, so drawn_text comes back without them and the expected words must lose
  // theirs too.
  auto without_spaces = [](std::string s) {
    std::erase(s, ' ');
    return s;
  };
  EXPECT_EQ(gui.drawn_text("notice:0"), without_spaces(long_words));
  EXPECT_EQ(gui.drawn_text("notice:1"), "nopath");
  const ui::ItemRect first = gui.rect("notice:0");
  const ui::ItemRect second = gui.rect("notice:1");
  // A height of one and a half lines tells wrapped text from a single line without fixing how many
  // lines it takes.
  EXPECT_GT(first.max.y - first.min.y, ImGui::GetTextLineHeight() * 1.5f) << "long words wrap, not cut";
  // Screen y grows downward, so a bottom edge no greater than the next top edge means above,
  // without overlap.
  EXPECT_LE(first.max.y, second.min.y);
  EXPECT_GE(first.min.y, ui::hud::kHeight);
  EXPECT_LE(gui.rect("toast").max.y, first.min.y);

  // The first notice ended at kNoticeSeconds and the second, given at 0.5, has a quarter second
  // left. It moves up to "notice:0", so the number is a place in the stack and not a notice's
  // identity.
  frame_clock = kNoticeSeconds + 0.25;
  gui.frame(draw);
  EXPECT_FALSE(gui.has("notice:0") && gui.drawn_text("notice:0") == without_spaces(long_words));
  EXPECT_EQ(gui.drawn_text("notice:0"), "nopath");
  frame_clock = kNoticeSeconds + 1.0;
  gui.frame(draw);
  EXPECT_FALSE(gui.has("notice:0"));
}

// The toolbar's Messages opens the list of the session's lines with their times, the newest in
// sight however long the list has grown, and closes it again.
TEST_F(Messages, TheWindowListsTheSessionsLinesNewestInSight) {
  gui.click("toolbar.tb:messages", draw);
  EXPECT_TRUE(game.panels().layout.messages);
  gui.frame(draw);
  EXPECT_TRUE(gui.has(std::string("text:") + ui::messages_window::kNothingYet));

  for (int i = 0; i < 300; ++i) diagnostics.keep(DiagnosticKind::RefusedOrder, fmt::format("line {}", i), "09:15:00");
  diagnostics.keep(DiagnosticKind::ConnectionEnded, "[client] Connection lost: the connection was reset", "09:16:30");
  for (int i = 0; i < 3; ++i) gui.frame(draw);
  const std::string shown = gui.drawn_text("messages.list");
  EXPECT_NE(shown.find("09:16:30[client]Connectionlost:theconnectionwasreset"), std::string::npos) << shown;
  EXPECT_EQ(shown.find("09:15:00line0"), std::string::npos) << "a long list draws only what shows";

  gui.click("toolbar.tb:messages", draw);
  EXPECT_FALSE(game.panels().layout.messages);
  EXPECT_FALSE(gui.has("messages.title"));
}

}  // namespace
}  // namespace qm
