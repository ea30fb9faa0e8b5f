/* Writing the chooser's answer records. */
#include "chooser_answer.h"

#include <errno.h>
#include <fcntl.h>
#include <stdio.h>
#include <string.h>
#include <unistd.h>

#include "pkr_gtk_protocol.h"

/* Moves the answer channel off descriptor 1 and writes NUL-ended fields to the moved one.
   chooser_take_answer_output has to run first, since the writers take the descriptor it returns.
   The two exit functions end the process with status 0 even when a write fails. */
int chooser_take_answer_output(void) {
  /* Close-on-exec: a process that GTK or GIO starts must not inherit it. */
  int answer = fcntl(STDOUT_FILENO, F_DUPFD_CLOEXEC, 3);
  if (answer < 0) return -1;
  int null = open("/dev/null", O_WRONLY | O_CLOEXEC);
  /* dup2 leaves close-on-exec off on its copy, so a started process still gets /dev/null as
     descriptor 1. */
  if (null < 0 || dup2(null, STDOUT_FILENO) != STDOUT_FILENO) {
    close(answer);
    if (null >= 0) close(null);
    return -1;
  }
  close(null);
  return answer;
}

static int write_all(int fd, const char* bytes, size_t length) {
  while (length > 0) {
    ssize_t written = write(fd, bytes, length);
    if (written < 0) {
      if (errno == EINTR) continue;
      return 0;
    }
    /* A write may be partial: 4 of 10 bytes taken leaves 6 for the next turn. */
    bytes += written;
    length -= (size_t)written;
  }
  return 1;
}

int chooser_write_fields(int fd, const char* const* fields, size_t count) {
  for (size_t i = 0; i < count; ++i) {
    /* The field and its NUL in one write. */
    if (!write_all(fd, fields[i], strlen(fields[i]) + 1)) return 0;
  }
  return 1;
}

void chooser_answer_and_exit(int fd, const char* word, const char* reason) {
  const char* fields[] = {word, reason};
  chooser_write_fields(fd, fields, reason != NULL ? 2 : 1);
  _exit(0);
}

void chooser_answer_chosen_and_exit(int fd, const char* const* paths,
                                    size_t count, const char* const* details,
                                    size_t detailCount) {
  /* Room for the 20 digits of the largest 64-bit count and the NUL. */
  char number[24];
  snprintf(number, sizeof number, "%lu", (unsigned long)count);
  const char* head[] = {PKR_GTK_WORD_CHOSEN, number};
  if (chooser_write_fields(fd, head, 2) &&
      chooser_write_fields(fd, paths, count)) {
    chooser_write_fields(fd, details, detailCount);
  }
  _exit(0);
}
