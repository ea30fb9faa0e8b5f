/* Reading the module's request: its end, its fields, and every check that
 * makes a request bad. */
#include "chooser_request.h"

#include <stdlib.h>
#include <string.h>

#include "pkr_gtk_protocol.h"
#include "pkr_utf8.h"

/* Finds where a request of NUL-ended keys and values ends, and turns the whole request into a
   ChooserRequest whose texts point into the same bytes. chooser_parse_request counts the list
   fields, allocates the blocks once, checks the version and hands each later field to read_field,
   which passes choice and message box keys to readers of their own. A ParseState carries the
   once-only bits, the used parts of the blocks and the open choice's step from field to field.
   Rules that need the whole request, such as those of fits_action, are checked after the last
   field. */
size_t chooser_request_end(ChooserScan* scan, const char* bytes,
                           size_t length) {
  /* A field is a key and a value, each ended by a NUL; the request ends
   * with an empty key. */
  for (;;) {
    size_t at = scan->scanned;
    if (at >= length) return 0;
    if (bytes[at] == '\0') return at + 1;
    const char* keyEnd = memchr(bytes + at, '\0', length - at);
    if (keyEnd == NULL) return 0;
    size_t valueAt = (size_t)(keyEnd - bytes) + 1;
    if (valueAt >= length) return 0;
    const char* valueEnd = memchr(bytes + valueAt, '\0', length - valueAt);
    if (valueEnd == NULL) return 0;
    /* Only a whole field moves the scan on, so one cut off by the end of the read is looked at
       again from its key when more bytes are there. For the bytes a NUL b NUL NUL, scanned goes
       from 0 to 4, and the NUL at 4 gives a length of 5. */
    scan->scanned = (size_t)(valueEnd - bytes) + 1;
  }
}

/* A decimal number without a leading zero (unless it is 0), of at most
 * PKR_GTK_NUMBER_DIGITS digits and at most `max`. */
static int read_number(const char* text, unsigned long max,
                       unsigned long* out) {
  size_t length = strlen(text);
  /* The length is bounded before the loop because the sum there has no overflow check of its own. */
  if (length == 0 || length > PKR_GTK_NUMBER_DIGITS) return 0;
  if (text[0] == '0' && length > 1) return 0;
  unsigned long long value = 0;
  for (size_t i = 0; i < length; ++i) {
    /* Signs and spaces fail here too, which strtoul would let through. */
    if (text[i] < '0' || text[i] > '9') return 0;
    value = value * 10 + (unsigned long long)(text[i] - '0');
  }
  /* A refused number leaves *out as it was. */
  if (value > max) return 0;
  *out = (unsigned long)value;
  return 1;
}

static int is_utf8_text(const char* text) {
  return PKRi_IsUtf8(text, strlen(text));
}

/* The text fields that come at most once, each as UTF-8. */
typedef struct TextKey {
  const char* key;
  size_t offset; /* of its member in ChooserRequest */
} TextKey;

/* read_field stores through the offset and takes a non-NULL member as already seen, so each row
   must name a const char* member. The title is the only one of these that fits_action lets a
   message box have. */
static const TextKey kTextKeys[] = {
    {PKR_GTK_KEY_TITLE, offsetof(ChooserRequest, title)},
    {PKR_GTK_KEY_ACCEPT, offsetof(ChooserRequest, accept)},
    {PKR_GTK_KEY_CANCEL, offsetof(ChooserRequest, cancel)},
    {PKR_GTK_KEY_NAME, offsetof(ChooserRequest, name)},
};

/* Gives the member's address rather than its value, so that the caller can both test for a repeat
   and store through it. NULL means that the key is not in the table, and read_field goes on to the
   others. */
static const char** text_member(ChooserRequest* request, const char* key) {
  for (size_t i = 0; i < sizeof kTextKeys / sizeof kTextKeys[0]; ++i) {
    if (strcmp(kTextKeys[i].key, key) == 0) {
      return (const char**)((char*)request + kTextKeys[i].offset);
    }
  }
  return NULL;
}

/* Which of the once-only keys have been seen. */
enum {
  /* A bit is needed where a zeroed member cannot show that its key was absent: CHOOSER_OPEN is 0,
     and so is a defaultId that names the first button. */
  SEEN_ACTION = 1 << 0,
  SEEN_MULTIPLE = 1 << 1,
  SEEN_FOLDER = 1 << 2,
  SEEN_PARENT = 1 << 3,
  SEEN_CURRENT_FILTER = 1 << 4,
  SEEN_SHOW_HIDDEN = 1 << 5,
  SEEN_NO_OVERWRITE_CONFIRMATION = 1 << 6,
  SEEN_DETAILS = 1 << 7,
  SEEN_PARENT_WAYLAND = 1 << 8,
  SEEN_MESSAGE_TYPE = 1 << 9,
  SEEN_DEFAULT_ID = 1 << 10,
  SEEN_CANCEL_ID = 1 << 11,
  SEEN_CHECKBOX_CHECKED = 1 << 12,
};

/* The keys of a message box alone. */
#define SEEN_MESSAGE_KEYS \
  (SEEN_MESSAGE_TYPE | SEEN_DEFAULT_ID | SEEN_CANCEL_ID | SEEN_CHECKBOX_CHECKED)
/* The keys of the file dialogs alone. */
#define SEEN_FILE_KEYS                                                    \
  (SEEN_MULTIPLE | SEEN_FOLDER | SEEN_CURRENT_FILTER | SEEN_SHOW_HIDDEN | \
   SEEN_NO_OVERWRITE_CONFIRMATION | SEEN_DETAILS)

static int take_once(unsigned* seen, unsigned bit) {
  if (*seen & bit) return 0;
  *seen |= bit;
  return 1;
}

/* Where a choice's fields have got to. */
typedef enum ChoiceStep {
  /* A check box goes from none to label to options and back to none. A list also goes to option
     label and back to options once for each of its options. */
  STEP_NONE,         /* no choice open */
  STEP_LABEL,        /* its label comes next */
  STEP_OPTIONS,      /* an option, or its value */
  STEP_OPTION_LABEL, /* the option's label comes next */
} ChoiceStep;

/* The reading's place in the request. */
typedef struct ParseState {
  unsigned seen;
  size_t patterns;   /* used of patternBlock */
  size_t options;    /* used of each half of optionBlock */
  size_t optionHalf; /* where the labels' half begins */
  ChoiceStep step;
} ParseState;

static int is_yes(const char* value) { return strcmp(value, PKR_GTK_YES) == 0; }

/* The options of the open choice, as GTK takes them: ended by NULL. */
static void end_options(ChooserRequest* r, ParseState* state) {
  ChooserChoice* choice = &r->choices[r->choiceCount - 1];
  /* A check box has used no slot, so it needs no NULL, and its two lists stay NULL as calloc left
     them. */
  if (choice->optionCount == 0) return;
  r->optionBlock[state->options] = NULL;
  r->optionBlock[state->optionHalf + state->options] = NULL;
  /* The NULLs take one slot in each half, which the count of choices in chooser_parse_request's
     `half` provides. With lists of 2 and 1 options, half is 3 + 2 = 5: the first uses slots 0 to
     2, the second 3 and 4, and the labels lie 5 further on. */
  ++state->options;
}

/* A choice's key; 0 when it is out of place or its value is bad. */
static int read_choice_field(ChooserRequest* r, ParseState* state,
                             const char* key, const char* value) {
  if (!is_utf8_text(value)) return 0;
  if (strcmp(key, PKR_GTK_KEY_CHOICE) == 0) {
    if (state->step != STEP_NONE || value[0] == '\0') return 0;
    for (size_t i = 0; i < r->choiceCount; ++i) {
      if (strcmp(r->choices[i].id, value) == 0) return 0;
    }
    /* There is room for it, as count_lists counted every such key in the same bytes before the
       array was allocated. */
    ChooserChoice* choice = &r->choices[r->choiceCount++];
    choice->id = value;
    state->step = STEP_LABEL;
    return 1;
  }
  if (state->step == STEP_NONE) return 0;
  /* A step other than STEP_NONE means that a choice was begun, so choiceCount is at least 1 and
     the open choice is the last. */
  ChooserChoice* choice = &r->choices[r->choiceCount - 1];
  if (strcmp(key, PKR_GTK_KEY_CHOICE_LABEL) == 0) {
    if (state->step != STEP_LABEL) return 0;
    choice->label = value;
    state->step = STEP_OPTIONS;
    return 1;
  }
  if (strcmp(key, PKR_GTK_KEY_OPTION) == 0) {
    if (state->step != STEP_OPTIONS || value[0] == '\0') return 0;
    /* The first option fixes where the list begins, equally far into each half. Doing this only
       now leaves both pointers NULL for a check box. */
    if (choice->optionCount == 0) {
      choice->options = r->optionBlock + state->options;
      choice->optionLabels =
          r->optionBlock + state->optionHalf + state->options;
    }
    for (size_t i = 0; i < choice->optionCount; ++i) {
      if (strcmp(choice->options[i], value) == 0) return 0;
    }
    /* The id is stored but not yet counted. optionCount and state->options move on together when
       its label comes, so that an id and its label share an index. */
    choice->options[choice->optionCount] = value;
    state->step = STEP_OPTION_LABEL;
    return 1;
  }
  if (strcmp(key, PKR_GTK_KEY_OPTION_LABEL) == 0) {
    if (state->step != STEP_OPTION_LABEL) return 0;
    choice->optionLabels[choice->optionCount++] = value;
    ++state->options;
    state->step = STEP_OPTIONS;
    return 1;
  }
  /* The value, which ends the choice. */
  if (state->step != STEP_OPTIONS) return 0;
  /* The value comes after all the options, so it can be checked here: it is one of the two check
     box words when no option came, and otherwise the id of an option. */
  int known = 0;
  if (choice->optionCount == 0) {
    known = strcmp(value, PKR_GTK_CHECKED) == 0 ||
            strcmp(value, PKR_GTK_UNCHECKED) == 0;
  }
  for (size_t i = 0; i < choice->optionCount; ++i) {
    known = known || strcmp(choice->options[i], value) == 0;
  }
  if (!known) return 0;
  choice->value = value;
  end_options(r, state);
  state->step = STEP_NONE;
  return 1;
}

/* These keys go to read_choice_field even when no choice is open, and a stray one is refused
   there. While a choice is open, read_field refuses all other keys. */
static int is_choice_key(const char* key) {
  return strcmp(key, PKR_GTK_KEY_CHOICE) == 0 ||
         strcmp(key, PKR_GTK_KEY_CHOICE_LABEL) == 0 ||
         strcmp(key, PKR_GTK_KEY_OPTION) == 0 ||
         strcmp(key, PKR_GTK_KEY_OPTION_LABEL) == 0 ||
         strcmp(key, PKR_GTK_KEY_CHOICE_VALUE) == 0;
}

/* The type may be left out: fits_action does not ask for it, and the zeroed request then says
   CHOOSER_MESSAGE_NONE. */
static const struct {
  const char* word;
  ChooserMessageType type;
} kMessageTypes[] = {
    {PKR_GTK_MESSAGE_NONE, CHOOSER_MESSAGE_NONE},
    {PKR_GTK_MESSAGE_INFO, CHOOSER_MESSAGE_INFO},
    {PKR_GTK_MESSAGE_WARNING, CHOOSER_MESSAGE_WARNING},
    {PKR_GTK_MESSAGE_ERROR, CHOOSER_MESSAGE_ERROR},
    {PKR_GTK_MESSAGE_QUESTION, CHOOSER_MESSAGE_QUESTION},
};

/* A message box's key: 1 when read, 0 when its value is bad or it comes
 * twice, -1 when the key is not one of them. */
static int read_message_field(ChooserRequest* r, unsigned* seen,
                              const char* key, const char* value) {
  /* The action may not have been read yet, so these fields are stored whatever the request is for,
     and fits_action judges them at the end. */
  ChooserMessage* m = &r->message;
  unsigned long number;
  if (strcmp(key, PKR_GTK_KEY_MESSAGE_TYPE) == 0) {
    if (!take_once(seen, SEEN_MESSAGE_TYPE)) return 0;
    for (size_t i = 0; i < sizeof kMessageTypes / sizeof kMessageTypes[0];
         ++i) {
      if (strcmp(kMessageTypes[i].word, value) == 0) {
        m->type = kMessageTypes[i].type;
        return 1;
      }
    }
    return 0;
  }
  const char** text = NULL;
  if (strcmp(key, PKR_GTK_KEY_MESSAGE) == 0) text = &m->text;
  if (strcmp(key, PKR_GTK_KEY_DETAIL) == 0) text = &m->detail;
  if (strcmp(key, PKR_GTK_KEY_CHECKBOX) == 0) text = &m->checkbox;
  if (text != NULL) {
    /* A member that is not NULL shows that its field has come, even with an empty text, so a
       repeat is refused without a bit in seen. */
    if (*text != NULL || !is_utf8_text(value)) return 0;
    /* A check box without a label is none at all: a fault of the sender. */
    if (text == &m->checkbox && value[0] == '\0') return 0;
    *text = value;
    return 1;
  }
  if (strcmp(key, PKR_GTK_KEY_BUTTON) == 0) {
    /* The array has a fixed size, so the count is tested before the store. A button's place in it
       is the number that defaultId and cancelId refer to. */
    if (m->buttonCount == PKR_GTK_MESSAGE_MAX_BUTTONS || !is_utf8_text(value) ||
        value[0] == '\0') {
      return 0;
    }
    m->buttons[m->buttonCount++] = value;
    return 1;
  }
  if (strcmp(key, PKR_GTK_KEY_DEFAULT_ID) == 0) {
    /* Buttons may still follow, so the number is held only to the array's size here, and to
       buttonCount in fits_action. */
    if (!take_once(seen, SEEN_DEFAULT_ID) ||
        !read_number(value, PKR_GTK_MESSAGE_MAX_BUTTONS - 1, &number)) {
      return 0;
    }
    m->defaultId = number;
    return 1;
  }
  if (strcmp(key, PKR_GTK_KEY_CANCEL_ID) == 0) {
    if (!take_once(seen, SEEN_CANCEL_ID) ||
        !read_number(value, PKR_GTK_MESSAGE_MAX_BUTTONS - 1, &number)) {
      return 0;
    }
    m->cancelId = number;
    return 1;
  }
  if (strcmp(key, PKR_GTK_KEY_CHECKBOX_CHECKED) == 0) {
    m->checkboxChecked = 1;
    return take_once(seen, SEEN_CHECKBOX_CHECKED) && is_yes(value);
  }
  /* Unlike 0, this lets read_field go on to the keys it tests after this call. */
  return -1;
}

/* Whether a request for `action` may hold what was read. */
static int fits_action(const ChooserRequest* r, unsigned seen) {
  const ChooserMessage* m = &r->message;
  /* The texts and buttons have no bit in seen, so their presence is read from the members. The
     title and the two parent keys are in neither group and go with every action. */
  int messageKeys = (seen & SEEN_MESSAGE_KEYS) || m->text != NULL ||
                    m->detail != NULL || m->checkbox != NULL ||
                    m->buttonCount > 0;
  if (r->action != CHOOSER_MESSAGE) return !messageKeys;
  int fileKeys = (seen & SEEN_FILE_KEYS) || r->accept != NULL ||
                 r->cancel != NULL || r->name != NULL || r->filterCount > 0 ||
                 r->choiceCount > 0;
  /* The text may be empty but must have come. Each id must name a button that came: with 2
     buttons, 0 and 1 pass and 2 fails. A check box can start checked only if it has a label. */
  return !fileKeys && m->text != NULL && m->buttonCount > 0 &&
         (seen & SEEN_DEFAULT_ID) && (seen & SEEN_CANCEL_ID) &&
         m->defaultId < m->buttonCount && m->cancelId < m->buttonCount &&
         (m->checkbox != NULL || !m->checkboxChecked);
}

/* One field other than version; 0 when it makes the request bad. */
static int read_field(ChooserRequest* r, ParseState* state, const char* key,
                      const char* value) {
  if (is_choice_key(key)) return read_choice_field(r, state, key, value);
  /* A choice's fields come together. */
  if (state->step != STEP_NONE) return 0;
  unsigned* seen = &state->seen;
  size_t* patterns = &state->patterns;
  if (strcmp(key, PKR_GTK_KEY_SHOW_HIDDEN) == 0) {
    /* The member is set before its value is checked. That is enough because a 0 from here makes
       chooser_parse_request drop all of r. */
    r->showHidden = 1;
    return take_once(seen, SEEN_SHOW_HIDDEN) && is_yes(value);
  }
  if (strcmp(key, PKR_GTK_KEY_NO_OVERWRITE_CONFIRMATION) == 0) {
    r->noOverwriteConfirmation = 1;
    return take_once(seen, SEEN_NO_OVERWRITE_CONFIRMATION) && is_yes(value);
  }
  if (strcmp(key, PKR_GTK_KEY_DETAILS) == 0) {
    r->details = 1;
    return take_once(seen, SEEN_DETAILS) && is_yes(value);
  }
  const char** text = text_member(r, key);
  if (text != NULL) {
    if (*text != NULL || !is_utf8_text(value)) return 0;
    *text = value;
    return 1;
  }
  if (strcmp(key, PKR_GTK_KEY_ACTION) == 0) {
    if (!take_once(seen, SEEN_ACTION)) return 0;
    if (strcmp(value, PKR_GTK_ACTION_OPEN) == 0) {
      r->action = CHOOSER_OPEN;
    } else if (strcmp(value, PKR_GTK_ACTION_SAVE) == 0) {
      r->action = CHOOSER_SAVE;
    } else if (strcmp(value, PKR_GTK_ACTION_FOLDER) == 0) {
      r->action = CHOOSER_FOLDER;
    } else if (strcmp(value, PKR_GTK_ACTION_MESSAGE) == 0) {
      r->action = CHOOSER_MESSAGE;
    } else {
      return 0;
    }
    return 1;
  }
  if (strcmp(key, PKR_GTK_KEY_MULTIPLE) == 0) {
    r->multiple = 1;
    return take_once(seen, SEEN_MULTIPLE) && strcmp(value, PKR_GTK_YES) == 0;
  }
  if (strcmp(key, PKR_GTK_KEY_FOLDER) == 0) {
    r->folder = value;
    /* Only an absolute path passes. Its bytes need not be UTF-8, as a Unix file name may hold any
       byte but NUL and the slash. */
    return take_once(seen, SEEN_FOLDER) && value[0] == '/';
  }
  if (strcmp(key, PKR_GTK_KEY_PARENT) == 0) {
    /* 0 means no parent in ChooserRequest, so a sender without one must leave the key out. */
    return take_once(seen, SEEN_PARENT) &&
           read_number(value, 0xFFFFFFFFul, &r->parent) && r->parent != 0;
  }
  if (strcmp(key, PKR_GTK_KEY_PARENT_WAYLAND) == 0) {
    if (!take_once(seen, SEEN_PARENT_WAYLAND) || value[0] == '\0') return 0;
    for (const char* c = value; *c != '\0'; ++c) {
      /* Only printable ASCII without the space passes. Bytes from 0x80 up fail the first test
         where char is signed and the second where it is not. */
      if (*c < 0x21 || *c > 0x7E) return 0;
    }
    r->parentWayland = value;
    return 1;
  }
  if (strcmp(key, PKR_GTK_KEY_FILTER) == 0) {
    if (!is_utf8_text(value)) return 0;
    ChooserFilter* filter = &r->filters[r->filterCount++];
    filter->name = value;
    /* A pattern joins the latest filter, so each filter's patterns are one unbroken run of the
       block. If 2 patterns follow the first filter, the second filter's run begins at slot 2. */
    filter->patterns = r->patternBlock + *patterns;
    filter->patternCount = 0;
    return 1;
  }
  if (strcmp(key, PKR_GTK_KEY_PATTERN) == 0) {
    /* Without a filter the pattern would belong to nothing, and filterCount - 1 would wrap round. */
    if (r->filterCount == 0 || !is_utf8_text(value)) return 0;
    r->patternBlock[(*patterns)++] = value;
    r->filters[r->filterCount - 1].patternCount++;
    return 1;
  }
  if (strcmp(key, PKR_GTK_KEY_EXTENSION) == 0) {
    if (r->filterCount == 0 || !is_utf8_text(value) || value[0] == '\0' ||
        strchr(value, '/') != NULL) {
      return 0;
    }
    ChooserFilter* filter = &r->filters[r->filterCount - 1];
    /* The filters start zeroed, so a set extension means that this filter has had one already.
       Whether the action allows extensions is checked after the last field. */
    if (filter->extension != NULL) return 0;
    filter->extension = value;
    return 1;
  }
  int message = read_message_field(r, seen, key, value);
  if (message >= 0) return message;
  if (strcmp(key, PKR_GTK_KEY_CURRENT_FILTER) == 0) {
    unsigned long index;
    /* Filters may still follow, so the index is compared with filterCount only at the end. */
    if (!take_once(seen, SEEN_CURRENT_FILTER) ||
        !read_number(value, 0xFFFFFFFFul, &index)) {
      return 0;
    }
    r->currentFilter = index;
    return 1;
  }
  return 0; /* an unknown key */
}

/* How many fields of each list the request holds. */
typedef struct ListCounts {
  size_t filters, patterns, choices, options;
} ListCounts;

/* Runs before any field is checked, so the counts are upper limits for what the readers store. It
   needs bytes that chooser_request_end has found whole, or strlen could run past them. */
static ListCounts count_lists(const char* bytes, size_t end) {
  ListCounts counts = {0, 0, 0, 0};
  size_t at = 0;
  while (at < end && bytes[at] != '\0') {
    const char* key = bytes + at;
    size_t keyLength = strlen(key);
    const char* value = key + keyLength + 1;
    if (strcmp(key, PKR_GTK_KEY_FILTER) == 0) ++counts.filters;
    if (strcmp(key, PKR_GTK_KEY_PATTERN) == 0) ++counts.patterns;
    if (strcmp(key, PKR_GTK_KEY_CHOICE) == 0) ++counts.choices;
    if (strcmp(key, PKR_GTK_KEY_OPTION) == 0) ++counts.options;
    at = (size_t)(value - bytes) + strlen(value) + 1;
  }
  return counts;
}

ChooserParse chooser_parse_request(const char* bytes, size_t length,
                                   ChooserRequest* out) {
  /* On any result but CHOOSER_REQUEST_OK the caller is left with a zeroed request, which holds
     nothing to free. */
  memset(out, 0, sizeof *out);
  /* Exactly one whole request, nothing after its end. */
  ChooserScan scan = {0};
  /* Empty input needs its own test: chooser_request_end returns 0 for it, which would equal
     length. */
  if (length == 0 || chooser_request_end(&scan, bytes, length) != length) {
    return CHOOSER_REQUEST_BAD;
  }
  ListCounts counts = count_lists(bytes, length - 1);
  ChooserRequest r;
  memset(&r, 0, sizeof r);
  /* The extra entry keeps a count of 0 from asking calloc for no bytes, which may return NULL and
     would be taken for a lack of memory. */
  r.filters = calloc(counts.filters + 1, sizeof *r.filters);
  r.patternBlock = calloc(counts.patterns + 1, sizeof *r.patternBlock);
  r.choices = calloc(counts.choices + 1, sizeof *r.choices);
  /* Each list's ids and labels, each ended by NULL. */
  size_t half = counts.options + counts.choices;
  r.optionBlock = calloc(2 * half + 1, sizeof *r.optionBlock);
  if (r.filters == NULL || r.patternBlock == NULL || r.choices == NULL ||
      r.optionBlock == NULL) {
    chooser_request_free(&r);
    return CHOOSER_REQUEST_NO_MEMORY;
  }
  ParseState state = {0, 0, 0, half, STEP_NONE};
  int ok = 1;
  size_t at = 0;
  int first = 1;
  while (ok && bytes[at] != '\0') {
    const char* key = bytes + at;
    const char* value = key + strlen(key) + 1;
    at = (size_t)(value - bytes) + strlen(value) + 1;
    if (first) {
      /* The version must be the first field. A later one is refused, as read_field has no case for
         it. */
      ok = strcmp(key, PKR_GTK_KEY_VERSION) == 0 &&
           strcmp(value, PKR_GTK_VERSION) == 0;
      first = 0;
    } else {
      ok = read_field(&r, &state, key, value);
    }
  }
  unsigned seen = state.seen;
  /* A request of only the closing NUL never enters the loop and leaves first set. A choice that
     the request's end cuts short shows in the step. */
  ok = ok && !first && (seen & SEEN_ACTION) && state.step == STEP_NONE;
  /* Settings that the action has no use for are a fault of the sender. */
  ok = ok && fits_action(&r, seen);
  /* These rules wait until now because the fields after the version may come in any order. A
     message box passes them, since fits_action has already refused it such fields. */
  if (ok && r.action == CHOOSER_SAVE) ok = !r.multiple;
  if (ok && r.action != CHOOSER_SAVE) ok = !r.noOverwriteConfirmation;
  if (ok && r.action != CHOOSER_SAVE) ok = r.name == NULL;
  if (ok && r.action == CHOOSER_FOLDER) ok = r.filterCount == 0;
  for (size_t i = 0; ok && r.action != CHOOSER_SAVE && i < r.filterCount; ++i) {
    ok = r.filters[i].extension == NULL;
  }
  /* With no filters even a given index of 0 is refused. Without the key currentFilter stays 0, so
     it names a filter only when filterCount is above 0. */
  if (ok && (seen & SEEN_CURRENT_FILTER)) ok = r.currentFilter < r.filterCount;
  if (!ok) {
    chooser_request_free(&r);
    return CHOOSER_REQUEST_BAD;
  }
  *out = r;
  /* The blocks now belong to *out. The filters and choices point into the blocks and not into r,
     so they stay valid after the copy. */
  return CHOOSER_REQUEST_OK;
}

/* Frees the four blocks but not the texts, which lie in the caller's bytes. Blocks that were never
   allocated are NULL, which free accepts, and the clearing makes a second call harmless. */
void chooser_request_free(ChooserRequest* request) {
  free(request->filters);
  free((void*)request->patternBlock);
  free(request->choices);
  free((void*)request->optionBlock);
  memset(request, 0, sizeof *request);
}
