#pragma once
// The memory settings of one memory owner, which hold its fact instruction (the Markdown that
// steers what the service records for that owner), and the service's drafting of a candidate
// instruction.

#include <chrono>
#include <optional>
#include <string>
#include <string_view>

#include "api/facts/facts.hpp"
#include "client/api_client.hpp"
#include "client/request.hpp"
#include "support/error.hpp"
#include "support/record.hpp"

namespace tessavorin {

// `fact_instruction` (required; empty means the built-in default is in effect), then every
// other member the service sent, sorted by key.
inline constexpr record::Field kMemorySettingsFields[] = {
    record::required("fact_instruction", record::kString),
};
inline constexpr record::RecordSchema kMemorySettings{"MemorySettings", kMemorySettingsFields,
                                                      record::Unknown::Keep};
// A drafted instruction has the same shape; nothing stores it.
inline constexpr record::RecordSchema kFactInstructionDraft{
    "FactInstructionDraft", kMemorySettingsFields, record::Unknown::Keep};

// Drafting is one language-model call on the service, which can take far longer than the
// client's default limit; the request is never repeated once sent.
inline constexpr std::chrono::milliseconds kFactInstructionDraftTimeout{180'000};

// What a draft may be told; each member is sent only when given (a switch only when true).
struct FactInstructionDraftArgs {
  std::optional<std::string> guidance;
  std::optional<std::string> language;
  bool use_existing_facts = false;
  bool use_documents = false;
};

// The draft body: `guidance`, `language`, `use_existing_facts`, `use_documents`, in this order,
// each only when given; `{}` with none.
record::Json fact_instruction_draft_body(const FactInstructionDraftArgs& draft);

// GET of the owner's settings.
CoreResult<record::Json> get_memory_settings(const ApiClient& client, std::string_view workspace,
                                             const MemoryScope& scope);
// PATCH of the owner's settings with `{"fact_instruction": instruction}` (the empty text
// restores the default).
CoreResult<record::Json> update_memory_settings(const ApiClient& client,
                                                std::string_view workspace,
                                                const MemoryScope& scope,
                                                std::string_view instruction);
// The draft POST, built with its own time limit but not sent.
CoreResult<RequestBuilder> fact_instruction_draft_request(const ApiClient& client,
                                                          std::string_view workspace,
                                                          const MemoryScope& scope,
                                                          const FactInstructionDraftArgs& draft);
// Sends the draft request; the `FactInstructionDraft` reply.
CoreResult<record::Json> draft_fact_instruction(const ApiClient& client,
                                                std::string_view workspace,
                                                const MemoryScope& scope,
                                                const FactInstructionDraftArgs& draft);

}  // namespace tessavorin
