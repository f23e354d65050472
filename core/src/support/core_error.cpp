/*
 * Turns the service library's errors into text in three forms: message() for users, causes() for
 * the underlying texts, and diagnostic() for debugging. message() and diagnostic() dispatch over
 * the CoreError variant with if constexpr chains that end in a static_assert on Api, so a variant
 * left without a branch fails to compile. causes() instead falls back to an empty list. Debug
 * forms are built with the Diagnostic builder and debug_quote, and debug_quote and escape_controls
 * share one escaping loop that differs only in whether quotes, backslashes, LF and TAB are
 * escaped.
 */
#include "support/core_error.hpp"

#include "support/text.hpp"

#include <fmt/format.h>

#include <cerrno>
#include <system_error>
#include <type_traits>
#include <utility>

namespace tessavorin {

namespace {

// Length of the UTF-8 character starting at s[i], or 0 when the bytes there are not one.

std::string path_text(const std::filesystem::path& p) { return p.string(); }

// Builds "Name { a: 1, b: \"x\" }".
class Diagnostic {
 public:
  // Starts from the bare name; braces are added only once a field is written, so
  // Diagnostic("X").finish() gives just X.
  explicit Diagnostic(std::string_view name) : out_(name) {}

  // Writes the name and an already printed value, unquoted: the first field opens with " { " and
  // later ones are separated by ", ". Nested diagnostics go through here so they are not quoted a
  // second time.
  Diagnostic& field(std::string_view name, std::string_view printed) {
    out_ += first_ ? " { " : ", ";
    first_ = false;
    out_ += name;
    out_ += ": ";
    out_ += printed;
    return *this;
  }
  // Text values are quoted and escaped, so a value holding a quote or a newline stays on one
  // unambiguous line.
  Diagnostic& text(std::string_view name, std::string_view value) {
    return field(name, debug_quote(value));
  }
  Diagnostic& path(std::string_view name, const std::filesystem::path& value) {
    return field(name, debug_quote(path_text(value)));
  }
  // Numbers are printed bare in decimal; narrower fields such as a uint16_t status widen to
  // uint64_t on the way in.
  Diagnostic& number(std::string_view name, std::uint64_t value) {
    return field(name, fmt::format("{}", value));
  }
  // Prints an engaged optional as Some("...") and an empty one as None, the same shape
  // HttpFailure::diagnostic uses for os_error.
  Diagnostic& optional_text(std::string_view name, const std::optional<std::string>& value) {
    return field(name, value ? fmt::format("Some({})", debug_quote(*value)) : "None");
  }
  // Moves the buffer out, so the builder is spent afterwards; every caller uses it as a temporary
  // chain that ends here. Example: Diagnostic("Toml") with path "/a" and source "x" finishes as
  // Toml { path: "/a", source: "x" }.
  std::string finish() {
    if (!first_) out_ += " }";
    return std::move(out_);
  }

 private:
  std::string out_;
  // True until the first field is written; field() reads it to choose the separator and finish()
  // to decide on the closing brace.
  bool first_ = true;
};

// Shared by the timeout and connect cases of CoreError::message; these texts replace the client's
// text, which stays available through causes().
constexpr const char* kTimeoutText =
    "timed out connecting to Tessavorin API; check your network and base URL";
constexpr const char* kConnectText =
    "could not connect to Tessavorin API; check your network and base URL";

// Pads the code to three digits and appends its reason phrase: 403 gives "403 Forbidden", 599
// gives "599 <unknown status code>", and 7 gives "007 <unknown status code>".
std::string status_with_phrase(std::uint16_t status) {
  auto phrase = http_reason_phrase(status);
  return fmt::format("{:03} {}", status, phrase ? *phrase : "<unknown status code>");
}

// Other breaks out of the switch; it and any value outside the listed enumerators reach the final
// return.
std::string_view kind_name(HttpFailure::Kind kind) {
  switch (kind) {
    case HttpFailure::Kind::Timeout:
      return "Timeout";
    case HttpFailure::Kind::Connect:
      return "Connect";
    case HttpFailure::Kind::Other:
      break;
  }
  return "Other";
}

// Appends `text` with its control characters escaped: C0 controls, DEL and C1 controls, and
// bytes that are not UTF-8. In a debug quote (`quoting`) quotes, backslashes, LF and TAB are
// escaped as well; outside one, LF and TAB are kept so that lines and columns still show.
void append_escaped(std::string& out, std::string_view text, bool quoting) {
  // i advances by the length of each UTF-8 character, or by one byte otherwise, so a multi-byte
  // character is never split across escapes.
  for (std::size_t i = 0; i < text.size();) {
    auto c = static_cast<unsigned char>(text[i]);
    std::size_t len = text::utf8_char_length(text, i);
    // When utf8_char_length reports no character here, the byte is written as \x plus two
    // lowercase hex digits (0xff becomes \xff), and scanning resumes at the next byte.
    if (len == 0) {
      out += fmt::format("\\x{:02x}", c);
      ++i;
      continue;
    }
    // The C1 controls (U+0080 to U+009F) are escaped like the C0 ones: some terminals act on
    // them.
    if (len == 2 && c == 0xC2 && static_cast<unsigned char>(text[i + 1]) <= 0x9F) {
      out += fmt::format("\\u{{{:x}}}", static_cast<unsigned char>(text[i + 1]));
      i += len;
      continue;
    }
    // Every other multi-byte character is copied through unchanged in both modes.
    if (len > 1) {
      out.append(text.substr(i, len));
      i += len;
      continue;
    }
    // Only single-byte characters reach this switch. Quote, backslash, LF and TAB depend on the
    // mode, while CR and NUL are escaped in both modes.
    switch (c) {
      case '"':
        out += quoting ? "\\\"" : "\"";
        break;
      case '\\':
        out += quoting ? "\\\\" : "\\";
        break;
      case '\n':
        out += quoting ? "\\n" : "\n";
        break;
      case '\t':
        out += quoting ? "\\t" : "\t";
        break;
      case '\r':
        out += "\\r";
        break;
      case '\0':
        out += "\\0";
        break;
      default:
        if (c < 0x20 || c == 0x7F) {
          out += fmt::format("\\u{{{:x}}}", c);
        } else {
          out += static_cast<char>(c);
        }
    }
    ++i;
  }
}

}  // namespace

// Reserves room for the text and two quotes; escapes only lengthen the result, and the string
// grows beyond that as needed.
std::string debug_quote(std::string_view text) {
  std::string out;
  out.reserve(text.size() + 2);
  out += '"';
  append_escaped(out, text, /*quoting=*/true);
  out += '"';
  return out;
}

// The same loop without quoting, so quotes and backslashes pass through and LF and TAB keep lines
// and columns intact; only control forms and non-UTF-8 bytes are escaped.
std::string escape_controls(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  append_escaped(out, text, /*quoting=*/false);
  return out;
}

// A linear scan of a constant table; a code absent from it, such as 306 or 999, yields nullopt,
// which status_with_phrase prints as <unknown status code>.
std::optional<std::string_view> http_reason_phrase(std::uint16_t status) {
  static constexpr std::pair<std::uint16_t, std::string_view> kPhrases[] = {
      {100, "Continue"},
      {101, "Switching Protocols"},
      {102, "Processing"},
      {103, "Early Hints"},
      {200, "OK"},
      {201, "Created"},
      {202, "Accepted"},
      {203, "Non-Authoritative Information"},
      {204, "No Content"},
      {205, "Reset Content"},
      {206, "Partial Content"},
      {207, "Multi-Status"},
      {208, "Already Reported"},
      {226, "IM Used"},
      {300, "Multiple Choices"},
      {301, "Moved Permanently"},
      {302, "Found"},
      {303, "See Other"},
      {304, "Not Modified"},
      {305, "Use Proxy"},
      {307, "Temporary Redirect"},
      {308, "Permanent Redirect"},
      {400, "Bad Request"},
      {401, "Unauthorized"},
      {402, "Payment Required"},
      {403, "Forbidden"},
      {404, "Not Found"},
      {405, "Method Not Allowed"},
      {406, "Not Acceptable"},
      {407, "Proxy Authentication Required"},
      {408, "Request Timeout"},
      {409, "Conflict"},
      {410, "Gone"},
      {411, "Length Required"},
      {412, "Precondition Failed"},
      {413, "Payload Too Large"},
      {414, "URI Too Long"},
      {415, "Unsupported Media Type"},
      {416, "Range Not Satisfiable"},
      {417, "Expectation Failed"},
      {418, "I'm a teapot"},
      {421, "Misdirected Request"},
      {422, "Unprocessable Entity"},
      {423, "Locked"},
      {424, "Failed Dependency"},
      {425, "Too Early"},
      {426, "Upgrade Required"},
      {428, "Precondition Required"},
      {429, "Too Many Requests"},
      {431, "Request Header Fields Too Large"},
      {451, "Unavailable For Legal Reasons"},
      {500, "Internal Server Error"},
      {501, "Not Implemented"},
      {502, "Bad Gateway"},
      {503, "Service Unavailable"},
      {504, "Gateway Timeout"},
      {505, "HTTP Version Not Supported"},
      {506, "Variant Also Negotiates"},
      {507, "Insufficient Storage"},
      {508, "Loop Detected"},
      {510, "Not Extended"},
      {511, "Network Authentication Required"},
  };
  for (const auto& [code, phrase] : kPhrases) {
    if (code == status) return phrase;
  }
  return std::nullopt;
}

// ---- OsError, HttpFailure -----------------------------------------------------------------

OsError OsError::from_errno(int err) {
  // generic_category().message is thread-safe, unlike strerror, and portable, unlike the two
  // incompatible strerror_r variants.
  return OsError{err, std::generic_category().message(err)};
}

// Only ETIMEDOUT counts; any other code, zero included, is not a timeout.
bool OsError::timed_out() const { return code == ETIMEDOUT; }

// Prints OsError { code: <number>, text: "<quoted text>" }; the doubled braces in the format
// string are literal.
std::string OsError::diagnostic() const {
  return fmt::format("OsError {{ code: {}, text: {} }}", code, debug_quote(text));
}

// A Connect or Other failure whose OS cause timed out also counts, so CoreError::message shows the
// timeout text for it rather than the connect text.
bool HttpFailure::is_timeout() const {
  return kind == Kind::Timeout || (os_error && os_error->timed_out());
}

// The kind is printed bare as its enumerator name, for example HttpFailure { kind: Connect, text:
// "...", os_error: None }.
std::string HttpFailure::diagnostic() const {
  return Diagnostic("HttpFailure")
      .field("kind", kind_name(kind))
      .text("text", text)
      .field("os_error", os_error ? fmt::format("Some({})", os_error->diagnostic()) : "None")
      .finish();
}

// ---- StorageError -------------------------------------------------------------------------

std::string StorageError::message() const {
  // A Status error reads, for example, storage backend returned HTTP 503 Service Unavailable; the
  // body stays out of the message and appears only in diagnostic().
  if (auto* s = std::get_if<Status>(&value)) {
    return fmt::format("storage backend returned HTTP {}", status_with_phrase(s->status));
  }
  // A Transport error's message is the client's text itself, and cause() returns that same text;
  // Error's constructor drops the repeat, so the chain shows it once.
  return std::get<Transport>(value).source.text;
}

// Only Transport has a cause, so a part that failed with an HTTP status contributes one cause text
// instead of two.
std::optional<std::string> StorageError::cause() const {
  if (auto* t = std::get_if<Transport>(&value)) return t->source.text;
  return std::nullopt;
}

// Status prints its number and quoted body; Transport wraps the HttpFailure's own diagnostic in
// Transport(...).
std::string StorageError::diagnostic() const {
  if (auto* s = std::get_if<Status>(&value)) {
    return Diagnostic("Status").number("status", s->status).text("body", s->body).finish();
  }
  return fmt::format("Transport({})", std::get<Transport>(value).source.diagnostic());
}

// ---- CoreError ----------------------------------------------------------------------------

const std::optional<std::string>* CoreError::api_code() const {
  // The pointer refers into this error's variant and is valid only while the error lives. It is
  // null for non-Api errors, and for an Api error without a code it points at an empty optional.
  if (auto* api = get<core_error::Api>()) return &api->code;
  return nullptr;
}

// Each variant maps to one sentence built from its fields, with any hint such as re-running a
// command included in the text; StorageUploadRefused appends the body on a second line.
std::string CoreError::message() const {
  using namespace core_error;
  return std::visit(
      [](const auto& e) -> std::string {
        using T = std::decay_t<decltype(e)>;
        if constexpr (std::is_same_v<T, HomeDir>) {
          return "could not determine home directory";
        } else if constexpr (std::is_same_v<T, Io>) {
          return fmt::format("failed to {} {}", e.action, path_text(e.path));
        } else if constexpr (std::is_same_v<T, Toml>) {
          return fmt::format("invalid TOML in {}: {}", path_text(e.path), e.source);
        } else if constexpr (std::is_same_v<T, NotLoggedIn>) {
          return "not logged in; run `tessavorin auth login`";
        } else if constexpr (std::is_same_v<T, UnknownProfile>) {
          return fmt::format("unknown profile `{}`", e.name);
        } else if constexpr (std::is_same_v<T, MissingApiKey>) {
          return fmt::format("profile `{}` has no API key; run `tessavorin auth login`", e.name);
        } else if constexpr (std::is_same_v<T, UnsupportedLoginMethod>) {
          return fmt::format("profile `{}` uses unsupported login method `{}`", e.name, e.method);
        } else if constexpr (std::is_same_v<T, InvalidBaseUrl>) {
          // The origin is inserted only when present: url u, origin o and reason r give invalid
          // base URL `u` from o: r. Without an origin the result is invalid base URL `u`: r.
          return fmt::format("invalid base URL `{}`{}: {}", e.url,
                             e.origin ? fmt::format(" from {}", *e.origin) : std::string(),
                             e.reason);
        } else if constexpr (std::is_same_v<T, FactListWithoutOwner>) {
          return "listing facts needs at least one actor, project, or agent id";
        } else if constexpr (std::is_same_v<T, TooManyFactOwners>) {
          return fmt::format(
              "listing facts accepts at most {} distinct actor, project, and agent ids; got {}",
              e.max, e.count);
        } else if constexpr (std::is_same_v<T, EmptyUpload>) {
          return fmt::format("cannot upload empty file {}; the upload API requires at least 1 byte",
                             path_text(e.path));
        } else if constexpr (std::is_same_v<T, UploadNotRegularFile>) {
          return fmt::format("{} is not a regular file; only regular files can be uploaded",
                             path_text(e.path));
        } else if constexpr (std::is_same_v<T, UploadPlan>) {
          return fmt::format("upload session for {} returned an unusable part plan: {}",
                             path_text(e.path), e.reason);
        } else if constexpr (std::is_same_v<T, UploadSizeChanged>) {
          return fmt::format(
              "{} changed size during upload (session created for {} bytes, file is now {}); "
              "re-run the upload",
              path_text(e.path), e.expected, e.actual);
        } else if constexpr (std::is_same_v<T, UploadUrlRefused>) {
          return fmt::format(
              "pre-signed URL for part {} of {} was refused (HTTP {}); upload sessions are "
              "short-lived \u2014 re-run the upload",
              e.number, path_text(e.path), e.status);
        } else if constexpr (std::is_same_v<T, PartUpload>) {
          return fmt::format("part {} of {} for {} failed after {} attempt(s)", e.number, e.total,
                             path_text(e.path), e.attempts);
        } else if constexpr (std::is_same_v<T, InvalidSkillPackage>) {
          return fmt::format("{} cannot be used as a skill package: {}", path_text(e.path),
                             e.reason);
        } else if constexpr (std::is_same_v<T, StorageUploadRefused>) {
          return fmt::format(
              "storage refused the upload (HTTP {}); upload URLs are short-lived \u2014 re-run "
              "the command\n{}",
              e.status, e.body);
        } else if constexpr (std::is_same_v<T, StorageTransport>) {
          return "could not reach storage to upload the file; check your network and re-run "
                 "the command";
        } else if constexpr (std::is_same_v<T, NoXattrs>) {
          return fmt::format("no extended attributes to {}; pass at least one", e.action);
        } else if constexpr (std::is_same_v<T, InvalidXattrKey>) {
          return fmt::format(
              "extended attribute key `{}` cannot be deleted: keys are sent comma-separated, "
              "so they must be non-empty and contain no comma",
              e.key);
        } else if constexpr (std::is_same_v<T, InvalidPathSegment>) {
          return fmt::format(
              "refusing to request `{}`: an id is empty, `.` or `..`, which would address a "
              "different resource",
              e.path);
        } else if constexpr (std::is_same_v<T, Http>) {
          // The timeout check comes first, so a failure counted by is_timeout wins even when its
          // kind is Connect; both fixed texts leave out the client's text.
          if (e.source.is_timeout()) return kTimeoutText;
          if (e.source.kind == HttpFailure::Kind::Connect) return kConnectText;
          // The client's text follows ": ", exactly the suffix Error's constructor checks for when
          // it drops the identical cause returned by causes().
          return fmt::format("request to Tessavorin API failed: {}", e.source.text);
        } else {
          // Api is the last alternative; any variant type not handled above lands here and fails
          // this assertion at compile time, so a new variant needs its own branch.
          static_assert(std::is_same_v<T, Api>);
          return e.message;
        }
      },
      value_);
}

// Lists the underlying texts, outermost first: Io gives the OS text, Toml the reader's message,
// and Http and StorageTransport the client's text. PartUpload may give two.
std::vector<std::string> CoreError::causes() const {
  using namespace core_error;
  return std::visit(
      [](const auto& e) -> std::vector<std::string> {
        using T = std::decay_t<decltype(e)>;
        if constexpr (std::is_same_v<T, Io>) {
          return {e.source.text};
        } else if constexpr (std::is_same_v<T, Toml>) {
          return {e.source};
        } else if constexpr (std::is_same_v<T, PartUpload>) {
          // The storage error's message comes first, then its transport text when there is one: a
          // Status failure gives one entry, a Transport failure two identical ones.
          std::vector<std::string> out{e.source.message()};
          if (auto inner = e.source.cause()) out.push_back(std::move(*inner));
          return out;
        } else if constexpr (std::is_same_v<T, StorageTransport> || std::is_same_v<T, Http>) {
          return {e.source.text};
        } else {
          // Unlike message() and diagnostic(), no static_assert guards this fallback, so a new
          // variant returns no causes until a branch is added here.
          return {};
        }
      },
      value_);
}

// Mirrors the variant layout for debugging: fieldless variants print their bare name, and the rest
// go through Diagnostic with texts and paths quoted and nested diagnostics inlined unquoted.
std::string CoreError::diagnostic() const {
  using namespace core_error;
  return std::visit(
      [](const auto& e) -> std::string {
        using T = std::decay_t<decltype(e)>;
        if constexpr (std::is_same_v<T, HomeDir>) {
          return "HomeDir";
        } else if constexpr (std::is_same_v<T, Io>) {
          return Diagnostic("Io")
              .text("action", e.action)
              .path("path", e.path)
              .field("source", e.source.diagnostic())
              .finish();
        } else if constexpr (std::is_same_v<T, Toml>) {
          return Diagnostic("Toml").path("path", e.path).text("source", e.source).finish();
        } else if constexpr (std::is_same_v<T, NotLoggedIn>) {
          return "NotLoggedIn";
        } else if constexpr (std::is_same_v<T, UnknownProfile>) {
          return Diagnostic("UnknownProfile").text("name", e.name).finish();
        } else if constexpr (std::is_same_v<T, MissingApiKey>) {
          return Diagnostic("MissingApiKey").text("name", e.name).finish();
        } else if constexpr (std::is_same_v<T, UnsupportedLoginMethod>) {
          return Diagnostic("UnsupportedLoginMethod")
              .text("name", e.name)
              .text("method", e.method)
              .finish();
        } else if constexpr (std::is_same_v<T, InvalidBaseUrl>) {
          return Diagnostic("InvalidBaseUrl")
              .text("url", e.url)
              .optional_text("origin", e.origin)
              .text("reason", e.reason)
              .finish();
        } else if constexpr (std::is_same_v<T, FactListWithoutOwner>) {
          return "FactListWithoutOwner";
        } else if constexpr (std::is_same_v<T, TooManyFactOwners>) {
          return Diagnostic("TooManyFactOwners")
              .number("count", e.count)
              .number("max", e.max)
              .finish();
        } else if constexpr (std::is_same_v<T, EmptyUpload>) {
          return Diagnostic("EmptyUpload").path("path", e.path).finish();
        } else if constexpr (std::is_same_v<T, UploadNotRegularFile>) {
          return Diagnostic("UploadNotRegularFile").path("path", e.path).finish();
        } else if constexpr (std::is_same_v<T, UploadPlan>) {
          return Diagnostic("UploadPlan").path("path", e.path).text("reason", e.reason).finish();
        } else if constexpr (std::is_same_v<T, UploadSizeChanged>) {
          return Diagnostic("UploadSizeChanged")
              .path("path", e.path)
              .number("expected", e.expected)
              .number("actual", e.actual)
              .finish();
        } else if constexpr (std::is_same_v<T, UploadUrlRefused>) {
          return Diagnostic("UploadUrlRefused")
              .path("path", e.path)
              .number("number", e.number)
              .number("status", e.status)
              .finish();
        } else if constexpr (std::is_same_v<T, PartUpload>) {
          // The storage error's diagnostic is inlined through field(), giving for example source:
          // Status { status: 503, body: "..." } or source: Transport(HttpFailure { ... }).
          return Diagnostic("PartUpload")
              .path("path", e.path)
              .number("number", e.number)
              .number("total", e.total)
              .number("attempts", e.attempts)
              .field("source", e.source.diagnostic())
              .finish();
        } else if constexpr (std::is_same_v<T, InvalidSkillPackage>) {
          return Diagnostic("InvalidSkillPackage")
              .path("path", e.path)
              .text("reason", e.reason)
              .finish();
        } else if constexpr (std::is_same_v<T, StorageUploadRefused>) {
          return Diagnostic("StorageUploadRefused")
              .number("status", e.status)
              .text("body", e.body)
              .finish();
        } else if constexpr (std::is_same_v<T, StorageTransport>) {
          return Diagnostic("StorageTransport").field("source", e.source.diagnostic()).finish();
        } else if constexpr (std::is_same_v<T, NoXattrs>) {
          return Diagnostic("NoXattrs").text("action", e.action).finish();
        } else if constexpr (std::is_same_v<T, InvalidXattrKey>) {
          return Diagnostic("InvalidXattrKey").text("key", e.key).finish();
        } else if constexpr (std::is_same_v<T, InvalidPathSegment>) {
          return Diagnostic("InvalidPathSegment").text("path", e.path).finish();
        } else if constexpr (std::is_same_v<T, Http>) {
          // Http wraps the failure's diagnostic in parentheses rather than braces, giving
          // Http(HttpFailure { kind: ..., ... }).
          return fmt::format("Http({})", e.source.diagnostic());
        } else {
          static_assert(std::is_same_v<T, Api>);
          return Diagnostic("Api")
              .text("message", e.message)
              .optional_text("code", e.code)
              .finish();
        }
      },
      value_);
}

}  // namespace tessavorin
