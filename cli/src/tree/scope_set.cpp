#include "tree/scope_set.hpp"

#include "support/error.hpp"

namespace tessavorin {

args::Converted<ScopeSetArgs> scope_set_args_from_arg_matches(const args::Matches& matches) {
  ScopeSetArgs out;
  out.scopes = matches.get<std::string>("scopes");
  if (auto file = matches.get<std::string>("scopes_file")) out.scopes_file = std::move(*file);
  out.reason = TRY(matches.required<std::string>("reason"));
  out.if_match = matches.get<std::string>("if_match");
  return out;
}

}  // namespace tessavorin
