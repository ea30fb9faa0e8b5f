// Keeps the module loaded until the process ends. The runtime unloads a
// module that only Workers loaded when the last of them ends (dlclose,
// FreeLibrary on Windows), and a thread of ours still running in it then
// would crash the process.
#ifndef TESSALY_MODULE_PIN_H_
#define TESSALY_MODULE_PIN_H_

// Any thread, any number of times; the first call pins. A module that
// cannot be pinned stays as it is.
void PinModule();

#endif  // TESSALY_MODULE_PIN_H_
