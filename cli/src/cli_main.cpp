#include "cli_main.hpp"

#include <cstdio>
#include <string_view>

namespace tessavorin {

Result<int> cli_main(int argc, char** argv) {
  std::string_view first = argc > 1 ? argv[1] : "";
  if (first == "version") {
    std::fputs("v20261015\n", stdout);
    return 0;
  }
  if (first == "--help" || first == "-h") {
    std::fputs("Usage: tessavorin [OPTIONS] <COMMAND>\n", stdout);
    return 0;
  }
  std::fputs("Usage: tessavorin [OPTIONS] <COMMAND>\n", stderr);
  return 2;
}

}  // namespace tessavorin
