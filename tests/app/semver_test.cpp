// Semantic versions: parsing and precedence.
#include "app/semver.h"

#include <gtest/gtest.h>

namespace quillory::app {
namespace {

// Takes two valid versions and hands back the sign convention the tests rely on: negative when `a`
// ranks below `b`, 0 when they rank the same, positive when `a` ranks above.
int cmp(const char* a, const char* b) {
  auto x = SemVer::parse(a);
  auto y = SemVer::parse(b);
  EXPECT_TRUE(x) << a;
  EXPECT_TRUE(y) << b;
  return compare(*x, *y);
}

TEST(SemVer, Precedence) {
  // Each version ranks strictly below the next (semver.org's own example chain).
  const char* chain[] = {"1.0.0-alpha", "1.0.0-alpha.1", "1.0.0-alpha.beta", "1.0.0-beta", "1.0.0-beta.2",
                         "1.0.0-beta.11", "1.0.0-rc.1", "1.0.0", "1.0.1", "1.0.2", "1.1.0", "1.10.0", "2.0.0"};
  // Thirteen entries give twelve neighbouring pairs, each compared both ways round. Comparing as
  // text would fail here: "beta.2" must rank below "beta.11", and 1.1.0 below 1.10.0.
  for (std::size_t i = 0; i + 1 < std::size(chain); ++i) {
    EXPECT_LT(cmp(chain[i], chain[i + 1]), 0) << chain[i] << " < " << chain[i + 1];
    EXPECT_GT(cmp(chain[i + 1], chain[i]), 0) << chain[i + 1] << " > " << chain[i];
  }
  EXPECT_EQ(cmp("1.0.1", "1.0.1"), 0);
  // Build metadata and a leading "v" have no say in precedence, so these pairs rank as equal
  // although their texts differ.
  EXPECT_EQ(cmp("1.0.1+build.5", "1.0.1"), 0);
  EXPECT_EQ(cmp("v1.0.2", "1.0.2"), 0);
  EXPECT_LT(cmp("1.0.2-rc.1", "1.0.2"), 0);
  EXPECT_GT(cmp("1.0.2-rc.1", "1.0.1"), 0);
}

TEST(SemVer, RefusesWhatIsNotAVersion) {
  // Among these, "01.0.0" and "1.0.0-01" fail for a leading zero, and the last one because its
  // major number does not fit in 64 bits.
  for (const char* bad : {"", "1", "1.0", "1.0.0.0", "01.0.0", "1.0.0-", "1.0.0-01", "1.0.0+", "1.a.0", "a.b.c",
                          "1.0.0-be ta", "-1.0.0", "99999999999999999999.0.0"}) {
    EXPECT_FALSE(SemVer::parse(bad)) << bad;
  }
  auto v = SemVer::parse("1.2.3-rc.1+abc");
  ASSERT_TRUE(v);
  EXPECT_EQ(v->text(), "1.2.3-rc.1+abc");
}

}  // namespace
}  // namespace quillory::app
