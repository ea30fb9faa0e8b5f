// How a message box becomes zenity's or kdialog's arguments, and how the
// tool's end becomes the button pressed. Pure: no process is started here.
//
// zenity lays its buttons out in one of two ways. Its question box shows
// the extra buttons in the order given, then Cancel, then OK, with Return
// on OK (on Cancel with --default-cancel); with --switch it shows only the
// extra buttons, in order, Return on the first. The box's type is its icon
// (--icon-name). OK ends it with 0, Cancel with ZENITY_CANCEL, Escape and
// the close box with ZENITY_ESC, and an extra button with ZENITY_ESC after
// printing its label. So a box whose Return button is neither the first nor
// one of the last two, or whose extra buttons share a label, cannot be
// shown by it. zenity has no check box.
//
// kdialog has a box with one button (OK, its own label), yes/no (Return on
// yes, Escape no) and yes/no/cancel (Return on yes, Escape cancel), which
// end with 0, 1 and 2; so it shows up to three buttons, with Return on the
// first and Escape on the last. It has no check box either.
#ifndef PKR_CLI_MESSAGE_H_
#define PKR_CLI_MESSAGE_H_

#include <stddef.h>
#include <stdint.h>

#include "pkr.h"
#include "pkr_cli_arguments.h"

enum ZenityLayout {
  kZenityOneButton,  // --info/--warning/--error with --ok-label
  kZenityQuestion,   // extra buttons, Cancel, OK
  kZenitySwitch,     // extra buttons only
};

// Which of the box's buttons zenity shows where.
struct ZenityMessagePlan {
  ZenityLayout layout;
  bool defaultCancel;    // question: Return on Cancel
  uint32_t extraCount;   // buttons 0 .. extraCount-1 are extra buttons
  uint32_t cancelIndex;  // question: the Cancel button
  uint32_t okIndex;      // one button, question: the OK button
};

// The codes zenity is told to end with for Cancel and for Escape (and its
// extra buttons); its own 1 is also what GTK's start-up gives.
inline constexpr int kZenityMessageCancelCode = 70;
inline constexpr int kZenityMessageEscapeCode = 71;

// Null when zenity can show `options`, *plan then says how; otherwise why
// not, for this call only (a constant text). False (recorded) when out of
// memory.
bool PKRi_PlanZenityMessage(const MessageBoxOptions& options,
                            ZenityMessagePlan* plan, const char** unable);

// zenity's argv (argv[0] "zenity"). False (recorded) when out of memory.
bool PKRi_ZenityMessageArguments(const MessageBoxOptions& options,
                                 const ZenityMessagePlan& plan,
                                 const CliContext& context, CliArguments* args);

// The button that zenity's exit `code` and `output` tell: Chosen with
// *response; Failed with kZenityError for a code it does not end with,
// kZenityUnreadable for an output of another shape.
DialogResult PKRi_ReadZenityMessageEnd(const MessageBoxOptions& options,
                                       const ZenityMessagePlan& plan, int code,
                                       const char* output, size_t length,
                                       uint32_t* response);

// Null when kdialog can show `options`; otherwise why not, for this call
// only.
const char* PKRi_KdialogMessageUnable(const MessageBoxOptions& options);

// kdialog's argv (argv[0] "kdialog"). False (recorded) when out of memory.
bool PKRi_KdialogMessageArguments(const MessageBoxOptions& options,
                                  const CliContext& context,
                                  CliArguments* args);

// The button that kdialog's exit `code` tells (it prints nothing): Chosen
// with *response; Failed with kKdialogError or kKdialogUnreadable.
DialogResult PKRi_ReadKdialogMessageEnd(const MessageBoxOptions& options,
                                        int code, const char* output,
                                        size_t length, uint32_t* response);

#endif  // PKR_CLI_MESSAGE_H_
