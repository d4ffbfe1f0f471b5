/*
 * Stands in for the operating system and the network while a native test runs. A ScopedServices
 * object puts a FakeOsServices and a FakeHttpClient in place of the current services and puts
 * those back when it is destroyed. The test fills in the fakes' public fields to choose the
 * answers, runs the code under test, then reads the recorded calls from the public containers.
 * Each fake guards its records with its own mutex, because calls may come from several threads.
 * GatedHttpClient is not part of ScopedServices, so a test has to install it itself.
 */
#pragma once
// Fakes at the OS-services and HTTP-client seams for native tests: they record what was asked
// and answer from a script. The profile reads and the application-data folder stay the portable
// ones (pair them with TempAppData), so settings.ini is a real file. Install with ScopedServices.

#include "services/http_client.h"
#include "services/os_services.h"

#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <fstream>
#include <iterator>
#include <map>
#include <set>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace zephyl::testing_support {

struct ShellCall {
    std::string verb, file, parameters;
};

struct MessageBoxCall {
    std::string text, title;
    unsigned style;
};

class FakeOsServices : public OsServices {
  public:
    // Goes to the platform's own implementation, not to the installed services, which would lead
    // back to this fake.
    std::filesystem::path appDataFolder() override { return platformOsServices().appDataFolder(); }
    std::string profileString(const std::filesystem::path& file, const std::string& section,
                              const std::string& key, const std::string& fallback, size_t maxChars) override {
        return platformOsServices().profileString(file, section, key, fallback, maxChars);
    }
    int profileInt(const std::filesystem::path& file, const std::string& section, const std::string& key,
                   int fallback) override {
        return platformOsServices().profileInt(file, section, key, fallback);
    }

    int messageBox(void*, const std::string& text, const std::string& title, unsigned style) override {
        std::lock_guard<std::mutex> hold(lock);
        messageBoxes.push_back({text, title, style});
        return messageBoxAnswer;
    }
    bool shellExecute(void*, const std::string& verb, const std::string& file,
                      const std::string& parameters) override {
        std::lock_guard<std::mutex> hold(lock);
        shellCalls.push_back({verb, file, parameters});
        // The call is already logged here, so a refused verb still shows up in shellCalls.
        for (const std::string& refused : refusedVerbs)
            if (refused == verb) return false;
        return true;
    }
    bool startDetachedProcess(const std::string& commandLine) override {
        std::lock_guard<std::mutex> hold(lock);
        processes.push_back(commandLine);
        return true;
    }
    bool copyTextToClipboard(void*, const std::string& text) override {
        std::lock_guard<std::mutex> hold(lock);
        // A failed copy leaves the earlier clipboard text in place.
        if (!clipboardAvailable) return false;
        clipboard = text;
        return true;
    }
    std::string machineGuid() override { return guid; }
    bool systemVolumeSerial(uint32_t& serial) override {
        if (!haveVolumeSerial) return false;
        serial = volumeSerial;
        return true;
    }
    // Files named in `trusted`, or whose bytes are in `trustedBytes`, verify with that verdict;
    // every other file fails. Records each file asked about and whether it was held then.
    TrustVerdict verifyTrust(const std::filesystem::path& file) override {
        // The file is read before the lock is taken, so disk access does not hold up other
        // callers.
        std::string bytes;
        {
            std::ifstream in(file, std::ios::binary);
            bytes.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
        }
        std::lock_guard<std::mutex> hold(lock);
        // The path is recorded as it was given, but holds and verdicts are looked up by its
        // normalised form: "a/../b" is logged as is and searched for as "b". Keys in `trusted`
        // must therefore be normalised. The two vectors grow together, so equal indexes belong to
        // the same request.
        verified.push_back(file.string());
        verifiedWhileHeld.push_back(heldFiles.count(file.lexically_normal().string()) > 0);
        // A verdict for the path wins over one for the contents.
        if (auto it = trusted.find(file.lexically_normal().string()); it != trusted.end()) return it->second;
        if (auto it = trustedBytes.find(bytes); it != trustedBytes.end()) return it->second;
        return {};
    }
    // Holds are recorded, not enforced (the native file system cannot deny sharing).
    FileHold holdFile(const std::filesystem::path& file) override {
        std::lock_guard<std::mutex> hold(lock);
        if (!holdsAvailable || !std::filesystem::exists(file)) return nullptr;
        // The handle is a heap string with the normalised path. The caller owns it until
        // releaseFileHold deletes it, so each handle must be given back exactly once.
        auto* token = new std::string(file.lexically_normal().string());
        heldFiles.insert(*token);
        return token;
    }
    void releaseFileHold(FileHold held) override {
        std::lock_guard<std::mutex> hold(lock);
        auto* token = static_cast<std::string*>(held);
        // Erasing by iterator drops one entry. Erasing by key would end every hold on the same
        // file: after two holds and one release, one must remain.
        if (auto it = heldFiles.find(*token); it != heldFiles.end()) heldFiles.erase(it);
        delete token;
    }
    size_t holdsOpen() {
        std::lock_guard<std::mutex> hold(lock);
        return heldFiles.size();
    }
    std::string pluginModulePath() override { return modulePath; }
    std::string hostProgramPath() override { return hostPath; }
    std::string findProgram(const std::string& fileName) override {
        return platformOsServices().findProgram(fileName);
    }
    ModuleReference acquirePluginModule() override {
        std::lock_guard<std::mutex> hold(lock);
        ++moduleReferences;
        // The counter's address serves as a non-null reference; releasing ignores which pointer it
        // gets and just counts down.
        return &moduleReferences;
    }
    void releasePluginModule(ModuleReference) override {
        std::lock_guard<std::mutex> hold(lock);
        --moduleReferences;
    }
    bool startThread(void (*body)(void*), void* argument, ModuleReference module) override {
        // On refusal the module reference is not released, so it stays with the caller.
        if (!threadsAvailable) return false;
        // The thread is detached and uses this object, so the fake must outlive it. The reference
        // is given up only after the body returns, which lets a test poll references() to learn
        // that the body has finished.
        std::thread([this, body, argument, module] {
            body(argument);
            if (module) releasePluginModule(module);
        }).detach();
        return true;
    }

    int references() {
        std::lock_guard<std::mutex> hold(lock);
        return moduleReferences;
    }

    // Not recursive: a method holding it must not call another that locks it.
    std::mutex lock;
    std::vector<ShellCall> shellCalls;
    std::vector<MessageBoxCall> messageBoxes;
    std::vector<std::string> verified;
    std::vector<bool> verifiedWhileHeld;
    std::multiset<std::string> heldFiles;
    bool holdsAvailable = true;
    std::vector<std::string> refusedVerbs;
    std::map<std::string, TrustVerdict> trusted;
    std::map<std::string, TrustVerdict> trustedBytes;
    int messageBoxAnswer = msgbox::kAnswerCancel;
    std::string modulePath;
    std::string hostPath;
    bool threadsAvailable = true;
    int moduleReferences = 0;
    std::vector<std::string> processes;
    bool clipboardAvailable = true;
    std::string clipboard;
    std::string guid = "6f1c2a8e-1111-4222-8333-944455556666";
    bool haveVolumeSerial = true;
    uint32_t volumeSerial = 0x1A2B3C4D;
};

struct ScriptedHttpAnswer {
    HttpError error = HttpError::None;
    int status = 200;
    std::string body;
    // Above 0: each piece of `pieceBytes` is sent after this wait, as a slow server would; the
    // request's deadline and cancel flag are honoured between pieces as the real client does.
    int dripMs = 0;
    // 0 means pieces as large as the caller allows; larger values are capped to that limit.
    size_t pieceBytes = 0;
};

// Answers by the longest URL prefix in `answers`; unscripted URLs fail as unreachable.
class FakeHttpClient : public HttpClient {
  public:
    HttpResponse send(const HttpRequest& request, const BodySink& sink, size_t maxPieceBytes,
                      size_t maxBodyBytes) override {
        ScriptedHttpAnswer answer{HttpError::Network, 0, {}};
        {
            std::lock_guard<std::mutex> hold(lock);
            requests.push_back(request);
            // With URL "abcd" and prefixes "ab" and "abc", the answer for "abc" wins. The
            // comparison accepts equality so that a zero-length prefix can match as a catch-all.
            // The answer is copied, so the body is sent without the lock.
            size_t best = 0;
            for (const auto& [prefix, a] : answers)
                if (request.url.rfind(prefix, 0) == 0 && prefix.size() >= best) {
                    best = prefix.size();
                    answer = a;
                }
        }
        HttpResponse response;
        response.error = answer.error;
        response.status = answer.status;
        if (answer.error != HttpError::None) return response;
        // maxPieceBytes must be above 0, since the loop advances by this step. A 10-byte body with
        // step 4 goes out as 4, 4 and 2 bytes.
        const size_t step = answer.pieceBytes > 0 ? std::min(answer.pieceBytes, maxPieceBytes) : maxPieceBytes;
        for (size_t at = 0; at < answer.body.size(); at += step) {
            if (answer.dripMs > 0) {
                std::this_thread::sleep_for(std::chrono::milliseconds(
                    std::min(answer.dripMs, boundedWaitMs(request, answer.dripMs))));
            }
            // Checked after the wait and before the sink, so a request stopped during the wait
            // delivers nothing more. The scripted status stays in the response beside the error.
            if (const HttpError stopped = requestInterruption(request); stopped != HttpError::None) {
                response.error = stopped;
                return response;
            }
            const size_t n = std::min(step, answer.body.size() - at);
            // Tested before delivery: with a limit of 9, a 10-byte body in steps of 4 delivers 8
            // bytes and then fails. A body of exactly the limit passes.
            if (at + n > maxBodyBytes) {
                response.error = HttpError::TooLarge;
                return response;
            }
            if (!sink(answer.body.data() + at, n)) {
                response.error = HttpError::SinkRefused;
                return response;
            }
        }
        return response;
    }

    std::vector<HttpRequest> recorded() {
        std::lock_guard<std::mutex> hold(lock);
        return requests;
    }

    std::mutex lock;
    std::map<std::string, ScriptedHttpAnswer> answers;
    std::vector<HttpRequest> requests;
};

// An HTTP client whose requests ignore their deadline and cancel flag and wait until the test
// opens the gate, then answer 200 with `body`: a network layer that cannot cut a wait short.
class GatedHttpClient : public HttpClient {
  public:
    explicit GatedHttpClient(std::string answer) : body(std::move(answer)) {}
    HttpResponse send(const HttpRequest&, const BodySink& sink, size_t, size_t) override {
        std::unique_lock<std::mutex> hold(lock);
        ++entered;
        // Wakes all waiters, because waitEntered and blocked requests share this condition
        // variable and wait for different things.
        changed.notify_all();
        // The gate stays open once released, so later requests pass straight through.
        changed.wait(hold, [this] { return open; });
        // Runs with the lock held, so the sink must not call waitEntered or release.
        sink(body.data(), body.size());
        HttpResponse r;
        r.status = 200;
        return r;
    }
    void waitEntered(int n) {
        std::unique_lock<std::mutex> hold(lock);
        // Gives up after ten seconds without reporting it, so the caller has to check `entered`
        // where that matters.
        changed.wait_for(hold, std::chrono::seconds(10), [this, n] { return entered >= n; });
    }
    void release() {
        std::lock_guard<std::mutex> hold(lock);
        open = true;
        changed.notify_all();
    }
    const std::string body;
    std::mutex lock;
    std::condition_variable changed;
    int entered = 0;
    bool open = false;
};

// Installs the fakes for one test and restores the previous services afterwards.
class ScopedServices {
  public:
    // The fakes are declared before the saved pointers, so they are constructed before being
    // installed.
    ScopedServices() : previousOs_(installOsServices(&os)), previousHttp_(installHttpClient(&http)) {}
    // Runs before the members are destroyed, so the fakes are uninstalled while still alive.
    // Nested scopes must end in reverse order.
    ~ScopedServices() {
        installOsServices(previousOs_);
        installHttpClient(previousHttp_);
    }
    ScopedServices(const ScopedServices&) = delete;
    ScopedServices& operator=(const ScopedServices&) = delete;

    FakeOsServices os;
    FakeHttpClient http;

  private:
    OsServices* previousOs_;
    HttpClient* previousHttp_;
};

} // namespace zephyl::testing_support
