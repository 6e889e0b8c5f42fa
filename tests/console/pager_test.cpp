// The paged lists: where each item goes, and what a full page's pause does with each key.
#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

#include "console/pager.h"
#include "support/test_program.h"

namespace qz9 {
namespace {

using test::TestContext;

// A place is read before Advance, so the four places of a 2 by 2 page go down column 1 and then
// down column 41. The fourth Advance leaves the last of them, which is where the single Enter
// typed beforehand is used up and the page callback runs.
TEST(Pager, FillsColumnsThenPausesForTheNextPage) {
  TestContext t;
  t.keys().Type("\r");
  int pages = 0;
  Pager pager(t.p, 3, 2, {1, 41}, [&pages] { ++pages; });
  std::vector<std::pair<int, int>> places;
  for (int i = 0; i < 6; ++i) {
    places.emplace_back(pager.Row(), pager.Column());
    EXPECT_TRUE(pager.Advance());
  }
  const std::vector<std::pair<int, int>> expected = {{3, 1}, {4, 1}, {3, 41}, {4, 41}, {3, 1}, {4, 1}};
  EXPECT_EQ(places, expected);
  EXPECT_EQ(pages, 1) << "one full page, one pause, one new page";
  EXPECT_TRUE(t.keys().keys.empty());
  // RowText counts from 0, so index 28 is column 29 of row 25.
  EXPECT_EQ(test::RowText(t.p, 25).substr(28), "press \x11\xC4\xC4\xD9 to continue");
}

TEST(Pager, EscAtThePause) {
  struct Case {
    const char* name;
    bool escapeEnds;
    bool pause;
    // What Break returns: false tells the caller to stop listing. In that case the page callback
    // must not run, hence 0 pages.
    bool goesOn;
    int pages;
  };
  const std::vector<Case> cases = {
      {"Esc ends the list", true, true, false, 0},
      {"Esc only goes on when the list cannot be left", false, true, true, 1},
      {"no pause: no key is taken", true, false, true, 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TestContext t;
    t.keys().Type("\x1b");
    int pages = 0;
    Pager pager(t.p, 1, 20, {}, [&pages] { ++pages; }, c.escapeEnds);
    EXPECT_EQ(pager.Break(c.pause), c.goesOn);
    EXPECT_EQ(pages, c.pages);
    // With no pause the Esc typed above must still be waiting in the queue for whoever reads next.
    EXPECT_EQ(t.keys().keys.empty(), c.pause);
    EXPECT_EQ(pager.Row(), 1);
    EXPECT_EQ(pager.Column(), 1);
  }
}

TEST(PageWindow, ScrollsWithinTheListAndFollowsTheBar) {
  struct Case {
    const char* name;
    // The window has a fixed height of 5, so with 12 lines the top can reach 12 - 5 = 7 at most:
    // scrolling by 5 from 5 stops at 7, not 10. A list of 3 lines fits whole, so its top stays 0.
    int count, top, bar;
    int scroll;
    int wantTop;
  };
  // A window of 5 rows.
  const std::vector<Case> scrolls = {
      {"down one", 12, 0, 0, 1, 1},     {"up past the start", 12, 2, 0, -5, 0},
      {"page past the end", 12, 5, 0, 5, 7}, {"a short list never moves", 3, 0, 0, 5, 0},
  };
  for (const Case& c : scrolls) {
    SCOPED_TRACE(c.name);
    PageWindow w{5, c.count, c.top, c.bar};
    w.Scroll(c.scroll);
    EXPECT_EQ(w.top, c.wantTop);
  }
  // Following moves the top only as far as needed: for bar 9 it becomes 9 - 5 + 1 = 5, which puts
  // the bar on the window's last row.
  const std::vector<Case> follows = {
      {"bar above the window", 12, 6, 2, 0, 2},
      {"bar below the window", 12, 0, 9, 0, 5},
      {"bar in the window", 12, 3, 5, 0, 3},
  };
  for (const Case& c : follows) {
    SCOPED_TRACE(c.name);
    PageWindow w{5, c.count, c.top, c.bar};
    w.FollowBar();
    EXPECT_EQ(w.top, c.wantTop);
  }
  EXPECT_EQ((PageWindow{5, 12}.LastTop()), 7);
  EXPECT_EQ((PageWindow{5, 0}.LastTop()), 0);
}

// A list shown in whole pages: the bar moved by keys and kept on the list, the page that
// holds it turned to.
TEST(PageWindow, MovesTheBarByKeysAndTurnsToItsPage) {
  struct Case {
    const char* name;
    int count, bar, key;
    bool moved;
    int wantBar, wantTop;
  };
  const int CtrlHome = KeyCode::CtrlPgUp, CtrlEnd = KeyCode::CtrlPgDn;
  const std::vector<Case> cases = {
      {"Down", 12, 4, KeyCode::Down, true, 5, 5},
      {"Up at the first line stays", 12, 0, KeyCode::Up, true, 0, 0},
      {"Down at the last line stays", 12, 11, KeyCode::Down, true, 11, 10},
      {"PgDn a page", 12, 2, KeyCode::PgDn, true, 7, 5},
      {"PgDn kept on the last line", 12, 9, KeyCode::PgDn, true, 11, 10},
      {"PgUp kept on the first line", 12, 3, KeyCode::PgUp, true, 0, 0},
      {"the first key", 12, 8, CtrlHome, true, 0, 0},
      {"the last key", 12, 1, CtrlEnd, true, 11, 10},
      {"Home edits a field there", 12, 8, KeyCode::Home, false, 8, 5},
      {"an empty list", 0, 0, KeyCode::Down, true, 0, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // The top starts at 0 in every case, so wantTop shows what TurnToBar alone does. It uses whole
    // pages: bar 11 gives top 10, past the 7 that scrolling would allow, and the last page is part
    // full.
    PageWindow w{5, c.count, 0, c.bar};
    EXPECT_EQ(w.MoveBarForKey(c.key, CtrlHome, CtrlEnd), c.moved);
    w.TurnToBar();
    EXPECT_EQ(w.bar, c.wantBar);
    EXPECT_EQ(w.top, c.wantTop);
    EXPECT_EQ(w.Page(), c.wantTop / 5 + 1);
  }
  PageWindow list{5, 12, 0, 3};
  // Without the two extra arguments, Home and End are the first and last keys.
  EXPECT_TRUE(list.MoveBarForKey(KeyCode::End));
  EXPECT_EQ(list.bar, 11);
  EXPECT_TRUE(list.MoveBarForKey(KeyCode::Home));
  EXPECT_EQ(list.bar, 0);
  EXPECT_FALSE(list.MoveBarForKey(KeyCode::F2));
  // Pages rounds up, and an empty list still counts as one page.
  EXPECT_EQ((PageWindow{5, 12}.Pages()), 3);
  EXPECT_EQ((PageWindow{5, 10}.Pages()), 2);
  EXPECT_EQ((PageWindow{5, 0}.Pages()), 1);
}

}  // namespace
}  // namespace qz9
