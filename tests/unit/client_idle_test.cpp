// The idle limit of a request: no bound on the whole request, only on time without a byte
// sent or received once connected.

#include <chrono>
#include <string>

#include <gtest/gtest.h>

#include "client/api_client.hpp"
#include "client/request.hpp"
#include "tests/support/fake_service.hpp"

namespace tessavorin {
namespace {

using namespace std::chrono_literals;
using testing::FakeService;
using testing::Reply;

HttpRequest idle_get(const std::string& url, std::chrono::milliseconds idle) {
  RequestBuilder builder(Method::Get, url);
  builder.idle_timeout(idle);
  auto request = std::move(builder).build();
  EXPECT_TRUE(request.has_value());
  return std::move(*request);
}

TEST(ClientIdleLimit, BoundsOnlyTheTimeWithoutData) {
  FakeService service;
  // A body that keeps coming for several times the limit, a piece every 100 ms.
  Reply trickles;
  for (int i = 0; i < 20; ++i) trickles.chunks.emplace_back(100ms, "x");
  service.on("GET", "/trickles", trickles);
  // A reply head that comes only after several times the limit (dropped when the test ends).
  Reply late;
  late.head_delay = 20s;
  service.on("GET", "/late", late);
  // The client's own limit is shorter still: the idle limit replaces it.
  auto http = HttpClient::create(HttpClientOptions{200ms});
  ASSERT_TRUE(http);

  auto reply = (*http)->execute(idle_get(service.base_url() + "/trickles", 600ms));
  ASSERT_TRUE(reply) << reply.error().failure.text;
  auto body = reply->read_all();
  ASSERT_TRUE(body) << body.error().text;
  EXPECT_EQ(*body, std::string(20, 'x'));

  const auto start = std::chrono::steady_clock::now();
  auto silent = (*http)->execute(idle_get(service.base_url() + "/late", 600ms));
  ASSERT_FALSE(silent);
  EXPECT_LT(std::chrono::steady_clock::now() - start, 10s);
  EXPECT_TRUE(silent.error().failure.is_timeout());
  EXPECT_FALSE(silent.error().before_request);
  EXPECT_EQ(silent.error().failure.text,
            "operation timed out after 600 milliseconds with nothing sent or received");
}

}  // namespace
}  // namespace tessavorin
