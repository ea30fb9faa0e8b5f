// The GTK chooser provider's pieces, shared by its files and its unit
// tests: the request it sends the program, the reading of the program's
// answer (pkr_gtk_protocol.h), and where the program is.
#ifndef PKR_GTK_INTERNAL_H_
#define PKR_GTK_INTERNAL_H_

#include <stddef.h>

#include "pkr.h"
#include "pkr_linux_dialog.h"
#include "pkr_linux_internal.h"
#include "pkr_linux_message.h"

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

// Reads the program's answer that followed `ready`, the program having
// closed its output: the outcome, with a fault's own message recorded.
using GtkAnswerRead = DialogResult (*)(const char* bytes, size_t length,
                                       void* context);

// Runs the program with `request` (whole, its end included) until its
// dialog ends or the closer (may be null) is closed, as a provider does:
// unable (the next provider is tried) until the program says it is ready,
// then `read`'s outcome of the answer.
ProviderOutcome PKRi_RunGtkProgram(const LinuxText& request,
                                   DialogCloser closer, GtkAnswerRead read,
                                   void* context);

// Appends the request for a message box (its options checked as pkr.h
// says): every text as well-formed UTF-8, the labels as they are (the
// program shows them without mnemonics), the type's default title when
// there is none, the owner when it is an X11 window. False (recorded) when
// out of memory.
bool PKRi_AppendGtkMessageRequest(LinuxText* request,
                                  const MessageBoxOptions& options);

// Reads the answer to a message box's request that followed `ready`: Chosen
// with the button and the check box's state in *outResult (the state as
// given when the box has no check box); Failed with the answer's own
// message recorded (no answer, another shape, a button the box does not
// have), with nothing written.
DialogResult PKRi_ReadGtkMessageAnswer(const char* bytes, size_t length,
                                       const MessageBoxOptions& options,
                                       MessageBoxResult* outResult);

// The program's path: beside the file of the loaded module. *outPath is a
// PKRi_Malloc block, or null when the module's file cannot be told. False
// (recorded) when out of memory.
bool PKRi_GtkChooserPath(char** outPath);

#endif  // PKR_GTK_INTERNAL_H_
