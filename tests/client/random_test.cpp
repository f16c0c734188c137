// The random source against an independent implementation, and the rolls that draw from it.
#include <gtest/gtest.h>

#include <cstdio>
#include <set>
#include <sstream>

#include "state/state.hpp"

namespace qm {
namespace {

// Runs a few lines of Python (arbitrary-precision integers, no shared code) and returns its output.
std::string python(const std::string& program) {
  // The shell passes everything between single quotes through untouched, newlines and double
  // quotes included, so a program given here must not contain a single quote itself.
  const std::string command = "/usr/bin/python3 -c '" + program + "'";
  FILE* pipe = popen(command.c_str(), "r");
  if (!pipe) return {};
  std::string out;
  char buffer[256];
  while (size_t n = fread(buffer, 1, sizeof buffer, pipe)) out.append(buffer, n);
  pclose(pipe);
  return out;
}

// Python integers never wrap, so the masks do what uint64_t and uint32_t arithmetic does in C++.
// draw takes its output from the state before the step; with r = 0 the left shift is 0 too, and x
// | x is x.
constexpr const char* kPythonPcg = R"(
M, I, MASK = 6364136223846793005, 1442695040888963407, (1 << 64) - 1
def step(s): return (s * M + I) & MASK
def seeded(seed): return step((step(0) + seed) & MASK)
def draw(s):
    x = (((s >> 18) ^ s) >> 27) & 0xFFFFFFFF
    r = s >> 59
    return ((x >> r) | (x << ((32 - r) & 31))) & 0xFFFFFFFF, step(s)
)";

TEST(Pcg32, MatchesAnIndependentImplementation) {
  // The last seed makes the addition in seeded wrap: step(0) is I, and I + 2^64 - 1 masks to I -
  // 1.
  const uint64_t seeds[] = {0, 42, 0x41d9c2b5f1a3c000ull, 0xffffffffffffffffull};
  for (uint64_t seed : seeds) {
    std::ostringstream program;
    // Both sides go on from the six raw draws with the same state, so an index_below that used
    // more or fewer than one draw would throw off the lines after it. The product maps a draw to
    // 0..n-1: n = 50 and v = 2^31 give 25.
    program << kPythonPcg << "s = seeded(" << seed << ")\n"
            << "for _ in range(6):\n    v, s = draw(s); print(v)\n"
            << "for n in (223, 123, 50, 35, 1):\n    v, s = draw(s); print((n * v) >> 32)\n";
    std::ostringstream ours;
    Pcg32 rng(seed);
    for (int i = 0; i < 6; ++i) ours << rng.next() << '\n';
    for (uint32_t n : {223u, 123u, 50u, 35u, 1u}) ours << rng.index_below(n) << '\n';
    EXPECT_EQ(ours.str(), python(program.str())) << seed;
  }
}

TEST(Pcg32, SeedIsTheBitPatternOfTheWallClockAsADouble) {
  // 1.5 seconds after the epoch is 0x3ff8000000000000 as a double.
  EXPECT_EQ(Pcg32::seed_from_wall_clock(1, 500000000), 0x3ff8000000000000ull);
}

TEST(Rolls, ColonistDrawsFirstNameThenLastNameThenAppearance) {
  Pcg32 rng(7);
  // Same seed, so the mirror repeats the stream; one separate statement per draw fixes the order
  // expected.
  Pcg32 mirror(7);
  const ColonistInput c = ColonistInput::random(rng);
  EXPECT_EQ(c.first_name, kFirstNames[mirror.index_below(223)]);
  EXPECT_EQ(c.last_name, kLastNames[mirror.index_below(123)]);
  EXPECT_EQ(c.appearance, mirror.index_below(35));
  // Equal states show that the roll drew nothing beyond these three.
  EXPECT_EQ(rng.state(), mirror.state());

  Pcg32 embark_rng(9);
  Pcg32 embark_mirror(9);
  const EmbarkState e = roll_embark(embark_rng);
  EXPECT_EQ(e.island_name, kIslandNames[embark_mirror.index_below(50)]);
  for (const auto& colonist : e.colonists) EXPECT_EQ(colonist, ColonistInput::random(embark_mirror));
}

TEST(Rolls, TitleSplashIsSixDistinctCandidatesFromAFisherYatesShuffle) {
  Pcg32 rng(3);
  Pcg32 mirror(3);
  const auto cells = roll_title_splash(rng);
  std::array<uint32_t, 19> order{};
  for (uint32_t i = 0; i < 19; ++i) order[i] = i;
  // Runs to the end although six cells are used, since the late swaps still move the front
  // positions.
  for (uint32_t i = 18; i >= 1; --i) std::swap(order[i], order[mirror.index_below(i + 1)]);
  for (size_t i = 0; i < 6; ++i) EXPECT_EQ(cells[i], kTitleSplashCells[order[i]]);

  for (uint64_t seed = 0; seed < 200; ++seed) {
    Pcg32 r(seed);
    const auto roll = roll_title_splash(r);
    EXPECT_EQ(std::set<Cell>(roll.begin(), roll.end()).size(), 6u) << seed;
  }
}

TEST(NameTables, CountsAndEntriesByIndex) {
  EXPECT_EQ(kFirstNames.size(), 223u);
  EXPECT_EQ(kLastNames.size(), 123u);
  EXPECT_EQ(kIslandNames.size(), 50u);
  EXPECT_EQ(kFirstNames[0], "Ash");
  EXPECT_EQ(kFirstNames[38], "Rowan");
  EXPECT_EQ(kFirstNames[102], "Mérose");
  EXPECT_EQ(kFirstNames[222], "Jorivaine");
  // Repeated names are part of the table: dropping one would shift the later indices and change
  // what a seed rolls.
  EXPECT_EQ(std::count(kFirstNames.begin(), kFirstNames.end(), "Rowan"), 3);
  EXPECT_EQ(std::count(kFirstNames.begin(), kFirstNames.end(), "Ellis"), 3);
  EXPECT_EQ(std::count(kFirstNames.begin(), kFirstNames.end(), "Lior"), 2);
  EXPECT_EQ(kLastNames[0], "Beaucart");
  EXPECT_EQ(kLastNames[20], "Saint-Lavoix");
  EXPECT_EQ(kLastNames[122], "Fontebresse");
  EXPECT_EQ(kIslandNames[0], "Brumeveil");
  EXPECT_EQ(kIslandNames[2], "Île-Moraine");
  EXPECT_EQ(kIslandNames[49], "Île-Boréale");
}

// Column is 10 + index % 5, row 1 + index / 5: 34 gives 14 and 7.
TEST(Appearance, CellsRunRowByRowOverFiveColumns) {
  EXPECT_EQ(appearance_cell(0), (Cell{10, 1}));
  EXPECT_EQ(appearance_cell(4), (Cell{14, 1}));
  EXPECT_EQ(appearance_cell(5), (Cell{10, 2}));
  EXPECT_EQ(appearance_cell(34), (Cell{14, 7}));
}

}  // namespace
}  // namespace qm
