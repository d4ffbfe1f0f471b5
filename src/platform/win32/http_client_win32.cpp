// The HTTP client on WinHTTP: the system's default proxy, the caller's time-outs on the session
// and the request (the receive-response time-out as well, since the plain time-outs do not bound
// the wait for the response headers everywhere), certificate validation left as WinHTTP does it.

#define WIN32_LEAN_AND_MEAN
#include <windows.h>

#include <winhttp.h>

#include "platform/win32/wide_text.h"
#include "services/http_client.h"

#include <vector>

namespace zephyl {

namespace {

// Closes its WinHTTP handle at the end of the scope and cannot be copied, so no handle is closed
// twice. In send the handles are declared session, connection, request and therefore close in the
// opposite order, children before parents.
class InternetHandle {
  public:
    explicit InternetHandle(HINTERNET h = nullptr) : handle_(h) {}
    ~InternetHandle() {
        if (handle_) WinHttpCloseHandle(handle_);
    }
    InternetHandle(const InternetHandle&) = delete;
    InternetHandle& operator=(const InternetHandle&) = delete;
    HINTERNET get() const { return handle_; }
    explicit operator bool() const { return handle_ != nullptr; }

  private:
    HINTERNET handle_;
};

// An answer without a usable response. Callers pass GetLastError() as an argument, so it is read
// before the closing handles could overwrite it.
HttpResponse failure(HttpError error, DWORD systemError = 0) {
    HttpResponse response;
    response.error = error;
    response.systemError = systemError;
    return response;
}

// Keeps no state between requests: each send opens and closes its own session.
class WinHttpClient : public HttpClient {
  public:
    HttpResponse send(const HttpRequest& request, const BodySink& sink, size_t maxPieceBytes,
                      size_t maxBodyBytes) override {
        const std::wstring url = win32::widenBytes(request.url);
        URL_COMPONENTS parts{};
        parts.dwStructSize = sizeof(parts);
        // A length of -1 with a null pointer asks WinHttpCrackUrl to point into url instead of
        // copying. The parts are not null-terminated, so they are read with their lengths, and url
        // must stay alive and unchanged meanwhile.
        parts.dwSchemeLength = static_cast<DWORD>(-1);
        parts.dwHostNameLength = static_cast<DWORD>(-1);
        parts.dwUrlPathLength = static_cast<DWORD>(-1);
        parts.dwExtraInfoLength = static_cast<DWORD>(-1);
        if (url.empty() || !WinHttpCrackUrl(url.c_str(), static_cast<DWORD>(url.size()), 0, &parts) ||
            parts.dwHostNameLength == 0 ||
            (parts.nScheme != INTERNET_SCHEME_HTTP && parts.nScheme != INTERNET_SCHEME_HTTPS))
            return failure(HttpError::BadUrl);
        const std::wstring host(parts.lpszHostName, parts.dwHostNameLength);
        std::wstring path(parts.lpszUrlPath, parts.dwUrlPathLength);
        // The extra part holds the query, which belongs to the request target: "/a" and "?b=1"
        // become "/a?b=1".
        if (parts.lpszExtraInfo) path.append(parts.lpszExtraInfo, parts.dwExtraInfoLength);
        if (path.empty()) path = L"/";

        const HttpTimeouts& t = request.timeouts;
        const std::wstring agent = win32::widenBytes(request.userAgent);
        InternetHandle session(WinHttpOpen(agent.c_str(), WINHTTP_ACCESS_TYPE_DEFAULT_PROXY,
                                           WINHTTP_NO_PROXY_NAME, WINHTTP_NO_PROXY_BYPASS, 0));
        if (!session) return failure(HttpError::Network, GetLastError());
        WinHttpSetTimeouts(session.get(), t.resolveMs, t.connectMs, t.sendMs, t.receiveMs);
        InternetHandle connection(WinHttpConnect(session.get(), host.c_str(), parts.nPort, 0));
        if (!connection) return failure(HttpError::Network, GetLastError());

        // The scheme alone decides on encryption. The port comes from the URL, or is the scheme's
        // default.
        DWORD flags = parts.nScheme == INTERNET_SCHEME_HTTPS ? WINHTTP_FLAG_SECURE : 0;
        if (request.refresh) flags |= WINHTTP_FLAG_REFRESH;
        const std::wstring method = win32::widenBytes(request.method);
        InternetHandle handle(WinHttpOpenRequest(connection.get(), method.c_str(), path.c_str(), nullptr,
                                                 WINHTTP_NO_REFERER, WINHTTP_DEFAULT_ACCEPT_TYPES, flags));
        if (!handle) return failure(HttpError::Network, GetLastError());
        WinHttpSetTimeouts(handle.get(), t.resolveMs, t.connectMs, t.sendMs, t.receiveMs);
        DWORD responseTimeout = static_cast<DWORD>(t.receiveMs);
        WinHttpSetOption(handle.get(), WINHTTP_OPTION_RECEIVE_RESPONSE_TIMEOUT, &responseTimeout,
                         sizeof(responseTimeout));

        // WinHTTP takes the extra headers as one string with CRLF after each. The length of -1
        // below makes it measure the null-terminated text itself.
        std::string headerText;
        for (const auto& [name, value] : request.headers)
            headerText += name + ": " + value + "\r\n";
        const std::wstring headers = win32::widenBytes(headerText);
        // The cast is there because WinHTTP takes a non-const pointer. The calls are synchronous,
        // so the request's body stays alive while it is sent.
        LPVOID body = request.body.empty() ? WINHTTP_NO_REQUEST_DATA : const_cast<char*>(request.body.data());
        const DWORD bodySize = static_cast<DWORD>(request.body.size());
        if (!WinHttpSendRequest(handle.get(),
                                headers.empty() ? WINHTTP_NO_ADDITIONAL_HEADERS : headers.c_str(),
                                headers.empty() ? 0 : static_cast<DWORD>(-1L), body, bodySize, bodySize, 0) ||
            !WinHttpReceiveResponse(handle.get(), nullptr))
            return failure(HttpError::Network, GetLastError());

        HttpResponse response;
        DWORD status = 0;
        DWORD statusSize = sizeof(status);
        // The number flag delivers the code as a DWORD instead of text. A status such as 404 is
        // not an error here: it goes to the caller in status, and the body is read as usual.
        if (!WinHttpQueryHeaders(handle.get(), WINHTTP_QUERY_STATUS_CODE | WINHTTP_QUERY_FLAG_NUMBER,
                                 WINHTTP_HEADER_NAME_BY_INDEX, &status, &statusSize, WINHTTP_NO_HEADER_INDEX))
            return failure(HttpError::Network, GetLastError());
        response.status = static_cast<int>(status);

        // Each round either reads something, or ends: the loop is bounded by maxBodyBytes and by
        // the receive time-out of every wait.
        std::vector<char> piece(maxPieceBytes > 0 ? maxPieceBytes : 4096);
        size_t total = 0;
        for (;;) {
            DWORD available = 0;
            if (!WinHttpQueryDataAvailable(handle.get(), &available)) {
                response.error = HttpError::Network;
                response.systemError = GetLastError();
                break;
            }
            // Zero bytes available marks the end of the body.
            if (available == 0) break;
            // With a 4096-byte piece and 10000 bytes available, the rounds can read 4096, 4096 and
            // 1808.
            const DWORD want = available < piece.size() ? available : static_cast<DWORD>(piece.size());
            DWORD read = 0;
            if (!WinHttpReadData(handle.get(), piece.data(), want, &read)) {
                response.error = HttpError::Network;
                response.systemError = GetLastError();
                break;
            }
            if (read == 0) break;
            total += read;
            // Tested before the sink sees the piece. With a limit of 10000 and full 4096-byte
            // pieces, the third makes 12288 and is held back, so the sink has received 8192 bytes.
            // A body of exactly the limit passes.
            if (total > maxBodyBytes) {
                response.error = HttpError::TooLarge;
                break;
            }
            // The sink can end the transfer by returning false.
            if (!sink(piece.data(), read)) {
                response.error = HttpError::SinkRefused;
                break;
            }
        }
        // Also reached after an error in the loop: the status is then set as well, and the sink
        // keeps the pieces it already has.
        return response;
    }
};

} // namespace

// At namespace scope for the reason the OS services are (os_services_win32.cpp).
WinHttpClient gClient;

HttpClient& platformHttpClient() {
    return gClient;
}

} // namespace zephyl
