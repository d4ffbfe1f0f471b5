// Input handlers of the panels that have not landed yet: each does nothing, so the press falls
// through as the interaction orders. A panel that lands removes its lines here.
#include "panels/panel_input.h"

namespace zephyl {



bool updateBannerShown(const PluginInstance&) { return false; }

} // namespace zephyl
