/*
 * Checks the drawn page content of the profile PDF: which texts appear, in which font and size, on
 * which page and at which millimetre position, with y measured up from the bottom edge. JSON goes
 * through render() with a fixed time, drawn_texts() turns the bytes back into a list in drawing
 * order, and small helpers reduce that list to what a test compares. Some tests also write the
 * bytes to a temporary file, so that qpdf and poppler confirm the result independently.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <ctime>
#include <fstream>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "pdf/profile_export.h"
#include "pdf/profile_layout.h"
#include "pdf_test_support.h"

namespace quillory::pdf {
namespace {

using nlohmann::json;
using testing::DrawnText;
using testing::drawn_texts;

// Fields of std::tm are offsets: years count from 1900 and months from 0, so 11 means December.
// Only the hour and minute vary between callers; the default gives the 09:05 AM that the expected
// title lines contain.
std::tm fixed_time(int hour = 9, int minute = 5) {
  std::tm t{};
  t.tm_year = 2026 - 1900;
  t.tm_mon = 11;
  t.tm_mday = 17;
  t.tm_hour = hour;
  t.tm_min = minute;
  return t;
}

std::vector<std::uint8_t> render(const json& profile, const std::vector<std::string>& sections = default_sections()) {
  return render_profile_pdf(profile, sections, fixed_time());
}

// Renders and reads back in one step, for tests that need the texts but not the bytes.
std::vector<DrawnText> draw(const json& profile, const std::vector<std::string>& sections = default_sections()) {
  return drawn_texts(render(profile, sections));
}

// A missing or broken fixture makes parse throw, so the test fails instead of passing on an empty
// profile.
json rich_fixture() {
  std::ifstream in(QUILLORY_SOURCE_DIR "/tests/fixtures/profile_rich.json");
  return json::parse(in);
}

// Everything drawn after the title and the generation line.
std::vector<DrawnText> body(const std::vector<DrawnText>& all) {
  // The min() keeps the range valid when fewer than two texts were drawn; the result is then
  // empty.
  return {all.begin() + std::min<std::size_t>(2, all.size()), all.end()};
}

// Drops positions and fonts, for tests about what is drawn and in which order rather than where.
std::vector<std::string> texts(const std::vector<DrawnText>& drawn) {
  std::vector<std::string> out;
  for (const auto& d : drawn) out.push_back(d.text);
  return out;
}

// Relies on texts being in drawing order, so the last one lies on the highest page. Page indexes
// start at 0, hence the + 1. A trailing page without text would not be counted.
std::size_t pages_of(const std::vector<DrawnText>& drawn) { return drawn.empty() ? 0 : drawn.back().page + 1; }

// Returns the first text that equals the whole string, or nullptr. The pointer refers into the
// caller's vector, so that vector must be a named variable that outlives it, not a temporary.
const DrawnText* find_text(const std::vector<DrawnText>& drawn, const std::string& text) {
  for (const auto& d : drawn) {
    if (d.text == text) return &d;
  }
  return nullptr;
}

// The whole placement of a drawn text: (page, text, font, size, x, y).
struct Placed {
  std::size_t page;
  std::string text;
  std::string font;
  double size, x, y;
  // Positions may differ by less than a thousandth of a millimetre, which absorbs the rounding
  // from converting units and writing decimals to the PDF. Sizes are compared exactly; the values
  // used, 10.5 included, have exact binary forms.
  bool operator==(const Placed& o) const {
    return page == o.page && text == o.text && font == o.font && size == o.size && std::abs(x - o.x) < 1e-3 &&
           std::abs(y - o.y) < 1e-3;
  }
};

// GoogleTest uses this operator to print readable placements when a comparison fails; without it
// the output would be raw bytes.
std::ostream& operator<<(std::ostream& os, const Placed& p) {
  return os << "{" << p.page << ", \"" << p.text << "\", " << p.font << ", " << p.size << ", " << p.x << ", " << p.y
            << "}";
}

std::vector<Placed> placed(const std::vector<DrawnText>& drawn) {
  std::vector<Placed> out;
  for (const auto& d : drawn) out.push_back({d.page, d.text, d.font, d.size, d.x_mm, d.y_mm});
  return out;
}

constexpr const char* kBold = "Helvetica-Bold";
constexpr const char* kRegular = "Helvetica";

// With no rows, headings follow each other every 23 mm: nine of them run from 227 down to 227 - 8
// * 23 = 43. A tenth would land at 20, too low for a section to start, so it opens page 1 at 267
// and the eleventh follows at 244.
TEST(PdfLayoutTest, EmptyProfileDrawsElevenHeadingsOnTwoPagesAtTheirPositions) {
  const auto bytes = render(json::object());
  const auto drawn = drawn_texts(bytes);
  const std::vector<Placed> expected = {
      {0, "Information Profile", kBold, 24, 55, 270},
      {0, "Generated on December 17, 2026 at 09:05 AM", kRegular, 11, 65, 255},
      {0, "PERSONAL INFORMATION", kBold, 16, 15, 227},
      {0, "FAMILY MEMBERS", kBold, 16, 15, 204},
      {0, "INSURANCE", kBold, 16, 15, 181},
      {0, "BUSINESS", kBold, 16, 15, 158},
      {0, "PROFESSIONAL ADVISORS", kBold, 16, 15, 135},
      {0, "ASSETS", kBold, 16, 15, 112},
      {0, "LOANS & LIABILITIES", kBold, 16, 15, 89},
      {0, "ESTATE PLANNING", kBold, 16, 15, 66},
      {0, "DIGITAL ACCOUNTS", kBold, 16, 15, 43},
      {1, "HEALTHCARE INFORMATION", kBold, 16, 15, 267},
      {1, "FINAL WISHES", kBold, 16, 15, 244},
  };
  EXPECT_EQ(placed(drawn), expected);
  EXPECT_EQ(drawn.front().layer, "Layer 1");
  EXPECT_EQ(drawn.back().layer, "Content");

  // The same positions as poppler sees them: its word box starts 0.718 of
  // the font size (Helvetica's ascender) above the baseline.
  const auto path = testing::write_temp_pdf(bytes, "layout-empty");
  EXPECT_EQ(testing::qpdf_check(path).exit_code, 0);
  EXPECT_EQ(testing::pdfinfo_field(path, "Pages"), "2");
  // With -bbox, pdftotext writes one tag per word with its box in points, measured from the top of
  // the page, and the final "-" sends it to standard output.
  const std::string bbox = testing::run("/usr/bin/pdftotext -bbox " + testing::shell_quote(path.string()) + " -").output;
  const std::vector<std::pair<std::string, double>> first_words = {
      {"PERSONAL", 227}, {"FAMILY", 204}, {"INSURANCE", 181}, {"BUSINESS", 158}, {"PROFESSIONAL", 135},
      {"ASSETS", 112},   {"LOANS", 89},   {"ESTATE", 66},     {"DIGITAL", 43},   {"HEALTHCARE", 267},
      {"FINAL", 244}};
  for (const auto& [word, y_mm] : first_words) {
    SCOPED_TRACE(word);
    // The [^>]* keeps the match inside a single tag, so the yMin found belongs to the word itself
    // and not to an earlier one.
    const std::regex re("yMin=\"([0-9.]+)\"[^>]*>" + word + "<");
    std::smatch m;
    ASSERT_TRUE(std::regex_search(bbox, m, re));
    // Turns poppler's distance from the top into a baseline height from the bottom: 841.8898 is
    // the A4 height in points and 16 the heading size. PERSONAL at 227 mm is 643.465 pt up, so its
    // yMin is about 186.937, and 841.8898 - 186.937 - 11.488 gives 643.465 again.
    const double baseline_pt = 841.8898 - std::stod(m[1].str()) - 0.718 * 16;
    // One inch is 72 points or 25.4 mm. The tolerance is wider than in Placed because poppler
    // prints rounded coordinates.
    EXPECT_NEAR(baseline_pt * 25.4 / 72.0, y_mm, 0.01);
  }
  std::filesystem::remove(path);
}

// The list of ids alone decides what is drawn. An id that matches no section uses up no space, so
// the next heading still sits at 227, while a repeated id draws its section again 23 mm lower.
TEST(PdfLayoutTest, SectionListEdgeCases) {
  struct Case {
    const char* name;
    std::vector<std::string> sections;
    std::vector<Placed> expected_body;
    std::size_t pages;
  };
  const Case cases[] = {
      {"no sections: title page only", {}, {}, 1},
      {"business alone", {"business"}, {{0, "BUSINESS", kBold, 16, 15, 227}}, 1},
      {"unknown id leaves the position unchanged",
       {"not-a-section", "assets"},
       {{0, "ASSETS", kBold, 16, 15, 227}},
       1},
      {"repeated id draws twice",
       {"healthcare", "healthcare"},
       {{0, "HEALTHCARE INFORMATION", kBold, 16, 15, 227}, {0, "HEALTHCARE INFORMATION", kBold, 16, 15, 204}},
       1},
      {"ids are exact", {"Business", "business-assets", "personal_information"}, {}, 1},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const auto drawn = draw(json::object(), c.sections);
    // Must stop the test here if it fails, since the next lines index the first two texts.
    ASSERT_GE(drawn.size(), 2u);
    EXPECT_EQ(drawn[0].text, "Information Profile");
    EXPECT_EQ(drawn[1].text, "Generated on December 17, 2026 at 09:05 AM");
    EXPECT_EQ(placed(body(drawn)), c.expected_body);
    EXPECT_EQ(pages_of(drawn), c.pages);
  }
}

TEST(PdfLayoutTest, NoProfileAndTextThatIsNotJsonDrawEveryHeadingAndNoRows) {
  // The empty object serves as the reference: any stored text that yields no usable keys has to
  // draw exactly the same.
  const auto expected = texts(draw(json::object()));
  for (const char* stored : {"not json", "{\"personal.fullName\": ", "", "{}"}) {
    SCOPED_TRACE(stored);
    EXPECT_EQ(texts(draw(parse_profile(std::string_view(stored)))), expected);
  }
  EXPECT_EQ(texts(draw(parse_profile(std::nullopt))), expected);
  // Valid JSON of another type is read as it is, and holds no keys.
  EXPECT_EQ(texts(draw(parse_profile(std::string_view("[\"personal.fullName\"]")))), expected);
  // Well-formed JSON nested 100,000 arrays deep. Handling it must not exhaust the stack, and since
  // it holds no keys the page shows headings only.
  const std::string deep = std::string(100000, '[') + std::string(100000, ']');
  EXPECT_EQ(texts(draw(parse_profile(std::string_view(deep)))), expected);
}

TEST(PdfLayoutTest, ItemsRowsAndSubItemsFollowTheirSteps) {
  // Account indexes 0 and 4 leave a gap on purpose: accounts are found by their keys, so the
  // second one is titled "Account 5", not "Account 2". The children count is a string and the bank
  // count a number, and both forms are accepted.
  const json profile = json::parse(R"({
    "personal.fullName": "Ana", "personal.dateOfBirth": "", "contact.email": "ana@example.org",
    "family.spouse.hasSpousePartner": "yes", "family.spouse.fullName": "Ben",
    "family.children.count": "1", "family.children.0.fullName": "Cy",
    "assets.bank.count": 1, "assets.bank.0.bankName": "BNZ",
    "assets.bank.0.accounts.0.accountType": "Savings", "assets.bank.0.accounts.4.balance": "$5"
  })");
  const auto drawn = draw(profile, {"personal-info", "family-members", "assets", "business"});
  // Rows step down by 6 mm, so Full Name at 217 puts Email at 211. An account title sits 8 mm
  // under the row before it (106 to 98) and its first row 6 mm under the title (98 to 92). Labels
  // stay at x 20 even below an account title, which is indented to 25.
  const std::vector<Placed> expected = {
      {0, "PERSONAL INFORMATION", kBold, 16, 15, 227},
      {0, "Full Name", kBold, 10, 20, 217},
      {0, "Ana", kRegular, 10, 75, 217},
      {0, "Email", kBold, 10, 20, 211},  // the empty date of birth draws nothing
      {0, "ana@example.org", kRegular, 10, 75, 211},
      {0, "FAMILY MEMBERS", kBold, 16, 15, 192},
      {0, "Spouse/Partner", kBold, 12, 20, 179},
      {0, "Full Name", kBold, 10, 20, 172},
      {0, "Ben", kRegular, 10, 75, 172},
      {0, "Children", kBold, 12, 20, 166},
      {0, "Child 1", kBold, 11, 20, 156},
      {0, "Full Name", kBold, 10, 20, 149},
      {0, "Cy", kRegular, 10, 75, 149},
      {0, "ASSETS", kBold, 16, 15, 126},
      {0, "Bank 1", kBold, 12, 20, 113},
      {0, "Bank Name", kBold, 10, 20, 106},
      {0, "BNZ", kRegular, 10, 75, 106},
      {0, "Account 1", kBold, 10.5, 25, 98},
      {0, "Type", kBold, 10, 20, 92},
      {0, "Savings", kRegular, 10, 75, 92},
      {0, "Account 5", kBold, 10.5, 25, 84},
      {0, "Balance", kBold, 10, 20, 78},
      {0, "$5", kRegular, 10, 75, 78},
      {0, "BUSINESS", kBold, 16, 15, 56},
  };
  EXPECT_EQ(placed(body(drawn)), expected);
}

// Compares only the sequence of texts, so a case fails when a row is missing, extra or out of
// order, but not when it moves.
TEST(PdfLayoutTest, ListsAndValueRules) {
  struct Case {
    const char* name;
    json profile;
    std::vector<std::string> sections;
    std::vector<std::string> expected;  // texts after the title lines
  };
  // Lists come in two kinds. Advisors and real estate take their numbers from the keys, so indexes
  // 0 and 2 give titles 1 and 3. Counted lists such as mortgages draw a title per item even when
  // no value is stored. Titles are one above the stored index: 18446744073709551615 is the largest
  // unsigned 64-bit number, so its title has to end in 616 and not wrap round to 0.
  const Case cases[] = {
      {"collected advisors keep their numbers",
       json::parse(R"({"advisors.0.name": "Ann", "advisors.2.name": "Cat"})"),
       {"advisors"},
       {"PROFESSIONAL ADVISORS", "Advisor 1", "Name", "Ann", "Advisor 3", "Name", "Cat"}},
      {"collected real estate keeps its numbers",
       json::parse(R"({"assets.realEstate.0.address": "1 A St", "assets.realEstate.2.address": "3 C St"})"),
       {"assets"},
       {"ASSETS", "Real Estate 1", "Address", "1 A St", "Real Estate 3", "Address", "3 C St"}},
      {"largest item number", json::parse(R"({"advisors.18446744073709551615.name": "Max"})"),
       {"advisors"},
       {"PROFESSIONAL ADVISORS", "Advisor 18446744073709551616", "Name", "Max"}},
      {"count 3 without values draws three titles",
       json::parse(R"({"loans.mortgages.count": "3"})"),
       {"loans"},
       {"LOANS & LIABILITIES", "Mortgage 1", "Mortgage 2", "Mortgage 3"}},
      {"loans in order",
       json::parse(R"({"loans.creditCards.count": 1, "loans.personal.count": 1, "loans.mortgages.count": 1,
                       "loans.creditCards.0.cardIssuer": "Amex", "loans.personal.0.loanPurpose": "Car"})"),
       {"loans"},
       {"LOANS & LIABILITIES", "Mortgage 1", "Personal Loan 1", "Purpose", "Car", "Credit Card 1", "Issuer",
        "Amex"}},
      {"digital accounts in order",
       json::parse(R"({"digital.social.count": "1", "digital.email.count": "1",
                       "digital.social.0.platformService": "Mastodon", "digital.email.0.emailAddress": "a@b.c"})"),
       {"digital-accounts"},
       {"DIGITAL ACCOUNTS", "Email Account 1", "Email", "a@b.c", "Online Account 1", "Platform", "Mastodon"}},
      {"a number or boolean value prints no row",
       json::parse(R"({"personal.fullName": 5, "contact.email": true, "contact.mobile": "021"})"),
       {"personal-info"},
       {"PERSONAL INFORMATION", "Mobile", "021"}},
      {"the dotted member wins over the nested one",
       json::parse(R"({"contact.email": "dotted", "contact": {"email": "nested"}})"),
       {"personal-info"},
       {"PERSONAL INFORMATION", "Email", "dotted"}},
      {"nested keys are read when no dotted member exists",
       json::parse(R"({"healthcare": {"bloodType": "AB-"}})"),
       {"healthcare"},
       {"HEALTHCARE INFORMATION", "Blood Type", "AB-"}},
      {"insurance needs exactly yes",
       json::parse(R"({"insurance.life.hasPolicy": "Yes", "insurance.life.provider": "AIA",
                       "insurance.pet.hasPolicy": "yes", "insurance.pet.provider": "PD",
                       "insurance.home.hasPolicy": "yes"})"),
       {"insurance"},
       {"INSURANCE", "Home Insurance", "Pet Insurance", "Provider", "PD"}},
      {"spouse needs exactly yes",
       json::parse(R"({"family.spouse.hasSpousePartner": "Yes", "family.spouse.fullName": "Ben"})"),
       {"family-members"},
       {"FAMILY MEMBERS"}},
      {"estate planning and final wishes rows",
       json::parse(R"({"estatePlanning.executorName": "Eve", "finalWishes.burialCremation": "Burial"})"),
       {"estate-planning", "final-wishes"},
       {"ESTATE PLANNING", "Executor", "Eve", "FINAL WISHES", "Burial/Cremation", "Burial"}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(texts(body(draw(c.profile, c.sections))), c.expected);
  }
}

TEST(PdfLayoutTest, ChildrenCountForms) {
  struct Case {
    // Held as json so that the same table can store the count as a string or as a number.
    json count;
    int children;
  };
  // A whole number works in either form, and a string may carry a leading plus. A minus sign, a
  // fraction, an empty string or a leading space gives no children at all, rather than a partly
  // read number such as 2 from "2.5".
  const Case cases[] = {{"2", 2}, {2, 2}, {"+2", 2}, {"-1", 0}, {"2.5", 0}, {2.5, 0}, {"", 0}, {" 2", 0}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.count.dump());
    const auto drawn = texts(body(draw(json{{"family.children.count", c.count}}, {"family-members"})));
    std::vector<std::string> expected = {"FAMILY MEMBERS"};
    // The "Children" title belongs to the list, so a count that yields none must not leave it
    // standing alone.
    if (c.children > 0) expected.push_back("Children");
    for (int i = 1; i <= c.children; ++i) expected.push_back("Child " + std::to_string(i));
    EXPECT_EQ(drawn, expected);
  }
}

TEST(PdfLayoutTest, SectionStartsANewPageOnlyBelowFortyMillimetres) {
  // Personal rows take 6 mm each and empty banks 13 mm each: 11 rows and 6
  // banks leave y at exactly 40 after the assets section, 9 rows and 7 banks
  // at 39.
  const auto profile_with = [](int rows, int banks) {
    // Builds a profile whose drawn height is known in advance, so the assets section can be made
    // to end just at or just below the limit.
    json p = json::object();
    // Eleven keys, each giving one 6 mm row. The rows argument must not exceed that number, or the
    // loop below reads past the array.
    const char* keys[] = {"personal.fullName",   "personal.dateOfBirth",   "personal.placeOfBirth",
                          "personal.irdNumber",  "contact.email",          "contact.mobile",
                          "contact.residentialAddress", "personal.maritalStatus", "personal.citizenship",
                          "personal.passportNumber",    "personal.driverLicenceNumber"};
    for (int i = 0; i < rows; ++i) p[keys[i]] = "v";
    p["assets.bank.count"] = std::to_string(banks);
    return p;
  };
  const std::vector<std::string> sections = {"personal-info", "assets", "business"};

  // The first row is at 217, so 11 rows bring y to 151 and the 10 mm section gap to 141. The
  // assets heading takes 13 more, to 128; six banks take 78, to 50; the closing gap leaves 40.
  // Headings are drawn 3 mm below y, hence BUSINESS at 37 on the same page.
  const auto at_40 = draw(profile_with(11, 6), sections);
  const DrawnText* business = find_text(at_40, "BUSINESS");
  ASSERT_NE(business, nullptr);
  EXPECT_EQ(business->page, 0u);
  EXPECT_NEAR(business->y_mm, 37, 1e-3);
  EXPECT_EQ(pages_of(at_40), 1u);

  // Here 217 - 54 - 10 - 13 leaves 140 for the banks; seven of them take 91, and the gap ends at
  // 39. One millimetre less than before is enough to move BUSINESS to the top of the next page.
  const auto at_39 = draw(profile_with(9, 7), sections);
  business = find_text(at_39, "BUSINESS");
  ASSERT_NE(business, nullptr);
  EXPECT_EQ(business->page, 1u);
  EXPECT_EQ(business->layer, "Content");
  EXPECT_NEAR(business->y_mm, 267, 1e-3);
  // Bank 7 starts at 140 - 6 * 13 = 62 and its title is drawn 3 mm lower. This shows that the page
  // turned for the section after it and not for the bank.
  const DrawnText* last_bank = find_text(at_39, "Bank 7");
  ASSERT_NE(last_bank, nullptr);
  EXPECT_EQ(last_bank->page, 0u);
  EXPECT_NEAR(last_bank->y_mm, 59, 1e-3);
}

TEST(PdfLayoutTest, LinesBelowTwentyMillimetresContinueOnANewPage) {
  json profile = json::object();
  // Five rows of 6 mm make 30 mm per advisor and 360 mm for twelve, more than the 297 mm of an A4
  // page even before titles, so the section has to cross a page in the middle of its items.
  for (int i = 0; i < 12; ++i) {
    for (const char* f : {"type", "name", "firm", "phone", "email"}) {
      profile["advisors." + std::to_string(i) + "." + f] = std::string(f) + " of advisor " + std::to_string(i + 1);
    }
  }
  const auto drawn = draw(profile, {"advisors", "healthcare"});
  ASSERT_GT(pages_of(drawn), 1u);
  std::size_t page = 0;
  // Tracks whether the current text opens its page. It is set again at each page change and
  // cleared once one text has been checked.
  bool first_on_page = true;
  for (const auto& d : drawn) {
    SCOPED_TRACE(d.text);
    // The small allowance is for rounding only; a line exactly at 20 mm is still permitted.
    EXPECT_GE(d.y_mm, 20.0 - 1e-3);
    if (d.page != page) {
      page = d.page;
      first_on_page = true;
    }
    // Page 0 is left out because it opens with the document title at 270. On later pages the first
    // line must be at 267, whatever kind of line caused the turn.
    if (first_on_page && page > 0) {
      EXPECT_NEAR(d.y_mm, 267, 1e-3);
    }
    first_on_page = false;
    EXPECT_EQ(d.layer, d.page == 0 ? "Layer 1" : "Content");
  }
  // Every row is there, in order: nothing went off the page.
  const auto all = texts(drawn);
  for (int i = 0; i < 12; ++i) {
    EXPECT_NE(std::find(all.begin(), all.end(), "email of advisor " + std::to_string(i + 1)), all.end()) << i;
  }
  // A label and its value stay on the same line when the page turns.
  for (std::size_t i = 0; i + 1 < drawn.size(); ++i) {
    // Bold at size 10 identifies a label, since headings and item titles use larger sizes. Its
    // value is the very next text drawn, so comparing neighbours is enough.
    if (drawn[i].font == kBold && drawn[i].size == 10) {
      EXPECT_EQ(drawn[i + 1].page, drawn[i].page);
      EXPECT_NEAR(drawn[i + 1].y_mm, drawn[i].y_mm, 1e-3);
    }
  }
}

TEST(PdfLayoutTest, LongValuesWrapInTheValueColumn) {
  const std::string long_value =
      "Flat 4, The Old Customs House, 1187 Great South Road, Ellerslie, Auckland 1051, New Zealand, "
      "rear entrance off Hewson Lane";
  // nlohmann turns a list of pairs that each begin with a string into an object, so these are four
  // dotted members and not an array.
  const json profile = {{"contact.residentialAddress", long_value}, {"contact.mobile", "021"},
                        {"personal.maritalStatus", "Married"}, {"healthcare.medicalConditions", "Asthma\nHay fever"}};
  const auto drawn = body(draw(profile, {"personal-info", "healthcare"}));
  // Mobile sits at 217; the address starts at 211 and goes on 6 mm lower
  // per line, in the value column.
  std::vector<const DrawnText*> lines;
  std::string rejoined;
  const auto address_at = std::find_if(drawn.begin(), drawn.end(), [](const DrawnText& d) { return d.text == "Address"; });
  ASSERT_NE(address_at, drawn.end());
  // Value lines use the regular font and labels the bold one, so the loop collects the address
  // lines and stops at the next label.
  for (auto it = address_at + 1; it != drawn.end() && it->font == kRegular; ++it) {
    lines.push_back(&*it);
    // Joins the lines with single spaces, putting back the space given up at each wrap. Equality
    // with the input then shows that wrapping lost, repeated or reordered nothing.
    rejoined += (rejoined.empty() ? "" : " ") + it->text;
  }
  // Without at least two lines the position checks below would say nothing about wrapping.
  ASSERT_GE(lines.size(), 2u);
  EXPECT_EQ(rejoined, long_value);
  for (std::size_t i = 0; i < lines.size(); ++i) {
    EXPECT_NEAR(lines[i]->x_mm, 75, 1e-3);
    EXPECT_NEAR(lines[i]->y_mm, 211 - 6.0 * static_cast<double>(i), 1e-3);
    // Measured in the same font and size as the drawn value, so the width limit is checked on real
    // glyph widths and not on a character count.
    EXPECT_LE(text_width_mm(lines[i]->text, StandardFont::Helvetica, 10), kValueMaxWidth);
  }
  const DrawnText* address = find_text(drawn, "Address");
  ASSERT_NE(address, nullptr);
  EXPECT_NEAR(address->y_mm, 211, 1e-3);
  // The next row follows the last line of the wrapped value.
  const DrawnText* marital = find_text(drawn, "Marital Status");
  ASSERT_NE(marital, nullptr);
  // Two address lines, at 211 and 205, would put Marital Status at 199. A row that moved down by
  // only one step would print over the second line.
  EXPECT_NEAR(marital->y_mm, 211 - 6.0 * static_cast<double>(lines.size()), 1e-3);
  // A value with a line break gives one line per part.
  const DrawnText* asthma = find_text(drawn, "Asthma");
  const DrawnText* hay = find_text(drawn, "Hay fever");
  ASSERT_TRUE(asthma && hay);
  EXPECT_NEAR(asthma->y_mm - hay->y_mm, 6, 1e-3);
}

TEST(PdfLayoutTest, HugeStoredCountsAreCapped) {
  // The first and last counts do not fit in 32 bits, and the middle one is the largest unsigned
  // 64-bit value. Strings and a number are both used, so the cap has to hold for either form.
  const json profile = {{"family.children.count", "99999999999"},
                        {"loans.mortgages.count", "18446744073709551615"},
                        {"assets.bank.count", 99999999999}};
  const auto all = texts(draw(profile, {"family-members", "assets", "loans"}));
  const auto count_prefix = [&](const std::string& prefix) {
    // With start position 0, rfind only matches at the beginning of the text, so this counts texts
    // that begin with the prefix.
    return std::count_if(all.begin(), all.end(), [&](const std::string& t) { return t.rfind(prefix, 0) == 0; });
  };
  // The space after "Child" matters: it keeps the "Children" title out of the count.
  EXPECT_EQ(count_prefix("Child "), static_cast<long>(kMaxCountedItems));
  EXPECT_EQ(count_prefix("Bank "), static_cast<long>(kMaxCountedItems));
  EXPECT_EQ(count_prefix("Mortgage "), static_cast<long>(kMaxCountedItems));
  // The capped list keeps its first items: number 1000 is drawn and 1001 is not.
  EXPECT_NE(std::find(all.begin(), all.end(), "Child 1000"), all.end());
  EXPECT_EQ(std::find(all.begin(), all.end(), "Child 1001"), all.end());
}

TEST(PdfLayoutTest, RichProfilePassesQpdfAndShowsEveryValue) {
  const json profile = rich_fixture();
  const auto bytes = render(profile);
  const auto path = testing::write_temp_pdf(bytes, "layout-rich");
  const auto check = testing::qpdf_check(path);
  EXPECT_EQ(check.exit_code, 0) << check.output;
  EXPECT_NE(check.output.find("No syntax or stream encoding errors found"), std::string::npos) << check.output;

  // Wrapped values come back from pdftotext with line breaks inside them. Removing whitespace here
  // and from each stored value lets them match wherever the breaks fall.
  const std::string text = testing::without_whitespace(testing::pdftotext(path));
  std::size_t checked = 0;
  for (auto it = profile.begin(); it != profile.end(); ++it) {
    const std::string& key = it.key();
    // Counts and yes/no switches steer the layout and are not printed.
    if (key.ends_with(".count") || key.ends_with(".hasPolicy") || key.ends_with(".hasSpousePartner")) continue;
    SCOPED_TRACE(key);
    // get throws for a value that is not a string, so apart from the skipped keys the fixture must
    // hold strings only.
    EXPECT_NE(text.find(testing::without_whitespace(it.value().get<std::string>())), std::string::npos);
    ++checked;
  }
  // Guards the loop itself: a fixture that shrank to a few keys would otherwise pass while
  // checking almost nothing.
  EXPECT_GT(checked, 100u);

  // The fixture's long values wrap, its advisors run over a page, and no
  // line is drawn below the bottom margin.
  const auto drawn = drawn_texts(bytes);
  const DrawnText* first_advisor = find_text(drawn, "Advisor 1");
  const DrawnText* last_advisor = find_text(drawn, "Advisor 8");
  ASSERT_TRUE(first_advisor && last_advisor);
  EXPECT_LT(first_advisor->page, last_advisor->page);
  for (const auto& d : drawn) EXPECT_GE(d.y_mm, 20.0 - 1e-3) << d.text;
  // Compares poppler's page count with the pages that hold text, so a blank page at the end would
  // show up here.
  EXPECT_EQ(testing::pdfinfo_field(path, "Pages"), std::to_string(pages_of(drawn)));
  std::filesystem::remove(path);
}

TEST(PdfLayoutTest, GeneratedOnUsesTheTwelveHourClock) {
  struct Case {
    int hour, minute;
    const char* expected;
  };
  // Covers both ends of the clock: hour 0 prints as 12 AM, hour 12 stays 12 but becomes PM, and 23
  // becomes 11 PM. Hours and minutes keep two digits, as in 09:05.
  const Case cases[] = {
      {9, 5, "Generated on December 17, 2026 at 09:05 AM"},
      {0, 30, "Generated on December 17, 2026 at 12:30 AM"},
      {12, 0, "Generated on December 17, 2026 at 12:00 PM"},
      {23, 59, "Generated on December 17, 2026 at 11:59 PM"},
  };
  for (const auto& c : cases) EXPECT_EQ(generated_on_text(fixed_time(c.hour, c.minute)), c.expected);
  // Month index 2 is March, and day 3 must print as 03. A single-digit day is needed to show the
  // padding, which the 17th cannot.
  std::tm march = fixed_time();
  march.tm_mon = 2;
  march.tm_mday = 3;
  EXPECT_EQ(generated_on_text(march), "Generated on March 03, 2026 at 09:05 AM");
}

}  // namespace
}  // namespace quillory::pdf
