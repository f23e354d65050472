#include "config/base_url.hpp"

#include <curl/curl.h>

#include <cctype>
#include <memory>
#include <vector>

#include <fmt/format.h>

#include "config/env.hpp"
#include "support/text.hpp"

namespace tessavorin {

namespace {

// These are the words that name a source in the error. Without a source the error names no origin.
std::optional<std::string> origin_of(std::optional<ValueSource> source) {
  if (!source) return std::nullopt;
  switch (*source) {
    case ValueSource::Cli: return "--base-url";
    case ValueSource::Profile: return "the profile's base_url in config.toml";
    case ValueSource::Env: return "TESSAVORIN_BASE_URL";
    case ValueSource::Default: return "the built-in default";
  }
  return std::nullopt;
}

bool starts_with_ascii_ci(std::string_view text, std::string_view prefix) {
  if (text.size() < prefix.size()) return false;
  for (std::size_t i = 0; i < prefix.size(); ++i) {
    // Only `text` is folded to lower case, so `prefix` must already be lower-case.
    if (std::tolower(static_cast<unsigned char>(text[i])) != prefix[i]) return false;
  }
  return true;
}

std::vector<std::string_view> split_labels(std::string_view host) {
  std::vector<std::string_view> labels;
  for (std::size_t start = 0;;) {
    std::size_t dot = host.find('.', start);
    labels.push_back(host.substr(start, dot == std::string_view::npos ? dot : dot - start));
    if (dot == std::string_view::npos) break;
    start = dot + 1;
  }
  // A single trailing dot ends the name without adding a label.
  if (labels.size() > 1 && labels.back().empty()) labels.pop_back();
  return labels;
}

bool all_of(std::string_view s, int (*pred)(int)) {
  for (char c : s) {
    if (!pred(static_cast<unsigned char>(c))) return false;
  }
  return true;
}

// A host whose last label is a number is meant as an IPv4 address (decimal, or hexadecimal
// with 0x).
bool ends_in_number(std::string_view host) {
  // split_labels never returns an empty vector, so back() is always defined.
  std::string_view last = split_labels(host).back();
  // For example, "example.123" counts as numeric through the decimal test, and "host.0x1F" through
  // the hexadecimal test.
  if (!last.empty() && all_of(last, isdigit)) return true;
  return last.size() >= 2 && last[0] == '0' && (last[1] == 'x' || last[1] == 'X') &&
         all_of(last.substr(2), isxdigit);
}

bool is_dotted_quad(std::string_view host) {
  auto labels = split_labels(host);
  if (labels.size() != 4) return false;
  for (auto label : labels) {
    if (label.empty() || label.size() > 3 || !all_of(label, isdigit)) return false;
    // Labels are at most three digits, so stoi cannot overflow. "256" fails, while "010" passes as
    // 10.
    if (std::stoi(std::string(label)) > 255) return false;
  }
  return true;
}

std::string describe_url_error(CURLUcode code) {
  switch (code) {
    // The common failures get shorter wording. Every other code uses libcurl's text with its first
    // letter lowered.
    case CURLUE_NO_HOST: return "empty host";
    case CURLUE_BAD_PORT_NUMBER: return "invalid port number";
    case CURLUE_BAD_HOSTNAME: return "invalid domain character";
    case CURLUE_BAD_IPV6: return "invalid IPv6 address";
    case CURLUE_LACKS_IDN: return "invalid international domain name";
    default: break;
  }
  std::string text = curl_url_strerror(code);
  if (!text.empty()) text[0] = static_cast<char>(std::tolower(static_cast<unsigned char>(text[0])));
  return text;
}

// The URL parser's objection to `url`, if any. Valid IPv4 hosts come back from the parser in
// dotted-quad form, so a numeric host left in any other form is an address out of range.
std::optional<std::string> url_parse_failure(const std::string& url) {
  // The unique_ptr frees the handle on every return path.
  std::unique_ptr<CURLU, decltype(&curl_url_cleanup)> handle(curl_url(), &curl_url_cleanup);
  if (!handle) return "out of memory";
  if (CURLUcode rc = curl_url_set(handle.get(), CURLUPART_URL, url.c_str(), 0); rc != CURLUE_OK) {
    return describe_url_error(rc);
  }
  char* host = nullptr;
  if (CURLUcode rc = curl_url_get(handle.get(), CURLUPART_HOST, &host, 0); rc != CURLUE_OK) {
    return describe_url_error(rc);
  }
  std::string host_text(host);
  curl_free(host);
  if (ends_in_number(host_text) && !is_dotted_quad(host_text)) return "invalid IPv4 address";
  return std::nullopt;
}

}  // namespace

std::string_view to_string(ValueSource source) {
  switch (source) {
    case ValueSource::Cli: return "cli";
    case ValueSource::Profile: return "profile";
    case ValueSource::Env: return "env";
    case ValueSource::Default: return "default";
  }
  // This is reached only for a value outside the enumerators.
  return "default";
}

CoreResult<std::string> validate_base_url(std::string_view text,
                                          std::optional<ValueSource> source) {
  std::string trimmed(text::trim(text));
  // The lambda captures `trimmed` by reference, so the error shows the text as it stands when the
  // lambda is called.
  auto invalid = [&](std::string reason) {
    return std::unexpected(
        CoreError(core_error::InvalidBaseUrl{trimmed, origin_of(source), std::move(reason)}));
  };
  if (trimmed.empty()) return invalid("it is empty");
  if (!starts_with_ascii_ci(trimmed, "http://") && !starts_with_ascii_ci(trimmed, "https://")) {
    std::string suggestion;
    if (trimmed.find("://") == std::string::npos) {
      if (auto fixed = validate_base_url("https://" + trimmed)) {
        suggestion = fmt::format(" (did you mean `{}`?)", *fixed);
      }
    }
    return invalid(fmt::format("it must start with http:// or https://{}", suggestion));
  }
  if (auto reason = url_parse_failure(trimmed)) return invalid(std::move(*reason));
  // This check runs on the whole text after parsing, so a "?" or "#" anywhere is refused, even in
  // a path.
  if (trimmed.find_first_of("?#") != std::string::npos) {
    return invalid("it must not contain `?` or `#`, because request paths are appended to it");
  }
  while (!trimmed.empty() && trimmed.back() == '/') trimmed.pop_back();
  return trimmed;
}

CoreResult<ResolvedBaseUrl> resolve_base_url(const std::optional<std::string>& cli_base_url,
                                             const std::optional<std::string>& profile_base_url) {
  // A blank command-line or profile value counts as unset and falls through to the next source.
  auto usable = [](const std::optional<std::string>& value) {
    return value && !text::is_blank(*value);
  };
  std::string chosen;
  ValueSource source;
  if (usable(cli_base_url)) {
    chosen = *cli_base_url;
    source = ValueSource::Cli;
  } else if (usable(profile_base_url)) {
    chosen = *profile_base_url;
    source = ValueSource::Profile;
  } else if (auto env = env_setting("TESSAVORIN_BASE_URL")) {
    chosen = std::move(*env);
    source = ValueSource::Env;
  } else {
    chosen = kDefaultBaseUrl;
    source = ValueSource::Default;
  }
  // Even the built-in default passes through validation, and any error names the chosen source.
  auto url = TRY(validate_base_url(chosen, source));
  return ResolvedBaseUrl{std::move(url), source};
}

}  // namespace tessavorin
