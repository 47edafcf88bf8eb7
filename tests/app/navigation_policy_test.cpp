// Where the window's view may go, address by address.
#include <gtest/gtest.h>

#include <string>

#include "app/navigation_policy.h"

namespace quillory::app {
namespace {

// Checks three related decisions for each address: where a navigation goes, whether the address
// may show in a frame, and what changes when no person asked for it. One table holds the first two
// answers, and the third is derived from the first.
TEST(NavigationPolicyTest, OnlyTheProgramsOwnPagesShowInAFrame) {
  struct Case {
    const char* uri;
    Navigation navigation;
    bool shown;
  };
  // The program's scheme matches in either case, while the similar quillory: scheme is refused.
  const Case cases[] = {
      {"quillory-app://localhost/home", Navigation::Follow, true},
      {"QUILLORY-APP://localhost/", Navigation::Follow, true},
      {"about:blank", Navigation::Follow, true},
      // May become a download; never the window's page.
      {"blob:quillory-app://localhost/0d6c", Navigation::Follow, false},
      {"data:text/html,<p>x</p>", Navigation::Follow, false},
      {"https://example.com/", Navigation::OpenOutside, false},
      {"http://localhost:4001/api", Navigation::OpenOutside, false},
      {"mailto:someone@example.com", Navigation::OpenOutside, false},
      {"tel:+6421000000", Navigation::OpenOutside, false},
      {"file:///etc/passwd", Navigation::Refuse, false},
      {"javascript:alert(1)", Navigation::Refuse, false},
      {"quillory://auth/callback?accessToken=a", Navigation::Refuse, false},
      {"no-scheme", Navigation::Refuse, false},
      {"", Navigation::Refuse, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.uri);
    EXPECT_EQ(navigation_for(c.uri, "quillory-app"), c.navigation);
    // Stricter than navigation: blob: and data: addresses are followed but not shown.
    EXPECT_EQ(may_show_in_frame(c.uri, "quillory-app"), c.shown);
    // An address that would open outside opens only when the person asked.
    EXPECT_EQ(navigation_with_gesture(c.uri, "quillory-app", true), c.navigation);
    EXPECT_EQ(navigation_with_gesture(c.uri, "quillory-app", false),
              c.navigation == Navigation::OpenOutside ? Navigation::Refuse : c.navigation);
  }
}

}  // namespace
}  // namespace quillory::app
