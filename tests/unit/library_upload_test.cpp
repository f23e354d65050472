// The library upload against a local service: the waits between part attempts (shown through an
// injected sleeper, so nothing waits in real time), which failures are retried, the URL kept out
// of transport errors, and the per-request idle limit that lets a slow part finish.

#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "api/library/upload.hpp"
#include "client/api_client.hpp"
#include "output/error_report.hpp"
#include "tests/support/fake_clock.hpp"
#include "tests/support/fake_service.hpp"
#include "tests/unit/client_test_support.hpp"

namespace tessavorin {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;
using std::chrono::milliseconds;
using testing::FakeService;
using testing::Reply;
using ::testing::HasSubstr;
using ::testing::Not;

constexpr std::string_view kKey = "tsk_test_0123456789abcdef";
constexpr std::string_view kSecret = "X-Amz-Signature=s3cr3t";

class LibraryUpload : public ::testing::Test {
 protected:
  void SetUp() override {
    std::string pattern = (fs::temp_directory_path() / "tessavorin-upload-XXXXXX").string();
    ASSERT_NE(::mkdtemp(pattern.data()), nullptr);
    dir_ = pattern;
  }
  void TearDown() override {
    std::error_code ignored;
    fs::remove_all(dir_, ignored);
  }

  fs::path file_of(std::size_t size) const {
    fs::path path = dir_ / "data.bin";
    std::ofstream out(path, std::ios::binary);
    for (std::size_t i = 0; i < size; ++i) out.put(static_cast<char>('a' + i % 26));
    return path;
  }

  // A session of one part of `size` bytes whose URL is `url`.
  static Reply session(std::uint64_t size, const std::string& url) {
    return Reply::envelope_text(R"({"upload_id":"u1","part_items":[{"number":1,"size":)" +
                                std::to_string(size) + R"(,"upload_url":")" + url + R"("}]})");
  }

  ApiClient client(const FakeService& service, HttpClientOptions options = {}) const {
    auto built = build_api_client(service.base_url(), kKey, options);
    EXPECT_TRUE(built.has_value());
    return std::move(*built);
  }

  CoreResult<record::Json> upload(const ApiClient& api, const fs::path& path) {
    return upload_library_file(api, path, "MY_SPACE", "data.bin", {}, clock_);
  }
  // The waits between part attempts, in order.
  std::vector<milliseconds> waits() const {
    std::vector<milliseconds> out;
    for (auto d : clock_.sleeps()) out.push_back(std::chrono::duration_cast<milliseconds>(d));
    return out;
  }

  fs::path dir_;
  tessavorin::testing::FakeClock clock_;
};

TEST_F(LibraryUpload, RetriesOnlyWhatMaySucceedLater) {
  struct Case {
    std::string name;
    std::vector<int> statuses;  // the part's replies in turn; the last one repeats
    bool succeeds;
    std::vector<milliseconds> waits;
    std::size_t attempts;
    std::string message;  // of the failure
  };
  const std::vector<Case> cases = {
      {"a 429, then a 500, then stored", {429, 500, 200}, true, {500ms, 1000ms}, 3, ""},
      {"always 503: three waits, none after the last attempt",
       {503},
       false,
       {500ms, 1000ms, 2000ms},
       4,
       "part 1 of 1 for {path} failed after 4 attempt(s)"},
      {"a 404 is final at once", {404}, false, {}, 1,
       "pre-signed URL for part 1 of {path} was refused (HTTP 404); upload sessions are "
       "short-lived \u2014 re-run the upload"},
      {"a 3xx without a place to go is final too", {304}, false, {}, 1,
       "pre-signed URL for part 1 of {path} was refused (HTTP 304); upload sessions are "
       "short-lived \u2014 re-run the upload"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    clock_ = {};
    FakeService service;
    service.on("POST", "/api/v1/drives/items/upload",
               session(3, service.base_url() + "/part?" + std::string(kSecret)));
    for (int status : c.statuses) {
      Reply reply;
      reply.status = status;
      service.on("PUT", "/part", reply);
    }
    service.on("POST", "/api/v1/drives/items",
               Reply::envelope_text(R"({"uri":"u","item_id":"i","name":"data.bin"})"));
    const fs::path path = file_of(3);
    auto result = upload(client(service), path);
    EXPECT_EQ(result.has_value(), c.succeeds);
    if (!result) {
      std::string message = c.message;
      message.replace(message.find("{path}"), 6, path.string());
      EXPECT_EQ(result.error().message(), message);
    }
    EXPECT_EQ(waits(), c.waits);
    std::size_t puts = 0;
    for (const auto& request : service.requests()) puts += request.method == "PUT";
    EXPECT_EQ(puts, c.attempts);
  }
}

TEST_F(LibraryUpload, TransportFailuresAreRetriedWithoutTheUrl) {
  FakeService service;
  // Storage that cannot be reached: the URL names a port where nothing listens.
  const std::string url = "http://127.0.0.1:" + std::to_string(testing::closed_port()) +
                          "/part?" + std::string(kSecret);
  service.on("POST", "/api/v1/drives/items/upload", session(5, url));
  auto result = upload(client(service), file_of(5));
  ASSERT_FALSE(result);
  const auto* failed = result.error().get<core_error::PartUpload>();
  ASSERT_NE(failed, nullptr) << result.error().message();
  EXPECT_EQ(failed->attempts, 4u);
  EXPECT_EQ(waits(), (std::vector<milliseconds>{500ms, 1000ms, 2000ms}));
  const auto* transport = std::get_if<StorageError::Transport>(&failed->source.value);
  ASSERT_NE(transport, nullptr);
  EXPECT_THAT(transport->source.text, HasSubstr("127.0.0.1"));
  EXPECT_THAT(transport->source.text, Not(HasSubstr("s3cr3t")));
  EXPECT_THAT(transport->source.text, Not(HasSubstr("/part")));
}

// A part whose connection closes without a reply on every attempt: the report names the part
// and then the last failure once, though the transport error quotes it in its own text too.
TEST_F(LibraryUpload, APartLostOnEveryAttemptIsReportedOnce) {
  FakeService service;
  service.on("POST", "/api/v1/drives/items/upload",
             session(3, service.base_url() + "/part?" + std::string(kSecret)));
  Reply dropped;
  dropped.drop = true;
  service.on("PUT", "/part", dropped);
  const fs::path path = file_of(3);
  auto result = upload(client(service), path);
  ASSERT_FALSE(result);
  EXPECT_EQ(waits(), (std::vector<milliseconds>{500ms, 1000ms, 2000ms}));
  const std::string report = format_error_report(
      Error(std::move(result).error()).context("upload file to library"));
  EXPECT_EQ(report, "Error: upload file to library\n\nCaused by:\n"
                    "    0: part 1 of 1 for " + path.string() + " failed after 4 attempt(s)\n"
                    "    1: Empty reply from server\n");
}

TEST_F(LibraryUpload, NothingButTheFileIsRead) {
  // A FIFO put where the file was would block an open for reading; it is refused unopened.
  const fs::path fifo = dir_ / "pipe";
  ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
  FakeService service;
  auto result = upload(client(service), fifo);
  ASSERT_FALSE(result);
  EXPECT_EQ(result.error().message(),
            fifo.string() + " is not a regular file; only regular files can be uploaded");
  EXPECT_TRUE(service.requests().empty());
}

TEST_F(LibraryUpload, ASlowButSteadyPartOutlastsTheClientLimit) {
  // Storage takes the part in small pieces for several times the client's limit; bytes keep
  // moving, so the part is stored. The slow stretch is far larger than the socket buffers on
  // both sides can hold, so the client really waits on the reader; the rest is read at once,
  // so that the end of the part does not sit in those buffers longer than the limit.
  constexpr std::size_t kPartSize = 16 * 1024 * 1024;
  FakeService service;
  service.on("POST", "/api/v1/drives/items/upload",
             session(kPartSize, service.base_url() + "/part?" + std::string(kSecret)));
  Reply slow;
  slow.headers.emplace_back("ETag", "\"slow\"");
  slow.read_piece = 64 * 1024;
  slow.read_pause = 16ms;  // at most 4 MiB/s: 3 s or more for three quarters of the part
  slow.read_paced = kPartSize / 4 * 3;
  service.on("PUT", "/part", slow);
  service.on("POST", "/api/v1/drives/items",
             Reply::envelope_text(R"({"uri":"u","item_id":"i","name":"data.bin"})"));
  const auto start = std::chrono::steady_clock::now();
  auto result = upload(client(service, HttpClientOptions{2s}), file_of(kPartSize));
  const auto took = std::chrono::steady_clock::now() - start;
  ASSERT_TRUE(result) << result.error().diagnostic();
  EXPECT_GT(took, 2500ms);  // past the limit, or the test shows nothing
  EXPECT_TRUE(clock_.sleeps().empty());
  const auto requests = service.requests();
  ASSERT_EQ(requests.size(), 3u);
  EXPECT_EQ(requests[1].body.size(), kPartSize);
  EXPECT_THAT(requests[2].body, HasSubstr(R"("etag":"slow")"));
}

TEST_F(LibraryUpload, StorageThatGoesQuietTimesOut) {
  FakeService service;
  service.on("POST", "/api/v1/drives/items/upload",
             session(4, service.base_url() + "/part?" + std::string(kSecret)));
  Reply silent;
  silent.head_delay = 20s;  // takes the bytes, then says nothing (dropped when the test ends)
  service.on("PUT", "/part", silent);
  const auto start = std::chrono::steady_clock::now();
  auto result = upload(client(service, HttpClientOptions{300ms}), file_of(4));
  ASSERT_FALSE(result);
  EXPECT_LT(std::chrono::steady_clock::now() - start, 10s);
  const auto* failed = result.error().get<core_error::PartUpload>();
  ASSERT_NE(failed, nullptr) << result.error().message();
  const auto* transport = std::get_if<StorageError::Transport>(&failed->source.value);
  ASSERT_NE(transport, nullptr);
  EXPECT_TRUE(transport->source.is_timeout());
  EXPECT_EQ(transport->source.text,
            "operation timed out after 300 milliseconds with nothing sent or received");
}

}  // namespace
}  // namespace tessavorin
