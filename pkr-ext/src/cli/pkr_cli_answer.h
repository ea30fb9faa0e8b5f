// What zenity and kdialog print for a choice, read strictly: the output of
// another process is input, and an answer of any other shape is a failure
// with the tool's own message, never a path.
#ifndef PKR_CLI_ANSWER_H_
#define PKR_CLI_ANSWER_H_

#include <stddef.h>

#include "pkr.h"
#include "pkr_linux_internal.h"

// zenity: the chosen paths joined by kZenitySeparator (which it is given
// for one path too), then a newline. Exactly one path unless `multiple`.
// On Chosen, *outPaths holds the paths (the caller's to free); Failed with
// kZenityUnreadable for another shape or a path that is not absolute, with
// kZenityNotUtf8 for a name that is not UTF-8.
DialogResult PKRi_ReadZenityAnswer(const char* output, size_t length,
                                   bool multiple, PathSetHandle* outPaths);

// kdialog: one path and a newline (a newline inside the path is part of
// it); with `multiple` (--separate-output) one path a line. A name holding
// a newline cannot be told from two lines there; each line must then be an
// absolute path of a file that exists, which catches most such answers
// (the rest of the name is no absolute path, or names no file). Failed with
// kKdialogUnreadable or kKdialogNotUtf8 as for zenity.
DialogResult PKRi_ReadKdialogAnswer(const char* output, size_t length,
                                    bool multiple, PathSetHandle* outPaths);

#endif  // PKR_CLI_ANSWER_H_
