#pragma once
// The one error enumeration of the service library. Every failure of configuration, request
// paths, transport, API replies, uploads and skill packages is one of these variants.

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

namespace tessavorin {

// A text in its debug form: in double quotes, with quotes, backslashes and control characters
// escaped and bytes that are not UTF-8 written as \x{..}.
std::string debug_quote(std::string_view text);
// A text that came from outside (the service, mostly) made safe to write to a terminal: C0
// controls other than LF and TAB, DEL, C1 controls and bytes that are not UTF-8 escaped as in
// debug_quote; everything else, quotes and backslashes included, left as it is.
std::string escape_controls(std::string_view text);

// The standard reason phrase of an HTTP status code ("Forbidden" for 403), or nothing for a
// code without one.
std::optional<std::string_view> http_reason_phrase(std::uint16_t status);

// An operating-system I/O failure: errno and its text.
struct OsError {
  int code = 0;
  std::string text;  // strerror-style text, e.g. "No such file or directory"

  static OsError from_errno(int err);
  // True for the errno values that mean "timed out".
  bool timed_out() const;
  std::string diagnostic() const;
};

// A failure of the HTTP client (libcurl) below the service library.
struct HttpFailure {
  enum class Kind {
    Timeout,  // the request, connect or a read timed out
    Connect,  // name resolution, TCP connect or TLS set-up failed
    Other,
  };
  Kind kind = Kind::Other;
  std::string text;                 // the client's own text of the error
  std::optional<OsError> os_error;  // an operating-system cause, when the client names one

  // A timeout of the client itself, or an operating-system "timed out" below it.
  bool is_timeout() const;
  std::string diagnostic() const;
};

namespace core_error {
struct HomeDir {};
struct Io {
  std::string action;
  std::filesystem::path path;
  OsError source;
};
struct Toml {
  std::filesystem::path path;
  std::string source;  // the TOML reader's or writer's message
};
struct NotLoggedIn {};
struct UnknownProfile {
  std::string name;
};
struct MissingApiKey {
  std::string name;
};
struct UnsupportedLoginMethod {
  std::string name;
  std::string method;
};
struct InvalidBaseUrl {
  std::string url;
  std::optional<std::string> origin;
  std::string reason;
};
struct FactListWithoutOwner {};
struct TooManyFactOwners {
  std::uint64_t count = 0;
  std::uint64_t max = 0;
};
struct EmptyUpload {
  std::filesystem::path path;
};
// A directory, FIFO, device or socket named as the file to upload.
struct UploadNotRegularFile {
  std::filesystem::path path;
};
struct UploadPlan {
  std::filesystem::path path;
  std::string reason;
};
struct UploadSizeChanged {
  std::filesystem::path path;
  std::uint64_t expected = 0;
  std::uint64_t actual = 0;
};
struct UploadUrlRefused {
  std::filesystem::path path;
  std::uint32_t number = 0;
  std::uint16_t status = 0;
};
}  // namespace core_error

// The error of one object-storage request of a multipart upload.
struct StorageError {
  struct Status {
    std::uint16_t status = 0;
    std::string body;
  };
  struct Transport {
    HttpFailure source;
  };
  std::variant<Status, Transport> value;

  std::string message() const;
  std::optional<std::string> cause() const;
  std::string diagnostic() const;
};

namespace core_error {
struct PartUpload {
  std::filesystem::path path;
  std::uint32_t number = 0;
  std::uint32_t total = 0;
  std::uint32_t attempts = 0;
  StorageError source;
};
struct InvalidSkillPackage {
  std::filesystem::path path;
  std::string reason;
};
struct StorageUploadRefused {
  std::uint16_t status = 0;
  std::string body;
};
struct StorageTransport {
  HttpFailure source;
};
struct NoXattrs {
  std::string action;
};
struct InvalidXattrKey {
  std::string key;
};
struct InvalidPathSegment {
  std::string path;
};
struct Http {
  HttpFailure source;
};
struct Api {
  std::string message;
  std::optional<std::string> code;
};
}  // namespace core_error

class CoreError {
 public:
  using Variant =
      std::variant<core_error::HomeDir, core_error::Io, core_error::Toml, core_error::NotLoggedIn,
                   core_error::UnknownProfile, core_error::MissingApiKey,
                   core_error::UnsupportedLoginMethod, core_error::InvalidBaseUrl,
                   core_error::FactListWithoutOwner, core_error::TooManyFactOwners,
                   core_error::EmptyUpload, core_error::UploadPlan, core_error::UploadSizeChanged,
                   core_error::UploadNotRegularFile,
                   core_error::UploadUrlRefused, core_error::PartUpload,
                   core_error::InvalidSkillPackage, core_error::StorageUploadRefused,
                   core_error::StorageTransport, core_error::NoXattrs, core_error::InvalidXattrKey,
                   core_error::InvalidPathSegment, core_error::Http, core_error::Api>;

  template <class V>
    requires std::is_constructible_v<Variant, V&&>
  CoreError(V&& v) : value_(std::forward<V>(v)) {}  // NOLINT: implicit by design

  const Variant& value() const { return value_; }
  template <class V>
  const V* get() const {
    return std::get_if<V>(&value_);
  }
  // The service's error code when this is an `Api` error that carries one.
  const std::optional<std::string>* api_code() const;

  // The one-line (or, for a few variants, multi-line) message.
  std::string message() const;
  // The messages of the causes, outermost first (empty when the variant has no cause).
  std::vector<std::string> causes() const;
  // Variant name and fields, for debugging output.
  std::string diagnostic() const;

 private:
  Variant value_;
};

}  // namespace tessavorin
