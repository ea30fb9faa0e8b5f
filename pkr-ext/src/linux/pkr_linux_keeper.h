// The keeper: a process of ours between the module and a dialog program,
// so that the program's exit status never depends on how the host treats
// SIGCHLD. A host that ignores SIGCHLD (or sets SA_NOCLDWAIT) has the
// kernel reap its children by itself, and their status is lost. The keeper
// is started without an exit signal and never execs, which the kernel does
// not reap by itself whatever the host's setting; it starts the program
// with SIGCHLD at its default, waits for it, and tells its status over a
// socket.
//
// On the socket, the keeper sends the program's pid (an int) once the
// program is started, then its wait status (an int, as waitpid gives it)
// once it has ended. It reaps the program only when the module ends what it
// sends (shutdown), so that until then the program's pid names the program
// and nothing else, and then sends a byte. It never exits by itself: the
// module kills it. It dies with the thread that started it, and the
// program dies with the keeper (PR_SET_PDEATHSIG both).
#ifndef PKR_LINUX_KEEPER_H_
#define PKR_LINUX_KEEPER_H_

#include <sys/types.h>

// What the keeper needs, all made before the fork: after it, the child of a
// threaded process may only make calls that are safe in a signal handler.
struct KeeperSetup {
  const char* path;
  const char* const* argv;
  char** env;
  // The process that started the keeper: the keeper ends at once when it
  // is gone already.
  pid_t parent;
  // The program's standard input, output and error.
  int input;
  int output;
  int error;
  // Carries exec's errno (or fork's) when the program could not start;
  // closed on exec.
  int exec;
  // The keeper's end of the socket to the module.
  int link;
};

// Runs the keeper in the child of a fork with every signal blocked; never
// returns.
[[noreturn]] void PKRi_RunKeeper(const KeeperSetup& setup);

// The wait status (as waitpid gives it) that a waitid of an ended process
// tells in `code` and `status` (siginfo's si_code and si_status).
int PKRi_WaitStatusOf(int code, int status);

#endif  // PKR_LINUX_KEEPER_H_
