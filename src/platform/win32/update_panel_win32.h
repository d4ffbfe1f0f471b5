#pragma once
// The update control panel's window on Win32 and the update flow's entry from the editor.
// User-interface thread.

#include <windows.h>

#include "update/update_panel.h"

namespace zephyl::win32 {

constexpr const wchar_t* kUpdatePanelClass = L"OrvaneUpdatePanelModalCls";

// The panel scale for an owner window (null: the monitor under the cursor).
float updatePanelScale(HWND owner);

// Creates the topmost panel owned by `owner`, runs its own message loop until it closes and
// returns its result; -1 when the window cannot be made.
int showUpdatePanel(HWND owner, update::UpdatePanelParams& params);

} // namespace zephyl::win32
