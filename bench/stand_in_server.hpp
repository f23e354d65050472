#pragma once
// The bench scripts' stand-in service: the test suite's fake service, given the replies of one
// script. A script writes only `add_replies`; stand_in_server.cpp holds the rest (see
// build_stand_in_server in common.sh).

#include <string>
#include <vector>

#include "tests/support/fake_service.hpp"

using tessavorin::testing::FakeService;
using tessavorin::testing::Ms;
using tessavorin::testing::Reply;

// Adds the script's replies for the program's arguments; false when the arguments do not fit.
bool add_replies(FakeService& service, const std::vector<std::string>& args);
