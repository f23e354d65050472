// `fact instruction get`, `set`, `clear` and `draft`: the owner rule, the local checks and the
// reading of the instruction, then one request, and the settings or draft it returns.

#include "commands/fact/instruction.hpp"

#include <unistd.h>

#include <utility>

#include "api/facts/memory_settings.hpp"
#include "commands/fact/session.hpp"
#include "output/json_output.hpp"
#include "support/overloaded.hpp"
#include "support/text.hpp"

namespace tessavorin {

namespace {

// The limit is inclusive. For example, 2000 ASCII characters pass, but 1999 ASCII characters plus
// one emoji count 2001 and fail. The message gives the counted length, not the text.
Result<void> check_length(std::string_view name, std::string_view value, std::size_t limit) {
  const std::size_t length = utf16_length(value);
  if (length <= limit) return {};
  return failf(
      "{} is {} UTF-16 code units long; the API accepts at most {} (characters outside the Basic "
      "Multilingual Plane, such as most emoji, count as 2)",
      name, length, limit);
}

Result<std::string> read_instruction_file(const std::string& path) {
  // Any path other than "-" is handed to the shared reader under the label "instruction file".
  if (path != "-") return read_text_arg(path, "instruction file");
  // Waiting on a terminal for Markdown nobody is going to type would look like a hang.
  if (::isatty(STDIN_FILENO)) {
    return fail(
        "--file - reads the instruction from stdin, but stdin is a terminal; pipe or redirect "
        "the Markdown in");
  }
  // Here `path` is "-", so the shared reader takes standard input.
  auto text = read_text_arg(path, "instruction");
  if (text) return text;
  // The shared reader names standard input in full; keep its cause under this command's words.
  return std::unexpected(Error(text.error().chain().back()).context("read instruction from stdin"));
}

}  // namespace

// The count is taken from lead bytes alone. Bytes below 0x80 and lead bytes 0xC0–0xEF count 1,
// bytes from 0xF0 count 2, and continuation bytes 0x80–0xBF count nothing. For example, "aé😀" (61,
// C3 A9, F0 9F 98 80) counts 1 + 1 + 2 = 4.
std::size_t utf16_length(std::string_view text) {
  std::size_t units = 0;
  for (const char c : text) {
    const auto byte = static_cast<unsigned char>(c);
    if (byte < 0x80 || (byte >= 0xC0 && byte <= 0xEF)) {
      units += 1;
    } else if (byte >= 0xF0) {
      units += 2;
    }
  }
  return units;
}

Result<std::string> read_instruction(const FactInstructionCommand::Set& set) {
  // Exactly one source is required: neither is refused here, and both are refused on the next
  // line.
  if (!set.text && !set.file) {
    return fail("the instruction is required: pass --text <TEXT> or --file <PATH>");
  }
  if (set.text && set.file) return fail("pass --text or --file, not both");
  // The file is read only when `--text` is absent. `--text` is used as given, without trimming.
  std::string instruction = set.text ? *set.text : TRY(read_instruction_file(*set.file));
  // The blank check comes before the length check, so a whitespace-only file fails here even when
  // it is long.
  if (text::is_blank(instruction)) {
    return fail(
        "the instruction must not be blank; use `fact instruction clear` to restore the default");
  }
  TRY(check_length("the instruction", instruction, kMaxInstructionUnits));
  return instruction;
}

Result<void> check_draft(const FactInstructionCommand::Draft& draft) {
  // Each option is checked only when given, blank test first. `--guidance` shares the
  // instruction's 2000-unit limit.
  if (draft.guidance) {
    if (text::is_blank(*draft.guidance)) {
      return fail("--guidance must not be blank; omit it to draft from the defaults");
    }
    TRY(check_length("--guidance", *draft.guidance, kMaxInstructionUnits));
  }
  if (draft.language) {
    if (text::is_blank(*draft.language)) {
      return fail("--language must not be blank; omit it to draft in English");
    }
    // `--language` has its own, smaller limit of 64 units.
    TRY(check_length("--language", *draft.language, kMaxLanguageUnits));
  }
  return {};
}

Result<void> run_fact_instruction_command(FactInstructionCommand command,
                                          const FactConnector& connector) {
  return std::visit(
      Overloaded{
          [&](FactInstructionCommand::Get& get) -> Result<void> {
            const auto owner = TRY(require_one_memory_owner(std::move(get.scope)));
            const auto target = TRY(connector.connect(owner.workspace));
            return print_result(get_memory_settings(target.client(), target.workspace, owner.scope),
                                "get fact instruction");
          },
          [&](FactInstructionCommand::Set& set) -> Result<void> {
            const auto owner = TRY(require_one_memory_owner(std::move(set.scope)));
            // The instruction is read before connecting, so a missing file or a terminal stdin
            // fails before credentials are resolved.
            const auto instruction = TRY(read_instruction(set));
            const auto target = TRY(connector.connect(owner.workspace));
            return print_result(
                update_memory_settings(target.client(), target.workspace, owner.scope, instruction),
                "set fact instruction");
          },
          [&](FactInstructionCommand::Clear& clear) -> Result<void> {
            const auto owner = TRY(require_one_memory_owner(std::move(clear.scope)));
            const auto target = TRY(connector.connect(owner.workspace));
            // Clear sends the empty string directly. It never goes through `read_instruction`,
            // which would refuse a blank instruction.
            return print_result(
                update_memory_settings(target.client(), target.workspace, owner.scope, ""),
                "clear fact instruction");
          },
          [&](FactInstructionCommand::Draft& draft) -> Result<void> {
            const auto owner = TRY(require_one_memory_owner(std::move(draft.scope)));
            TRY(check_draft(draft));
            // The draft arguments are built only after `check_draft` has passed. Guidance and
            // language are moved out of the command.
            const FactInstructionDraftArgs args{std::move(draft.guidance),
                                                std::move(draft.language),
                                                draft.use_existing_facts, draft.use_documents};
            const auto target = TRY(connector.connect(owner.workspace));
            return print_result(
                draft_fact_instruction(target.client(), target.workspace, owner.scope, args),
                "draft fact instruction");
          },
      },
      command.command);
}

}  // namespace tessavorin
