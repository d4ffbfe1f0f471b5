// The WinHTTP client against the loopback server: status and body, the body bound against an
// endless body, a server that never answers, one that drips against the deadline and the
// cancel, POST with headers and body, the refusal of an HTTPS request to a server that does not
// speak TLS, and of one to a TLS server on 127.0.0.1 whose certificate no authority vouches for.
#include "loopback_server.h"
#include "services/http_client.h"

#include <cstdio>

#define WIN32_LEAN_AND_MEAN
#include <windows.h>
#include <winhttp.h>
#include <winsock2.h>

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cstdlib>
#include <string>
#include <thread>

namespace zephyl::testhost {
namespace {

// One timeoutMs fills all four limits, so a test that expects a failure can shorten them together.
HttpRequest get(const std::string& url, int timeoutMs = 2000) {
    HttpRequest request;
    request.url = url;
    request.userAgent = "OrvaneAudioSuite/1.0";
    request.timeouts = {timeoutMs, timeoutMs, timeoutMs, timeoutMs};
    request.refresh = true;
    return request;
}

// Each test gets its own server with no scripts, and the member's destructor stops it and joins
// its threads. The fatal assertion in SetUp keeps a test body from running without a listener.
class HttpClientTest : public testing::Test {
  protected:
    void SetUp() override { ASSERT_TRUE(server.started()); }
    LoopbackServer server;
};

TEST_F(HttpClientTest, StatusBodyAndRequestLineAsSent) {
    server.script("/m.json", {200, {}, "{\"a\":1}"});
    server.script("/gone", {404, {}, "missing"});
    // The server leaves the query out when it looks up a script, so "/m.json" answers here while
    // the recorded target still holds "?t=17".
    HttpResponse ok = sendForText(platformHttpClient(), get(server.baseUrl() + "/m.json?t=17"), 1 << 20);
    EXPECT_TRUE(ok.ok200());
    EXPECT_EQ(ok.body, "{\"a\":1}");
    HttpResponse missing = sendForText(platformHttpClient(), get(server.baseUrl() + "/gone"), 1 << 20);
    // A 404 is a completed exchange: the error stays None and only the status tells it from a
    // success.
    EXPECT_EQ(missing.error, HttpError::None);
    EXPECT_EQ(missing.status, 404);
    EXPECT_FALSE(missing.ok200());

    const auto requests = server.requests();
    ASSERT_EQ(requests.size(), 2u);
    EXPECT_EQ(requests[0].method, "GET");
    EXPECT_EQ(requests[0].target, "/m.json?t=17");
    EXPECT_EQ(requests[0].header("User-Agent"), "OrvaneAudioSuite/1.0");
    // Either header is enough; the joined text is empty only when neither has a value.
    EXPECT_NE(requests[0].header("Cache-Control") + requests[0].header("Pragma"), "") << requests[0].headers;
}

TEST_F(HttpClientTest, EndlessBodyStopsAtTheBound) {
    ScriptedResponse endless;
    endless.endlessBody = true;
    server.script("*", endless);
    // The bound is 1 MiB while the server sends up to 64 MiB, so the client has to give up in the
    // middle; the part it already read must not be handed out.
    HttpResponse r = sendForText(platformHttpClient(), get(server.baseUrl() + "/m.json"), 1 << 20);
    EXPECT_EQ(r.error, HttpError::TooLarge);
    EXPECT_TRUE(r.body.empty());
}

TEST_F(HttpClientTest, SilentServerEndsAsNetworkError) {
    ScriptedResponse silent;
    silent.neverAnswer = true;
    server.script("*", silent);
    // The 500 ms limits run out long before the server's hold of 30000 ms. The single recorded
    // request shows that the server was reached and that the client did not try again.
    HttpResponse r = sendForText(platformHttpClient(), get(server.baseUrl() + "/m.json", 500), 1 << 20);
    EXPECT_EQ(r.error, HttpError::Network);
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(server.requestCount(), 1u);
}

// A server that drips its body one byte every 1.5 s never lets a single wait time out: only the
// overall deadline ends the request, and a raised cancel flag ends it within one wait. (Headers
// dripped as slowly are not cut short under wine: the synchronous wait for them ends only when
// the server lets go; the update flow gives up on such a worker by itself.)
TEST_F(HttpClientTest, DrippingServerEndsAtTheDeadlineOrOnCancel) {
    using Clock = std::chrono::steady_clock;
    ScriptedResponse body{200, {}, std::string(4000, 'x')};
    body.dripMs = 1500;
    const struct {
        const char* name;
        ScriptedResponse response;
        bool cancel;
        HttpError error;
    } cases[] = {
        {"body drips", body, false, HttpError::TimedOut},
        {"body drips, cancelled", body, true, HttpError::Cancelled},
    };
    for (const auto& c : cases) {
        server.script("/slow", c.response);
        std::atomic<bool> cancel{false};
        HttpRequest request = get(server.baseUrl() + "/slow");
        const Clock::time_point start = Clock::now();
        request.deadline = start + std::chrono::milliseconds(c.cancel ? 60000 : 4000);
        request.cancel = &cancel;
        std::thread canceller([&] {
            if (!c.cancel) return;
            std::this_thread::sleep_for(std::chrono::milliseconds(3000));
            cancel.store(true);
        });
        const HttpResponse r = sendForText(platformHttpClient(), request, 1 << 20);
        const auto tookMs = std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - start).count();
        canceller.join();
        EXPECT_EQ(r.error, c.error) << c.name << " (system error " << r.systemError << ")";
        EXPECT_TRUE(r.body.empty()) << c.name;
        // The bound passes at 3 or 4 s; the wait then running ends within its own 2 s.
        EXPECT_GE(tookMs, 2900) << c.name;
        EXPECT_LT(tookMs, 6500) << c.name;
    }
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
    // A client that fell back to plain HTTP would get status 200 and the body "plain", and so fail
    // both expectations below.
    server.script("*", {200, {}, "plain"});
    const std::string https = "https://127.0.0.1:" + std::to_string(server.port()) + "/m.json";
    HttpResponse r = sendForText(platformHttpClient(), get(https, 1000), 1 << 20);
    EXPECT_EQ(r.error, HttpError::Network);
    EXPECT_TRUE(r.body.empty());
}

// Winsock for the duration of a probe on 127.0.0.1.
class LoopbackSocket {
  public:
    // Winsock counts startups, so this one pairs with the WSACleanup in the destructor. address is
    // zeroed before this body runs, so its port is 0 until a caller sets it.
    LoopbackSocket() {
        WSADATA data;
        WSAStartup(MAKEWORD(2, 2), &data);
        socket_ = socket(AF_INET, SOCK_STREAM, IPPROTO_TCP);
        address.sin_family = AF_INET;
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    }
    ~LoopbackSocket() {
        closesocket(socket_);
        WSACleanup();
    }
    sockaddr* raw() { return reinterpret_cast<sockaddr*>(&address); }
    SOCKET socket_;
    sockaddr_in address{};
};

// A port on 127.0.0.1 that the system just handed out and that is free again.
int freeLoopbackPort() {
    LoopbackSocket probe;
    int size = sizeof(probe.address);
    // Port 0 asks the system for a free one, and getsockname writes the choice back into address.
    // The return value is computed before probe closes its socket.
    bind(probe.socket_, probe.raw(), size);
    getsockname(probe.socket_, probe.raw(), &size);
    return ntohs(probe.address.sin_port);
}

bool acceptsConnections(int port) {
    LoopbackSocket probe;
    probe.address.sin_port = htons(static_cast<u_short>(port));
    return connect(probe.socket_, probe.raw(), sizeof(probe.address)) == 0;
}

// A TLS server on 127.0.0.1 with the self-signed test certificate: the system's openssl, started
// through wine's support for host programs, bounded by a time-out and a number of connections.
TEST(HttpClientTls, UntrustedCertificateIsAFailedFetch) {
    const char* signing = std::getenv("ZEPHYL_SIGNING_DIR");
    // The test needs both the certificate directory and the host's openssl; without either it is
    // skipped, not failed.
    if (!signing || GetFileAttributesA("Z:\\usr\\bin\\openssl") == INVALID_FILE_ATTRIBUTES)
        GTEST_SKIP() << "no openssl on the host side";
    const int port = freeLoopbackPort();
    std::string command =
        std::string("Z:\\usr\\bin\\timeout 30 /usr/bin/openssl s_server -quiet -naccept 3 ") +
        "-accept 127.0.0.1:" + std::to_string(port) + " -cert " + signing + "/publisher.crt -key " + signing +
        "/publisher.key -www";
    STARTUPINFOA startup{};
    startup.cb = sizeof(startup);
    PROCESS_INFORMATION process{};
    ASSERT_TRUE(CreateProcessA("Z:\\usr\\bin\\timeout", command.data(), nullptr, nullptr, FALSE, 0, nullptr,
                               nullptr, &startup, &process));
    // Closing the handles does not end the server, which exits through the 30 second time-out or
    // after its three connections.
    CloseHandle(process.hThread);
    CloseHandle(process.hProcess);
    bool up = false;
    // Up to 200 tries with 25 ms before each give it at least 5 s to start. The probe that
    // succeeds uses up one of the three connections, leaving two for the fetch.
    for (int i = 0; i < 200 && !up; ++i) {
        Sleep(25);
        up = acceptsConnections(port);
    }
    ASSERT_TRUE(up) << "the TLS server did not start";

    HttpResponse r = sendForText(platformHttpClient(),
                                 get("https://127.0.0.1:" + std::to_string(port) + "/m.json", 2000), 1 << 20);
    EXPECT_EQ(r.error, HttpError::Network);
    EXPECT_EQ(r.status, 0);
    EXPECT_TRUE(r.body.empty());
    // A certificate failure, not a refused connection.
    EXPECT_NE(r.systemError, static_cast<uint32_t>(ERROR_WINHTTP_CANNOT_CONNECT));
    // A stalled handshake could also end as a network error with status 0 and no body, so a
    // time-out is ruled out separately.
    EXPECT_NE(r.systemError, static_cast<uint32_t>(ERROR_WINHTTP_TIMEOUT));
    std::printf("untrusted TLS server answered with WinHTTP error %u\n", r.systemError);
}

} // namespace
} // namespace zephyl::testhost
