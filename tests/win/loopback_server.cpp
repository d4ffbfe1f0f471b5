#include "loopback_server.h"

#include <winsock2.h>
#include <ws2tcpip.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <map>
#include <mutex>
#include <thread>

namespace zephyl::testhost {

namespace {

using Clock = std::chrono::steady_clock;

// Loops because send may take part of the data. Pieces are capped at 65536 bytes, which keeps the
// cast to int in range. On false, some bytes may already have gone out.
bool sendAll(SOCKET s, const char* data, size_t size) {
    while (size > 0) {
        const int n = send(s, data, static_cast<int>(std::min<size_t>(size, 1 << 16)), 0);
        if (n <= 0) return false;
        data += n;
        size -= static_cast<size_t>(n);
    }
    return true;
}

std::string lower(std::string s) {
    for (char& c : s)
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    return s;
}

const char* reasonFor(int status) {
    switch (status) {
    case 200:
        return "OK";
    case 404:
        return "Not Found";
    case 500:
        return "Internal Server Error";
    default:
        return "Status";
    }
}

} // namespace

// Names compare without regard to ASCII case, and the colon is part of the match, so "Content"
// does not find "Content-Type: x". The first matching line wins and leading spaces are dropped. A
// missing header and an empty one both give an empty string.
std::string ReceivedRequest::header(const std::string& name) const {
    const std::string wanted = lower(name) + ":";
    size_t at = 0;
    while (at < headers.size()) {
        size_t end = headers.find("\r\n", at);
        // The stored header text ends before the final CRLF, so the last line has no terminator;
        // `at` then moves past the end and the loop stops.
        if (end == std::string::npos) end = headers.size();
        const std::string line = headers.substr(at, end - at);
        if (lower(line).rfind(wanted, 0) == 0) {
            std::string value = line.substr(wanted.size());
            value.erase(0, value.find_first_not_of(' '));
            return value;
        }
        at = end + 2;
    }
    return {};
}

struct LoopbackServer::State {
    SOCKET listener = INVALID_SOCKET;
    uint16_t port = 0;
    bool winsock = false;
    // Atomic because the accept loop and the endless body read it without taking the lock.
    std::atomic<bool> stopping{false};
    Clock::time_point startedAt = Clock::now();

    mutable std::mutex lock;
    mutable std::condition_variable changed;
    std::map<std::string, ScriptedResponse> scripts;
    std::vector<ReceivedRequest> received;
    std::vector<std::thread> workers;
    // Holds accepted sockets, finished ones included, until stop() closes them.
    std::vector<SOCKET> open;
    std::thread acceptor;

    // An exact path wins over "*", and without either the answer is a 404. Returning a copy lets
    // the worker send it unlocked while a test replaces the script.
    ScriptedResponse responseFor(const std::string& path) {
        std::lock_guard<std::mutex> hold(lock);
        auto it = scripts.find(path);
        if (it != scripts.end()) return it->second;
        it = scripts.find("*");
        if (it != scripts.end()) return it->second;
        ScriptedResponse missing;
        missing.status = 404;
        missing.body = "not found";
        return missing;
    }

    // Reads one request; false when the client sent nothing usable.
    bool readRequest(SOCKET s, ReceivedRequest& request) {
        std::string data;
        char buffer[4096];
        size_t headerEnd = std::string::npos;
        while ((headerEnd = data.find("\r\n\r\n")) == std::string::npos) {
            // Checked before another read, so the data can pass the limit by at most one buffer of
            // 4096 bytes.
            if (data.size() > kMaxRequestBytes) return false;
            const int n = recv(s, buffer, sizeof(buffer), 0);
            if (n <= 0) return false;
            data.append(buffer, static_cast<size_t>(n));
        }
        const size_t lineEnd = data.find("\r\n");
        const std::string line = data.substr(0, lineEnd);
        const size_t sp1 = line.find(' ');
        // For "GET /m.json?t=17 HTTP/1.1" the spaces are at 3 and 16, which gives a 12-character
        // target with its query. With no space at all, sp1 + 1 wraps to 0 and this search fails
        // too, so one check covers both.
        const size_t sp2 = line.find(' ', sp1 + 1);
        if (sp1 == std::string::npos || sp2 == std::string::npos) return false;
        request.method = line.substr(0, sp1);
        request.target = line.substr(sp1 + 1, sp2 - sp1 - 1);
        request.headers = data.substr(lineEnd + 2, headerEnd - lineEnd - 2);
        size_t length = 0;
        const std::string lengthText = request.header("Content-Length");
        if (!lengthText.empty()) length = std::min<size_t>(std::stoul(lengthText), kMaxRequestBytes);
        // The read that completed the headers may already have brought part of the body. If the
        // client stops sending early, the request is still accepted with the shorter body.
        request.body = data.substr(headerEnd + 4);
        while (request.body.size() < length) {
            const int n = recv(s, buffer, sizeof(buffer), 0);
            if (n <= 0) break;
            request.body.append(buffer, static_cast<size_t>(n));
        }
        if (request.body.size() > length) request.body.resize(length);
        return true;
    }

    void serve(SOCKET s) {
        // Every blocking call on the connection is bounded, so stop() can always join.
        const DWORD waitMs = 5000;
        setsockopt(s, SOL_SOCKET, SO_RCVTIMEO, reinterpret_cast<const char*>(&waitMs), sizeof(waitMs));
        setsockopt(s, SOL_SOCKET, SO_SNDTIMEO, reinterpret_cast<const char*>(&waitMs), sizeof(waitMs));
        ReceivedRequest request;
        if (!readRequest(s, request)) return;
        const ScriptedResponse response = responseFor(request.path());
        {
            std::lock_guard<std::mutex> hold(lock);
            received.push_back(request);
        }
        changed.notify_all();

        if (response.neverAnswer) {
            std::unique_lock<std::mutex> hold(lock);
            // New requests notify the same condition variable, so the predicate keeps them from
            // ending the hold. When it does end, the client sees the connection finish without a
            // single byte of answer.
            changed.wait_for(hold, std::chrono::milliseconds(kMaxHoldMs), [this] { return stopping.load(); });
            return;
        }
        std::string head =
            "HTTP/1.1 " + std::to_string(response.status) + " " + reasonFor(response.status) + "\r\n";
        // Without a length the client has to read until the connection ends, so it cannot reject
        // the body by its announced size.
        if (!response.endlessBody) head += "Content-Length: " + std::to_string(response.body.size()) + "\r\n";
        head += "Connection: close\r\n";
        for (const auto& [name, value] : response.headers)
            head += name + ": " + value + "\r\n";
        head += "\r\n";
        // Dripping takes precedence over an endless body. With dripHeaders the head joins the slow
        // text; otherwise it is sent in one go and just the body drips.
        if (response.dripMs > 0) {
            drip(s, response.dripHeaders ? head + response.body : response.body,
                 response.dripHeaders ? nullptr : &head, response.dripMs);
            return;
        }
        if (!sendAll(s, head.data(), head.size())) return;
        if (!response.endlessBody) {
            sendAll(s, response.body.data(), response.body.size());
            return;
        }
        const std::string piece(1 << 16, '{');
        for (size_t sent = 0; sent < kMaxEndlessBytes && !stopping.load(); sent += piece.size())
            if (!sendAll(s, piece.data(), piece.size())) return;
    }

    // `head` at once (unless null), then `text` one byte every dripMs, until the client goes,
    // the server stops or the hold bound passes.
    void drip(SOCKET s, const std::string& text, const std::string* head, int dripMs) {
        if (head && !sendAll(s, head->data(), head->size())) return;
        const auto until = Clock::now() + std::chrono::milliseconds(kMaxHoldMs);
        for (char c : text) {
            std::unique_lock<std::mutex> hold(lock);
            // The wait is both the pause between bytes and the way stop() interrupts it. A
            // 4000-byte body at 1500 ms per byte would need 6000 seconds, hence the time bound as
            // well.
            if (changed.wait_for(hold, std::chrono::milliseconds(dripMs), [this] { return stopping.load(); }) ||
                Clock::now() > until)
                return;
            // Released before sending, so a slow client does not block the other threads that need
            // the lock.
            hold.unlock();
            if (!sendAll(s, &c, 1)) return;
        }
    }

    void acceptLoop() {
        int connections = 0;
        while (!stopping.load() && connections < kMaxConnections &&
               Clock::now() - startedAt < std::chrono::milliseconds(kLifetimeMs)) {
            // select overwrites the set, so it is rebuilt on each pass. The 100 ms timeout is what
            // lets the loop notice a stop or its lifetime bound while nobody connects.
            fd_set ready;
            FD_ZERO(&ready);
            FD_SET(listener, &ready);
            timeval wait{0, 100000};
            if (select(0, &ready, nullptr, nullptr, &wait) <= 0) continue;
            const SOCKET s = accept(listener, nullptr, nullptr);
            if (s == INVALID_SOCKET) continue;
            ++connections;
            std::lock_guard<std::mutex> hold(lock);
            open.push_back(s);
            workers.emplace_back([this, s] {
                serve(s);
                // Ends the answer for the client but keeps the handle open. Closing it here would
                // let the system reuse the value while stop() still has it in its list.
                shutdown(s, SD_SEND);
            });
        }
    }
};

// Any failure leaves the port at 0, which is how started() reports it. Binding to port 0 makes the
// system choose a free one, read back with getsockname. Since listen comes before the thread
// starts, a client may connect as soon as the constructor returns.
LoopbackServer::LoopbackServer() : state_(std::make_shared<State>()) {
    WSADATA data;
    state_->winsock = WSAStartup(MAKEWORD(2, 2), &data) == 0;
    if (!state_->winsock) return;
    const SOCKET s = socket(AF_INET, SOCK_STREAM, IPPROTO_TCP);
    if (s == INVALID_SOCKET) return;
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    address.sin_port = 0;
    int size = sizeof(address);
    if (bind(s, reinterpret_cast<sockaddr*>(&address), sizeof(address)) != 0 || listen(s, 16) != 0 ||
        getsockname(s, reinterpret_cast<sockaddr*>(&address), &size) != 0) {
        closesocket(s);
        return;
    }
    state_->listener = s;
    state_->port = ntohs(address.sin_port);
    // A plain pointer is enough because the destructor joins the threads through stop() before it
    // lets go of the state.
    State* st = state_.get();
    state_->acceptor = std::thread([st] { st->acceptLoop(); });
}

LoopbackServer::~LoopbackServer() {
    stop();
    if (state_->winsock) WSACleanup();
}

// Tells whether listening was set up; stop() leaves the port unchanged, so this stays true
// afterwards.
bool LoopbackServer::started() const {
    return state_->port != 0;
}

uint16_t LoopbackServer::port() const {
    return state_->port;
}

std::string LoopbackServer::baseUrl() const {
    return "http://127.0.0.1:" + std::to_string(state_->port);
}

void LoopbackServer::script(const std::string& path, ScriptedResponse response) {
    std::lock_guard<std::mutex> hold(state_->lock);
    state_->scripts[path] = std::move(response);
}

std::vector<ReceivedRequest> LoopbackServer::requests() const {
    std::lock_guard<std::mutex> hold(state_->lock);
    return state_->received;
}

size_t LoopbackServer::requestCount() const {
    std::lock_guard<std::mutex> hold(state_->lock);
    return state_->received.size();
}

// Counts requests since construction, not since the call, so it returns at once if enough have
// already arrived. False means the time ran out.
bool LoopbackServer::waitForRequests(size_t count, int maxWaitMs) const {
    std::unique_lock<std::mutex> hold(state_->lock);
    return state_->changed.wait_for(hold, std::chrono::milliseconds(maxWaitMs),
                                    [this, count] { return state_->received.size() >= count; });
}

// Can be called again, as the destructor does after an explicit stop: by then the acceptor is
// joined, the listener is invalid and both lists are empty.
void LoopbackServer::stop() {
    State& st = *state_;
    {
        std::lock_guard<std::mutex> hold(st.lock);
        // Set under the lock so that a worker between testing the flag and falling asleep cannot
        // miss the notification.
        st.stopping.store(true);
    }
    st.changed.notify_all();
    // Once the acceptor is gone, no further socket or worker can be added to the lists taken
    // below.
    if (st.acceptor.joinable()) st.acceptor.join();
    if (st.listener != INVALID_SOCKET) {
        closesocket(st.listener);
        st.listener = INVALID_SOCKET;
    }
    std::vector<std::thread> workers;
    {
        std::lock_guard<std::mutex> hold(st.lock);
        // Moved out so the joins run without the lock; workers take it themselves, and joining
        // while holding it would deadlock.
        workers.swap(st.workers);
        for (SOCKET s : st.open)
            shutdown(s, SD_BOTH); // wakes a worker blocked in recv or send
    }
    for (std::thread& t : workers)
        if (t.joinable()) t.join();
    std::lock_guard<std::mutex> hold(st.lock);
    for (SOCKET s : st.open)
        closesocket(s);
    st.open.clear();
}

} // namespace zephyl::testhost
