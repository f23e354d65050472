#pragma once
// One permission of an access group's own list, as `--permission` gives it and as request
// bodies carry it: "tessavorin:actor:actor:create" is the resource type "tessavorin:actor" and
// the action "actor:create".

#include <string>

namespace tessavorin {

struct AccessGroupPermission {
  std::string resource_type;
  std::string action;

  friend bool operator==(const AccessGroupPermission&, const AccessGroupPermission&) = default;
};

}  // namespace tessavorin
