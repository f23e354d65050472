#pragma once
// The content blocks of `conversation message append`: one TEXT block per `--text`, or a JSON
// array of blocks from `--content-json` or `--content-file`.

#include <optional>
#include <string>
#include <vector>

#include "support/error.hpp"
#include "support/record.hpp"

namespace tessavorin {

// The blocks in order, each a JSON object with a non-blank string `block_type` (its other
// members, and the type itself, are passed on untouched). Every failure is the user's to fix and
// is found before anything is sent: both JSON sources, a JSON source with `--text`, no content,
// an unreadable file, JSON that does not parse, or blocks of the wrong shape.
Result<record::Json> read_content_blocks(const std::vector<std::string>& texts,
                                         const std::optional<std::string>& content_json,
                                         const std::optional<std::string>& content_file);

}  // namespace tessavorin
