#pragma once
// The `message` subcommands of `conversation`: append (with its wait), list and get.

#include "api/common/body.hpp"
#include "commands/conversation/conversation_command.hpp"
#include "config/client_setup.hpp"
#include "support/clock.hpp"
#include "support/error.hpp"

namespace tessavorin {

// The `--metadata` pairs as one map; a key given more than once keeps its last value.
MetadataMap metadata_map(const MetadataPairs& pairs);

// Runs one `conversation message` command with the client the conversation preamble built;
// `clock` paces the wait of `append --wait`.
Result<void> run_message_command(const ClientSetup& setup, ConversationMessageCommand command,
                                 Clock& clock);

}  // namespace tessavorin
