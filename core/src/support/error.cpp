#include "support/error.hpp"

namespace tessavorin {

Error::Error(CoreError core) {
  auto causes = core.causes();
  for (auto it = causes.rbegin(); it != causes.rend(); ++it) links_.push_back(std::move(*it));
  links_.push_back(core.message());
  core_ = std::make_shared<const CoreError>(std::move(core));
}

}  // namespace tessavorin
