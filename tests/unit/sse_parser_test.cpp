/*
 * Checks the incremental server-sent-events parser. Bytes go in through `feed`, `finish` marks the
 * end of input, and each `next` call returns one step: an event, a request for more bytes, the
 * end, or a refusal. Every case in the shared table is replayed whole, at each two-chunk split and
 * one byte at a time, and must give the same events each way, so no result may depend on where
 * chunk boundaries fall. Separate tests bound single lines and single events by the reply-body
 * limit and check that such a refusal is final.
 */
#include <gtest/gtest.h>

#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "client/api_client.hpp"
#include "client/sse_parser.hpp"
#include "tests/support/request_cases.hpp"

namespace {

using tessavorin::kMaxReplyBodyBytes;
using tessavorin::SseEvent;
using tessavorin::SseParser;
using tessavorin::testing::sse_data_line;
using Kind = SseParser::Kind;

// Builds an expected event; an absent name or data differs from an empty one.
SseEvent ev(std::optional<std::string> event, std::optional<std::string> data) {
  return SseEvent{std::move(event), std::move(data)};
}

// Feeds `body` in chunks split at the given offsets, draining after every chunk, then ends it.
// Returns every event; a kInvalidUtf8 step is recorded as an event named "<invalid>".
std::vector<SseEvent> parse_split(const std::string& body, const std::vector<std::size_t>& cuts) {
  SseParser parser;
  std::vector<SseEvent> out;
  // Pulls steps until one is neither an event nor an invalid-UTF-8 report, and returns that step
  // so the caller can check why draining stopped.
  auto drain = [&] {
    while (true) {
      auto step = parser.next();
      if (step.kind == Kind::kEvent) {
        out.push_back(step.event);
      } else if (step.kind == Kind::kInvalidUtf8) {
        out.push_back(ev("<invalid>", std::nullopt));
      } else {
        return step.kind;
      }
    }
  };
  std::size_t from = 0;
  // Cuts must be ascending offsets within the body; each chunk is the bytes from the previous cut
  // up to this one.
  for (std::size_t cut : cuts) {
    parser.feed(std::string_view(body).substr(from, cut - from));
    // Before `finish`, the parser may only stop to ask for more input, never end on its own.
    EXPECT_EQ(drain(), Kind::kNeedMore);
    from = cut;
  }
  parser.feed(std::string_view(body).substr(from));
  EXPECT_EQ(drain(), Kind::kNeedMore);
  // Anything still pending, such as an unterminated last line, is delivered only after `finish`.
  parser.finish();
  EXPECT_EQ(drain(), Kind::kEnd);
  EXPECT_EQ(parser.next().kind, Kind::kEnd);  // the end is reported again
  return out;
}

struct Case {
  const char* name;
  std::string body;
  std::vector<SseEvent> want;
};

const std::vector<Case>& cases() {
  // Built once and shared by the three split tests. A line feed, a CRLF pair, or carriage returns
  // before a line feed all end a line. A block holding only unknown fields or blank lines yields
  // no event. An invalid UTF-8 line discards the whole pending event, and parsing resumes at the
  // next block.
  static const std::vector<Case> kCases = {
      {"named multi-line data", "event: delta\ndata: a\ndata:b\n\n", {ev("delta", "a\nb")}},
      {"crlf line ends", "event: delta\r\ndata: a\r\ndata:b\r\n\r\n", {ev("delta", "a\nb")}},
      {"blank lines alone yield nothing", "\n\n\ndata: x\n\n\n\n", {ev(std::nullopt, "x")}},
      {"comments are skipped", ": keep-alive\ndata: x\n: more\n\n:\n\n", {ev(std::nullopt, "x")}},
      {"field without colon", "data\n\n", {ev(std::nullopt, "")}},
      {"only one leading blank dropped", "data:  x\n\n", {ev(std::nullopt, " x")}},
      {"colon inside the value", "data: a: b\n\n", {ev(std::nullopt, "a: b")}},
      {"event name without data", "event: ping\n\n", {ev("ping", std::nullopt)}},
      {"last event name wins", "event: a\nevent: b\ndata: d\n\n", {ev("b", "d")}},
      {"other fields ignored", "id: 7\nretry: 100\nDATA: up\ndata: x\n\n", {ev(std::nullopt, "x")}},
      {"unknown-only block yields nothing", "id: 1\n\ndata: y\n\n", {ev(std::nullopt, "y")}},
      {"no final blank line", "data: last", {ev(std::nullopt, "last")}},
      {"no final blank line after line feed", "event: e\ndata: last\n", {ev("e", "last")}},
      {"name pending at end", "event: done", {ev("done", std::nullopt)}},
      {"several events",
       "event: a\ndata: 1\n\nevent: b\ndata: 2\n\ndata: 3\n\n",
       {ev("a", "1"), ev("b", "2"), ev(std::nullopt, "3")}},
      {"name does not leak into the next event",
       "event: a\ndata: 1\n\ndata: 2\n\n",
       {ev("a", "1"), ev(std::nullopt, "2")}},
      {"trailing carriage returns all dropped", "data: x\r\r\n\r\n", {ev(std::nullopt, "x")}},
      {"utf-8 split across chunks", "data: \xC3\xBC\xE2\x82\xAC\n\n", {ev(std::nullopt, "ü€")}},
      {"empty body", "", {}},
      {"invalid utf-8 drops the pending event",
       "data: a\ndata: \xFF\ndata: b\n\n",
       {ev("<invalid>", std::nullopt), ev(std::nullopt, "b")}},
  };
  return kCases;
}

TEST(SseParser, WholeBody) {
  for (const auto& c : cases()) EXPECT_EQ(parse_split(c.body, {}), c.want) << c.name;
}

// Cuts run from 1 to size minus 1, so both chunks are non-empty; an empty body gets no split here.
TEST(SseParser, EverySplitIntoTwoChunks) {
  for (const auto& c : cases()) {
    for (std::size_t cut = 1; cut < c.body.size(); ++cut) {
      EXPECT_EQ(parse_split(c.body, {cut}), c.want) << c.name << " cut at " << cut;
    }
  }
}

TEST(SseParser, OneByteAtATime) {
  for (const auto& c : cases()) {
    std::vector<std::size_t> cuts;
    for (std::size_t i = 1; i < c.body.size(); ++i) cuts.push_back(i);
    EXPECT_EQ(parse_split(c.body, cuts), c.want) << c.name;
  }
}

// The blank line completes the event, so it is returned at once without `finish`, while the
// partial `data: sec` line only yields kNeedMore.
TEST(SseParser, EventArrivesBeforeTheStreamEnds) {
  SseParser parser;
  parser.feed("data: first\n");
  EXPECT_EQ(parser.next().kind, Kind::kNeedMore);
  parser.feed("\ndata: sec");
  auto step = parser.next();
  ASSERT_EQ(step.kind, Kind::kEvent);
  EXPECT_EQ(step.event, ev(std::nullopt, "first"));
  EXPECT_EQ(parser.next().kind, Kind::kNeedMore);
}

TEST(SseParser, LongLineAcrossManyChunks) {
  SseParser parser;
  // A 1 MiB line fed in 8192-byte pieces must build up across every `next` call without being cut
  // or emitted early.
  std::string payload(1 << 20, 'x');
  parser.feed("data: ");
  for (std::size_t i = 0; i < payload.size(); i += 8192) {
    parser.feed(std::string_view(payload).substr(i, 8192));
    ASSERT_EQ(parser.next().kind, Kind::kNeedMore);
  }
  parser.feed("\n\n");
  auto step = parser.next();
  ASSERT_EQ(step.kind, Kind::kEvent);
  EXPECT_EQ(step.event.data, payload);
}

// What a body gives when fed in pieces that end at the given offsets (then the rest), with
// draining after each: the sizes of the events' data, and how the parsing ended (kEnd, or the
// refusal, which must then be final: more bytes, even a whole event, give it again).
struct Outcome {
  std::vector<std::size_t> sizes;
  Kind end = Kind::kNeedMore;

  // Compares both the data sizes and the final step kind.
  bool operator==(const Outcome&) const = default;
};

Outcome parse_sizes(const std::string& body, const std::vector<std::size_t>& cuts) {
  SseParser parser;
  Outcome out;
  auto drain = [&] {
    while (true) {
      auto step = parser.next();
      if (step.kind != Kind::kEvent) return step.kind;
      // An event without data counts as size 0.
      out.sizes.push_back(step.event.data.value_or("").size());
    }
  };
  auto refused = [](Kind kind) {
    return kind == Kind::kLineTooLong || kind == Kind::kEventTooLarge;
  };
  std::size_t from = 0;
  // The loop runs once more than there are cuts; the last pass feeds whatever follows the final
  // cut.
  for (std::size_t i = 0; i <= cuts.size(); ++i) {
    const std::size_t to = i < cuts.size() ? cuts[i] : body.size();
    parser.feed(std::string_view(body).substr(from, to - from));
    from = to;
    out.end = drain();
    // No further bytes are fed once a refusal appears, so the outcome records only events
    // delivered before it.
    if (refused(out.end)) break;
  }
  if (!refused(out.end)) {
    parser.finish();
    out.end = drain();
  }
  if (refused(out.end)) {
    // A complete, valid event after a refusal must not be parsed, and neither `next` nor `finish`
    // may clear the refusal.
    parser.feed("data: after\n\n");
    EXPECT_EQ(parser.next().kind, out.end) << "a refusal is final";
    parser.finish();
    EXPECT_EQ(parser.next().kind, out.end) << "a refusal is final";
  }
  return out;
}

// The end-to-end tests build their streams at the limit from the same figure.
static_assert(tessavorin::testing::kStreamLimit == kMaxReplyBodyBytes);

TEST(SseParser, LinesAndEventsAreBoundedByTheReplyLimit) {
  constexpr std::size_t kLimit = kMaxReplyBodyBytes;
  struct LimitCase {
    const char* name;
    std::function<std::string()> body;  // built when its case runs: each is tens of MiB
    Outcome want;
  };
  // `sse_data_line(n)` makes a line of n bytes including its `data: ` prefix, so a line at the
  // limit carries kLimit - 6 bytes of data; the line break, even a CRLF, is not counted against
  // the line.
  const std::vector<LimitCase> cases = {
      {"a line exactly at the limit", [] { return sse_data_line(kLimit) + "\n\n"; },
       {{kLimit - 6}, Kind::kEnd}},
      {"a CRLF line exactly at the limit", [] { return sse_data_line(kLimit) + "\r\n\r\n"; },
       {{kLimit - 6}, Kind::kEnd}},
      {"a line one byte over", [] { return tessavorin::testing::sse_line_past_limit(); },
       {{}, Kind::kLineTooLong}},
      {"a line one byte over and a carriage return",
       [] { return sse_data_line(kLimit + 1) + "\r\n\n"; }, {{}, Kind::kLineTooLong}},
      {"a last line one byte over, without a line feed", [] { return sse_data_line(kLimit + 1); },
       {{}, Kind::kLineTooLong}},
      {"a comment line over the limit, with events before it",
       [] { return "data: a\n\n:" + std::string(kLimit, 'c') + "\ndata: b\n\n"; },
       {{1}, Kind::kLineTooLong}},
      {"an event whose data lines together are exactly at the limit",
       [] {
         // The data parts are kLimit/2 and kLimit/2 - 1 bytes, and the line feed joining them
         // brings the event to kLimit for an even limit.
         return sse_data_line(kLimit / 2 + 6) + "\n" + sse_data_line(kLimit / 2 + 5) + "\n\n";
       },
       {{kLimit}, Kind::kEnd}},
      {"an event whose data lines together pass the limit by one byte",
       [] { return tessavorin::testing::sse_event_past_limit(); }, {{}, Kind::kEventTooLarge}},
      {"events together past the limit, each at it",
       [] { return sse_data_line(kLimit) + "\n\n" + sse_data_line(kLimit); },
       {{kLimit - 6, kLimit - 6}, Kind::kEnd}},
      {"many small events together past the limit",
       [] {
         std::string body;
         // Each 1024-byte line carries 1018 bytes of data, and there is one more event than fits
         // in kLimit bytes; the expected kEnd shows the event limit applies per event, not per
         // stream.
         for (std::size_t i = 0; i < kLimit / 1018 + 1; ++i) body += sse_data_line(1024) + "\n\n";
         return body;
       },
       {std::vector<std::size_t>(kLimit / 1018 + 1, 1018), Kind::kEnd}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const std::string body = c.body();
    std::vector<std::size_t> reads;  // the pieces of the stream reader
    // Cuts every 8192 bytes, the piece size of the stream reader.
    for (std::size_t at = 8192; at < body.size(); at += 8192) reads.push_back(at);
    EXPECT_EQ(parse_sizes(body, {}), c.want) << "whole";
    EXPECT_EQ(parse_sizes(body, reads), c.want) << "in pieces of 8192 bytes";
    // A carriage return waiting for its line feed does not count against the line.
    if (const std::size_t crlf = body.find("\r\n"); crlf != std::string::npos) {
      // crlf + 1 is the offset just after the carriage return.
      EXPECT_EQ(parse_sizes(body, {crlf + 1}), c.want) << "split between CR and LF";
    }
  }
}

}  // namespace
