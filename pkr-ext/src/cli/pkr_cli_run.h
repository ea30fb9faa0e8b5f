// What the zenity and kdialog providers share: whether a tool can show a
// dialog here, and one run of it from start to its checked answer.
#ifndef PKR_CLI_RUN_H_
#define PKR_CLI_RUN_H_

#include <stddef.h>

#include "pkr_cli_arguments.h"
#include "pkr_linux_dialog.h"

// Reads a tool's output into paths (pkr_cli_answer.h).
using CliAnswerReader = DialogResult (*)(const char* output, size_t length,
                                         bool multiple,
                                         PathSetHandle* outPaths);

struct CliTool {
  // The program's name on $PATH.
  const char* name;
  // "NAME=VALUE" entries laid over the environment; null-terminated.
  const char* const* setEnv;
  // The exit codes of a user's cancel (the second may repeat the first).
  int cancelCodes[2];
  CliAnswerReader read;
  const char* startFailedMessage;
  const char* errorMessage;
  const char* unreadableMessage;
};

// Null when the tool can show a dialog here: it is on $PATH and there is a
// display; *outPath is then its executable (the caller's to free), or null
// when out of memory (recorded). Otherwise why not ("not found"). Nothing
// is started to find out.
const char* PKRi_FindCliTool(const char* name, char** outPath);

// Runs the tool at `path` with `args` until its dialog ends, or until the
// closer (may be null) is closed: the tool is then killed and reaped and
// the outcome is Cancelled. Its exit code 0 gives its answer read as
// `multiple`, a cancel code Cancelled, anything else the tool's error. A
// tool that cannot be run at all is Unable; one that could not be started
// for a reason that may pass (no memory, no process left) is Failed.
ProviderOutcome PKRi_RunCliTool(const CliTool& tool, const char* path,
                                const CliArguments& args, bool multiple,
                                DialogCloser closer, PathSetHandle* outPaths);

// zenity's major version, asked once per process (0 when it cannot be
// read); Cancelled when the closer was closed meanwhile, with nothing left
// running.
DialogResult PKRi_ZenityMajorVersion(const char* path, DialogCloser closer,
                                     int* major);

#endif  // PKR_CLI_RUN_H_
