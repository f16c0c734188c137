// The portal block of the info panel: its texts as pure functions, and the block on a headless GUI.
#include <gtest/gtest.h>
#include <imgui.h>

#include <algorithm>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include <fmt/format.h>

#include "app/panel_access.hpp"
#include "panel_harness.hpp"
#include "sync/mirror_access.hpp"
#include "ui/components/portals_panel.hpp"

namespace qm {
namespace {

using namespace ui::portals_panel;

// The id of the portal in view; messages sent from the block are expected to carry it whole, while
// the short id test expects its first eight characters, 5f0c3a7e.
constexpr const char* kId = "5f0c3a7e-91b2-4d8e-a6f1-2b7c9d0e4f11";
// Two offers whose rows read the same: the short ids agree, and so do the players.
const PortalOfferRef kOfferA{"a1b2c3d4-0000-4000-8000-000000000000", "bob"};
const PortalOfferRef kOfferB{"a1b2c3d4-9999-4000-8000-000000000000", "bob"};

// An unlinked portal, closed on this side. The default owner "me" matches the player id the
// fixture sets, so it counts as the player's own unless a test passes another owner.
SerializedEntity portal(std::string owner = "me") {
  SerializedEntity e;
  e.id = kId;
  e.owner_id = std::move(owner);
  e.portal_link = PortalLink{false};
  return e;
}

// Being linked takes two parts here: the portal link holds whether this side is open, and the
// teleporter holds the destination and the label that the status line shows after "Status: ".
SerializedEntity linked(bool open, std::string owner = "me") {
  SerializedEntity e = portal(std::move(owner));
  e.portal_link->is_open = open;
  e.teleporter = Teleporter{"map_far", 3, 4, "Linked to Bob's Hall"};
  return e;
}

// The pending offers are set even when both arguments are empty, so with_offers(portal(), {})
// tests a present but empty record, unlike a plain portal() that has none.
SerializedEntity with_offers(SerializedEntity e, std::vector<PortalOfferRef> incoming,
                             std::optional<PortalOfferRef> outgoing = std::nullopt) {
  e.pending_portal_offers = PendingPortalOffers{std::move(incoming), std::move(outgoing)};
  return e;
}

// Braced initialisers run from left to right, so "map_" + area reads the name before the next one
// moves it away. Swapping those two would build the map id from a moved-from string.
PortalSummary summary(std::string id, PortalStatus status, std::string owner = "carol",
                      std::string area = "North Keep") {
  return {std::move(id), std::move(owner), "map_" + area, std::move(area), 12, -3, status};
}

// Comparing sent() with a one-element list checks the count as well as the content: a second
// message fails the test just as a wrong one does.
std::vector<ClientMessage> just(ClientMessage m) { return {std::move(m)}; }

// What drawn_text reads back: the characters, without the spaces.
std::string squeezed(std::string text) {
  std::erase(text, ' ');
  return text;
}

// ---- texts ------------------------------------------------------------------------------------------

TEST(PortalTexts, ShortIdsKeepTheFirstEightCharacters) {
  // Characters are counted as code points, and shorter ids come back unchanged. In the mixed case
  // a, b, the euro sign, the emoji and c to f make eight characters in 2 + 3 + 4 + 4 = 13 bytes; a
  // cut after eight bytes would end three bytes into the emoji.
  const std::vector<std::pair<std::string, std::string>> cases = {
      {"", ""},
      {"abcde", "abcde"},
      {"12345678", "12345678"},
      {kId, "5f0c3a7e"},
      // Two bytes a character: eight characters are sixteen bytes.
      {"\u00e9\u00e9\u00e9\u00e9\u00e9\u00e9\u00e9\u00e9\u00e9\u00e9",
       "\u00e9\u00e9\u00e9\u00e9\u00e9\u00e9\u00e9\u00e9"},
      // A cut by bytes would split the euro sign or the four-byte emoji.
      {"ab\u20ac\U0001F600cdefgh", "ab\u20ac\U0001F600cdef"},
      {"abcdefg\U0001F600xyz", "abcdefg\U0001F600"},
  };
  for (const auto& [id, expected] : cases) EXPECT_EQ(short_portal_id(id), expected) << id;
}

TEST(PortalTexts, RowsShowWhyTheyCannotBeChosen) {
  struct Case {
    PortalStatus status;
    std::string label;
    bool enabled;
  };
  // A free portal is the one status that can be chosen, and it has no suffix; the other three name
  // their reason in brackets.
  const std::vector<Case> cases = {
      {PortalStatus::Free, "carol \u2014 North Keep @ (12,-3)", true},
      {PortalStatus::Linked, "carol \u2014 North Keep @ (12,-3) [linked]", false},
      {PortalStatus::PendingIncomingFromMe, "carol \u2014 North Keep @ (12,-3) [offer sent]", false},
      {PortalStatus::PendingOutgoingToMe, "carol \u2014 North Keep @ (12,-3) [wants you]", false},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(row_label(summary("p", c.status)), c.label);
    EXPECT_EQ(row_enabled(c.status), c.enabled) << c.label;
  }
  // Empty names leave the separators standing, so the row starts with a space and has two spaces
  // before the @.
  EXPECT_EQ(row_label(summary("p", PortalStatus::Free, "", "")), " \u2014  @ (12,-3)");
  // The second offer would give this same text, which is why the buttons have to be told apart by
  // the full portal id.
  EXPECT_EQ(offer_label(kOfferA), "From a1b2c3d4 (bob)");
  EXPECT_EQ(offer_label({"\u00e9\u00e9\u00e9\u00e9\u00e9\u00e9\u00e9\u00e9\u00e9", ""}),
            "From \u00e9\u00e9\u00e9\u00e9\u00e9\u00e9\u00e9\u00e9 ()");
}

// ---- the block ------------------------------------------------------------------------------------

struct PortalsPanel : test::PanelHarness {
  // The entity the next frame draws. Tests replace it between frames, as a server update would.
  SerializedEntity shown = portal();
  std::function<void()> draw = [this] {
    ImGui::SetNextWindowPos({0.0f, 0.0f});
    // The fixed width of 220 is the right edge that the test with the long names checks the offer
    // buttons against.
    ImGui::SetNextWindowSize({220.0f, 600.0f});
    ImGui::Begin("portal test", nullptr, ImGuiWindowFlags_NoSavedSettings | ImGuiWindowFlags_NoResize);
    // As the info panel does: the block reads a copy taken for the frame.
    const SerializedEntity copy = shown;
    with_context(
        [&](ui::PanelContext& context) { ui::portals_panel::draw(context, copy, panels().info.portal_picker_open); });
    ImGui::End();
  };
  // Ownership is decided against this id; without it the default portals would not count as the
  // player's own and the owner's controls would be missing.
  PortalsPanel() { mirror(game).my_player_id = "me"; }
  // More than one frame, so that a change made while drawing one frame shows in the next, whose
  // marks and texts the tests then read.
  void frames(int n = 2) {
    for (int i = 0; i < n; ++i) gui.frame(draw);
  }
  // Collects the marks by prefix: "portal." catches the whole block, "portal.row:" just the
  // picker's rows. The item log is used without a check, so it must be active when this is called.
  static std::vector<std::string> marks_starting(std::string_view prefix) {
    std::vector<std::string> out;
    for (const auto& [name, rect] : ui::item_log()->rects) {
      if (name.starts_with(prefix)) out.push_back(name);
    }
    return out;
  }
  // Sums the vertices over the draw lists of the last rendered frame. This measures what was
  // really drawn, including text that carries no mark.
  static size_t vertices() {
    size_t n = 0;
    const ImDrawData* data = ImGui::GetDrawData();
    for (int l = 0; l < data->CmdListsCount; ++l) n += static_cast<size_t>(data->CmdLists[l]->VtxBuffer.Size);
    return n;
  }
};

// Runs a table of portal states through one GUI, checking the text functions and the drawn block
// against the same expected values.
TEST_F(PortalsPanel, EveryStateShowsItsLinesAndOnlyTheOwnerGetsControls) {
  const std::string accept_a = "portal.accept:" + kOfferA.portal_id;
  const std::string reject_b = "portal.reject:" + kOfferB.portal_id;
  // Looked for in each case that draws the block, so a control that should be absent is tested
  // too. One accept and one reject mark, from different offers, stand for the offer rows.
  const std::vector<std::string> watched = {
      "portal.open", "portal.close", "portal.disconnect", "portal.cancel_offer", "portal.picker", accept_a, reject_b};
  // The teleporter has a label but an empty target area. The expected status is "Unlinked", so the
  // area decides and not the label.
  SerializedEntity dead_end = portal();
  dead_end.teleporter = Teleporter{"", 0, 0, "Linked to nowhere"};
  // No owner at all must not be taken for the player: the texts show, the controls do not.
  SerializedEntity unowned = linked(true);
  unowned.owner_id.reset();
  // Without the portal link the entity is no portal to this block, even though it teleports, and
  // nothing is drawn.
  SerializedEntity bare_teleporter = linked(true);
  bare_teleporter.portal_link.reset();

  struct Case {
    const char* what;
    SerializedEntity e;
    // Empty means the block is not drawn at all; one line means there is no "This side" line; two
    // lines are the status and this side's state.
    std::vector<std::string> status;
    // No value means the line is left out, which is also what an empty offer list gives, rather
    // than a count of zero.
    std::optional<std::string> count;
    std::vector<std::string> controls;
  };
  const std::vector<Case> cases = {
      {"own, linked and open, with offers",
       with_offers(linked(true), {kOfferA, kOfferB}),
       {"Status: Linked to Bob's Hall", "This side: Open"},
       "2 incoming offer(s)",
       {"portal.close", "portal.disconnect", accept_a, reject_b}},
      {"own, linked and closed",
       linked(false),
       {"Status: Linked to Bob's Hall", "This side: Closed"},
       {},
       {"portal.open", "portal.disconnect"}},
      {"theirs, linked, with offers",
       with_offers(linked(true, "them"), {kOfferA, kOfferB}),
       {"Status: Linked to Bob's Hall", "This side: Open"},
       "2 incoming offer(s)",
       {}},
      {"nobody's", unowned, {"Status: Linked to Bob's Hall", "This side: Open"}, {}, {}},
      {"own, leading nowhere", dead_end, {"Status: Unlinked"}, {}, {"portal.picker"}},
      {"own, unlinked, nothing pending", portal(), {"Status: Unlinked"}, {}, {"portal.picker"}},
      {"own, pending offers empty", with_offers(portal(), {}), {"Status: Unlinked"}, {}, {"portal.picker"}},
      {"own, offer out and one in",
       with_offers(portal(), {kOfferA}, PortalOfferRef{"0123456789abcdef", "dave"}),
       {"Offer pending to 01234567 (dave)"},
       "1 incoming offer(s)",
       {"portal.cancel_offer", accept_a}},
      {"theirs, offer out",
       with_offers(portal("them"), {}, PortalOfferRef{"0123", "dave"}),
       {"Offer pending to 0123 (dave)"},
       {},
       {}},
      {"no portal link, though a teleporter", bare_teleporter, {}, {}, {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // The cases share one game, so the list and the picker are put back first; otherwise an
    // earlier case could change which controls appear.
    mirror(game).portals.reset();
    PanelAccess::of(game).info.portal_picker_open = false;
    shown = c.e;
    frames();
    // With no lines expected, no mark of the block may exist, and c.status[0] below would be out
    // of range.
    if (c.status.empty()) {
      EXPECT_TRUE(marks_starting("portal.").empty());
      continue;
    }
    EXPECT_EQ(status_lines(c.e), c.status);
    EXPECT_EQ(gui.drawn_text("portal.status"), squeezed(c.status[0]));
    EXPECT_EQ(gui.has("portal.this_side"), c.status.size() == 2);
    if (c.status.size() == 2) {
      EXPECT_EQ(gui.drawn_text("portal.this_side"), squeezed(c.status[1]));
    }
    EXPECT_EQ(incoming_count_line(c.e), c.count);
    EXPECT_EQ(gui.has("portal.incoming_count"), c.count.has_value());
    if (c.count) {
      EXPECT_EQ(gui.drawn_text("portal.incoming_count"), squeezed(*c.count));
    }
    for (const std::string& mark : watched) {
      const bool expected = std::find(c.controls.begin(), c.controls.end(), mark) != c.controls.end();
      EXPECT_EQ(gui.has(mark), expected) << mark;
    }
  }
  // Checked once after the whole table: drawing alone, in whatever state, must send nothing.
  EXPECT_TRUE(sent().empty());
}

// Clicks one button per case and compares the whole list of messages. Opening and closing share a
// message type and differ in its flag.
TEST_F(PortalsPanel, EachButtonSendsOneRequestForThisPortal) {
  // Both offers are shown together, so a button tied to the visible label instead of the full id
  // could answer for the wrong one.
  const std::vector<PortalOfferRef> offers = {kOfferA, kOfferB};
  struct Case {
    SerializedEntity e;
    std::string mark;
    ClientMessage expected;
  };
  const std::vector<Case> cases = {
      {linked(true), "portal.close", msg::SetPortalOpen{kId, false}},
      {linked(false), "portal.open", msg::SetPortalOpen{kId, true}},
      {linked(true), "portal.disconnect", msg::BreakPortalLink{kId}},
      {with_offers(portal(), {}, kOfferA), "portal.cancel_offer", msg::CancelPortalOffer{kId}},
      // The rows read alike; each button still answers for its own offer.
      {with_offers(linked(true), offers), "portal.accept:" + kOfferB.portal_id,
       msg::AcceptPortalLink{kId, kOfferB.portal_id}},
      {with_offers(linked(true), offers), "portal.reject:" + kOfferA.portal_id,
       msg::RejectPortalLink{kId, kOfferA.portal_id}},
      {with_offers(portal(), offers, kOfferA), "portal.reject:" + kOfferB.portal_id,
       msg::RejectPortalLink{kId, kOfferB.portal_id}},
      {with_offers(portal(), offers), "portal.accept:" + kOfferA.portal_id,
       msg::AcceptPortalLink{kId, kOfferA.portal_id}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.mark);
    shown = c.e;
    gui.click(c.mark, draw);
    // The extra frames come before the messages are read, so a button that kept sending after its
    // click would show up as a second message.
    frames();
    EXPECT_EQ(sent(), just(c.expected));
  }
}

// A list without a value means that none has arrived, which is a different state from an empty
// list. The request belongs to the click that opens the picker, not to the frames that wait.
TEST_F(PortalsPanel, OpeningThePickerWithoutAListAsksOnceAndWaits) {
  gui.click("portal.picker", draw);
  EXPECT_TRUE(game.panels().info.portal_picker_open);
  EXPECT_EQ(sent(), just(msg::ListAvailablePortals{}));
  // Three more frames with the list still missing must not repeat the request. The check works
  // because sent() gives just the messages since it was last read.
  frames(3);
  EXPECT_TRUE(sent().empty());
  EXPECT_EQ(gui.drawn_text("portal.picker"), "Closepicker");
  EXPECT_EQ(gui.drawn_text("portal.loading"), "Loading...");
  EXPECT_FALSE(gui.has("portal.refresh"));

  // Closed while waiting, it says nothing; opened again, it asks again.
  gui.click("portal.picker", draw);
  EXPECT_FALSE(game.panels().info.portal_picker_open);
  EXPECT_TRUE(sent().empty());
  frames();
  EXPECT_FALSE(gui.has("portal.loading"));
  EXPECT_EQ(gui.drawn_text("portal.picker"), "Offerconnection...");
  // Still no list has arrived, so opening sends a new request instead of relying on the first one.
  gui.click("portal.picker", draw);
  EXPECT_EQ(sent(), just(msg::ListAvailablePortals{}));
}

// A list already in the mirror is shown at once without a request, and closing with the button
// leaves it there for the next opening.
TEST_F(PortalsPanel, OpeningWithAListAtHandShowsItAndClosingKeepsIt) {
  mirror(game).portals =
      std::vector{summary("p-1", PortalStatus::Free), summary("p-2", PortalStatus::Linked, "dan", "Moor")};
  gui.click("portal.picker", draw);
  EXPECT_TRUE(sent().empty());
  EXPECT_EQ(gui.drawn_text("portal.row:p-1"), squeezed(row_label((*game.world().portals)[0])));
  EXPECT_EQ(gui.drawn_text("portal.row:p-2"), "dan\u2014Moor@(12,-3)[linked]");
  EXPECT_TRUE(gui.has("portal.refresh"));
  // Two rows need less than the list's full height.
  const ui::ItemRect list = gui.rect("portal.list");
  // The margin of 40 makes the list clearly shorter than its limit, not shorter by a rounding
  // error; the next check makes sure that it still reaches past the second row.
  EXPECT_LT(list.max.y - list.min.y, kPickerMaxHeight - 40.0f);
  EXPECT_GE(list.max.y, gui.rect("portal.row:p-2").max.y);

  gui.click("portal.picker", draw);
  EXPECT_TRUE(sent().empty());
  EXPECT_FALSE(gui.has("portal.row:p-1"));
  // An assertion rather than an expectation, because the next line dereferences the list.
  ASSERT_TRUE(game.world().portals.has_value());
  EXPECT_EQ(game.world().portals->size(), 2u);
}

TEST_F(PortalsPanel, DisabledRowsSendNothingAndTheListCanStillBeRefreshed) {
  const std::vector<PortalSummary> list = {summary("p-linked", PortalStatus::Linked),
                                           summary("p-sent", PortalStatus::PendingIncomingFromMe),
                                           summary("p-wants", PortalStatus::PendingOutgoingToMe)};
  mirror(game).portals = list;
  // Opens the picker directly, without the click on its button, so the messages checked below come
  // from the rows and the refresh button.
  PanelAccess::of(game).info.portal_picker_open = true;
  for (const PortalSummary& row : list) {
    gui.click("portal.row:" + row.portal_id, draw);
    EXPECT_TRUE(sent().empty()) << row.portal_id;
    EXPECT_TRUE(game.panels().info.portal_picker_open);
  }
  gui.click("portal.refresh", draw);
  EXPECT_EQ(sent(), just(msg::ListAvailablePortals{}));
  // Asking again keeps the old rows on screen until an answer replaces them; the picker does not
  // fall back to "Loading...".
  EXPECT_EQ(game.world().portals, list);
  EXPECT_TRUE(gui.has("portal.row:p-sent"));

  // emplace() makes a list that is present but empty, the answer when there are no other portals.
  // It must read as none found, not as loading, and still allow a refresh.
  mirror(game).portals.emplace();
  frames();
  EXPECT_EQ(gui.drawn_text("portal.none"), "Nootherportalsfound.");
  EXPECT_FALSE(gui.has("portal.list"));
  gui.click("portal.refresh", draw);
  EXPECT_EQ(sent(), just(msg::ListAvailablePortals{}));
}

TEST_F(PortalsPanel, ChoosingAFreePortalOffersTheLinkAndForgetsTheList) {
  // The free row comes first: the rows after it must still be drawn in the frame of the click.
  mirror(game).portals = std::vector{summary("p-free", PortalStatus::Free), summary("p-taken", PortalStatus::Linked)};
  PanelAccess::of(game).info.portal_picker_open = true;
  gui.click("portal.row:p-free", draw);
  // The player's own portal comes first and the chosen one second; swapped, the offer would be
  // made for the wrong side.
  EXPECT_EQ(sent(), just(msg::OfferPortalLink{kId, "p-free"}));
  EXPECT_FALSE(game.panels().info.portal_picker_open);
  // The click clears the list while its rows are being drawn, so the drawing must not depend on
  // the mirror's list staying alive through the frame.
  EXPECT_FALSE(game.world().portals.has_value());
  // The frame of the click still drew the whole list it began with.
  EXPECT_TRUE(gui.has("portal.row:p-taken"));
  EXPECT_TRUE(gui.has("portal.refresh"));
  frames();
  EXPECT_FALSE(gui.has("portal.row:p-free"));
  EXPECT_EQ(gui.drawn_text("portal.picker"), "Offerconnection...");
  // Closing the picker by a choice must not ask for a new list; that waits for the next opening.
  EXPECT_TRUE(sent().empty());
}

TEST_F(PortalsPanel, NamesFromTheServerShowWithoutBreakingTheRows) {
  // The id is longer than eight characters, so the row shows "ffffffff" while the marks and the
  // message use it whole.
  const PortalOfferRef long_offer{"ffffffff-long", std::string(1000, 'W')};
  shown = with_offers(portal(), {long_offer});
  mirror(game).portals = std::vector{
      summary("hash", PortalStatus::Free, "a##b", "x###y"),
      summary("long", PortalStatus::Free, std::string(1000, 'M'), std::string(1000, 'N')),
      summary("lines", PortalStatus::Linked, "Two\nlines", ""), summary("empty", PortalStatus::Free, "", "")};
  PanelAccess::of(game).info.portal_picker_open = true;
  frames();
  // A button label would end at "##"; these rows show the names whole.
  EXPECT_EQ(gui.drawn_text("portal.row:hash"), "a##b\u2014x###y@(12,-3)");
  const ui::ItemRect list = gui.rect("portal.list");
  const std::string long_row = gui.drawn_text("portal.row:long");
  // The owner comes first in the label, so the cut row starts with its M's, and the dots show that
  // the rest was left out.
  EXPECT_TRUE(long_row.starts_with("MMMM")) << long_row;
  EXPECT_TRUE(long_row.ends_with("...")) << long_row;
  // Starts above the list so that the first row passes; after that each row must begin below the
  // one before it.
  float previous_top = list.min.y - 100.0f;
  float height = 0.0f;
  for (const char* key : {"portal.row:hash", "portal.row:long", "portal.row:lines", "portal.row:empty"}) {
    SCOPED_TRACE(key);
    const ui::ItemRect row = gui.rect(key);
    EXPECT_LE(row.max.x, list.max.x + 0.5f);
    EXPECT_GT(row.min.y, previous_top);
    // Zero stands for not yet measured: the first row sets the height and the others must match it
    // exactly. A line break that was drawn as one would make the "lines" row taller.
    if (height == 0.0f) height = row.max.y - row.min.y;
    EXPECT_EQ(row.max.y - row.min.y, height);
    previous_top = row.min.y;
  }
  EXPECT_EQ(gui.drawn_text("portal.row:lines"), "Twolines\u2014@(12,-3)[linked]");
  // A long player id gives way to the offer's buttons, which stay inside the window.
  EXPECT_LE(gui.rect("portal.reject:" + long_offer.portal_id).max.x, 220.0f);
  gui.click("portal.accept:" + long_offer.portal_id, draw);
  EXPECT_EQ(sent(), just(msg::AcceptPortalLink{kId, long_offer.portal_id}));
  // Accepting an offer leaves the picker open, so its rows can still be clicked without opening it
  // again.
  gui.click("portal.row:hash", draw);
  EXPECT_EQ(sent(), just(msg::OfferPortalLink{kId, "hash"}));
}

// Ten thousand portals and as many offers, all with long names, must cost about as much as the few
// rows that fit on the screen.
TEST_F(PortalsPanel, LongListsLayOutOnlyTheRowsInView) {
  std::vector<PortalSummary> list;
  std::vector<PortalOfferRef> offers;
  for (int i = 0; i < 10000; ++i) {
    // Odd numbers are free and even ones linked, so the last row, r9999, can be chosen at the end
    // of the test. Padding to four digits keeps the ids the same length.
    list.push_back(summary(fmt::format("r{:04}", i), i % 2 ? PortalStatus::Free : PortalStatus::Linked,
                           std::string(1000, 'o'), std::string(1000, 'a')));
    offers.push_back({fmt::format("o{:04}", i), std::string(1000, 'p')});
  }
  mirror(game).portals = std::move(list);
  PanelAccess::of(game).info.portal_picker_open = true;
  shown = with_offers(portal(), std::move(offers));
  frames();
  EXPECT_LT(marks_starting("portal.row:").size(), 30u);
  EXPECT_LT(marks_starting("portal.accept:").size(), 60u);
  EXPECT_TRUE(gui.has("portal.row:r0000"));
  // A drawn character takes four vertices, so the limit allows fewer than 10000 characters, not
  // even one for each of the 20000 entries in the two lists.
  EXPECT_LT(vertices(), 40000u);
  const ui::ItemRect area = gui.rect("portal.list");
  EXPECT_LE(area.max.y - area.min.y, kPickerMaxHeight);

  // The pointer has to be over the list for the wheel to scroll it rather than the window around
  // it.
  gui.scroll_to_end(area.centre(), draw);
  frames();
  EXPECT_LT(marks_starting("portal.row:").size(), 30u);
  EXPECT_TRUE(gui.has("portal.row:r9999"));
  EXPECT_FALSE(gui.has("portal.row:r0000"));
  gui.click("portal.row:r9999", draw);
  // The message must name the row under the pointer after scrolling, which fails if a row's place
  // in the view is mistaken for its place in the list.
  EXPECT_EQ(sent(), just(msg::OfferPortalLink{kId, "r9999"}));
}

// Unlike closing with the button, a new selection also drops the list, so the next opening asks
// for a new one instead of showing what was fetched for the former portal.
TEST_F(PortalsPanel, SelectingAnotherEntityClosesThePickerAndForgetsTheList) {
  mirror(game).portals = std::vector{summary("p-1", PortalStatus::Free)};
  PanelAccess::of(game).info.portal_picker_open = true;
  EXPECT_TRUE(game.select_entity(std::string("elsewhere"), std::nullopt).empty());
  EXPECT_FALSE(game.panels().info.portal_picker_open);
  EXPECT_FALSE(game.world().portals.has_value());
}

}  // namespace
}  // namespace qm
