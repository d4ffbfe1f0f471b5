// The manifest reader against the edge cases of the release manifest and hostile JSON, the
// version comparison, and applyManifest's decisions and lifetime rule.
#include "update/manifest.h"
#include "update/update_settings.h"

#include "support/fake_services.h"
#include "support/temp_app_data.h"

#include <gtest/gtest.h>

namespace zephyl::update {
namespace {

using OrvaneUpdateShield::UpdateState;

// Wraps an entry in the plugins object under the OrvaneZephyl key, the path parseManifestEntry
// looks up. The entry is pasted in as raw text without escaping or checks, so callers can pass
// malformed values.
std::string entryBody(const std::string& entry) {
    return "{\"plugins\":{\"OrvaneZephyl\":" + entry + "}}";
}

// The result is the raw text of the value: strings lose their outer quotes but keep their escapes,
// objects keep their braces, and numbers lose trailing spaces. A missing key, a wrong kind and
// broken JSON all give an empty string.
TEST(JsonField, ExtractsByKindAndStaysInsideTheText) {
    const struct {
        const char* text;
        const char* key;
        JsonKind kind;
        // Empty means that the lookup must fail. Broken text before the key counts too: in
        // {"a":,"b":1} the empty value of a makes b unreadable, although b itself is well formed.
        const char* expected;
    } cases[] = {
        {"{\"a\":\"x\"}", "a", JsonKind::String, "x"},
        {" \r\n\t{ \"a\" \n:\t \"x\" \n}", "a", JsonKind::String, "x"},
        {"{\"a\":\"say \\\"hi\\\"\"}", "a", JsonKind::String, "say \\\"hi\\\""},
        {"{\"a\":1,\"b\":{\"c\":[1,{\"d\":2}]}}", "b", JsonKind::Object, "{\"c\":[1,{\"d\":2}]}"},
        {"{\"a\":12 }", "a", JsonKind::Number, "12"},
        {"{\"a\":\"1\",\"a\":\"2\"}", "a", JsonKind::String, "1"}, // the first duplicate decides
        {"{\"b\":\"}\",\"a\":\"x\"}", "a", JsonKind::String, "x"}, // brace inside a string
        {"{\"A\":\"x\"}", "a", JsonKind::String, ""},              // keys are case-sensitive
        {"{\"a\":12}", "a", JsonKind::String, ""},                 // kind mismatch
        {"{\"a\":\"x\"}", "a", JsonKind::Object, ""},
        {"[{\"a\":\"x\"}]", "a", JsonKind::String, ""},   // top-level array
        {"{\"a\":\"x", "a", JsonKind::String, ""},        // unterminated string
        {"{\"a\":\"x\\", "a", JsonKind::String, ""},      // escape at the very end
        {"{\"a", "a", JsonKind::String, ""},              // unterminated key
        {"{\"a\" \"x\"}", "a", JsonKind::String, ""},     // no colon
        {"{\"a\":,\"b\":1}", "b", JsonKind::Number, ""},  // empty value
        {"{\"a\":1]", "a", JsonKind::Number, ""},         // closes more than it opened
        {"{\"a\":[[[[[[[[[[", "a", JsonKind::Object, ""}, // runs to the end
        {"{\"b\":1}", "a", JsonKind::Number, ""},         // absent
        {"{a:1}", "a", JsonKind::Number, ""},             // unquoted key
        {"", "a", JsonKind::String, ""},
    };
    for (const auto& c : cases)
        EXPECT_EQ(jsonField(c.text, c.key, c.kind), c.expected) << c.text;
}

TEST(JsonField, DeepNestingIsWalkedNotRecursed) {
    // 200000 nested arrays would risk exhausting the call stack if each level were a function
    // call. The wanted key comes after them, so the reader has to skip the whole value and return
    // to the right depth to find it.
    const std::string deep = std::string(200000, '[') + std::string(200000, ']');
    EXPECT_EQ(jsonField("{\"x\":" + deep + ",\"a\":\"y\"}", "a", JsonKind::String), "y");
}

// An entry needs a non-empty version, a non-empty url and a numeric build from 1 to 4294967295.
// Notes may be absent, key order does not matter, and the version's form is not checked here: "v4"
// is accepted.
TEST(ParseManifestEntry, AcceptsOnlyCompleteEntries) {
    const struct {
        std::string body;
        bool ok;
        // Compared just for accepted rows; the 0 in rejected rows is a filler. The limit is that
        // of uint32_t: 4294967295 is its largest value and 4294967296 no longer fits. Eleven
        // digits are refused even where the value would be 1.
        uint32_t build;
    } cases[] = {
        {entryBody("{\"version\":\"3.2.0\",\"url\":\"x\",\"build\":20261224}"), true, 20261224},
        {entryBody("{\"version\":\"3.2.0\",\"url\":\"x\",\"build\":4294967295}"), true, 4294967295u},
        {entryBody("{\"version\":\"3.2.0\",\"url\":\"x\",\"build\":4294967296}"), false, 0},
        {entryBody("{\"version\":\"3.2.0\",\"url\":\"x\",\"build\":0}"), false, 0},
        {entryBody("{\"version\":\"3.2.0\",\"url\":\"x\",\"build\":\"20261224\"}"), false, 0},
        {entryBody("{\"version\":\"3.2.0\",\"url\":\"x\",\"build\":00000000001}"), false, 0}, // 11 digits
        {entryBody("{\"version\":\"3.2.0\",\"url\":\"x\",\"build\":-5}"), false, 0},
        {entryBody("{\"version\":\"3.2.0\",\"url\":\"x\",\"build\":1e3}"), false, 0},
        {entryBody("{\"version\":\"\",\"url\":\"x\",\"build\":1}"), false, 0},
        {entryBody("{\"version\":\"3.2.0\",\"url\":\"\",\"build\":1}"), false, 0},
        {entryBody("{\"version\":\"3.2.0\",\"build\":1}"), false, 0},
        {"{\"plugins\":{\"OtherPlugin\":{\"version\":\"3.2.0\",\"url\":\"x\",\"build\":1}}}", false, 0},
        {"[" + entryBody("{\"version\":\"3.2.0\",\"url\":\"x\",\"build\":1}") + "]", false, 0},
        {"{\n  \"plugins\" : {\n    \"Other\" : {\"build\": 9},\n    \"OrvaneZephyl\" : {\n      \"build\" : "
         "7 ,\n"
         "      \"url\" : \"u\",\n      \"version\" : \"v4\"\n    }\n  }\n}\n",
         true, 7},
    };
    for (const auto& c : cases) {
        const auto entry = parseManifestEntry(c.body, "OrvaneZephyl");
        // Stops at the first wrong verdict and prints the body that caused it.
        ASSERT_EQ(entry.has_value(), c.ok) << c.body;
        if (entry) {
            EXPECT_EQ(entry->build, c.build) << c.body;
        }
    }
}

TEST(ParseManifestEntry, NotesKeepTheirEscapes) {
    const auto entry = parseManifestEntry(
        entryBody("{\"version\":\"3.3.0\",\"url\":\"x\",\"build\":1,\"notes\":\"a \\\"b\\\"\"}"),
        "OrvaneZephyl");
    // The entry is an optional, so it has to be checked before the reads below.
    ASSERT_TRUE(entry);
    // The backslashes are still in the stored notes, because the field is passed on as written and
    // not unescaped.
    EXPECT_EQ(entry->notes, "a \\\"b\\\"");
    EXPECT_EQ(entry->version, "3.3.0");
}

// Parts compare as numbers, so 3.10.0 is above 3.9.9. One leading v or V, with or without a space,
// is skipped, and missing or empty parts count as 0. Suffixes and a fourth part are ignored, text
// without a leading number reads as 0.0.0, and a part too large for 32 bits is capped at
// 4294967295.
TEST(VersionComparison, ReadsThreeDottedPartsAndIgnoresTheRest) {
    const struct {
        const char* a;
        const char* b;
        int sign;
    } cases[] = {
        {"3.2.0", "3.2.0", 0},      {"v3.2.0", "3.2.0", 0},
        {"V 3.2", "3.2.0", 0},      {"3.2.1", "3.2.0", 1},
        {"3.10.0", "3.9.9", 1},     {"2.99.99", "3.0.0", -1},
        {"3.2.0-beta", "3.2.0", 0}, {"3.2.0.9", "3.2.0", 0},
        {"", "0.0.0", 0},           {"x1.2.3", "0.0.0", 0},
        {"3..1", "3.0.1", 0},       {"4", "3.9.9", 1},
        {"3.2.0", "3.2.1", -1},     {"99999999999", "4294967295", 0},
    };
    for (const auto& c : cases) {
        const int r = compareVersions(c.a, c.b);
        // Reduces the result to -1, 0 or 1, so the test depends on its sign and not its size: a
        // result of 5 gives 1 - 0 = 1.
        EXPECT_EQ((r > 0) - (r < 0), c.sign) << c.a << " vs " << c.b;
    }
}

// Members are destroyed in reverse order, so the client goes first, while the fake services and
// the temporary app data are still in place.
class ApplyManifestTest : public testing::Test {
  protected:
    // Applies a body the way a finished check would, with the client's own guard; returns false
    // when the body holds no usable entry.
    bool apply(const std::string& body) {
        return applyManifest(&client, *client.lifeGuard, "OrvaneZephyl", kInstalledBuild, body);
    }
    TempAppData appData;
    testing_support::ScopedServices services;
    OrvaneUpdateShield::OrvaneUpdateClient client;
};

// Either a higher build or a higher version is enough for an update. The rows fit an installed
// 3.2.0 with build 20261224: 3.1.0 with build 20261225 is offered for its build, 3.3.0 with build
// 20261223 for its version, and 3.2.0 with build 20261223 is not offered.
TEST_F(ApplyManifestTest, BuildFirstThenVersionDecides) {
    const struct {
        const char* version;
        const char* build;
        UpdateState state;
    } cases[] = {
        {"3.2.0", "20261224", UpdateState::UpToDate},
        {"3.1.0", "20261225", UpdateState::UpdateAvailable}, // higher build, lower version
        {"3.3.0", "20261223", UpdateState::UpdateAvailable}, // lower build, higher version
        {"3.2.0", "20261223", UpdateState::UpToDate},
        {"v3.2.0-hotfix", "20261224", UpdateState::UpToDate},
    };
    // The client is shared by all rows, so going from an available update back to UpToDate also
    // shows that each manifest replaces the earlier state.
    for (const auto& c : cases) {
        ASSERT_TRUE(apply(entryBody(std::string("{\"version\":\"") + c.version +
                                    "\",\"url\":\"x\",\"build\":" + c.build + "}")));
        EXPECT_EQ(client.currentState(), c.state) << c.version << " " << c.build;
        // The version is stored as received, including a leading v and a suffix that the
        // comparison ignores.
        EXPECT_EQ(client.record().remoteVersion, c.version);
    }
}

TEST_F(ApplyManifestTest, FailedParseKeepsTheStoredResult) {
    ASSERT_TRUE(apply(entryBody("{\"version\":\"3.3.0\",\"url\":\"u\",\"build\":20270101,\"notes\":\"n\"}")));
    // The higher version 3.4.0 does not help: build 0 makes the entry invalid, so nothing from it
    // may reach the record, not even in part.
    EXPECT_FALSE(apply(entryBody("{\"version\":\"3.4.0\",\"url\":\"u\",\"build\":0}")));
    const auto record = client.record();
    EXPECT_EQ(record.remoteVersion, "3.3.0");
    EXPECT_EQ(record.remoteBuild, 20270101u);
    EXPECT_EQ(record.remoteNotes, "n");
    EXPECT_EQ(client.currentState(), UpdateState::UpdateAvailable);
}

TEST_F(ApplyManifestTest, DeadClientIsNeverTouched) {
    // The client's destruction marks the shared guard dead; afterwards only the guard may be
    // read (AddressSanitizer builds report any other access).
    OrvaneUpdateShield::OrvaneUpdateClient* gone = nullptr;
    // A second owner of the guard keeps it alive after the client is gone, which is what lets a
    // late check ask whether its client still exists.
    std::shared_ptr<OrvaneUpdateShield::OrvaneUpdateClient::LifeGuard> guard;
    {
        auto doomed = std::make_unique<OrvaneUpdateShield::OrvaneUpdateClient>();
        gone = doomed.get();
        guard = doomed->lifeGuard;
    }
    // Has to stop the test on failure: with a guard still marked alive, the calls below would use
    // the destroyed client.
    ASSERT_FALSE(guard->alive);
    EXPECT_TRUE(applyManifest(gone, *guard, "OrvaneZephyl", kInstalledBuild,
                              entryBody("{\"version\":\"3.3.0\",\"url\":\"u\",\"build\":1}")));
    // The same text would give false for a live client. True here shows that the guard is looked
    // at before the body is parsed.
    EXPECT_TRUE(applyManifest(gone, *guard, "OrvaneZephyl", kInstalledBuild, "garbage"));
    // A valid answer is ready, so the empty request log below comes from the dead guard and not
    // from a failing network.
    services.http.answers["http://"] = {HttpError::None, 200,
                                        entryBody("{\"version\":\"3.3.0\",\"url\":\"u\",\"build\":1}")};
    runCheck(gone, guard, "OrvaneZephyl", kInstalledBuild, "example.invalid", kManifestPath);
    EXPECT_TRUE(services.http.recorded().empty()) << "a dead client's check does no network work";
}

} // namespace
} // namespace zephyl::update
