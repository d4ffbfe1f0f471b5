#pragma once
// The update client's state in the editor: the badge at the right of the header and, while an
// update is available, the banner across the editor below the header. Painters read the state
// without a lock and copy the remote version under the client's mutex. User-interface thread.

#include "graphics/graphics_target.h"
#include "update/update_client.h"

namespace zephyl {

namespace update {

// The badge's place in the header and the banner's row.
constexpr RectF kBadgeRect{1052, 11, 116, 26};
constexpr float kBannerTop = 48;
constexpr float kBannerHeight = 26;

// The badge in rectangle r for the client's current state ("PREPARING" while the update flow
// readies the updater).
void paintBadge(GraphicsTarget& g, RectF r, const OrvaneUpdateShield::OrvaneUpdateClient& client, bool hover);
// The banner across width w naming the remote version; the caller draws it only while an update
// is available.
void paintBanner(GraphicsTarget& g, float w, const std::string& remoteVersion, bool hover);

} // namespace update

} // namespace zephyl
