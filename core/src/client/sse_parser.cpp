#include "client/sse_parser.hpp"

#include <utility>

#include "client/api_client.hpp"
#include "support/text.hpp"

namespace tessavorin {

namespace {

// The bytes of a line besides its line end: the line feed and one carriage return before it.
// A line still waiting for its line feed counts the same way, so that where the body is split
// into chunks never changes whether a line passes.
std::size_t line_length(std::string_view line) {
  if (line.ends_with('\n')) line.remove_suffix(1);
  if (line.ends_with('\r')) line.remove_suffix(1);
  return line.size();
}

}  // namespace

void SseParser::feed(std::string_view bytes) {
  if (finished_ || refused_ || bytes.empty()) return;
  if (read_pos_ > 0) {
    buffer_.erase(0, read_pos_);
    scan_pos_ -= read_pos_;
    read_pos_ = 0;
  }
  buffer_.append(bytes);
}

void SseParser::finish() { finished_ = true; }

void SseParser::clear_pending() {
  pending_event_.reset();
  pending_data_.reset();
}

std::optional<SseEvent> SseParser::take_pending() {
  if (!pending_data_ && !pending_event_) return std::nullopt;
  SseEvent event{std::move(pending_event_), std::move(pending_data_)};
  clear_pending();
  return event;
}

SseParser::Step SseParser::refuse(Kind kind) {
  refused_ = kind;
  clear_pending();
  std::string().swap(buffer_);
  read_pos_ = scan_pos_ = 0;
  return {kind, {}};
}

SseParser::Step SseParser::next() {
  if (refused_) return {*refused_, {}};
  while (true) {
    std::string_view line;
    std::size_t newline = buffer_.find('\n', scan_pos_);
    if (newline != std::string::npos) {
      line = std::string_view(buffer_).substr(read_pos_, newline + 1 - read_pos_);
      read_pos_ = scan_pos_ = newline + 1;
    } else if (!finished_) {
      // The line is refused as soon as it is known to be too long, not when it ends.
      if (line_length(std::string_view(buffer_).substr(read_pos_)) > kMaxReplyBodyBytes) {
        return refuse(Kind::kLineTooLong);
      }
      scan_pos_ = buffer_.size();  // a long line is searched only once
      return {Kind::kNeedMore, {}};
    } else if (read_pos_ < buffer_.size()) {
      line = std::string_view(buffer_).substr(read_pos_);  // the last line has no line feed
      read_pos_ = scan_pos_ = buffer_.size();
    } else {
      if (auto event = take_pending()) return {Kind::kEvent, std::move(*event)};
      return {Kind::kEnd, {}};
    }

    if (line_length(line) > kMaxReplyBodyBytes) return refuse(Kind::kLineTooLong);
    if (!text::is_valid_utf8(line)) {
      clear_pending();
      return {Kind::kInvalidUtf8, {}};
    }
    while (!line.empty() && (line.back() == '\n' || line.back() == '\r')) line.remove_suffix(1);

    if (line.empty()) {
      if (auto event = take_pending()) return {Kind::kEvent, std::move(*event)};
      continue;
    }
    if (line.front() == ':') continue;  // comment

    std::string_view name = line;
    std::string_view value;
    if (std::size_t colon = line.find(':'); colon != std::string_view::npos) {
      name = line.substr(0, colon);
      value = line.substr(colon + 1);
      if (value.starts_with(' ')) value.remove_prefix(1);
    }
    if (name == "data") {
      const std::size_t joined =
          pending_data_ ? pending_data_->size() + 1 + value.size() : value.size();
      if (joined > kMaxReplyBodyBytes) return refuse(Kind::kEventTooLarge);
      if (pending_data_) {
        *pending_data_ += '\n';
        *pending_data_ += value;
      } else {
        pending_data_.emplace(value);
      }
    } else if (name == "event") {
      pending_event_ = std::string(value);
    }
  }
}

}  // namespace tessavorin
