// The GTK chooser provider's pieces, shared by its files and its unit
// tests: the request it sends the program, the reading of the program's
// answer (pkr_gtk_protocol.h), and where the program is.
#ifndef PKR_GTK_INTERNAL_H_
#define PKR_GTK_INTERNAL_H_

#include <stddef.h>

#include "pkr.h"
#include "pkr_linux_dialog.h"
#include "pkr_linux_internal.h"

// Appends the request for `dialog`: every text as well-formed UTF-8 (the
// folder as its bytes), the labels in GTK's mnemonic form, the filters'
// extensions as globs that match either case and "All files" last, the
// extras' filter current (the first without one), their hidden files, no
// overwrite question and choices, and the details asked for when the
// dialog has somewhere to put them. False (recorded) when out of memory.
bool PKRi_AppendGtkRequest(LinuxText* request, const LinuxDialog& dialog);

// The program's first record.
enum GtkStart {
  kGtkStartIncomplete,  // not all of it has come yet
  kGtkStartReady,       // the dialog is about to show
  kGtkStartNoGtk,       // unable: GTK 3 could not be loaded
  kGtkStartNoDisplay,   // unable: the display could not be opened
  kGtkStartBadRequest,  // the request was not understood
  kGtkStartUnreadable,  // not a record the program writes first
};

// Reads the first record from the start of the program's output; once it
// is whole (anything but kGtkStartIncomplete and kGtkStartUnreadable),
// *recordLength is its length: where the answer begins after `ready`.
GtkStart PKRi_ReadGtkStart(const char* bytes, size_t length,
                           size_t* recordLength);

// Reads the answer to `dialog`'s request that followed `ready`, the program
// having closed its output: Chosen with the paths in *outPaths (the
// caller's to free; exactly one unless the dialog is multiple) and, when
// the dialog has somewhere to put them, the filter and the choices' values
// in *dialog.chosen; Cancelled; or Failed with the answer's own message
// recorded (an unreadable answer, a file name that is not UTF-8, a location
// that is not a local file, no answer at all, a filter or a choice or value
// the dialog does not have, a choice told twice or not at all), with
// nothing written.
DialogResult PKRi_ReadGtkAnswer(const char* bytes, size_t length,
                                const LinuxDialog& dialog,
                                PathSetHandle* outPaths);

// The program's path: beside the file of the loaded module. *outPath is a
// PKRi_Malloc block, or null when the module's file cannot be told. False
// (recorded) when out of memory.
bool PKRi_GtkChooserPath(char** outPath);

#endif  // PKR_GTK_INTERNAL_H_
