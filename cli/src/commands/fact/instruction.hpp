#pragma once
// The local checks of `fact instruction set` and `draft`: where the instruction comes from,
// blank values and the service's length limits, counted in UTF-16 code units.

#include <cstddef>
#include <string>
#include <string_view>

#include "commands/fact/fact_command.hpp"
#include "support/error.hpp"

namespace tessavorin {

// Most UTF-16 code units the service accepts in an instruction and in `--guidance`.
inline constexpr std::size_t kMaxInstructionUnits = 2000;
// Most UTF-16 code units of `--language`.
inline constexpr std::size_t kMaxLanguageUnits = 64;

// The length of valid UTF-8 text in UTF-16 code units: 2 for a character outside the Basic
// Multilingual Plane, 1 for every other one.
std::size_t utf16_length(std::string_view text);

// The instruction of `set`, from `--text` or read whole from `--file` (`-`: standard input,
// refused when it is a terminal), checked not blank and at most kMaxInstructionUnits long. It
// is returned untrimmed: a file's final newline is part of it.
Result<std::string> read_instruction(const FactInstructionCommand::Set& set);

// `--guidance` and `--language` of `draft`, each when given: not blank, then not too long.
Result<void> check_draft(const FactInstructionCommand::Draft& draft);

}  // namespace tessavorin
