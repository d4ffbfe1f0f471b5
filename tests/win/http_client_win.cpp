// The WinHTTP client against the loopback server: status and body, the body bound against an
// endless body, a server that never answers, POST with headers and body, and the refusal of an
// HTTPS request to a server that does not speak TLS.
#include "loopback_server.h"
#include "services/http_client.h"

#include <gtest/gtest.h>

namespace zephyl::testhost {
namespace {

HttpRequest get(const std::string& url, int timeoutMs = 2000) {
    HttpRequest request;
    request.url = url;
    request.userAgent = "OrvaneAudioSuite/1.0";
    request.timeouts = {timeoutMs, timeoutMs, timeoutMs, timeoutMs};
    request.refresh = true;
    return request;
}

class HttpClientTest : public testing::Test {
  protected:
    void SetUp() override { ASSERT_TRUE(server.started()); }
    LoopbackServer server;
};

TEST_F(HttpClientTest, StatusBodyAndRequestLineAsSent) {
    server.script("/m.json", {200, {}, "{\"a\":1}"});
    server.script("/gone", {404, {}, "missing"});
    HttpResponse ok = sendForText(platformHttpClient(), get(server.baseUrl() + "/m.json?t=17"), 1 << 20);
    EXPECT_TRUE(ok.ok200());
    EXPECT_EQ(ok.body, "{\"a\":1}");
    HttpResponse missing = sendForText(platformHttpClient(), get(server.baseUrl() + "/gone"), 1 << 20);
    EXPECT_EQ(missing.error, HttpError::None);
    EXPECT_EQ(missing.status, 404);
    EXPECT_FALSE(missing.ok200());

    const auto requests = server.requests();
    ASSERT_EQ(requests.size(), 2u);
    EXPECT_EQ(requests[0].method, "GET");
    EXPECT_EQ(requests[0].target, "/m.json?t=17");
    EXPECT_EQ(requests[0].header("User-Agent"), "OrvaneAudioSuite/1.0");
    EXPECT_NE(requests[0].header("Cache-Control") + requests[0].header("Pragma"), "") << requests[0].headers;
}

TEST_F(HttpClientTest, EndlessBodyStopsAtTheBound) {
    ScriptedResponse endless;
    endless.endlessBody = true;
    server.script("*", endless);
    HttpResponse r = sendForText(platformHttpClient(), get(server.baseUrl() + "/m.json"), 1 << 20);
    EXPECT_EQ(r.error, HttpError::TooLarge);
    EXPECT_TRUE(r.body.empty());
}

TEST_F(HttpClientTest, SilentServerEndsAsNetworkError) {
    ScriptedResponse silent;
    silent.neverAnswer = true;
    server.script("*", silent);
    HttpResponse r = sendForText(platformHttpClient(), get(server.baseUrl() + "/m.json", 500), 1 << 20);
    EXPECT_EQ(r.error, HttpError::Network);
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(server.requestCount(), 1u);
}

TEST_F(HttpClientTest, PostCarriesHeadersAndBody) {
    server.script("/relay", {201, {}, "stored"});
    HttpRequest post = get(server.baseUrl() + "/relay");
    post.method = "POST";
    post.headers = {{"Content-Type", "application/json"}, {"X-Relay-Key", "k1"}};
    post.body = "{\"id\":\"20261221_083000\"}";
    HttpResponse r = sendForText(platformHttpClient(), post, 4096);
    EXPECT_EQ(r.status, 201);
    EXPECT_EQ(r.body, "stored");
    const auto requests = server.requests();
    ASSERT_EQ(requests.size(), 1u);
    EXPECT_EQ(requests[0].method, "POST");
    EXPECT_EQ(requests[0].header("Content-Type"), "application/json");
    EXPECT_EQ(requests[0].header("X-Relay-Key"), "k1");
    EXPECT_EQ(requests[0].body, post.body);
}

TEST_F(HttpClientTest, BadUrlsAndTlsWithoutAValidPeerFail) {
    EXPECT_EQ(sendForText(platformHttpClient(), get("not a url"), 100).error, HttpError::BadUrl);
    EXPECT_EQ(sendForText(platformHttpClient(), get("ftp://127.0.0.1/x"), 100).error, HttpError::BadUrl);
    server.script("*", {200, {}, "plain"});
    const std::string https = "https://127.0.0.1:" + std::to_string(server.port()) + "/m.json";
    HttpResponse r = sendForText(platformHttpClient(), get(https, 1000), 1 << 20);
    EXPECT_EQ(r.error, HttpError::Network);
    EXPECT_TRUE(r.body.empty());
}

} // namespace
} // namespace zephyl::testhost
