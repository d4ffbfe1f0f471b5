// The native build has no network: every request fails as if the host could not be reached.
#include "services/http_client.h"

namespace zephyl {

namespace {
class NoNetworkClient : public HttpClient {
  public:
    HttpResponse send(const HttpRequest&, const BodySink&, size_t, size_t) override {
        HttpResponse response;
        response.error = HttpError::Network;
        return response;
    }
};
} // namespace

HttpClient& platformHttpClient() {
    static NoNetworkClient client;
    return client;
}

} // namespace zephyl
