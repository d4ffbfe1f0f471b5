#pragma once
// The HTTP client seam: one request at a time (GET or POST) with time-outs, an overall deadline
// and a cancel flag, a bound on the body it accepts, and the status code and error of the answer. Windows implements it with WinHTTP
// (system default proxy, certificates always validated); the native build has no network and
// answers every request with an error, and tests install their own.

#include <atomic>
#include <chrono>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace zephyl {

struct HttpTimeouts {
    int resolveMs = 2000;
    int connectMs = 2000;
    int sendMs = 2000;
    int receiveMs = 2000; // also bounds the wait for the response headers
};

struct HttpRequest {
    std::string method = "GET";
    std::string url; // ASCII: http:// or https://, host, optional port, path with query
    std::string userAgent;
    std::vector<std::pair<std::string, std::string>> headers; // extra request headers
    std::string body;                                         // sent as is (POST)
    HttpTimeouts timeouts;
    bool refresh = false; // ask caches on the way to fetch afresh
    // The whole request, from name resolution to the last body byte, ends by this time (every
    // wait is shortened to the time left); the clock's largest value sets no deadline.
    std::chrono::steady_clock::time_point deadline = std::chrono::steady_clock::time_point::max();
    // Read between waits; once true the request ends as cancelled. Null: never cancelled. The
    // flag must outlive the request.
    const std::atomic<bool>* cancel = nullptr;
};

enum class HttpError {
    None,
    BadUrl,      // the URL cannot be split into scheme, host, port and path
    Network,     // name resolution, connection, TLS (an untrusted certificate included), time-out
    TooLarge,    // the body passed the caller's bound; reading stopped there
    SinkRefused, // the body consumer asked to stop (a write failed)
    TimedOut,    // the request's overall deadline passed
    Cancelled,   // the request's cancel flag was raised
};

struct HttpResponse {
    HttpError error = HttpError::None;
    uint32_t systemError = 0; // the platform's error code for Network, else 0
    int status = 0;           // 0 when no response arrived
    std::string body;         // collected by the text helpers; empty for streamed requests

    bool ok200() const { return error == HttpError::None && status == 200; }
};

// Receives the body in pieces as they arrive; false stops the transfer (SinkRefused).
using BodySink = std::function<bool(const char* data, size_t size)>;

class HttpClient {
  public:
    virtual ~HttpClient() = default;
    // Sends the request and streams the response body to `sink` in pieces of at most
    // maxPieceBytes; stops with TooLarge once more than maxBodyBytes arrived. The response's
    // body member stays empty. Blocks up to the time-outs; any thread.
    virtual HttpResponse send(const HttpRequest& request, const BodySink& sink, size_t maxPieceBytes,
                              size_t maxBodyBytes) = 0;
};

// The request with its body collected as text, at most maxBodyBytes (beyond that: TooLarge and
// an empty body). Any thread.
HttpResponse sendForText(HttpClient& client, const HttpRequest& request, size_t maxBodyBytes);

// Why a request must stop before its next wait: Cancelled, TimedOut, or None to go on. Any thread.
HttpError requestInterruption(const HttpRequest& request);
// A wait of at most `waitMs`, shortened to the time left before the request's deadline (at
// least 1 ms, so that a wait never means "forever"). Any thread.
int boundedWaitMs(const HttpRequest& request, int waitMs);

// Whether a URL may be fetched at all: https always, plain http only in developer mode (a
// local test server), anything else never. The scheme is matched without regard to case.
bool transportAllowed(std::string_view url, bool developerMode);

// The process-wide client: the installed one, else the platform's own. Install only while no
// other thread uses it (module load, test set-up); returns what was installed before.
HttpClient& httpClient();
HttpClient* installHttpClient(HttpClient* client);
HttpClient& platformHttpClient();

} // namespace zephyl
