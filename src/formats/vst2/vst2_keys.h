#pragma once
// The host's key-down request (dispatcher opcode 59) in the editor's terms: the character the
// key types, from its VST 2 virtual key or the character the host sent with it.

namespace zephyl {

// 8 for Back, 13 for Return and Enter, 27 for Escape, the digit, sign or point of the numeric
// keypad, else the host's character when it is ASCII 1..127; 0 when the key types nothing.
int vst2EditorCharacter(int character, int hostVirtualKey);

} // namespace zephyl
