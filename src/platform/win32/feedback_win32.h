#pragma once
// The Windows side of the FEEDBACK button: the editor's back buffer saved as a BMP file, the
// clipboard, and the capture that hands both to the portable report sequence. User-interface
// thread.

#include <windows.h>

#include <filesystem>
#include <string>

namespace zephyl {
struct FeedbackState;
}

namespace zephyl::win32 {

// Copies bitmap (selected into dc) through a compatible memory bitmap and writes it as a 24-bit
// bottom-up BMP file. False when a handle is missing, the size cannot be read, a GDI object
// cannot be made, no pixel rows come back or the file cannot be written.
bool saveBitmapAsBmp(HBITMAP bitmap, HDC dc, const std::filesystem::path& path);

// Puts text (UTF-8, shown to other programs in the ANSI code page) on the clipboard for window.
// False when the clipboard cannot be opened, the memory cannot be had or the clipboard refuses
// the data.
bool copyTextToClipboard(HWND window, const std::string& text);

// The FEEDBACK button: owner window (the given one, else the active, else the foreground
// window), the report sequence with the editor's bitmap, then the keyboard focus back to the
// owner's root window, which is the host's.
void captureFeedbackReport(HWND ownerWindow, const FeedbackState& feedbackState, HBITMAP bitmap, HDC bitmapDC,
                           const std::string& stateText);

// Makes the shell's FEEDBACK requests reach captureFeedbackReport.
void installFeedbackHook();

} // namespace zephyl::win32
