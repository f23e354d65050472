/*
 * Reads, replaces and drafts the fact instruction of one memory owner, all below that owner's
 * "/settings" path. Reads and updates decode with `kMemorySettings`, which keeps any extra members
 * the service sends. Drafting is split in two steps: `fact_instruction_draft_request` builds the
 * POST with the longer draft time limit, and `draft_fact_instruction` sends it and decodes the
 * draft, so a caller can also take the built request and send it another way.
 */
#include "api/facts/memory_settings.hpp"

#include <utility>

#include "api/common/calls.hpp"

namespace tessavorin {

namespace {

// Settings sit directly below the owner for all three kinds, unlike facts, which go one level
// deeper for projects.
std::string settings_path(std::string_view workspace, const MemoryScope& scope) {
  return memory_scope_path(workspace, scope) + "/settings";
}

}  // namespace

record::Json fact_instruction_draft_body(const FactInstructionDraftArgs& draft) {
  record::Json body = record::Json::object();
  if (draft.guidance) body["guidance"] = *draft.guidance;
  if (draft.language) body["language"] = *draft.language;
  // Each switch is added only when true; false leaves the key out rather than sending false.
  if (draft.use_existing_facts) body["use_existing_facts"] = true;
  if (draft.use_documents) body["use_documents"] = true;
  return body;
}

CoreResult<record::Json> get_memory_settings(const ApiClient& client, std::string_view workspace,
                                             const MemoryScope& scope) {
  return get_and_decode(client, settings_path(workspace, scope), kMemorySettings);
}

CoreResult<record::Json> update_memory_settings(const ApiClient& client,
                                                std::string_view workspace,
                                                const MemoryScope& scope,
                                                std::string_view instruction) {
  auto request = TRY(api_request(client, Method::Patch, settings_path(workspace, scope)));
  record::Json body = record::Json::object();
  // An empty instruction is sent unchanged, and the service takes it as a return to the default.
  body["fact_instruction"] = instruction;
  request.json(body);
  return send_and_decode(client, std::move(request), kMemorySettings);
}

CoreResult<RequestBuilder> fact_instruction_draft_request(const ApiClient& client,
                                                          std::string_view workspace,
                                                          const MemoryScope& scope,
                                                          const FactInstructionDraftArgs& draft) {
  auto request = TRY(api_post(client, settings_path(workspace, scope) + "/fact-instruction/draft",
                              fact_instruction_draft_body(draft)));
  // The limit is set on this request alone, so other calls keep the client's default limit.
  request.timeout(kFactInstructionDraftTimeout);
  return request;
}

CoreResult<record::Json> draft_fact_instruction(const ApiClient& client,
                                                std::string_view workspace,
                                                const MemoryScope& scope,
                                                const FactInstructionDraftArgs& draft) {
  // An error in building the request, such as a refused path segment, ends the call before
  // anything is sent.
  auto request = TRY(fact_instruction_draft_request(client, workspace, scope, draft));
  return send_and_decode(client, std::move(request), kFactInstructionDraft);
}

}  // namespace tessavorin
