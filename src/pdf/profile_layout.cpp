/*
 * Lays out the profile as a running column of text, driven by tables of keys and labels. The
 * functions hand on a height y in millimetres from the bottom of the page: each takes the y where
 * it may start and returns the y where the next may start, so y falls as text is added. Canvas
 * holds the current page, and line_y() moves to a new one when y has dropped too low.
 * render_profile_pdf() draws the title lines, then runs the sections in the caller's order. A
 * returned y must always be carried on, because the page may have changed along with it.
 */
#include "pdf/profile_layout.h"

#include <algorithm>
#include <array>

#include "pdf/profile_reader.h"
#include "pdf/text_wrap.h"

namespace quillory::pdf {
namespace {

using nlohmann::json;

// One table entry. The key is either a full profile key or the part after a prefix, depending on
// the prefix that the table is drawn with.
struct Field {
  std::string_view key;
  std::string_view label;
};

// Distance in millimetres between the baselines of two rows.
constexpr float kRowStep = 6.0f;

// One decimal number above `n`, without overflow: item titles show idx + 1
// for any 64-bit idx.
std::string plus_one(std::uint64_t n) {
  // Adds one in decimal text, carrying from the right: 199 becomes 200, and 99 runs out of digits
  // as 00 and gets a leading 1. The largest 64-bit number, 18446744073709551615, thus gives
  // 18446744073709551616 where plain addition would wrap to 0.
  std::string digits = std::to_string(n);
  for (std::size_t i = digits.size(); i-- > 0;) {
    if (digits[i] != '9') {
      ++digits[i];
      return digits;
    }
    digits[i] = '0';
  }
  return "1" + digits;
}

// The closing dot lets a field key follow directly: "family.children." and 0 give
// "family.children.0.".
std::string join(std::string_view prefix, std::uint64_t n) { return std::string(prefix) + std::to_string(n) + "."; }

// A label and its value on one row; a long value goes on over more lines.
float add_row(Canvas& c, const json& profile, std::string_view key, std::string_view label, float y) {
  const std::string value = get_str(profile, key);
  // An empty value draws neither label nor blank row, and y stays put, so the rows below close up.
  if (value.empty()) return y;
  // Font and size must match those used to draw the lines below, or the measured width would not
  // fit the drawn text.
  const std::vector<std::string> lines = wrap_text(value, StandardFont::Helvetica, 10.0f, kValueMaxWidth);
  // The page is settled before the label is drawn, so the label and the first line of its value
  // share one page and baseline.
  y = c.line_y(y);
  c.text(label, c.bold(), 10.0f, kLabelX, y);
  for (std::size_t i = 0; i < lines.size(); ++i) {
    // Each further line checks the bottom margin by itself, so a long value can run over several
    // pages. Without a break, three lines from 200 sit at 200, 194 and 188, and the row returns
    // 182.
    if (i > 0) y = c.line_y(y - kRowStep);
    // A blank line inside a value draws nothing but still takes its height.
    if (!lines[i].empty()) c.text(lines[i], c.regular(), 10.0f, kValueX, y);
  }
  return y - kRowStep;
}

float add_rows(Canvas& c, const json& profile, std::string_view prefix, std::span<const Field> fields, float y) {
  for (const Field& f : fields) y = add_row(c, profile, std::string(prefix).append(f.key), f.label, y);
  return y;
}

// Leaves 3 mm above the title and 7 mm to the first row: from 200 the title sits at 197 and the
// rows start at 190. The space above is taken off before the margin test, so after a page break it
// is not added again.
float add_item_title(Canvas& c, std::string_view title, float size_pt, float y) {
  y = c.line_y(y - 3.0f);
  c.text(title, c.bold(), size_pt, kLabelX, y);
  return y - 7.0f;
}

// Draws the title even when all the fields turn out empty. The gap is subtracted without a margin
// test; the next line_y() call catches a y that has fallen too low.
float add_item(Canvas& c, const json& profile, std::string_view title, float title_size, std::string_view prefix,
               std::span<const Field> fields, float gap, float y) {
  y = add_item_title(c, title, title_size, y);
  y = add_rows(c, profile, prefix, fields, y);
  return y - gap;
}

// Items 1..n of a counted list; the count is capped so a huge stored
// number cannot make the export run for ever.
float add_counted(Canvas& c, const json& profile, std::string_view count_key, std::string_view title,
                  std::string_view prefix, std::span<const Field> fields, float gap, float y,
                  float title_size = 12.0f) {
  const std::uint64_t n = std::min(get_count(profile, count_key), kMaxCountedItems);
  for (std::uint64_t i = 0; i < n; ++i) {
    // Titles count from 1 but stored keys from 0: "Child 1" reads its fields under
    // "family.children.0.".
    y = add_item(c, profile, std::string(title) + std::to_string(i + 1), title_size, join(prefix, i), fields, gap, y);
  }
  return y;
}

// One item per number in use under `list`.
float add_collected(Canvas& c, const json& profile, std::string_view list, std::string_view title,
                    std::span<const Field> fields, float gap, float y) {
  // Numbers come from the keys in use and not from a count, so holes stay visible: 0 and 2 give
  // "Advisor 1" and "Advisor 3". These numbers come from stored keys and may be huge, hence
  // plus_one().
  for (std::uint64_t idx : collect_indices(profile, list)) {
    y = add_item(c, profile, std::string(title) + plus_one(idx), 12.0f, join(std::string(list) + ".", idx), fields,
                 gap, y);
  }
  return y;
}

// Full keys, since this table is drawn with an empty prefix; that lets it mix personal and contact
// entries.
constexpr std::array kPersonalRows = {
    Field{"personal.fullName", "Full Name"},
    Field{"personal.dateOfBirth", "Date of Birth"},
    Field{"personal.placeOfBirth", "Place of Birth"},
    Field{"personal.irdNumber", "IRD Number"},
    Field{"contact.email", "Email"},
    Field{"contact.mobile", "Mobile"},
    Field{"contact.residentialAddress", "Address"},
    Field{"personal.maritalStatus", "Marital Status"},
    Field{"personal.citizenship", "Citizenship"},
    Field{"personal.passportNumber", "Passport Number"},
    Field{"personal.driverLicenceNumber", "Driver Licence"},
};

// Keys relative to "family.spouse.".
constexpr std::array kSpouseRows = {
    Field{"fullName", "Full Name"},     Field{"dateOfBirth", "Date of Birth"},
    Field{"mobile", "Mobile"},          Field{"address", "Address"},
    Field{"citizenshipStatus", "Citizenship"}, Field{"driversLicense", "Drivers Licence"},
    Field{"irdNumber", "IRD Number"},   Field{"email", "Email"},
};

constexpr std::array kChildRows = {
    Field{"fullName", "Full Name"}, Field{"relationship", "Relationship"},   Field{"email", "Email"},
    Field{"address", "Address"},    Field{"dateOfBirth", "Date of Birth"}, Field{"phone", "Phone"},
};

// Keys relative to one kind, such as "insurance.home.". The same rows serve all the kinds below.
constexpr std::array kInsuranceRows = {
    Field{"provider", "Provider"},   Field{"policyNumber", "Policy #"},
    Field{"premiumAmount", "Premium"}, Field{"coverAmount", "Cover"},
    Field{"premiumFrequency", "Frequency"},
};

// Here the key is a piece of the path and the label the start of the item title. The table order
// is the drawing order.
constexpr std::array kInsuranceKinds = {
    Field{"home", "Home"},
    Field{"contents", "Contents"},
    Field{"life", "Life"},
    Field{"incomeProtection", "Income Protection"},
    Field{"tpd", "TPD"},
    Field{"trauma", "Trauma"},
    Field{"health", "Health"},
    Field{"travel", "Travel"},
    Field{"mortgageProtection", "Mortgage Protection"},
    Field{"pet", "Pet"},
    Field{"landlord", "Landlord"},
};

constexpr std::array kAdvisorRows = {
    Field{"type", "Type"}, Field{"name", "Name"},   Field{"firm", "Firm"},
    Field{"phone", "Phone"}, Field{"email", "Email"},
};

constexpr std::array kRealEstateRows = {
    Field{"address", "Address"},
    Field{"ownershipType", "Ownership"},
    Field{"estimatedValue", "Estimated Value"},
    Field{"mortgageProvider", "Mortgage Provider"},
};

constexpr std::array kBankRows = {
    Field{"bankName", "Bank Name"},
    Field{"accountName", "Account Name"},
    Field{"accountNumber", "Account Number"},
};

// Keys relative to one account inside a bank, such as "assets.bank.0.accounts.1.".
constexpr std::array kBankAccountRows = {
    Field{"accountType", "Type"},
    Field{"accountNumber", "Number"},
    Field{"accountName", "Name"},
    Field{"balance", "Balance"},
};

constexpr std::array kMortgageRows = {
    Field{"lenderName", "Lender"},
    Field{"propertyAddress", "Property"},
    Field{"accountReferenceNumber", "Account #"},
    Field{"originalLoanAmount", "Original Amount"},
    Field{"currentBalance", "Current Balance"},
};

constexpr std::array kPersonalLoanRows = {
    Field{"lenderName", "Lender"},
    Field{"loanPurpose", "Purpose"},
    Field{"accountReferenceNumber", "Account #"},
    Field{"originalLoanAmount", "Original Amount"},
    Field{"currentBalance", "Current Balance"},
};

constexpr std::array kCreditCardRows = {
    Field{"cardIssuer", "Issuer"},        Field{"cardType", "Type"},
    Field{"lastFourDigits", "Last 4"},    Field{"creditLimit", "Limit"},
    Field{"currentBalance", "Current Balance"},
};

constexpr std::array kEmailAccountRows = {
    Field{"emailAddress", "Email"},
    Field{"usernameLogin", "Username"},
    Field{"recoveryEmailPhone", "Recovery"},
};

constexpr std::array kOnlineAccountRows = {
    Field{"platformService", "Platform"},
    Field{"associatedEmail", "Email"},
    Field{"usernameLogin", "Username"},
};

// Full keys again, drawn with an empty prefix like the healthcare and final wishes tables below.
constexpr std::array kEstatePlanningRows = {
    Field{"estatePlanning.willLocation", "Will Location"},
    Field{"estatePlanning.executorName", "Executor"},
    Field{"estatePlanning.executorContact", "Executor Contact"},
};

constexpr std::array kHealthcareRows = {
    Field{"healthcare.doctorName", "Doctor"},
    Field{"healthcare.doctorContact", "Doctor Contact"},
    Field{"healthcare.medicalConditions", "Conditions"},
    Field{"healthcare.medications", "Medications"},
    Field{"healthcare.bloodType", "Blood Type"},
};

constexpr std::array kFinalWishesRows = {
    Field{"finalWishes.funeralPreferences", "Funeral Preferences"},
    Field{"finalWishes.burialCremation", "Burial/Cremation"},
    Field{"finalWishes.locationPreference", "Location"},
};

float add_family_members(Canvas& c, const json& profile, float y) {
  // Only the exact text "yes" counts; with any other answer stored spouse details stay out of the
  // PDF.
  if (get_str(profile, "family.spouse.hasSpousePartner") == "yes") {
    y = add_item(c, profile, "Spouse/Partner", 12.0f, "family.spouse.", kSpouseRows, 0.0f, y);
  }
  // The count is tested first so that no lone "Children" heading appears. Child titles use 11
  // points to sit below this 12-point heading in rank.
  if (get_count(profile, "family.children.count") > 0) {
    y = c.line_y(y);
    c.text("Children", c.bold(), 12.0f, kLabelX, y);
    y -= 7.0f;
    y = add_counted(c, profile, "family.children.count", "Child ", "family.children.", kChildRows, 4.0f, y, 11.0f);
  }
  return y;
}

// Properties and accounts are found by the numbers in use, banks by their stored count. A bank
// beyond the count is therefore not drawn, even if it has keys.
float add_assets(Canvas& c, const json& profile, float y) {
  y = add_collected(c, profile, "assets.realEstate", "Real Estate ", kRealEstateRows, 4.0f, y);
  const std::uint64_t banks = std::min(get_count(profile, "assets.bank.count"), kMaxCountedItems);
  for (std::uint64_t i = 0; i < banks; ++i) {
    const std::string bank = join("assets.bank.", i);
    y = add_item_title(c, "Bank " + std::to_string(i + 1), 12.0f, y);
    y = add_rows(c, profile, bank, kBankRows, y);
    // No closing dot here, because collect_indices() is given the bare list name, as for
    // "advisors". The dot is added below when the key of one account is built.
    const std::string accounts = bank + "accounts";
    for (std::uint64_t idx : collect_indices(profile, accounts)) {
      // Account titles are set tighter than item titles, 2 mm above and 6 mm below instead of 3
      // and 7, and have their own left edge at 25 mm.
      y = c.line_y(y - 2.0f);
      c.text("Account " + plus_one(idx), c.bold(), 10.5f, 25.0f, y);
      y -= 6.0f;
      y = add_rows(c, profile, join(accounts + ".", idx), kBankAccountRows, y);
    }
    y -= 3.0f;
  }
  return y;
}

// The gap of 0 does not make the items touch: the next title brings its own 3 mm of space.
float add_loans(Canvas& c, const json& profile, float y) {
  y = add_counted(c, profile, "loans.mortgages.count", "Mortgage ", "loans.mortgages.", kMortgageRows, 0.0f, y);
  y = add_counted(c, profile, "loans.personal.count", "Personal Loan ", "loans.personal.", kPersonalLoanRows, 0.0f, y);
  y = add_counted(c, profile, "loans.creditCards.count", "Credit Card ", "loans.creditCards.", kCreditCardRows, 0.0f,
                  y);
  return y;
}

// Ties the id a caller passes to the heading drawn for it. A new section needs an entry in the
// table below and a branch in add_section(); with the entry alone it draws only its heading.
struct SectionInfo {
  std::string_view id;
  std::string_view heading;
};

// The 11 sections in the default order, each with its heading: the one list
// of section ids the export knows.
constexpr std::array kSections = {
    SectionInfo{"personal-info", "PERSONAL INFORMATION"},
    SectionInfo{"family-members", "FAMILY MEMBERS"},
    SectionInfo{"insurance", "INSURANCE"},
    SectionInfo{"business", "BUSINESS"},
    SectionInfo{"advisors", "PROFESSIONAL ADVISORS"},
    SectionInfo{"assets", "ASSETS"},
    SectionInfo{"loans", "LOANS & LIABILITIES"},
    SectionInfo{"estate-planning", "ESTATE PLANNING"},
    SectionInfo{"digital-accounts", "DIGITAL ACCOUNTS"},
    SectionInfo{"healthcare", "HEALTHCARE INFORMATION"},
    SectionInfo{"final-wishes", "FINAL WISHES"},
};

// Indexed by tm_mon, which counts from 0.
constexpr std::array<std::string_view, 12> kMonths = {"January", "February", "March",     "April",
                                                       "May",     "June",     "July",      "August",
                                                       "September", "October", "November", "December"};

// Pads but never cuts: 7 becomes 07, and longer numbers stay whole.
std::string two_digits(int v) {
  std::string s = std::to_string(v);
  return s.size() < 2 ? "0" + s : s;
}

}  // namespace

const std::vector<std::string>& default_sections() {
  // Built once on first use, which the language makes safe across threads. The reference stays
  // valid until the program ends, so callers may keep a span over it.
  static const std::vector<std::string> ids = [] {
    std::vector<std::string> out;
    for (const SectionInfo& s : kSections) out.emplace_back(s.id);
    return out;
  }();
  return ids;
}

// Drawing starts on the document's last page, so the document needs at least one; its constructor
// sees to that.
Canvas::Canvas(Document& doc, FontRef bold, FontRef regular)
    : doc_(doc), bold_(bold), regular_(regular), layer_{doc.page_count() - 1} {}

// The font handles belong to the document and not to a page, so they go on working after the
// switch.
void Canvas::new_page() { layer_ = doc_.add_page(kA4WidthMm, kA4HeightMm, kAddedLayerName); }

// Call this right before drawing and draw at the returned height. After a break the old y belongs
// to the previous page, while text() already writes to the new one. A y exactly on the margin
// still fits.
float Canvas::line_y(float y) {
  if (y >= kBottomMarginY) return y;
  new_page();
  return kContinuedPageY;
}

void Canvas::text(std::string_view utf8, FontRef font, float size_pt, float x_mm, float y_mm) {
  doc_.use_text(layer_, utf8, size_pt, font, x_mm, y_mm);
}

float add_insurance(Canvas& c, const json& profile, float y) {
  for (const Field& kind : kInsuranceKinds) {
    const std::string prefix = "insurance." + std::string(kind.key) + ".";
    // As with the spouse, only "yes" lets a policy through; leftover details of a policy no longer
    // held are skipped together with their title.
    if (get_str(profile, prefix + "hasPolicy") != "yes") continue;
    y = add_item(c, profile, std::string(kind.label) + " Insurance", 12.0f, prefix, kInsuranceRows, 0.0f, y);
  }
  return y;
}

float add_estate_planning(Canvas& c, const json& profile, float y) {
  return add_rows(c, profile, "", kEstatePlanningRows, y);
}

float add_digital_accounts(Canvas& c, const json& profile, float y) {
  y = add_counted(c, profile, "digital.email.count", "Email Account ", "digital.email.", kEmailAccountRows, 0.0f, y);
  // Titled "Online Account" but stored under "digital.social."; the two names differ, so search
  // for the key and not the title.
  y = add_counted(c, profile, "digital.social.count", "Online Account ", "digital.social.", kOnlineAccountRows, 0.0f,
                  y);
  return y;
}

float add_healthcare(Canvas& c, const json& profile, float y) { return add_rows(c, profile, "", kHealthcareRows, y); }

float add_final_wishes(Canvas& c, const json& profile, float y) {
  return add_rows(c, profile, "", kFinalWishesRows, y);
}

float add_section(Canvas& c, const json& profile, std::string_view section_id, float y) {
  const auto it = std::find_if(kSections.begin(), kSections.end(),
                               [&](const SectionInfo& s) { return s.id == section_id; });
  // An unknown id draws nothing and takes no space, so a list with a stray id still gives a usable
  // export.
  if (it == kSections.end()) return y;

  // From 200 the heading sits at 197 and the body starts at 187. A section without any body then
  // returns 177, after the closing 10 mm.
  y = c.line_y(y - 3.0f);
  c.text(it->heading, c.bold(), 16.0f, 15.0f, y);
  y -= 10.0f;

  // These ids must be spelled as in kSections, because the lookup above has already turned away
  // all others.
  if (section_id == "personal-info") {
    y = add_rows(c, profile, "", kPersonalRows, y);
  } else if (section_id == "family-members") {
    y = add_family_members(c, profile, y);
  } else if (section_id == "insurance") {
    y = add_insurance(c, profile, y);
  } else if (section_id == "advisors") {
    y = add_collected(c, profile, "advisors", "Advisor ", kAdvisorRows, 4.0f, y);
  } else if (section_id == "assets") {
    y = add_assets(c, profile, y);
  } else if (section_id == "loans") {
    y = add_loans(c, profile, y);
  } else if (section_id == "estate-planning") {
    y = add_estate_planning(c, profile, y);
  } else if (section_id == "digital-accounts") {
    y = add_digital_accounts(c, profile, y);
  } else if (section_id == "healthcare") {
    y = add_healthcare(c, profile, y);
  } else if (section_id == "final-wishes") {
    y = add_final_wishes(c, profile, y);
  }
  // "business" has a heading and no body.
  return y - 10.0f;
}

std::string generated_on_text(const std::tm& t) {
  // Keeps the table index in range even for a tm with a wild month.
  const int month = std::clamp(t.tm_mon, 0, 11);
  // On the 12-hour clock hours 0 and 12 both show as 12, told apart by AM and PM. Hour 13 and
  // minute 7 on 5 March 2026 give "Generated on March 05, 2026 at 01:07 PM".
  const int hour12 = t.tm_hour % 12 == 0 ? 12 : t.tm_hour % 12;
  return "Generated on " + std::string(kMonths[static_cast<std::size_t>(month)]) + " " + two_digits(t.tm_mday) +
         ", " + std::to_string(t.tm_year + 1900) + " at " + two_digits(hour12) + ":" + two_digits(t.tm_min) + " " +
         (t.tm_hour < 12 ? "AM" : "PM");
}

std::vector<std::uint8_t> render_profile_pdf(const json& profile, std::span<const std::string> sections,
                                             const std::tm& local_time) {
  Document doc(kDocumentTitle, kA4WidthMm, kA4HeightMm, kFirstLayerName);
  // tm counts years from 1900 and months from 0, while pdf_date() takes calendar numbers.
  // tm_gmtoff must belong to the same conversion as the other fields, or the date would name
  // another moment.
  doc.set_creation_date(pdf_date(local_time.tm_year + 1900, local_time.tm_mon + 1, local_time.tm_mday,
                                 local_time.tm_hour, local_time.tm_min, local_time.tm_sec, local_time.tm_gmtoff));
  // The order of registration fixes the resource names: bold becomes F1 and regular F2.
  const FontRef bold = doc.add_standard_font(StandardFont::HelveticaBold);
  const FontRef regular = doc.add_standard_font(StandardFont::Helvetica);
  Canvas canvas(doc, bold, regular);

  // The title lines stand at fixed spots on the first page and do not move y; the sections start
  // from their own height below.
  canvas.text(kDocumentTitle, bold, 24.0f, 55.0f, 270.0f);
  canvas.text(generated_on_text(local_time), regular, 11.0f, 65.0f, 255.0f);

  float y = kFirstSectionY;
  for (const std::string& id : sections) {
    // Tested between sections only, so that a heading does not start near the foot of a page.
    // Inside a section line_y() decides alone. The new page is opened before the heading is drawn,
    // and y is reset with it.
    if (y < kSectionBreakBelowY) {
      canvas.new_page();
      y = kNewSectionPageY;
    }
    y = add_section(canvas, profile, id, y);
  }
  return doc.save();
}

}  // namespace quillory::pdf
