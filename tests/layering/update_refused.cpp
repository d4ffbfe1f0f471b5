// Compiled against the update client's include tree: the editor is not in it.
#include "editor/editor_session.h"
