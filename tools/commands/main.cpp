// quillory-commands: prints the command table - each command's name, kind
// and argument keys with their types - as JSON, for the checks of the web
// interface and the tools that call every command.
//
//   quillory-commands              the table on standard output
//   quillory-commands --output F   the table into the file F (written whole)
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <string>
#include <string_view>

#include "commands/command_table.h"

int main(int argc, char** argv) {
  const std::string text = quillory::commands::describe_command_table().dump(2) + "\n";
  if (argc == 1) {
    std::cout << text;
    return std::cout.good() ? 0 : 1;
  }
  if (argc == 3 && std::string_view(argv[1]) == "--output") {
    const std::filesystem::path target(argv[2]);
    const std::filesystem::path partial = target.string() + ".partial";
    {
      std::ofstream out(partial, std::ios::binary | std::ios::trunc);
      out << text;
      if (!out.flush()) {
        std::cerr << "quillory-commands: cannot write " << partial << "\n";
        return 1;
      }
    }
    std::error_code ec;
    std::filesystem::rename(partial, target, ec);
    if (ec) {
      std::cerr << "quillory-commands: cannot write " << target << ": " << ec.message() << "\n";
      return 1;
    }
    return 0;
  }
  std::cerr << "usage: quillory-commands [--output FILE]\n";
  return 2;
}
