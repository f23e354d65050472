#include "client/sse_parser.hpp"

#include <utility>

#include "support/text.hpp"

namespace tessavorin {

void SseParser::feed(std::string_view bytes) {
  if (finished_ || bytes.empty()) return;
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
  pending_data_.clear();
}

std::optional<SseEvent> SseParser::take_pending() {
  SseEvent event;
  if (!pending_data_.empty()) {
    std::string joined = std::move(pending_data_.front());
    for (std::size_t i = 1; i < pending_data_.size(); ++i) {
      joined += '\n';
      joined += pending_data_[i];
    }
    event.data = std::move(joined);
  } else if (!pending_event_) {
    return std::nullopt;
  }
  event.event = std::move(pending_event_);
  clear_pending();
  return event;
}

SseParser::Step SseParser::next() {
  while (true) {
    std::string_view line;
    std::size_t newline = buffer_.find('\n', scan_pos_);
    if (newline != std::string::npos) {
      line = std::string_view(buffer_).substr(read_pos_, newline + 1 - read_pos_);
      read_pos_ = scan_pos_ = newline + 1;
    } else if (!finished_) {
      scan_pos_ = buffer_.size();  // a long line is searched only once
      return {Kind::kNeedMore, {}};
    } else if (read_pos_ < buffer_.size()) {
      line = std::string_view(buffer_).substr(read_pos_);  // the last line has no line feed
      read_pos_ = scan_pos_ = buffer_.size();
    } else {
      if (auto event = take_pending()) return {Kind::kEvent, std::move(*event)};
      return {Kind::kEnd, {}};
    }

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
      pending_data_.emplace_back(value);
    } else if (name == "event") {
      pending_event_ = std::string(value);
    }
  }
}

}  // namespace tessavorin
