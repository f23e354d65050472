#pragma once
// The service's draft of a database memory's instruction, read from the event stream it sends
// while it writes the draft (a plain JSON reply is accepted too). Nothing is saved: the caller
// prints the draft, and the user decides whether to keep it.

#include <chrono>
#include <optional>
#include <string_view>

#include "client/api_client.hpp"
#include "client/sse_parser.hpp"
#include "support/error.hpp"
#include "support/record.hpp"

namespace tessavorin {

// Drafting can take minutes with long silent stretches, so the request waits this long for
// the reply head and for each read of the stream instead of the client's default.
inline constexpr std::chrono::milliseconds kInstructionDraftTimeout = std::chrono::hours(1);

// A draft: `instruction` (a text), then every other member of the object it was found in,
// sorted by key.
inline constexpr record::Field kInstructionDraftFields[] = {
    record::required("instruction", record::kString),
};
inline constexpr record::RecordSchema kInstructionDraft{"InstructionDraft",
                                                        kInstructionDraftFields,
                                                        record::Unknown::Keep, false};

// POST `{"stream":true}` to "{memory}/instruction/generate" (Accept: text/event-stream) and
// read the reply until the first draft, which is returned at once: the rest of the stream is
// neither waited for nor read. Fails on an error frame, a frame that is not JSON, or a stream
// that ends (or sends an `end` event) before any draft.
CoreResult<record::Json> generate_database_instruction(const ApiClient& client,
                                                       std::string_view workspace,
                                                       std::string_view project,
                                                       std::string_view id);

// The draft a reply value carries: in the object `data` when the value has such a member that
// is itself an object, else in the value itself. None when the value is not an object, or that
// object is empty or has no `instruction`; an `instruction` that is not a text fails with
// "instruction draft has an unexpected shape: …" and the whole value.
CoreResult<std::optional<record::Json>> find_instruction_draft(const record::Json& value);

// The error an error frame reports: "instruction generation failed", then " [CODE]" when the
// frame is a JSON object whose `error_code` is a non-blank text (kept as the error's code),
// then a line feed and the frame text trimmed, or "(no event data)".
CoreError instruction_frame_error(std::string_view data);

// What one event of the stream gives: a draft, an error, or none (the event is skipped).
CoreResult<std::optional<record::Json>> instruction_from_event(const SseEvent& event);

}  // namespace tessavorin
