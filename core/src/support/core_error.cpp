#include "support/core_error.hpp"

namespace tessavorin {

std::string CoreError::message() const { return "error"; }
std::vector<std::string> CoreError::causes() const { return {}; }

}  // namespace tessavorin
