// The window-procedure guard on a real window under wine: a fault inside the editor's body is
// contained, the message is answered by the system's default procedure, the window stays usable,
// and a fault in a message sent from inside another message leaves the outer one untouched.

#include "shield_support.h"

#include "platform/win32/guarded_window.h"
#include "protection/fault_injection.h"

#include <gtest/gtest.h>

using namespace zephyl;
using shieldtest::lines;
using shieldtest::readAll;
using shieldtest::TempAppData;

namespace {

constexpr UINT kFaultBase = WM_APP + 0x100;   // WM_APP + 0x100 + kind: fault of that kind
constexpr UINT kNestedFault = WM_APP + 0x200; // sends a faulting message to itself, answers 77

// A global, because the window procedure has no access to the fixture. TearDown resets it so that
// it cannot reach the next test.
bool gFaultOnSetText = false;

intptr_t editorBody(void* window, uint32_t message, uintptr_t wParam, intptr_t lParam) {
    const HWND hwnd = static_cast<HWND>(window);
    // Only offsets 1 to 6 raise a fault. kNestedFault lies 0x100 above the base and falls outside.
    if (message > kFaultBase && message <= kFaultBase + 6) provokeFault(FaultKind(message - kFaultBase));
    if (message == kNestedFault) {
        // Sending to a window of the same thread calls its procedure directly, so the inner guard
        // runs inside the outer one. The 77 is returned only if control comes back here after the
        // fault.
        SendMessageW(hwnd, kFaultBase + UINT(FaultKind::accessViolation), 0, 0);
        return 77;
    }
    // The fault comes before DefWindowProcW is reached, so the title can change only if the guard
    // passes the message on itself.
    if (message == WM_SETTEXT && gFaultOnSetText) provokeFault(FaultKind::integerDivideByZero);
    return DefWindowProcW(hwnd, message, wParam, lParam);
}

LRESULT CALLBACK testWindowProcedure(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    return win32::guardedWindowMessage(editorBody, window, message, wParam, lParam);
}

class WindowGuard : public testing::Test {
  protected:
    void SetUp() override {
        WNDCLASSW windowClass{};
        windowClass.lpfnWndProc = testWindowProcedure;
        windowClass.hInstance = GetModuleHandleW(nullptr);
        windowClass.lpszClassName = L"ZephylShieldTestWindow";
        // The class outlives the test, so registering it again in the next one fails and the
        // existing class is used. Only the window's creation is checked.
        RegisterClassW(&windowClass);
        window = CreateWindowExW(0, L"ZephylShieldTestWindow", L"start", WS_OVERLAPPED, 0, 0, 100, 100,
                                 nullptr, nullptr, GetModuleHandleW(nullptr), nullptr);
        ASSERT_NE(window, nullptr);
    }
    void TearDown() override {
        // TearDown also runs when SetUp failed, and the handle is then null.
        if (window) DestroyWindow(window);
        gFaultOnSetText = false;
    }
    std::wstring title() const {
        wchar_t text[64] = {};
        GetWindowTextW(window, text, 64);
        return text;
    }
    TempAppData appData;
    HWND window = nullptr;
};

} // namespace

TEST_F(WindowGuard, EveryFaultKindIsContainedAndTheWindowStaysUsable) {
    size_t records = 0;
    for (const auto& [kind, exception] : shieldtest::kProvokedFaults) {
        EXPECT_EQ(SendMessageW(window, kFaultBase + UINT(kind), 0, 0), 0) << exception;
        const std::vector<std::string> all = lines(readAll(appData.shieldLog()));
        ASSERT_EQ(all.size(), 8 * ++records) << exception;
        // Counted from the end to reach the newest record: with 16 lines, 10 and 11 are its
        // component and exception.
        EXPECT_EQ(all[all.size() - 6], "  Component: ZephylWndProc");
        EXPECT_EQ(all[all.size() - 5], std::string("  Exception: ") + exception);
        // Setting the title sends WM_SETTEXT through the same guarded procedure, so this tests
        // more than the handle.
        SetWindowTextW(window, L"still alive");
        EXPECT_EQ(title(), L"still alive");
    }
}

TEST_F(WindowGuard, AFaultingMessageIsAnsweredByTheDefaultProcedure) {
    gFaultOnSetText = true;
    SendMessageW(window, WM_SETTEXT, 0, reinterpret_cast<LPARAM>(L"by default"));
    EXPECT_EQ(title(), L"by default") << "DefWindowProcW handled the message after the fault";
    EXPECT_EQ(lines(readAll(appData.shieldLog())).size(), 8u);
}

TEST_F(WindowGuard, ANestedFaultLeavesTheOuterMessageAlone) {
    EXPECT_EQ(SendMessageW(window, kNestedFault, 0, 0), 77);
    const std::vector<std::string> all = lines(readAll(appData.shieldLog()));
    // A single record means that the outer message was not counted as a fault too.
    ASSERT_EQ(all.size(), 8u);
    EXPECT_EQ(all[3], "  Exception: 0xC0000005 (EXCEPTION_ACCESS_VIOLATION)");
}
