#pragma once
// A small HTTP/1.1 server on 127.0.0.1 for the Windows tests, on a port the system chooses. It
// runs on threads of the test process, answers each request from a script (status, headers,
// body, an endless body, a body dripped a byte at a time, or no answer at all), records every request it received, and is
// bounded in every direction: connections, request size, bytes sent, time held, and its own
// lifetime, after which it stops by itself. Nothing but the loopback address is ever used.

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <utility>
#include <vector>

namespace zephyl::testhost {

struct ScriptedResponse {
    int status = 200;
    std::vector<std::pair<std::string, std::string>> headers;
    std::string body;
    bool endlessBody = false; // body bytes until the client goes away (bounded)
    bool neverAnswer = false; // read the request, then hold the connection silently (bounded)
    // Above 0: the body (and with dripHeaders the status line and headers too) sent one byte
    // every dripMs, for at most kMaxHoldMs.
    int dripMs = 0;
    bool dripHeaders = false;
};

struct ReceivedRequest {
    std::string method;
    std::string target;  // path with query, as sent
    std::string headers; // the header lines as received
    std::string body;

    std::string path() const { return target.substr(0, target.find('?')); }
    // Value of the first header of that name (without regard to case), or empty.
    std::string header(const std::string& name) const;
};

class LoopbackServer {
  public:
    // Starts listening at once; check started(). Requests whose path has no script get 404.
    LoopbackServer();
    ~LoopbackServer(); // stop()
    LoopbackServer(const LoopbackServer&) = delete;
    LoopbackServer& operator=(const LoopbackServer&) = delete;

    bool started() const;
    uint16_t port() const;
    std::string baseUrl() const; // "http://127.0.0.1:<port>"

    // The answer for requests whose path (query left out) is exactly `path`; "*" for all others.
    void script(const std::string& path, ScriptedResponse response);

    std::vector<ReceivedRequest> requests() const;
    size_t requestCount() const;
    // Waits until at least `count` requests arrived, at most maxWaitMs; true when they did.
    bool waitForRequests(size_t count, int maxWaitMs) const;

    // Closes the listener, releases held connections, ends endless bodies and joins every
    // thread. Idempotent.
    void stop();

    // Bounds.
    static constexpr int kMaxConnections = 64;
    static constexpr size_t kMaxRequestBytes = 1 << 20;
    static constexpr size_t kMaxEndlessBytes = size_t(64) << 20;
    static constexpr int kMaxHoldMs = 30000;
    static constexpr int kLifetimeMs = 180000;

  private:
    struct State;
    std::shared_ptr<State> state_;
};

} // namespace zephyl::testhost
