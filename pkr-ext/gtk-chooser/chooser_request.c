/* Reading the module's request: its end, its fields, and every check that
 * makes a request bad. */
#include "chooser_request.h"

#include <stdlib.h>
#include <string.h>

#include "pkr_gtk_protocol.h"
#include "pkr_utf8.h"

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
    scan->scanned = (size_t)(valueEnd - bytes) + 1;
  }
}

/* A decimal number without a leading zero (unless it is 0), of at most
 * PKR_GTK_NUMBER_DIGITS digits and at most `max`. */
static int read_number(const char* text, unsigned long max,
                       unsigned long* out) {
  size_t length = strlen(text);
  if (length == 0 || length > PKR_GTK_NUMBER_DIGITS) return 0;
  if (text[0] == '0' && length > 1) return 0;
  unsigned long long value = 0;
  for (size_t i = 0; i < length; ++i) {
    if (text[i] < '0' || text[i] > '9') return 0;
    value = value * 10 + (unsigned long long)(text[i] - '0');
  }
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

static const TextKey kTextKeys[] = {
    {PKR_GTK_KEY_TITLE, offsetof(ChooserRequest, title)},
    {PKR_GTK_KEY_ACCEPT, offsetof(ChooserRequest, accept)},
    {PKR_GTK_KEY_CANCEL, offsetof(ChooserRequest, cancel)},
    {PKR_GTK_KEY_NAME, offsetof(ChooserRequest, name)},
};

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
  SEEN_ACTION = 1 << 0,
  SEEN_MULTIPLE = 1 << 1,
  SEEN_FOLDER = 1 << 2,
  SEEN_PARENT = 1 << 3,
  SEEN_CURRENT_FILTER = 1 << 4,
};

static int take_once(unsigned* seen, unsigned bit) {
  if (*seen & bit) return 0;
  *seen |= bit;
  return 1;
}

/* One field other than version; 0 when it makes the request bad. */
static int read_field(ChooserRequest* r, unsigned* seen, size_t* patterns,
                      const char* key, const char* value) {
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
    return take_once(seen, SEEN_FOLDER) && value[0] == '/';
  }
  if (strcmp(key, PKR_GTK_KEY_PARENT) == 0) {
    return take_once(seen, SEEN_PARENT) &&
           read_number(value, 0xFFFFFFFFul, &r->parent) && r->parent != 0;
  }
  if (strcmp(key, PKR_GTK_KEY_FILTER) == 0) {
    if (!is_utf8_text(value)) return 0;
    ChooserFilter* filter = &r->filters[r->filterCount++];
    filter->name = value;
    filter->patterns = r->patternBlock + *patterns;
    filter->patternCount = 0;
    return 1;
  }
  if (strcmp(key, PKR_GTK_KEY_PATTERN) == 0) {
    if (r->filterCount == 0 || !is_utf8_text(value)) return 0;
    r->patternBlock[(*patterns)++] = value;
    r->filters[r->filterCount - 1].patternCount++;
    return 1;
  }
  if (strcmp(key, PKR_GTK_KEY_CURRENT_FILTER) == 0) {
    unsigned long index;
    if (!take_once(seen, SEEN_CURRENT_FILTER) ||
        !read_number(value, 0xFFFFFFFFul, &index)) {
      return 0;
    }
    r->currentFilter = index;
    return 1;
  }
  return 0; /* an unknown key */
}

/* How many filter and pattern fields the request holds. */
static void count_lists(const char* bytes, size_t end, size_t* filters,
                        size_t* patterns) {
  *filters = 0;
  *patterns = 0;
  size_t at = 0;
  while (at < end && bytes[at] != '\0') {
    const char* key = bytes + at;
    size_t keyLength = strlen(key);
    const char* value = key + keyLength + 1;
    if (strcmp(key, PKR_GTK_KEY_FILTER) == 0) ++*filters;
    if (strcmp(key, PKR_GTK_KEY_PATTERN) == 0) ++*patterns;
    at = (size_t)(value - bytes) + strlen(value) + 1;
  }
}

ChooserParse chooser_parse_request(const char* bytes, size_t length,
                                   ChooserRequest* out) {
  memset(out, 0, sizeof *out);
  /* Exactly one whole request, nothing after its end. */
  ChooserScan scan = {0};
  if (length == 0 || chooser_request_end(&scan, bytes, length) != length) {
    return CHOOSER_REQUEST_BAD;
  }
  size_t filterCount, patternCount;
  count_lists(bytes, length - 1, &filterCount, &patternCount);
  ChooserRequest r;
  memset(&r, 0, sizeof r);
  r.filters = calloc(filterCount + 1, sizeof *r.filters);
  r.patternBlock = calloc(patternCount + 1, sizeof *r.patternBlock);
  if (r.filters == NULL || r.patternBlock == NULL) {
    chooser_request_free(&r);
    return CHOOSER_REQUEST_NO_MEMORY;
  }
  unsigned seen = 0;
  size_t patterns = 0;
  int ok = 1;
  size_t at = 0;
  int first = 1;
  while (ok && bytes[at] != '\0') {
    const char* key = bytes + at;
    const char* value = key + strlen(key) + 1;
    at = (size_t)(value - bytes) + strlen(value) + 1;
    if (first) {
      ok = strcmp(key, PKR_GTK_KEY_VERSION) == 0 &&
           strcmp(value, PKR_GTK_VERSION) == 0;
      first = 0;
    } else {
      ok = read_field(&r, &seen, &patterns, key, value);
    }
  }
  ok = ok && !first && (seen & SEEN_ACTION);
  /* Settings that the action has no use for are a fault of the sender. */
  if (ok && r.action == CHOOSER_SAVE) ok = !r.multiple;
  if (ok && r.action != CHOOSER_SAVE) ok = r.name == NULL;
  if (ok && r.action == CHOOSER_FOLDER) ok = r.filterCount == 0;
  if (ok && (seen & SEEN_CURRENT_FILTER)) ok = r.currentFilter < r.filterCount;
  if (!ok) {
    chooser_request_free(&r);
    return CHOOSER_REQUEST_BAD;
  }
  *out = r;
  return CHOOSER_REQUEST_OK;
}

void chooser_request_free(ChooserRequest* request) {
  free(request->filters);
  free((void*)request->patternBlock);
  memset(request, 0, sizeof *request);
}
