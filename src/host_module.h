// Which loaded module provides the Node-API functions. The module's Node-API
// imports are delay-loaded from a library named "node.exe"; whatever the
// executable is really called (an embedder, Electron's main process), they
// must come from the process that hosts the runtime.
#ifndef TESSALY_HOST_MODULE_H_
#define TESSALY_HOST_MODULE_H_

// The delay-load notification that a library is about to be loaded.
constexpr unsigned kPreLoadLibraryNotification = 1;

// A look-up of a module already in the process; it never loads one.
using ModuleLookup = void* (*)();

// For the pre-load notification of "node.exe" (in any letter case): the
// loaded "libnode.dll" when there is one, else the main executable. Null for
// every other notification and library, which keeps the default behaviour.
void* ResolveHostModule(unsigned notification, const char* libraryName,
                        ModuleLookup findLoadedLibnode,
                        ModuleLookup findMainExecutable);

#endif  // TESSALY_HOST_MODULE_H_
