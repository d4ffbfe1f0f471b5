#include "services/http_client.h"

#include <atomic>
#include <cctype>

namespace zephyl {

namespace {
std::atomic<HttpClient*> gInstalled{nullptr};
} // namespace

HttpResponse sendForText(HttpClient& client, const HttpRequest& request, size_t maxBodyBytes) {
    std::string body;
    HttpResponse response = client.send(
        request,
        [&body](const char* data, size_t size) {
            body.append(data, size);
            return true;
        },
        4096, maxBodyBytes);
    // Pieces that arrived before an error are dropped, so the caller does not see a truncated
    // body.
    if (response.error == HttpError::None) response.body = std::move(body);
    return response;
}

HttpError requestInterruption(const HttpRequest& request) {
    if (request.cancel && request.cancel->load(std::memory_order_acquire)) return HttpError::Cancelled;
    if (std::chrono::steady_clock::now() >= request.deadline) return HttpError::TimedOut;
    return HttpError::None;
}

int boundedWaitMs(const HttpRequest& request, int waitMs) {
    if (request.deadline == std::chrono::steady_clock::time_point::max()) return waitMs > 0 ? waitMs : 1;
    const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(request.deadline -
                                                                            std::chrono::steady_clock::now())
                          .count();
    const long long bounded = left < waitMs ? left : waitMs;
    return bounded < 1 ? 1 : static_cast<int>(bounded);
}

bool transportAllowed(std::string_view url, bool developerMode) {
    const auto startsWith = [url](std::string_view scheme) {
        if (url.size() <= scheme.size()) return false;
        for (size_t i = 0; i < scheme.size(); ++i)
            if (std::tolower(static_cast<unsigned char>(url[i])) != scheme[i]) return false;
        return true;
    };
    return startsWith("https://") || (developerMode && startsWith("http://"));
}

HttpClient& httpClient() {
    HttpClient* installed = gInstalled.load(std::memory_order_acquire);
    return installed ? *installed : platformHttpClient();
}

HttpClient* installHttpClient(HttpClient* client) {
    return gInstalled.exchange(client, std::memory_order_acq_rel);
}

} // namespace zephyl
