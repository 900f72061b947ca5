// 10^4 random mouse, wheel, key, character, paint and tool events from a
// fixed seed on a view holding an image and every kind of mark, with the
// invariants of the document and the view checked after every 100 events.
// Under the sanitizer build a dangling pointer followed anywhere on the way
// fails the run. The storm command runs the same storm longer, and on the
// calibration dialog.
#include <gtest/gtest.h>

#include "test_support.h"
#include "view_storm.h"

namespace {

using mensura::test::ViewHost;
using mensura::test::ViewStorm;

TEST(ViewStorm, TenThousandEventsKeepTheDocumentSound) {
  const std::unique_ptr<VisImage> image = mensura::test::MakeGreyImage(1224, 816);
  ViewHost host;
  // Six marks of every kind of the grid and those it leaves out.
  ASSERT_EQ(mensura::test::AddStormScene(*host.view, image.get(), 78), 83);
  ViewStorm storm(host.view, 20261223);
  ASSERT_TRUE(storm.Violations().empty());
  const std::vector<std::string> report = mensura::test::RunViewStorm(storm, 10000);
  std::string text;
  for (const std::string& line : report) text += line + "\n";
  EXPECT_TRUE(report.empty()) << text;
  storm.Settle();
  // Every sort of event was sent, and the storm did change the document.
  const mensura::test::StormTally& t = storm.Tally();
  EXPECT_EQ(t.Total(), 10000);
  for (long n : {t.moves, t.presses, t.releases, t.doubleClicks, t.wheels, t.keys, t.chars, t.paints, t.tools})
    EXPECT_GT(n, 50);
  EXPECT_NE(host.doc->m_objects.GetCount(), 78 + 2);
  EXPECT_GT(host.Render().width(), 0);
}

}  // namespace
