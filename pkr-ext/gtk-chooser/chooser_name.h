/* The save dialog's name as the user changes the filter: its extension
 * follows the current filter's (the request's `extension`), so that the
 * dialog's own question before replacing a file asks about the file that
 * is written. Pure: no GTK, so that the module's tests can run it. */
#ifndef CHOOSER_NAME_H_
#define CHOOSER_NAME_H_

#include <stddef.h>

#include "chooser_request.h"

#ifdef __cplusplus
extern "C" {
#endif

/* The name once the request's filter at `filter` is current, as a new
 * malloc block; NULL when it stays as it is. A name that ends in '.' and
 * one of the request's extensions (ASCII letters of either case) takes the
 * filter's in its place, the longest such ending first ("a.tar.gz" with
 * "gz" and "tar.gz"); a name without a '.' gets it added. It stays when the
 * filter has no extension ("All files"), when it is empty or nothing but
 * that ending, when it already ends so, or when its extension is none of
 * the request's (the user's own). Sets *outOfMemory when the block cannot
 * be had. */
char* chooser_name_for_filter(const ChooserRequest* request, size_t filter,
                              const char* name, int* outOfMemory);

#ifdef __cplusplus
}
#endif

#endif /* CHOOSER_NAME_H_ */
