#pragma once
// Secret member names of one call. The built-in list of redaction.hpp holds for every reply;
// a call whose replies carry a secret of their own under an ordinary name (the one-time `key` of
// an API-key creation) names it here, and the reply reading redacts it like the built-in names:
// whole member names, any ASCII case, at any depth, in the "HTTP response" trace and in every
// error detail of that call. What the call returns, and so prints, is left untouched.
//
//   inline constexpr std::string_view kOneTimeKeyMembers[] = {"key"};
//   auto reply = TRY(send_api(client, std::move(request), kOneTimeKeyMembers));   // send.hpp
//   return decode_api_data(reply, kApiKeyCreated);  // a mismatch redacts them too
//
// A view: the names must outlive the reply, so they are kept in a table with static storage.

#include <span>
#include <string_view>

namespace tessavorin {

using SecretMembers = std::span<const std::string_view>;

}  // namespace tessavorin
