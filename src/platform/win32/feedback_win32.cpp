/*
 * Hands the editor's back buffer and a state text to the portable feedback sequence, and offers
 * text to the clipboard in the form older readers take. Loading the module installs the hook, so a
 * feedback request from the shell arrives in captureFeedbackReport with the handles the session
 * holds at that moment. The screenshot is passed on as a callback, so the bitmap is read and
 * written only if the sequence asks for it. Once the sequence returns, the keyboard focus moves to
 * the owner's top-level window.
 */
#include "platform/win32/feedback_win32.h"

#include "feedback/feedback_capture.h"
#include "feedback/feedback_report.h"
#include "editor/editor_platform.h"
#include "editor/editor_session.h"

#include <cstdlib>
#include <cstring>
#include <ctime>
#include <vector>

namespace zephyl::win32 {

namespace {

// UTF-8 text in the ANSI code page that CF_TEXT readers expect; bytes that are not UTF-8 go as
// they are.
std::string ansiFromUtf8(const std::string& text) {
    if (text.empty()) return text;
    // The first call only measures. The strict flag makes malformed UTF-8 give 0, which sends the
    // original bytes back unchanged.
    const int wide = MultiByteToWideChar(CP_UTF8, MB_ERR_INVALID_CHARS, text.data(),
                                         static_cast<int>(text.size()), nullptr, 0);
    if (wide <= 0) return text;
    std::wstring w(static_cast<size_t>(wide), L'\0');
    MultiByteToWideChar(CP_UTF8, 0, text.data(), static_cast<int>(text.size()), w.data(), wide);
    // Measured, then filled, like the step above. In code page 1252 an "é" goes from two UTF-8
    // bytes to one wide character to one byte.
    const int n = WideCharToMultiByte(CP_ACP, 0, w.data(), wide, nullptr, 0, nullptr, nullptr);
    if (n <= 0) return text;
    std::string ansi(static_cast<size_t>(n), '\0');
    WideCharToMultiByte(CP_ACP, 0, w.data(), wide, ansi.data(), n, nullptr, nullptr);
    return ansi;
}

} // namespace

bool saveBitmapAsBmp(HBITMAP bitmap, HDC dc, const std::filesystem::path& path) {
    if (!bitmap || !dc) return false;
    BITMAP info{};
    if (GetObjectW(bitmap, sizeof info, &info) == 0 || info.bmWidth <= 0 || info.bmHeight == 0) return false;
    const int width = info.bmWidth;
    const int height = std::abs(info.bmHeight);

    // The source stays selected into dc, so its pixels are read from a copy. The copy is made
    // compatible with dc because a new memory context holds a monochrome bitmap and would yield a
    // monochrome copy.
    HDC memory = CreateCompatibleDC(dc);
    HBITMAP copy = memory ? CreateCompatibleBitmap(dc, width, height) : nullptr;
    if (!copy) {
        if (memory) DeleteDC(memory);
        return false;
    }
    const HGDIOBJ previous = SelectObject(memory, copy);
    BitBlt(memory, 0, 0, width, height, dc, 0, 0, SRCCOPY);
    SelectObject(memory, previous); // GetDIBits wants the bitmap out of every device context

    BITMAPINFO rowsFormat{};
    rowsFormat.bmiHeader.biSize = sizeof(BITMAPINFOHEADER);
    rowsFormat.bmiHeader.biWidth = width;
    rowsFormat.bmiHeader.biHeight = height; // bottom-up, as the file stores them
    rowsFormat.bmiHeader.biPlanes = 1;
    rowsFormat.bmiHeader.biBitCount = 24;
    rowsFormat.bmiHeader.biCompression = BI_RGB;
    // GDI pads each row to a multiple of four bytes, so the buffer counts padded rows: 5 pixels
    // are 15 bytes of colour and 16 bytes of row.
    std::vector<uint8_t> rows(bmpRowBytes(width) * static_cast<size_t>(height));
    const int lines =
        GetDIBits(memory, copy, 0, static_cast<UINT>(height), rows.data(), &rowsFormat, DIB_RGB_COLORS);
    DeleteObject(copy);
    DeleteDC(memory);
    if (lines <= 0) return false;
    return writeBinaryFile(path, bmpFileBytes(width, height, rows));
}

bool copyTextToClipboard(HWND window, const std::string& text) {
    const std::string ansi = ansiFromUtf8(text);
    if (!OpenClipboard(window)) return false;
    // From here the former clipboard contents are gone, even if the allocation below fails.
    EmptyClipboard();
    bool placed = false;
    // The clipboard requires movable memory, and CF_TEXT ends at a zero byte, hence the extra one:
    // "Hi" takes 3 bytes.
    if (HGLOBAL memory = GlobalAlloc(GMEM_MOVEABLE, ansi.size() + 1)) {
        if (void* bytes = GlobalLock(memory)) {
            std::memcpy(bytes, ansi.c_str(), ansi.size() + 1);
            GlobalUnlock(memory);
            placed = SetClipboardData(CF_TEXT, memory) != nullptr;
        }
        if (!placed) GlobalFree(memory); // the clipboard owns it only once it has taken it
    }
    CloseClipboard();
    return placed;
}

void captureFeedbackReport(HWND ownerWindow, const FeedbackState& feedbackState, HBITMAP bitmap, HDC bitmapDC,
                           const std::string& stateText) {
    HWND owner = ownerWindow ? ownerWindow : GetActiveWindow();
    if (!owner) owner = GetForegroundWindow();

    FeedbackCapture capture;
    capture.ownerWindow = owner;
    capture.state = feedbackState;
    capture.stateText = stateText;
    capture.nowSeconds = static_cast<int64_t>(std::time(nullptr));
    // The callback copies only the handles, so bitmap and context must stay alive until
    // runFeedbackCapture returns. With either one missing it stays unset.
    if (bitmap && bitmapDC)
        capture.saveScreenshot = [bitmap, bitmapDC](const std::filesystem::path& path) {
            return saveBitmapAsBmp(bitmap, bitmapDC, path);
        };
    runFeedbackCapture(capture);

    // The message box took the focus; the host's window gets it back so its shortcuts work.
    if (owner && IsWindow(owner)) {
        const HWND root = GetAncestor(owner, GA_ROOT);
        SetFocus(root ? root : owner);
    }
}

void installFeedbackHook() {
    // The handles are read when the request comes, not when the hook is installed, so a replaced
    // back buffer is picked up.
    platformHooks().captureFeedback = [](EditorSession& session, const std::string& stateText) {
        captureFeedbackReport(static_cast<HWND>(session.editorWindow), session.feedback,
                              static_cast<HBITMAP>(session.editor.backBuffer.bitmap),
                              static_cast<HDC>(session.editor.backBuffer.dc), stateText);
    };
}

namespace {
// In place as soon as the module's static objects are constructed (DLL load).
[[maybe_unused]] const bool kFeedbackHookInstalled = (installFeedbackHook(), true);
} // namespace

} // namespace zephyl::win32
