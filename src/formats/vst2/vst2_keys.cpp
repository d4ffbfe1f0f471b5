/*
 * Turns a host key press into one character code; the virtual key wins over the character sent
 * with it, so keypad code 27 gives '3' whatever the character is.
 */
#include "formats/vst2/vst2_keys.h"

#include "formats/vst2/vst2_abi.h"

namespace zephyl {

int vst2EditorCharacter(int character, int hostVk) {
    using namespace vst2;
    if (hostVk == kVkeyBack) return 8;
    if (hostVk == kVkeyReturn || hostVk == kVkeyEnter) return '\r';
    if (hostVk == kVkeyEscape) return 27;
    if (hostVk >= kVkeyNumpad0 && hostVk <= kVkeyNumpad0 + 9) return '0' + (hostVk - kVkeyNumpad0);
    if (hostVk == kVkeyAdd) return '+';
    if (hostVk == kVkeySubtract) return '-';
    if (hostVk == kVkeyDecimal) return '.';
    return character >= 1 && character <= 127 ? character : 0;
}

} // namespace zephyl
