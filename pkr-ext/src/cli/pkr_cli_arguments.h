// How a dialog becomes the argument list of zenity or kdialog. Each tool is
// started from an argv array (never through a shell), so a text reaches it
// exactly as written here. No text of the caller's can be read as an
// option: zenity gets each after an option's '=', kdialog its positional
// arguments after "--". What is made safe is each tool's own syntax
// inside an argument (zenity's "NAME | PATTERN PATTERN" filters, kdialog's
// "NAME (PATTERN PATTERN)|..." ones). Every text is made well-formed UTF-8,
// which both tools expect of their arguments; the folder is a file name and
// is passed as its bytes are.
#ifndef PKR_CLI_ARGUMENTS_H_
#define PKR_CLI_ARGUMENTS_H_

#include <stddef.h>
#include <stdint.h>

#include "pkr_linux_dialog.h"
#include "pkr_linux_internal.h"

// NUL-terminated texts in PKRi_Malloc blocks, followed by the null entry
// that exec needs.
class CliArguments {
 public:
  CliArguments() = default;
  CliArguments(const CliArguments&) = delete;
  CliArguments& operator=(const CliArguments&) = delete;
  ~CliArguments();

  // Appends a copy of `text`. False (recorded) when out of memory.
  bool Add(const char* text);
  // Appends the text's block, which it takes over (and frees on failure).
  bool Take(LinuxText* text);

  // Null-terminated; null while nothing was added.
  const char* const* argv() const { return items_; }
  size_t count() const { return count_; }
  const char* operator[](size_t i) const { return items_[i]; }

 private:
  char** items_ = nullptr;
  size_t count_ = 0;
  size_t capacity_ = 0;
};

// What the caller found out beside the dialog itself.
struct CliContext {
  // The X11 window to attach the dialog to; 0 for none.
  uint32_t ownerWindow;
  // zenity takes --confirm-overwrite and --attach (3.x; 4 refuses both).
  bool zenity3;
  // kdialog: the folder a save dialog's preset name goes into when there is
  // no default folder (it ignores a bare name); null when unknown.
  const char* currentFolder;
};

// Separates the paths of a multiple choice in zenity's answer. Every path
// zenity gives is canonical (GTK's file chooser makes it so): absolute, no
// empty component, so never "//", and no trailing '/' but for "/" itself.
// A path that begins where the last ended can thus be cut at the first "//"
// that starts after its own first byte: for a path other than "/" that is
// the separator right after it (its last byte is no '/'), and for "/" it is
// the separator itself ("/" "//" "/b" reads "////b"). Newlines, spaces and
// '|' in names cannot be mistaken for it.
inline constexpr char kZenitySeparator[] = "//";

// The owner as an X11 window id the tools take: 0 unless it is an X11
// window (kind 1, or an "x11:HEX" identifier; a Wayland handle is ignored),
// the process has an X display to find it on, and the id fits the 32-bit
// number the tools read (every X11 id does).
uint32_t PKRi_CliOwnerWindow(WindowHandle parentWindow);

// Whether zenity's version matters for this dialog: only a save dialog or
// an owner would use an option of 3.x alone.
bool PKRi_ZenityWantsVersion(const LinuxDialog& dialog, uint32_t ownerWindow);

// The index in the dialog's filterList of the filter the tools get at
// `position`: the filter that the extras make current goes first (both
// tools select their first filter by themselves), the others follow in
// their order. Without one, the list as it is.
uint32_t PKRi_CliFilterAt(const LinuxDialog& dialog, uint32_t position);

// zenity's argv (argv[0] "zenity"). False (recorded) when out of memory.
bool PKRi_ZenityArguments(const LinuxDialog& dialog, const CliContext& context,
                          CliArguments* args);

// kdialog's argv (argv[0] "kdialog"). False (recorded) when out of memory.
bool PKRi_KdialogArguments(const LinuxDialog& dialog, const CliContext& context,
                           CliArguments* args);

#endif  // PKR_CLI_ARGUMENTS_H_
