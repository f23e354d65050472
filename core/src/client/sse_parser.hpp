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
//
// The peer decides how long a line or an event is, so both are bounded by the limit of JSON
// replies (kMaxReplyBodyBytes): a line may hold that many bytes besides its line end (the line
// feed and one carriage return before it), and an event's joined data as many. Past either,
// the parser refuses for good and keeps none of the stream.

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

namespace tessavorin {

struct SseEvent {
  std::optional<std::string> event;  // the last "event" field
  std::optional<std::string> data;   // the "data" fields joined by "\n"; absent without any

  bool operator==(const SseEvent&) const = default;
};

class SseParser {
 public:
  enum class Kind {
    kEvent,          // `event` holds the next complete event
    kNeedMore,       // feed more bytes (or call finish) before asking again
    kEnd,            // the body has ended and every event was returned; asked again, kEnd again
    kInvalidUtf8,    // a line was not valid UTF-8; it and the pending event were dropped
    kLineTooLong,    // a line passed the limit; given again on every later call
    kEventTooLarge,  // an event's data passed the limit; given again on every later call
  };
  struct Step {
    Kind kind = Kind::kNeedMore;
    SseEvent event;
  };

  // Appends body bytes. The parser keeps only the bytes not yet read as lines and the pending
  // event, so draining with next() after each chunk bounds memory by the limit of a line and
  // of an event (plus one chunk). Once the parser has refused, the bytes are dropped.
  void feed(std::string_view bytes);
  // Marks the end of the body: the bytes after the last line feed form the final line.
  void finish();
  // The next event, or why there is none yet.
  Step next();

 private:
  // Completes the pending event, if there is one, and clears it.
  std::optional<SseEvent> take_pending();
  void clear_pending();
  // Refuses the rest of the stream with `kind`, letting go of everything held.
  Step refuse(Kind kind);

  std::string buffer_;            // unread bytes start at read_pos_
  std::size_t read_pos_ = 0;      // start of the current (incomplete) line
  std::size_t scan_pos_ = 0;      // where the search for the next line feed resumes
  bool finished_ = false;         // finish() was called
  std::optional<Kind> refused_;   // kLineTooLong or kEventTooLarge, once given
  std::optional<std::string> pending_event_;
  std::optional<std::string> pending_data_;  // the data values so far, already joined
};

}  // namespace tessavorin
