// The HTTP client on WinHTTP: the system's default proxy, the caller's time-outs on the session
// and the request (the receive-response time-out as well, since the plain time-outs do not bound
// the wait for the response headers everywhere), certificate validation left as WinHTTP does it.
// The calls are synchronous, and closing a handle from another thread does not abort a pending
// one everywhere: so the overall deadline and the cancel flag are honoured by checking them
// before every wait and shortening each wait to the time left.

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

// A failed WinHTTP call: cancelled or timed out when the request's own bound explains it,
// else a network error with the system's code.
HttpResponse failedCall(const HttpRequest& request, DWORD systemError) {
    const HttpError stopped = requestInterruption(request);
    return stopped != HttpError::None ? failure(stopped) : failure(HttpError::Network, systemError);
}

// Every wait of the next call shortened to the time left before the deadline.
void boundWaits(HINTERNET handle, const HttpRequest& request) {
    const HttpTimeouts& t = request.timeouts;
    WinHttpSetTimeouts(handle, boundedWaitMs(request, t.resolveMs), boundedWaitMs(request, t.connectMs),
                       boundedWaitMs(request, t.sendMs), boundedWaitMs(request, t.receiveMs));
}

void boundResponseWait(HINTERNET handle, const HttpRequest& request) {
    DWORD wait = static_cast<DWORD>(boundedWaitMs(request, request.timeouts.receiveMs));
    WinHttpSetOption(handle, WINHTTP_OPTION_RECEIVE_RESPONSE_TIMEOUT, &wait, sizeof(wait));
    WinHttpSetOption(handle, WINHTTP_OPTION_RECEIVE_TIMEOUT, &wait, sizeof(wait));
}

class WinHttpClient : public HttpClient {
  public:
    HttpResponse send(const HttpRequest& request, const BodySink& sink, size_t maxPieceBytes,
                      size_t maxBodyBytes) override {
        const std::wstring url = win32::widenBytes(request.url);
        URL_COMPONENTS parts{};
        parts.dwStructSize = sizeof(parts);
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
        if (parts.lpszExtraInfo) path.append(parts.lpszExtraInfo, parts.dwExtraInfoLength);
        if (path.empty()) path = L"/";

        if (const HttpError stopped = requestInterruption(request); stopped != HttpError::None)
            return failure(stopped);
        const std::wstring agent = win32::widenBytes(request.userAgent);
        InternetHandle session(WinHttpOpen(agent.c_str(), WINHTTP_ACCESS_TYPE_DEFAULT_PROXY,
                                           WINHTTP_NO_PROXY_NAME, WINHTTP_NO_PROXY_BYPASS, 0));
        if (!session) return failure(HttpError::Network, GetLastError());
        boundWaits(session.get(), request);
        InternetHandle connection(WinHttpConnect(session.get(), host.c_str(), parts.nPort, 0));
        if (!connection) return failedCall(request, GetLastError());

        DWORD flags = parts.nScheme == INTERNET_SCHEME_HTTPS ? WINHTTP_FLAG_SECURE : 0;
        if (request.refresh) flags |= WINHTTP_FLAG_REFRESH;
        const std::wstring method = win32::widenBytes(request.method);
        InternetHandle handle(WinHttpOpenRequest(connection.get(), method.c_str(), path.c_str(), nullptr,
                                                 WINHTTP_NO_REFERER, WINHTTP_DEFAULT_ACCEPT_TYPES, flags));
        if (!handle) return failedCall(request, GetLastError());
        boundWaits(handle.get(), request);
        boundResponseWait(handle.get(), request);

        std::string headerText;
        for (const auto& [name, value] : request.headers)
            headerText += name + ": " + value + "\r\n";
        const std::wstring headers = win32::widenBytes(headerText);
        LPVOID body = request.body.empty() ? WINHTTP_NO_REQUEST_DATA : const_cast<char*>(request.body.data());
        const DWORD bodySize = static_cast<DWORD>(request.body.size());
        if (!WinHttpSendRequest(handle.get(),
                                headers.empty() ? WINHTTP_NO_ADDITIONAL_HEADERS : headers.c_str(),
                                headers.empty() ? 0 : static_cast<DWORD>(-1L), body, bodySize, bodySize, 0))
            return failedCall(request, GetLastError());
        if (const HttpError stopped = requestInterruption(request); stopped != HttpError::None)
            return failure(stopped);
        boundResponseWait(handle.get(), request);
        if (!WinHttpReceiveResponse(handle.get(), nullptr)) return failedCall(request, GetLastError());

        HttpResponse response;
        DWORD status = 0;
        DWORD statusSize = sizeof(status);
        if (!WinHttpQueryHeaders(handle.get(), WINHTTP_QUERY_STATUS_CODE | WINHTTP_QUERY_FLAG_NUMBER,
                                 WINHTTP_HEADER_NAME_BY_INDEX, &status, &statusSize, WINHTTP_NO_HEADER_INDEX))
            return failure(HttpError::Network, GetLastError());
        response.status = static_cast<int>(status);

        // Each round either reads something, or ends: the loop is bounded by maxBodyBytes, by
        // the receive time-out of every wait and by the deadline, which each wait is cut to.
        std::vector<char> piece(maxPieceBytes > 0 ? maxPieceBytes : 4096);
        size_t total = 0;
        const auto fail = [&](DWORD systemError) {
            const HttpResponse failed = failedCall(request, systemError);
            response.error = failed.error;
            response.systemError = failed.systemError;
        };
        for (;;) {
            if (const HttpError stopped = requestInterruption(request); stopped != HttpError::None) {
                response.error = stopped;
                break;
            }
            boundResponseWait(handle.get(), request);
            DWORD available = 0;
            if (!WinHttpQueryDataAvailable(handle.get(), &available)) {
                fail(GetLastError());
                break;
            }
            if (available == 0) break;
            const DWORD want = available < piece.size() ? available : static_cast<DWORD>(piece.size());
            DWORD read = 0;
            if (!WinHttpReadData(handle.get(), piece.data(), want, &read)) {
                fail(GetLastError());
                break;
            }
            if (read == 0) break;
            total += read;
            if (total > maxBodyBytes) {
                response.error = HttpError::TooLarge;
                break;
            }
            if (!sink(piece.data(), read)) {
                response.error = HttpError::SinkRefused;
                break;
            }
        }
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
