#include "support/error.hpp"

namespace tessavorin {

Error::Error(CoreError core) {
  // A library error's message may quote its cause ("request to Tessavorin API failed: {}"),
  // and a part's transport failure is both the storage error and its cause: each text is
  // kept once.
  std::vector<std::string> outer_first{core.message()};
  for (std::string& cause : core.causes()) {
    const std::string& above = outer_first.back();
    if (above == cause || above.ends_with(": " + cause)) continue;
    outer_first.push_back(std::move(cause));
  }
  links_.assign(outer_first.rbegin(), outer_first.rend());
  core_ = std::make_shared<const CoreError>(std::move(core));
}

}  // namespace tessavorin
