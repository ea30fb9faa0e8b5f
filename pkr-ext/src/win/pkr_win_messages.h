// Every message the Windows backend records, in one table. The texts are
// constants that live as long as the module: the backend stores a reference
// to one of them as the last-error text and never copies or frees it.
#ifndef PKR_WIN_MESSAGES_H_
#define PKR_WIN_MESSAGES_H_

// Generates the backend's error texts from a single list of identifier and text pairs, so a
// constant and its place in the catalogue cannot drift apart. The table produces nothing by
// itself: it applies whatever macro is passed as X to each pair. It is expanded twice below, first
// to define a named array per entry, then to list those names in kAll, and each helper macro is
// dropped right after its use. A new message therefore needs one new entry here, with a backslash
// ending every line but the table's last. Code such as pkr_win_message.cpp passes the constants to
// PKRi_SetError by name.
#define PKRI_MESSAGE_TABLE(X)                                                  \
  X(kInitComFailed, "Failed to initialize COM.")                               \
  X(kMallocFailed, "PKRi_Malloc failed.")                                      \
  X(kSetFileTypesFailed,                                                       \
    "Failed to set the allowable file types for the drop-down menu.")          \
  X(kSetFileTypeIndexFailed, "Failed to set the selected file type index.")    \
  X(kSetDefaultExtensionFailed, "Failed to set default extension.")            \
  X(kCreateDefaultFolderItemFailed,                                            \
    "Failed to create ShellItem for setting the default path.")                \
  X(kSetDefaultFolderFailed, "Failed to set default path.")                    \
  X(kCreateDialogFailed, "Could not create dialog.")                           \
  X(kGetOptionsFailed, "Failed to get options.")                               \
  X(kSetOptionsFailed, "Failed to set options.")                               \
  X(kSetFileNameFailed, "Failed to set default file name.")                    \
  X(kSetTitleFailed, "Failed to set title.")                                   \
  X(kSetAcceptLabelFailed, "Failed to set accept button label.")               \
  X(kSetCancelLabelFailed, "Failed to set cancel button label.")               \
  X(kShowFailed, "File dialog box show failed.")                               \
  X(kGetResultFailed, "Could not get shell item from dialog.")                 \
  X(kGetResultPathFailed,                                                      \
    "Could not get file path from shell item returned by dialog.")             \
  X(kGetResultsFailed, "Could not get shell items.")                           \
  X(kGetPathCountFailed, "Could not get path count.")                          \
  X(kGetPathItemFailed, "Could not get shell item.")                           \
  X(kGetItemPathFailed, "Could not get file path from shell item.")            \
  X(kGetWindowInterfaceFailed, "Failed to get the dialog's window interface.") \
  X(kInstallHookFailed, "Failed to install the dialog's message hook.")        \
  X(kRemoveHookFailed, "Failed to remove the dialog's message hook.")          \
  X(kPostCloseFailed, "Failed to post the close message to the dialog.")       \
  X(kGetWindowFailed, "Failed to get the dialog's window.")                    \
  X(kCloseFailed, "Failed to close the dialog.")                               \
  X(kAnswerPromptFailed, "Failed to answer No to the dialog's prompt.")        \
  X(kAnswerTaskDialogFailed,                                                   \
    "Failed to answer No to the dialog's task dialog.")                        \
  X(kCloseModalWindowFailed, "Failed to close the dialog\'s prompt.")          \
  X(kStartCloseTimerFailed, "Failed to start the close timer.")                \
  X(kStopCloseTimerFailed, "Failed to stop the close timer.")                  \
  X(kSetClientGuidFailed, "Failed to set the client GUID.")                    \
  X(kGetCustomizeFailed, "Failed to get the dialog's custom controls.")        \
  X(kAddCheckButtonFailed, "Failed to add a check box to the dialog.")         \
  X(kStartVisualGroupFailed, "Failed to add a list's label to the dialog.")    \
  X(kAddComboBoxFailed, "Failed to add a list to the dialog.")                 \
  X(kAddControlItemFailed, "Failed to add an entry to a list.")                \
  X(kSetSelectedControlItemFailed, "Failed to select a list's initial entry.") \
  X(kEndVisualGroupFailed, "Failed to end a list's group in the dialog.")      \
  X(kGetCheckButtonStateFailed, "Failed to get the state of a check box.")     \
  X(kGetSelectedControlItemFailed,                                             \
    "Failed to get the selected entry of a list.")                             \
  X(kGetFileTypeIndexFailed, "Failed to get the selected file type index.")    \
  X(kFindOwnModuleFailed, "Failed to find the module's own handle.")           \
  X(kCreateActivationContextFailed,                                            \
    "Failed to create the activation context of the module's manifest.")       \
  X(kActivateContextFailed,                                                    \
    "Failed to activate the module's activation context.")                     \
  X(kDeactivateContextFailed,                                                  \
    "Failed to deactivate the module's activation context.")                   \
  X(kLoadCommonControlsFailed, "Failed to load the common controls.")          \
  X(kNoTaskDialog,                                                             \
    "Message boxes need version 6 of the common controls, which this system "  \
    "does not provide.")                                                       \
  X(kTaskDialogFailed, "Message box show failed.")                             \
  X(kTaskDialogAnswerUnknown,                                                  \
    "The message box ended with an answer that is none of its buttons.")       \
  X(kFreeCommonControlsFailed, "Failed to unload the common controls.")        \
  X(kCloseTaskDialogFailed, "Failed to close the message box.")

namespace pkr_messages {

// Turns one entry into a definition: X(kShowFailed, "File dialog box show failed.") becomes inline
// constexpr char kShowFailed[] = "File dialog box show failed.";. The semicolon belongs to this
// macro because the table puts no separator between its entries. Without inline, a constexpr
// variable at namespace scope would have internal linkage, and each source file including the
// header would get its own copy at its own address; with it, the files of the module share one
// array per message. A text split over two literals, as for kNoTaskDialog, still arrives as one
// argument, since no comma stands between them, and the compiler joins the pieces.
#define PKRI_DEFINE_MESSAGE(id, text) inline constexpr char id[] = text;
// Defines the constants in table order, inside pkr_messages so that their short names stay out of
// the global namespace. This expansion has to come before kAll, whose initializer names each of
// them. An identifier entered twice in the table stops the build here as a redefinition, whereas
// two entries with the same text under different identifiers would compile. The arrays have static
// storage, which is what lets a bare pointer to one be kept as the error text after the function
// that recorded it has returned.
PKRI_MESSAGE_TABLE(PKRI_DEFINE_MESSAGE)
#undef PKRI_DEFINE_MESSAGE

// The whole catalogue, for tests that walk every message.
#define PKRI_LIST_MESSAGE(id, text) id,
inline constexpr const char* kAll[] = {PKRI_MESSAGE_TABLE(PKRI_LIST_MESSAGE)};
#undef PKRI_LIST_MESSAGE

}  // namespace pkr_messages

#endif  // PKR_WIN_MESSAGES_H_
