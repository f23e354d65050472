#include <cstdio>

#include "cli_main.hpp"

int main(int argc, char** argv) {
  auto result = tessavorin::cli_main(argc, argv);
  if (!result) {
    std::fprintf(stderr, "Error: %s\n", result.error().message().c_str());
    return 1;
  }
  return *result;
}
