// Deep links: which argument of a second launch is relayed, and what the
// page's deep-link query answers.
#include "app/deep_links.h"

#include <gtest/gtest.h>

namespace quillory::app {
namespace {

// Passes argument lists to the link search and to the object that remembers links, and compares
// what each gives back. The search yields at most one link per launch, while the object answers
// null until it has seen a link and then a JSON array.
constexpr const char* kCallback = "quillory://auth/callback?accessToken=a%2Bb&refreshToken=r";

TEST(DeepLinks, RelayPicksTheFirstExactLink) {
  struct Case {
    std::vector<std::string> args;
    std::optional<std::string> link;
  };
  // The last three rows show that the prefix must match exactly: a capital letter in the scheme,
  // or fewer than two slashes, gives no link.
  const Case cases[] = {
      {{"/usr/bin/quillory", kCallback}, kCallback},
      {{"/usr/bin/quillory", "--flag", kCallback, "quillory://second"}, kCallback},
      {{"/usr/bin/quillory"}, std::nullopt},
      {{"/usr/bin/quillory", "Quillory://auth/callback?x=1"}, std::nullopt},
      {{"/usr/bin/quillory", "quillory:auth/callback"}, std::nullopt},
      {{"/usr/bin/quillory", "quillory:/auth"}, std::nullopt},
  };
  for (const Case& c : cases) EXPECT_EQ(first_deep_link(c.args, "quillory://"), c.link) << c.args.back();
}

TEST(DeepLinks, CurrentLinksAreTheStartingOnesThenTheLastReceived) {
  DeepLinks links("quillory://");
  EXPECT_TRUE(links.current().is_null());
  links.started_with({"/usr/bin/quillory"});
  EXPECT_TRUE(links.current().is_null());
  // The first argument is the program's path, so it is skipped even when it looks like a link.
  links.started_with({"quillory://program-path-is-not-a-link", kCallback});
  EXPECT_EQ(links.current(), Json::array({kCallback}));
  // Replaces the starting link rather than joining it.
  links.received("quillory://later");
  EXPECT_EQ(links.current(), Json::array({"quillory://later"}));
}

}  // namespace
}  // namespace quillory::app
