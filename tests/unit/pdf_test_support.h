// Helpers for the PDF tests: run the external checkers (qpdf, pdftotext,
// pdfinfo) on a file, and read back the text a document draws by parsing its
// uncompressed content streams.
#pragma once

#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <regex>
#include <string>
#include <string_view>
#include <vector>

namespace quillory::pdf::testing {

struct CommandResult {
  // Stays -1 when the command could not be started or did not exit normally, so a check for 0
  // fails in those cases too.
  int exit_code = -1;
  std::string output;  // standard output and standard error together
};

// Inside single quotes the shell treats every character literally except the quote itself. Each
// quote therefore closes the string, adds an escaped quote and opens it again: it's becomes
// 'it'\''s'.
inline std::string shell_quote(const std::string& s) {
  std::string out = "'";
  for (char ch : s) {
    if (ch == '\'') out += "'\\''";
    else out.push_back(ch);
  }
  return out + "'";
}

// The shell runs the command, and its output is read to the end before pclose collects the status.
// Reading first matters, because a child with a full pipe would block and never exit.
inline CommandResult run(const std::string& command) {
  CommandResult result;
  FILE* pipe = ::popen((command + " 2>&1").c_str(), "r");
  if (pipe == nullptr) return result;
  char buf[4096];
  std::size_t n;
  while ((n = std::fread(buf, 1, sizeof buf, pipe)) > 0) result.output.append(buf, n);
  const int status = ::pclose(pipe);
  result.exit_code = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  return result;
}

// The process id keeps test processes that run side by side from sharing a file, while a repeated
// name within one process overwrites the earlier file. The caller removes the file.
inline std::filesystem::path write_temp_pdf(const std::vector<std::uint8_t>& bytes, const std::string& name) {
  const auto dir = std::filesystem::path(::testing::TempDir());
  const auto path = dir / (name + "-" + std::to_string(::getpid()) + ".pdf");
  // The stream is a temporary, so it is flushed and closed at the end of this statement, before
  // any checker opens the path.
  std::ofstream(path, std::ios::binary).write(reinterpret_cast<const char*>(bytes.data()),
                                              static_cast<std::streamsize>(bytes.size()));
  return path;
}

inline CommandResult qpdf_check(const std::filesystem::path& pdf) {
  return run("/usr/bin/qpdf --check " + shell_quote(pdf.string()));
}

// The text pdftotext extracts, in content-stream order.
inline std::string pdftotext(const std::filesystem::path& pdf) {
  // The final dash sends the text to standard output, where run() captures it. The exit code is
  // dropped, so an error message from the tool comes back as if it were text.
  return run("/usr/bin/pdftotext -raw -enc UTF-8 " + shell_quote(pdf.string()) + " -").output;
}

// One field of pdfinfo's report ("Pages", "Title", "PDF version").
inline std::string pdfinfo_field(const std::filesystem::path& pdf, const std::string& field) {
  const std::string out = run("/usr/bin/pdfinfo " + shell_quote(pdf.string())).output;
  // The field goes into the pattern as it is, so regex characters in it keep their special
  // meaning. The line start and the colon make it match a whole label: "Page" would not match
  // "Pages".
  const std::regex line("(^|\n)" + field + ":\\s*([^\n]*)");
  std::smatch m;
  return std::regex_search(out, m, line) ? m[2].str() : std::string("<missing>");
}

// Lets texts be compared regardless of where lines or pages break. Only these five ASCII bytes go,
// so multi-byte UTF-8 characters stay whole.
inline std::string without_whitespace(std::string_view s) {
  std::string out;
  for (char ch : s) {
    if (ch != ' ' && ch != '\n' && ch != '\r' && ch != '\t' && ch != '\f') out.push_back(ch);
  }
  return out;
}

// One Tj operation found in a content stream.
struct DrawnText {
  std::size_t page = 0;   // 0-based, in content-stream order
  std::string layer;      // name of the marked-content layer around it
  std::string font;       // base font name
  double size = 0;
  // Converted from points, with the origin at the lower left of the page, so y grows upwards.
  double x_mm = 0;
  double y_mm = 0;
  std::string text;       // WinAnsi decoded to UTF-8 (Latin-1 range only)
};

namespace detail {

// Codes from 0xA0 up equal their Unicode code points and take two UTF-8 bytes: 0xE9 becomes 0xC3
// 0xA9. WinAnsi differs from Latin-1 between 0x80 and 0x9F, so those bytes read as a question
// mark, the Euro sign included.
inline void append_latin1(std::string& out, unsigned char b) {
  if (b < 0x80) {
    out.push_back(static_cast<char>(b));
  } else if (b >= 0xA0) {
    out.push_back(static_cast<char>(0xC0 | (b >> 6)));
    out.push_back(static_cast<char>(0x80 | (b & 0x3F)));
  } else {
    out.push_back('?');
  }
}

// Reads a literal string starting at s[i] == '(' and answers its bytes.
inline std::string read_literal(std::string_view s, std::size_t& i) {
  std::string out;
  // Counts the open inner parentheses, since PDF lets balanced ones stand unescaped. In (a(b)c)
  // the first closing one finds depth 1 and is kept; the second finds 0 and ends the string.
  int depth = 0;
  for (++i; i < s.size(); ++i) {
    const char ch = s[i];
    if (ch == '\\') {
      const char n = s[++i];
      if (n >= '0' && n <= '7') {
        // Up to three octal digits make one byte: \351 is 3*64 + 5*8 + 1 = 233, or 0xE9.
        int v = 0, k = 0;
        while (k < 3 && s[i] >= '0' && s[i] <= '7') v = v * 8 + (s[i++] - '0'), ++k;
        // The digit loop stops one past the last digit, and the for loop will step forward again.
        --i;
        out.push_back(static_cast<char>(v));
      } else if (n == 'n') out.push_back('\n');
      else if (n == 'r') out.push_back('\r');
      else if (n == 't') out.push_back('\t');
      else out.push_back(n);
    } else if (ch == '(') {
      ++depth;
      out.push_back(ch);
    } else if (ch == ')') {
      if (depth-- == 0) {
        // Leaves i just past the closing parenthesis, where the caller goes on scanning.
        ++i;
        return out;
      }
      out.push_back(ch);
    } else {
      out.push_back(ch);
    }
  }
  return out;
}

}  // namespace detail

// Every text drawn in the document, page by page. Relies only on standard
// PDF syntax: the fonts are found through their /BaseFont entries and the
// resource names that point at them.
inline std::vector<DrawnText> drawn_texts(const std::vector<std::uint8_t>& bytes) {
  const std::string file(bytes.begin(), bytes.end());
  std::map<std::string, std::string> font_of_object;
  // Excluding > keeps the match inside one dictionary, so an object without a /BaseFont cannot
  // pick up the font of a later one.
  const std::regex font_obj(R"((\d+) 0 obj\s*<<[^>]*/BaseFont\s*/([A-Za-z-]+))");
  for (auto it = std::sregex_iterator(file.begin(), file.end(), font_obj); it != std::sregex_iterator(); ++it) {
    font_of_object[(*it)[1].str()] = (*it)[2].str();
  }
  std::map<std::string, std::string> font_of_resource;
  const std::regex font_ref(R"(/(F\d+)\s+(\d+)\s+0\s+R)");
  for (auto it = std::sregex_iterator(file.begin(), file.end(), font_ref); it != std::sregex_iterator(); ++it) {
    // Joins the two maps through the object number: a resource F1 that points at object 5 gets the
    // base font found in object 5.
    font_of_resource[(*it)[1].str()] = font_of_object[(*it)[2].str()];
  }

  std::vector<DrawnText> out;
  std::size_t page = 0;
  for (std::size_t pos = file.find("stream\n"); pos != std::string::npos; pos = file.find("stream\n", pos)) {
    // The search also hits the tail of "endstream", which must not be taken for the start of
    // another page.
    if (pos >= 3 && file.compare(pos - 3, 3, "end") == 0) {
      pos += 7;
      continue;
    }
    const std::size_t start = pos + 7;
    const std::size_t end = file.find("endstream", start);
    const std::string_view s(file.data() + start, end - start);
    // PDF operators follow their operands, so operands pile up here until an operator uses them
    // and clears the list.
    std::vector<std::string> operands;
    // Declared inside the loop, so no layer, font or position carries over from one page to the
    // next.
    std::string layer, font;
    double size = 0, x = 0, y = 0;
    for (std::size_t i = 0; i < s.size();) {
      const char ch = s[i];
      if (ch == ' ' || ch == '\n' || ch == '\r') {
        ++i;
      } else if (ch == '(') {
        operands.push_back(detail::read_literal(s, i));
      } else if (s.substr(i, 2) == "<<" || s.substr(i, 2) == ">>") {
        operands.push_back(std::string(s.substr(i, 2)));
        i += 2;
      } else {
        std::size_t j = i;
        while (j < s.size() && s[j] != ' ' && s[j] != '\n' && s[j] != '(' && s[j] != '<' && s[j] != '>') ++j;
        // A lone angle bracket ends a token before it begins; taking it as one character keeps the
        // scan moving.
        if (j == i) ++j;
        const std::string tok(s.substr(i, j - i));
        i = j;
        // Whatever does not start like a name or a number counts as an operator.
        const bool operand = tok[0] == '/' || tok[0] == '-' || tok[0] == '.' || (tok[0] >= '0' && tok[0] <= '9');
        if (operand) {
          operands.push_back(tok);
          continue;
        }
        if (tok == "BDC") {
          for (std::size_t k = 0; k + 1 < operands.size(); ++k) {
            // The layer name is the string that follows /Name in the inline property dictionary.
            if (operands[k] == "/Name") layer = operands[k + 1];
          }
        } else if (tok == "Tf" && operands.size() >= 2) {
          // The resource name arrives with its slash, which the map keys do not have.
          font = font_of_resource[operands[operands.size() - 2].substr(1)];
          size = std::stod(operands.back());
        } else if (tok == "Td" && operands.size() >= 2) {
          // Points become millimetres, 72 points being 25.4 mm. Each Td replaces the position
          // instead of adding to it, which fits text objects that make a single move.
          x = std::stod(operands[operands.size() - 2]) * 25.4 / 72.0;
          y = std::stod(operands.back()) * 25.4 / 72.0;
        } else if (tok == "Tj" && !operands.empty()) {
          DrawnText t{page, layer, font, size, x, y, {}};
          for (unsigned char b : operands.back()) detail::append_latin1(t.text, b);
          out.push_back(t);
        }
        operands.clear();
      }
    }
    // Every stream counts as a page, so page numbers are right only while the file holds no other
    // kind of stream.
    ++page;
    pos = end;
  }
  return out;
}

}  // namespace quillory::pdf::testing
