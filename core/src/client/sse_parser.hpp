#pragma once
// Incremental parser of server-sent events. The stream reader feeds it the body bytes as they
// arrive, in chunks of any size and split anywhere, and pulls complete events out of it.
//
// Lines end at a line feed; carriage returns and line feeds at the end of a line are dropped,
// so CRLF and LF line ends read alike. A line starting with ":" is a comment. A field line is
// split at its first ":" (one blank after it is dropped; a line without ":" is a field with an
// empty value). "data" values are joined with "\n", the last "event" value names the event,
// every other field is ignored. An empty line completes the event; at the end of the body a
// pending event is completed as if an empty line followed.

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace tessavorin {

struct SseEvent {
  std::optional<std::string> event;  // the last "event" field
  std::optional<std::string> data;   // the "data" fields joined by "\n"; absent without any

  bool operator==(const SseEvent&) const = default;
};

class SseParser {
 public:
  enum class Kind {
    kEvent,        // `event` holds the next complete event
    kNeedMore,     // feed more bytes (or call finish) before asking again
    kEnd,          // the body has ended and every event was returned; asked again, kEnd again
    kInvalidUtf8,  // a line was not valid UTF-8; it and the pending event were dropped
  };
  struct Step {
    Kind kind = Kind::kNeedMore;
    SseEvent event;
  };

  // Appends body bytes. The parser keeps only the bytes not yet read as lines and the pending
  // event, so draining with next() after each chunk bounds memory by the current event.
  void feed(std::string_view bytes);
  // Marks the end of the body: the bytes after the last line feed form the final line.
  void finish();
  // The next event, or why there is none yet.
  Step next();

 private:
  // Completes the pending event, if there is one, and clears it.
  std::optional<SseEvent> take_pending();
  void clear_pending();

  std::string buffer_;            // unread bytes start at read_pos_
  std::size_t read_pos_ = 0;      // start of the current (incomplete) line
  std::size_t scan_pos_ = 0;      // where the search for the next line feed resumes
  bool finished_ = false;         // finish() was called
  std::optional<std::string> pending_event_;
  std::vector<std::string> pending_data_;
};

}  // namespace tessavorin
