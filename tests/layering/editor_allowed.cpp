// Compiled against the editor's include tree: the editor's own interface and session.
#include "editor/editor_component.h"
#include "editor/editor_session.h"
