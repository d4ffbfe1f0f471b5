/*
 * Chooses the process-wide HTTP client and collects a client's streamed answer into a text body.
 * One atomic pointer holds the installed client; while it is null, callers get the platform's own.
 */
#include "services/http_client.h"

#include <atomic>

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

HttpClient& httpClient() {
    HttpClient* installed = gInstalled.load(std::memory_order_acquire);
    return installed ? *installed : platformHttpClient();
}

HttpClient* installHttpClient(HttpClient* client) {
    return gInstalled.exchange(client, std::memory_order_acq_rel);
}

} // namespace zephyl
