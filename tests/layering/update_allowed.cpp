// Compiled against the update client's include tree: its own headers.
#include "update/update_client.h"
#include "update/update_flow.h"
