// Compiled against the editor's include tree: the panels are not in it.
#include "panels/panels.h"
