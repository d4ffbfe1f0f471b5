#pragma once

namespace zephyl {

struct StereoPair {
    float l = 0.0f;
    float r = 0.0f;
};

// Mid/side pair handed from the tone stage to the output mix (left = mid + side, right = mid - side).
struct MidSide {
    float mid = 0.0f;
    float side = 0.0f;
};

} // namespace zephyl
