/* The request the module sends the chooser (see pkr_gtk_protocol.h): where
 * it ends in the bytes read so far, and what it asks for. Pure: no GTK and
 * no I/O, so that the module's tests can hand it the module's own
 * encodings. */
#ifndef CHOOSER_REQUEST_H_
#define CHOOSER_REQUEST_H_

#include <stddef.h>

#include "pkr_gtk_protocol.h"

#ifdef __cplusplus
extern "C" {
#endif

typedef enum ChooserAction {
  CHOOSER_OPEN,
  CHOOSER_SAVE,
  CHOOSER_FOLDER,
  CHOOSER_MESSAGE
} ChooserAction;

typedef struct ChooserFilter {
  const char* name;
  const char* const* patterns; /* patternCount entries */
  size_t patternCount;
  const char* extension; /* a save dialog's name's while current, or NULL */
} ChooserFilter;

/* A check box (no options) or a list. */
typedef struct ChooserChoice {
  const char* id;
  const char* label;
  /* optionCount ids and labels, each list ended by NULL, as GTK takes
   * them; both NULL for a check box. */
  const char** options;
  const char** optionLabels;
  size_t optionCount;
  const char* value; /* "true"/"false", or an option's id */
} ChooserChoice;

typedef enum ChooserMessageType {
  CHOOSER_MESSAGE_NONE,
  CHOOSER_MESSAGE_INFO,
  CHOOSER_MESSAGE_WARNING,
  CHOOSER_MESSAGE_ERROR,
  CHOOSER_MESSAGE_QUESTION
} ChooserMessageType;

/* A message box's settings (action CHOOSER_MESSAGE). */
typedef struct ChooserMessage {
  ChooserMessageType type;
  const char* text;
  const char* detail;
  const char* buttons[PKR_GTK_MESSAGE_MAX_BUTTONS];
  size_t buttonCount;
  size_t defaultId;
  size_t cancelId;
  const char* checkbox;
  int checkboxChecked;
} ChooserMessage;

/* Every text points into the request's bytes; an absent one is NULL. */
typedef struct ChooserRequest {
  ChooserAction action;
  int multiple;
  const char* title;
  const char* accept;
  const char* cancel;
  const char* folder;
  const char* name;
  unsigned long parent;      /* 0: none */
  const char* parentWayland; /* an exported window's handle, or NULL */
  ChooserFilter* filters;
  size_t filterCount;
  size_t currentFilter;
  const char** patternBlock; /* every filter's patterns, in one block */
  int showHidden;
  int noOverwriteConfirmation;
  ChooserChoice* choices;
  size_t choiceCount;
  const char** optionBlock; /* every list's option ids, then labels */
  int details;              /* the answer tells the filter and choices */
  ChooserMessage message;
} ChooserRequest;

typedef enum ChooserParse {
  CHOOSER_REQUEST_OK,
  CHOOSER_REQUEST_BAD,
  CHOOSER_REQUEST_NO_MEMORY
} ChooserParse;

/* Follows the fields of a request as its bytes come in. Start it zeroed;
 * `scanned` is where the next field begins. */
typedef struct ChooserScan {
  size_t scanned;
} ChooserScan;

/* The request's length, its closing NUL included, once `bytes` (all read so
 * far, `length` of them) hold all of it; 0 while they do not. */
size_t chooser_request_end(ChooserScan* scan, const char* bytes, size_t length);

/* Reads the complete request of `length` bytes (its closing NUL
 * included). On CHOOSER_REQUEST_OK, *out points into `bytes`, which must
 * outlive it; chooser_request_free releases what it holds of its own. */
ChooserParse chooser_parse_request(const char* bytes, size_t length,
                                   ChooserRequest* out);

void chooser_request_free(ChooserRequest* request);

#ifdef __cplusplus
}
#endif

#endif /* CHOOSER_REQUEST_H_ */
