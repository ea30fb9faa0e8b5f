// The environment a thread's dialogs see: the Shell's dialogs need nothing
// of it, so the copy a caller names is not looked at.

#include "pkr.h"

void PKR_UseEnvironment(const char* const* environment) { (void)environment; }
