/* The chooser's answer to the module (see pkr_gtk_protocol.h): records of
 * NUL-ended fields on the program's standard output, as it had it at start.
 * The program's descriptor 1 itself is pointed at /dev/null, so that no
 * print of a library, and no process a library starts, can write into the
 * answer or hold it open. */
#ifndef CHOOSER_ANSWER_H_
#define CHOOSER_ANSWER_H_

#include <stddef.h>

/* Takes the answer's descriptor over from standard output: the descriptor,
 * or -1 when it cannot. */
int chooser_take_answer_output(void);

/* Writes each field followed by its NUL; 0 when the module is gone. */
int chooser_write_fields(int fd, const char* const* fields, size_t count);

/* Writes the last record (a word and at most one field: reason may be
 * NULL) and ends the program at once: no GTK teardown. */
__attribute__((noreturn)) void chooser_answer_and_exit(int fd, const char* word,
                                                       const char* reason);

/* Writes "chosen", the count, the paths and the details' fields (the
 * filter and choice records, none unless asked for), and ends the
 * program. */
__attribute__((noreturn)) void chooser_answer_chosen_and_exit(
    int fd, const char* const* paths, size_t count, const char* const* details,
    size_t detailCount);

#endif /* CHOOSER_ANSWER_H_ */
