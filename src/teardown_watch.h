// Wakes every watched environment that has open dialog jobs, now and then,
// on a thread of its own, so that it can find out that it is being torn down.
//
// A Worker's environment ends without telling its modules: the runtime stops
// its event loop and then waits for the environment's pool jobs before any
// clean-up hook runs. A job in a dialog would keep it waiting until the user
// closed the dialog. While it waits, the runtime still delivers thread-safe
// function calls to the environment, so a wake-up from here reaches it, and
// there the environment sees that script can no longer run and closes its
// dialogs.
//
// The thread runs only while some environment is watched: the first Watch
// starts it, and the Unwatch that leaves none watched stops it and waits for
// it to end. So once a Worker's last job has ended, no thread of ours is left
// running (the runtime unloads a module that only Workers loaded when the
// last of them ends).
#ifndef TESSALY_TEARDOWN_WATCH_H_
#define TESSALY_TEARDOWN_WATCH_H_

class EnvJobs;

class TeardownWatch {
 public:
  // Starts (or stops) waking the environment. Both are called on the
  // environment's thread. Once Unwatch has returned no further wake-up is
  // sent to the environment; it may wait a moment for the thread to end.
  static void Watch(EnvJobs* jobs);
  static void Unwatch(EnvJobs* jobs);
};

#endif  // TESSALY_TEARDOWN_WATCH_H_
