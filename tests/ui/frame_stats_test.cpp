// Frame statistics: the seconds they close, the figures of each line, and the file they go to.
#include "app/frame_stats.hpp"

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <numeric>
#include <string>
#include <vector>

namespace qm {
namespace {

using namespace std::chrono_literals;
using Duration = FrameStats::Duration;

TEST(FrameStats, LineGivesMedianNinetyNinthPercentileAndLongestByNearestRank) {
  std::vector<double> frames(100);
  std::iota(frames.begin(), frames.end(), 1.0);  // 1 .. 100 ms, in order
  std::reverse(frames.begin(), frames.end());
  EXPECT_EQ(frame_stats_line(7, frames, 12.34, 567.8),
            "t=7 frames=100 median_ms=50.00 p99_ms=99.00 longest_ms=100.00 drain_ms=12.3 draw_ms=567.8");
  std::vector<double> one{16.7};
  EXPECT_EQ(frame_stats_line(1, one, 0, 0),
            "t=1 frames=1 median_ms=16.70 p99_ms=16.70 longest_ms=16.70 drain_ms=0.0 draw_ms=0.0");
  std::vector<double> none;
  EXPECT_EQ(frame_stats_line(2, none, 0, 0), "t=2 frames=0 drain_ms=0.0 draw_ms=0.0");
}

TEST(FrameStats, ClosesASecondAtTheFirstFrameThatStartsPastIt) {
  FrameStats stats;
  const Duration period = 16'666'667ns;
  std::vector<std::string> lines;
  Duration start = 5s;  // the monotonic clock does not start at zero
  for (int frame = 0; frame <= 120; ++frame, start += period) {
    if (auto line = stats.frame_started(start, 1ms, 4ms)) lines.push_back(*line);
  }
  // Frame 60 starts 1.00000002 s after frame 0 and closes the first second with the 60 frames before
  // it; frame 120 closes the second.
  ASSERT_EQ(lines.size(), 2u);
  EXPECT_EQ(lines[0], "t=1 frames=60 median_ms=16.67 p99_ms=16.67 longest_ms=16.67 drain_ms=60.0 draw_ms=240.0");
  EXPECT_EQ(lines[1], "t=2 frames=60 median_ms=16.67 p99_ms=16.67 longest_ms=16.67 drain_ms=60.0 draw_ms=240.0");
}

TEST(FrameStats, AStallShowsAsOneLongFrameInOneLine) {
  FrameStats stats;
  EXPECT_FALSE(stats.frame_started(0ms, 0ms, 0ms));
  EXPECT_FALSE(stats.frame_started(20ms, 1ms, 2ms));
  const auto line = stats.frame_started(3020ms, 3000ms, 2ms);
  ASSERT_TRUE(line);
  EXPECT_EQ(*line, "t=3 frames=2 median_ms=20.00 p99_ms=3000.00 longest_ms=3000.00 drain_ms=3001.0 draw_ms=4.0");
  // The next line counts its seconds on from there.
  EXPECT_FALSE(stats.frame_started(3040ms, 0ms, 0ms));
  EXPECT_EQ(stats.frame_started(4020ms, 0ms, 0ms).value_or("").substr(0, 13), "t=4 frames=2 ");
}

TEST(FrameStatsFile, AppendsLineByLineAndNamesTheFileItCannotOpen) {
  const auto path = std::filesystem::path(testing::TempDir()) / "frame_stats_test.txt";
  std::filesystem::remove(path);
  for (const char* text : {"first", "second"}) {
    auto file = FrameStatsFile::open(path.string());
    ASSERT_TRUE(std::holds_alternative<FrameStatsFile>(file));
    std::get<FrameStatsFile>(file).append(text);
    // Readable while the client still runs, once the writing thread has come to it.
    std::get<FrameStatsFile>(file).sync();
    std::ifstream in(path);
    std::string last;
    for (std::string line; std::getline(in, line);) last = line;
    EXPECT_EQ(last, text);
  }
  // Closing writes what is still queued.
  {
    auto file = FrameStatsFile::open(path.string());
    ASSERT_TRUE(std::holds_alternative<FrameStatsFile>(file));
    for (int i = 0; i < 100; ++i) std::get<FrameStatsFile>(file).append("line " + std::to_string(i));
  }
  std::ifstream in(path);
  std::string all((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  std::string expected = "first\nsecond\n";
  for (int i = 0; i < 100; ++i) expected += "line " + std::to_string(i) + "\n";
  EXPECT_EQ(all, expected);

  const auto missing = (path.parent_path() / "no such folder" / "stats.txt").string();
  const auto failed = FrameStatsFile::open(missing);
  ASSERT_TRUE(std::holds_alternative<std::string>(failed));
  EXPECT_EQ(std::get<std::string>(failed), missing + ": No such file or directory");
}

}  // namespace
}  // namespace qm
