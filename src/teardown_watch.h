// Wakes every environment that has open dialog jobs, now and then, on its own
// thread, so that it can find out that it is being torn down.
//
// A Worker's environment ends without telling its modules: the runtime stops
// its event loop and then waits for the environment's pool jobs before any
// clean-up hook runs. A job in a dialog would keep it waiting until the user
// closed the dialog. While it waits, the runtime still delivers thread-safe
// function calls to the environment, so a wake-up from here reaches it, and
// there the environment sees that script can no longer run and closes its
// dialogs.
#ifndef TESSALY_TEARDOWN_WATCH_H_
#define TESSALY_TEARDOWN_WATCH_H_

class EnvJobs;

class TeardownWatch {
 public:
  // Starts (or stops) waking the environment. Watch is called on the
  // environment's thread; Unwatch on any thread, and once it has returned no
  // further wake-up is sent to the environment.
  static void Watch(EnvJobs* jobs);
  static void Unwatch(EnvJobs* jobs);
};

#endif  // TESSALY_TEARDOWN_WATCH_H_
