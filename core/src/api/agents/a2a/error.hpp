#pragma once
// Failure reports of the agent-to-agent endpoints. Such an endpoint answers a failure with an
// A2A error document, `{"error": {"message": ..., "details": [{"reason": ...}, ...]}}`, and the
// service puts that document, written as JSON on one line, where an API error's message goes.
// The request pipeline then shows it as the first line of the error (with the error code in
// square brackets after it), which is hard to read; `render_a2a_error` rewrites that line.

#include <string>
#include <string_view>
#include <utility>

#include "support/core_error.hpp"
#include "support/error.hpp"
#include "support/record.hpp"

namespace tessavorin {

// One detail of an A2A error: an optional `reason`.
inline constexpr record::Field kA2aErrorDetailFields[] = {
    record::optional("reason", record::kString),
};
inline constexpr record::RecordSchema kA2aErrorDetail{"A2aErrorDetail", kA2aErrorDetailFields,
                                                      record::Unknown::Drop, true};

// The error: an optional `message` and the `details` (absent reads as none; null is refused).
inline constexpr record::Field kA2aErrorBodyFields[] = {
    record::optional("message", record::kString),
    record::defaulted("details", record::array_of(kA2aErrorDetail)),
};
inline constexpr record::RecordSchema kA2aErrorBody{"A2aErrorBody", kA2aErrorBodyFields,
                                                    record::Unknown::Drop, true};

// The whole document: the required `error`.
inline constexpr record::Field kA2aErrorDocumentFields[] = {
    record::required("error", record::nested(kA2aErrorBody)),
};
inline constexpr record::RecordSchema kA2aErrorDocument{
    "A2aErrorDocument", kA2aErrorDocumentFields, record::Unknown::Drop, true};

// Rewrites an `Api` error whose first message line is an A2A error document (optionally
// followed by the " [CODE]" suffix) into the document's message (or "A2A request failed" when
// it has none that is not blank), " (reason)" with the first reason that is not blank, the
// suffix, and then the rest of the message unchanged. The error code is kept. Any other error,
// and an `Api` error whose first line is not such a document, comes back unchanged.
CoreError render_a2a_error(CoreError error);

// Leaves a success alone; renders a failure with `render_a2a_error` and adds the context.
template <class T>
Result<T> with_a2a_context(CoreResult<T>&& result, std::string_view context) {
  if (!result) {
    return std::unexpected(
        Error(render_a2a_error(std::move(result).error())).context(std::string(context)));
  }
  if constexpr (std::is_void_v<T>) {
    return {};
  } else {
    return std::move(*result);
  }
}

}  // namespace tessavorin
