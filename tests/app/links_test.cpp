// Which addresses the page may hand to the desktop's default application.
#include "app/links.h"

#include <gtest/gtest.h>

namespace quillory::app {
namespace {

// Runs one table of addresses through both is_openable_link and LinkOpener::open, so that the
// check and the opening cannot disagree unnoticed. The RecordingOpener takes the desktop's place
// and notes what it is handed.
TEST(Links, OpensWebMailAndTelephoneAddressesOnly) {
  struct Case {
    const char* address;
    bool opened;
  };
  // Schemes match in either case, but a scheme with nothing after it is refused, as is an address
  // with a line break.
  const Case cases[] = {
      {"https://quillory.example/help", true},
      {"HTTP://example.com", true},
      {"mailto:someone@example.com?subject=Hi", true},
      {"tel:+6421000000", true},
      {"file:///etc/passwd", false},
      {"javascript:alert(1)", false},
      {"quillory://auth/callback", false},
      {"smb://server/share", false},
      {"--help", false},
      {"https://", false},
      {"mailto:", false},
      {"https://example.com/\nsecond", false},
      {"", false},
  };
  platform::RecordingOpener opener;
  LinkOpener links(opener);
  std::vector<std::string> expected;
  for (const Case& c : cases) {
    EXPECT_EQ(is_openable_link(c.address), c.opened) << c.address;
    auto result = links.open(c.address);
    EXPECT_EQ(result.has_value(), c.opened) << c.address;
    if (c.opened) expected.push_back(c.address);
    else EXPECT_NE(result.error().find("only web, mail and telephone addresses"), std::string::npos);
  }
  // Comparing the whole list shows that refused addresses never reached the opener and the others
  // arrived once, unchanged and in order.
  EXPECT_EQ(opener.opened(), expected);
}

}  // namespace
}  // namespace quillory::app
