// The stand-in service's program: it adds the script's replies, prints its base URL and serves
// until its standard input closes, as start_fake_service in common.sh expects.

#include <iostream>
#include <string>
#include <vector>

#include "bench/stand_in_server.hpp"

int main(int argc, char** argv) {
  FakeService service;
  if (!add_replies(service, std::vector<std::string>(argv + 1, argv + argc))) {
    std::cerr << "stand-in service: wrong arguments\n";
    return 2;
  }
  std::cout << service.base_url() << std::endl;
  std::string line;
  while (std::getline(std::cin, line)) {
  }
  return 0;
}
