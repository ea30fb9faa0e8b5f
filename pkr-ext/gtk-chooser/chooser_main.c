/* tessaly-gtk-chooser: shows GTK 3's file chooser, or a message box, for
 * the module, in a process of its own, so that GTK is never loaded into the
 * module's host (Electron loads GTK 4 there, and GTK 3 beside it aborts).
 *
 * It reads one request on its standard input, loads GTK, opens the display,
 * says it is ready, shows the dialog and answers with its outcome on its
 * standard output (pkr_gtk_protocol.h); then it exits at once. It dies with
 * the module's thread that started it, and ends by itself when its input
 * ends: the module closed it, or the module's process is gone. */
#include <errno.h>
#include <fcntl.h>
#include <signal.h>
#include <stdlib.h>
#include <string.h>
#include <sys/prctl.h>
#include <unistd.h>

#include "chooser_answer.h"
#include "chooser_dialog.h"
#include "chooser_gtk.h"
#include "chooser_message.h"
#include "chooser_request.h"
#include "pkr_gtk_protocol.h"

/* Reads the request up to its end into *bytes (a malloc block). */
static ChooserParse read_request(char** bytes, size_t* length) {
  size_t capacity = 4096;
  size_t used = 0;
  char* buffer = malloc(capacity);
  ChooserScan scan = {0};
  if (buffer == NULL) return CHOOSER_REQUEST_NO_MEMORY;
  for (;;) {
    if (used == capacity) {
      if (capacity >= PKR_GTK_REQUEST_LIMIT) break;
      capacity *= 2;
      char* larger = realloc(buffer, capacity);
      if (larger == NULL) {
        free(buffer);
        return CHOOSER_REQUEST_NO_MEMORY;
      }
      buffer = larger;
    }
    ssize_t got = read(STDIN_FILENO, buffer + used, capacity - used);
    if (got < 0 && errno == EINTR) continue;
    if (got <= 0) break; /* the input ended (or failed) before the end */
    used += (size_t)got;
    size_t end = chooser_request_end(&scan, buffer, used);
    if (end != 0) {
      /* The module writes nothing after the request. */
      if (end != used) break;
      *bytes = buffer;
      *length = used;
      return CHOOSER_REQUEST_OK;
    }
  }
  free(buffer);
  return CHOOSER_REQUEST_BAD;
}

/* Input after the request: none is expected; its end ends the program. */
static gboolean on_input(gint fd, GIOCondition condition, gpointer data) {
  (void)condition;
  (void)data;
  char discard[256];
  ssize_t got = read(fd, discard, sizeof discard);
  if (got == 0 || (got < 0 && errno != EAGAIN && errno != EINTR)) _exit(0);
  return G_SOURCE_CONTINUE;
}

int main(void) {
  /* Ends with the module's thread; a module gone before this line is seen
   * below, or by the end of the input. */
  pid_t parent = getppid();
  prctl(PR_SET_PDEATHSIG, SIGKILL);
  if (getppid() != parent) _exit(0);

  int answer = chooser_take_answer_output();
  if (answer < 0) _exit(1);

  char* bytes = NULL;
  size_t length = 0;
  ChooserRequest request;
  ChooserParse parse = read_request(&bytes, &length);
  if (parse == CHOOSER_REQUEST_OK) {
    parse = chooser_parse_request(bytes, length, &request);
  }
  if (parse == CHOOSER_REQUEST_NO_MEMORY) _exit(1);
  if (parse != CHOOSER_REQUEST_OK) {
    chooser_answer_and_exit(answer, PKR_GTK_WORD_FAILED,
                            PKR_GTK_FAILED_BAD_REQUEST);
  }

  static ChooserGtk gtk;
  if (!chooser_load_gtk(PKR_GTK_LIBRARY, &gtk)) {
    chooser_answer_and_exit(answer, PKR_GTK_WORD_UNABLE, PKR_GTK_UNABLE_NO_GTK);
  }
  /* The name the window's class and GTK's messages carry. */
  gtk.g_set_prgname(PKR_GTK_PROGRAM_NAME);
  if (!gtk.gtk_init_check(NULL, NULL)) {
    chooser_answer_and_exit(answer, PKR_GTK_WORD_UNABLE,
                            PKR_GTK_UNABLE_NO_DISPLAY);
  }
  const char* ready[] = {PKR_GTK_WORD_READY};
  if (!chooser_write_fields(answer, ready, 1)) _exit(0);

  int flags = fcntl(STDIN_FILENO, F_GETFL);
  if (flags >= 0) fcntl(STDIN_FILENO, F_SETFL, flags | O_NONBLOCK);
  gtk.g_unix_fd_add(STDIN_FILENO, G_IO_IN | G_IO_HUP | G_IO_ERR, on_input,
                    NULL);

  static ChooserRun run;
  run.gtk = &gtk;
  run.request = &request;
  run.answer = answer;
  const char* report = getenv(PKR_GTK_REPORT_VARIABLE);
  run.reportPath = report != NULL && report[0] != '\0' ? report : NULL;
  if (request.action == CHOOSER_MESSAGE) {
    chooser_show_message(&run);
  } else {
    chooser_show_dialog(&run);
  }
  gtk.gtk_main();
  _exit(0);
}
