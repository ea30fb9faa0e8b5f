// The portal as the first provider of the chain: one portal dialog from the
// call to its end. A private connection to the session bus; the portal
// started, if the bus has to start it; the FileChooser call; then a wait on
// the connection and the thread's closer until the Request answers, the
// closer is closed or the bus or the portal goes away.
//
// Whether the portal can show a dialog is found out on the way, and never
// by waiting on a hang: no bus, no portal, or no FileChooser on it is known
// at once; a portal that does not start, or does not take the call, within
// kAnswerBoundMs is passed over; and a Response 2 (ended) that comes sooner
// after the reply than a person could have acted is the portal's backend
// failing (the portal with no desktop backend of its own answers that way),
// not a cancel. The call is made only once the portal runs, so that a portal
// given up on never shows a dialog later.
//
// Each dialog has a connection of its own, so that dialogs on several
// threads never share one, and Request.Close goes out on the connection
// that made the request, the only one the portal takes it from. Closing
// that connection also ends every request still open on it: the portal
// drops the requests of a caller that leaves the bus.

#include <errno.h>
#include <poll.h>
#include <stdlib.h>
#include <string.h>

#include <initializer_list>

#include "pkr_linux_messages.h"
#include "pkr_portal_call.h"
#include "pkr_portal_messages.h"

namespace msg = pkr_portal_messages;
namespace why = pkr_portal_unable;

namespace {

// How long the portal has, from the start of the dialog, to be running and
// to take the call. Measured here: a portal started by the bus on the first
// call answers in 0.3 to 0.4 s, with two busy cores too; a running one in a
// few milliseconds.
constexpr long long kAnswerBoundMs = 1500;

// For tests only: TESSALY_PORTAL_ANSWER_BOUND_MS (1 to 600000) replaces the
// bound, so that runs under a memory checker, where the module's own code
// before the call is some fifty times slower, are not passed over for it.
constexpr char kAnswerBoundVariable[] = "TESSALY_PORTAL_ANSWER_BOUND_MS";

long long AnswerBoundMs() {
  const char* text = PKRi_GetEnv(kAnswerBoundVariable);
  if (text == nullptr || text[0] == '\0') return kAnswerBoundMs;
  long long value = 0;
  for (const char* c = text; *c != '\0'; ++c) {
    if (*c < '0' || *c > '9' || value > 600000) return kAnswerBoundMs;
    value = value * 10 + (*c - '0');
  }
  return value >= 1 && value <= 600000 ? value : kAnswerBoundMs;
}

// A Response 2 that comes this soon after the reply is no person's: the
// dialog takes some 50 ms to show, and a person some 200 ms more to press
// Escape. The portal whose desktop backend is missing answers 2 within 10 ms
// of its reply (within 150 ms of the call with a portal the bus had to
// start, on two busy cores).
constexpr long long kHumanBoundMs = 250;

// The session bus's address: $DBUS_SESSION_BUS_ADDRESS, else the user's bus
// socket in $XDG_RUNTIME_DIR (where a missing socket fails the connection).
// libdbus would go on to "autolaunch" a bus daemon of its own, which has no
// portal and would outlive the call; that is left out on purpose. The text
// is the caller's to free; null when there is no address.
char* SessionBusAddress() {
  const char* address = PKRi_GetEnv("DBUS_SESSION_BUS_ADDRESS");
  LinuxText text{};
  bool ok;
  if (address != nullptr && address[0] != '\0') {
    ok = PKRi_TextAppendString(&text, address);
  } else {
    const char* runtime = PKRi_GetEnv("XDG_RUNTIME_DIR");
    if (runtime == nullptr || runtime[0] == '\0') return nullptr;
    ok = PKRi_TextAppendString(&text, "unix:path=") &&
         PKRi_TextAppendString(&text, runtime) &&
         PKRi_TextAppendString(&text, "/bus");
  }
  if (!ok) {
    PKRi_TextFree(&text);
    return nullptr;
  }
  return PKRi_TextRelease(&text);
}

bool IsOneOf(const char* name, std::initializer_list<const char*> names) {
  for (const char* known : names) {
    if (strcmp(name, known) == 0) return true;
  }
  return false;
}

bool IsFromBus(const char* sender) {
  return sender != nullptr && strcmp(sender, DBUS_SERVICE_DBUS) == 0;
}

// Why the bus could not start the portal, from its answer to
// StartServiceByName; null when that answer says nothing of the kind, and
// the call goes ahead: a portal that owns its name without a service file
// to start it from is "unknown" to StartServiceByName, and a bus may not let
// us ask at all.
const char* StartErrorReason(const char* name) {
  static const char kSpawn[] = "org.freedesktop.DBus.Error.Spawn.";
  if (strncmp(name, kSpawn, sizeof kSpawn - 1) == 0 ||
      strcmp(name, DBUS_ERROR_TIMED_OUT) == 0) {
    return why::kNotStarted;
  }
  return nullptr;
}

// The outcome of an error answer to the call. No portal, or a portal
// without the FileChooser interface, cannot show the dialog; NoReply means that
// the portal left the bus without replying only when the bus itself says so.
// Anything else is the portal's refusal.
ProviderOutcome CallErrorOutcome(DBusMessage* error, const PortalDbus& dbus) {
  const char* name = dbus.dbus_message_get_error_name(error);
  if (name == nullptr) return ProviderShown(PKRi_Fail(msg::kRequestRefused));
  if (IsOneOf(name,
              {DBUS_ERROR_SERVICE_UNKNOWN, DBUS_ERROR_NAME_HAS_NO_OWNER})) {
    return ProviderUnable(why::kNoPortal);
  }
  if (IsOneOf(name, {DBUS_ERROR_UNKNOWN_METHOD, DBUS_ERROR_UNKNOWN_INTERFACE,
                     DBUS_ERROR_UNKNOWN_OBJECT})) {
    return ProviderUnable(why::kNoFileChooser);
  }
  if (IsFromBus(dbus.dbus_message_get_sender(error)) &&
      strcmp(name, DBUS_ERROR_NO_REPLY) == 0) {
    return ProviderShown(PKRi_Fail(msg::kPortalGone));
  }
  return ProviderShown(PKRi_Fail(msg::kRequestRefused));
}

class Conversation {
 public:
  explicit Conversation(const PortalDbus& dbus)
      : dbus_(dbus), begun_(PKRi_MonotonicMs()), boundMs_(AnswerBoundMs()) {}

  ~Conversation() {
    for (int i = 0; i < earlyCount_; ++i) dbus_.dbus_message_unref(early_[i]);
    if (connection_ != nullptr) {
      dbus_.dbus_connection_close(connection_);
      dbus_.dbus_connection_unref(connection_);
    }
    PKRi_TextFree(&handle_);
    PKRi_TextFree(&token_);
    PKRi_TextFree(&answerer_);
    PKRi_TextFree(&owner_);
  }

  // False when there is no session bus to connect to.
  bool Connect() {
    char* address = SessionBusAddress();
    if (address == nullptr) return false;
    DBusError error;
    dbus_.dbus_error_init(&error);
    connection_ = dbus_.dbus_connection_open_private(address, &error);
    PKRi_Free(address);
    if (connection_ != nullptr) {
      // libdbus would end the whole process when the bus goes away.
      dbus_.dbus_connection_set_exit_on_disconnect(connection_, FALSE);
      if (!dbus_.dbus_bus_register(connection_, &error)) {
        dbus_.dbus_connection_close(connection_);
        dbus_.dbus_connection_unref(connection_);
        connection_ = nullptr;
      }
    }
    if (dbus_.dbus_error_is_set(&error)) dbus_.dbus_error_free(&error);
    return connection_ != nullptr &&
           dbus_.dbus_bus_get_unique_name(connection_) != nullptr;
  }

  // Asks the bus to start the portal, should it not run yet; the call goes
  // out once it runs (HandleStartReply).
  ProviderOutcome Start(const LinuxDialog& dialog) {
    dialog_ = &dialog;
    AddMatch(kResponseRule);
    AddMatch(kPortalOwnerRule);
    DBusMessage* start = dbus_.dbus_message_new_method_call(
        DBUS_SERVICE_DBUS, DBUS_PATH_DBUS, DBUS_INTERFACE_DBUS,
        "StartServiceByName");
    const char* name = kPortalService;
    dbus_uint32_t flags = 0;
    bool sent = start != nullptr &&
                dbus_.dbus_message_append_args(start, DBUS_TYPE_STRING, &name,
                                               DBUS_TYPE_UINT32, &flags,
                                               DBUS_TYPE_INVALID) &&
                dbus_.dbus_connection_send(connection_, start, &startSerial_);
    if (start != nullptr) dbus_.dbus_message_unref(start);
    if (!sent)
      return ProviderShown(PKRi_Fail(pkr_linux_messages::kOutOfMemory));
    dbus_.dbus_connection_flush(connection_);
    return ProviderShown(Chosen);
  }

  // Waits for the end of the dialog; see PKRi_RunPortal.
  ProviderOutcome Wait(DialogCloser closer, PathSetHandle* out) {
    int busFd = -1;
    if (!dbus_.dbus_connection_get_unix_fd(connection_, &busFd)) {
      return ProviderShown(PKRi_Fail(msg::kBusLost));
    }
    for (;;) {
      // Whatever has arrived first: a choice made just before a close
      // stands.
      DBusMessage* message;
      while ((message = dbus_.dbus_connection_pop_message(connection_)) !=
             nullptr) {
        ProviderOutcome outcome = ProviderShown(Chosen);
        bool decided = Handle(message, out, &outcome);
        dbus_.dbus_message_unref(message);
        if (decided) return outcome;
      }
      if (closer != nullptr && PKRi_CloserIsClosed(closer)) {
        if (called_) CloseRequest();
        return ProviderShown(Cancelled);
      }
      // Until the portal has taken the call, the wait is bounded.
      int waitMs = -1;
      if (!replied_) {
        long long left = begun_ + boundMs_ - PKRi_MonotonicMs();
        if (left <= 0) {
          if (called_) CloseRequest();
          return ProviderUnable(called_ ? why::kNoAnswer : why::kNotStarted);
        }
        waitMs = static_cast<int>(left);
      }
      pollfd fds[2] = {{busFd, POLLIN, 0}, {-1, POLLIN, 0}};
      if (closer != nullptr) fds[1].fd = PKRi_CloserFd(closer);
      if (poll(fds, closer != nullptr ? 2 : 1, waitMs) < 0) {
        if (errno == EINTR) continue;
        return ProviderShown(PKRi_Fail(msg::kWaitFailed));
      }
      // Reads what is there; a lost connection queues a Disconnected
      // message, handled above.
      if (fds[0].revents != 0) dbus_.dbus_connection_read_write(connection_, 0);
    }
  }

 private:
  static constexpr char kPortalOwnerRule[] =
      "type='signal',sender='org.freedesktop.DBus',"
      "interface='org.freedesktop.DBus',member='NameOwnerChanged',"
      "arg0='org.freedesktop.portal.Desktop'";

  // Every Response of the portal's, whatever its path: a portal older than
  // 0.9 names the path only in its reply, and its answer may come before
  // this connection could ask for that path alone. The answers are told
  // apart by their path and sender (see IsAnswer).
  static constexpr char kResponseRule[] =
      "type='signal',sender='org.freedesktop.portal.Desktop',"
      "interface='org.freedesktop.portal.Request',member='Response'";

  // Match rules go out without waiting for the bus's reply; the bus handles
  // them before the call that follows on the same connection.
  void AddMatch(const char* rule) {
    dbus_.dbus_bus_add_match(connection_, rule, nullptr);
  }

  // Keeps a Response that came before the call's reply, in the order of
  // arrival: only the reply says who answered, and it may name another
  // path. The oldest goes when there is no room.
  void KeepEarly(DBusMessage* message) {
    if (earlyCount_ == kEarlyResponses) {
      dbus_.dbus_message_unref(early_[0]);
      memmove(early_, early_ + 1, (kEarlyResponses - 1) * sizeof early_[0]);
      --earlyCount_;
    }
    early_[earlyCount_++] = dbus_.dbus_message_ref(message);
  }

  // Whether a Response is the answer to this request: on its path, and
  // from the connection that replied to the call. Any peer on the bus can
  // send a signal to this connection, whatever its match rules.
  bool IsAnswer(DBusMessage* response) {
    const char* path = dbus_.dbus_message_get_path(response);
    const char* sender = dbus_.dbus_message_get_sender(response);
    return path != nullptr && sender != nullptr &&
           strcmp(path, handle_.data) == 0 &&
           strcmp(sender, answerer_.data) == 0;
  }

  // Makes the FileChooser call, once the portal runs. The request's path
  // is known before the reply, so that its answer is recognised however
  // soon it comes.
  ProviderOutcome Call() {
    const char* unique = dbus_.dbus_bus_get_unique_name(connection_);
    if (!PKRi_AppendHandleToken(&token_) ||
        !PKRi_AppendRequestPath(&handle_, unique, token_.data)) {
      return ProviderShown(Failed);
    }
    DBusMessage* call = PKRi_NewPortalCall(dbus_, *dialog_, token_.data);
    if (call == nullptr) return ProviderShown(Failed);
    bool sent = dbus_.dbus_connection_send(connection_, call, &serial_);
    dbus_.dbus_message_unref(call);
    if (!sent)
      return ProviderShown(PKRi_Fail(pkr_linux_messages::kOutOfMemory));
    called_ = true;
    dbus_.dbus_connection_flush(connection_);
    return ProviderShown(Chosen);
  }

  // The bus's answer to StartServiceByName: the portal runs (or was
  // running), or why it cannot. An answer that tells nothing (a bus that
  // does not let us ask) lets the call go ahead.
  bool HandleStartReply(DBusMessage* reply, ProviderOutcome* outcome) {
    started_ = true;
    if (dbus_.dbus_message_get_type(reply) == DBUS_MESSAGE_TYPE_ERROR) {
      const char* name = dbus_.dbus_message_get_error_name(reply);
      const char* reason = name != nullptr ? StartErrorReason(name) : nullptr;
      if (reason != nullptr) {
        *outcome = ProviderUnable(reason);
        return true;
      }
    }
    *outcome = Call();
    return outcome->result != Chosen;
  }

  // One message: true when it decides the outcome, in *outcome.
  bool Handle(DBusMessage* message, PathSetHandle* out,
              ProviderOutcome* outcome) {
    int type = dbus_.dbus_message_get_type(message);
    dbus_uint32_t replyTo = dbus_.dbus_message_get_reply_serial(message);
    bool answer = type == DBUS_MESSAGE_TYPE_METHOD_RETURN ||
                  type == DBUS_MESSAGE_TYPE_ERROR;
    if (answer && !started_ && replyTo == startSerial_ &&
        IsFromBus(dbus_.dbus_message_get_sender(message))) {
      return HandleStartReply(message, outcome);
    }
    bool ours = called_ && replyTo == serial_;
    if (type == DBUS_MESSAGE_TYPE_METHOD_RETURN && ours) {
      return HandleReply(message, out, outcome);
    }
    if (type == DBUS_MESSAGE_TYPE_ERROR && ours) {
      *outcome = CallErrorOutcome(message, dbus_);
      return true;
    }
    if (dbus_.dbus_message_is_signal(message, kRequestInterface, "Response")) {
      if (!replied_) {
        KeepEarly(message);
        return false;
      }
      if (!IsAnswer(message)) return false;
      *outcome = ReadAnswer(message, out);
      return true;
    }
    if (dbus_.dbus_message_is_signal(message, DBUS_INTERFACE_DBUS,
                                     "NameOwnerChanged") &&
        IsFromBus(dbus_.dbus_message_get_sender(message))) {
      DialogResult result = Chosen;
      bool decided = HandleOwnerChange(message, &result);
      if (decided) *outcome = ProviderShown(result);
      return decided;
    }
    if (dbus_.dbus_message_is_signal(message, DBUS_INTERFACE_LOCAL,
                                     "Disconnected")) {
      *outcome = ProviderShown(PKRi_Fail(msg::kBusLost));
      return true;
    }
    return false;
  }

  // The answer to the request. A Response 2 sooner after the reply than a
  // person could have pressed Escape is the portal's backend failing: no
  // dialog was shown, and the next provider is asked.
  ProviderOutcome ReadAnswer(DBusMessage* response, PathSetHandle* out) {
    dbus_uint32_t code = 0;
    if (dbus_.dbus_message_has_signature(response, "ua{sv}")) {
      DBusMessageIter args;
      dbus_.dbus_message_iter_init(response, &args);
      dbus_.dbus_message_iter_get_basic(&args, &code);
    }
    if (code == 2 && PKRi_MonotonicMs() - repliedAt_ < kHumanBoundMs) {
      return ProviderUnable(why::kBackendFailed);
    }
    return ProviderShown(PKRi_ReadResponse(dbus_, response, *dialog_, out));
  }

  // The call's reply says who took the request, and names its Request
  // object. A portal older than 0.9 chooses a path of its own: the wait then
  // follows that one. The answer may have come before the reply.
  bool HandleReply(DBusMessage* reply, PathSetHandle* out,
                   ProviderOutcome* outcome) {
    replied_ = true;
    repliedAt_ = PKRi_MonotonicMs();
    const char* sender = dbus_.dbus_message_get_sender(reply);
    if (sender == nullptr) {
      *outcome = ProviderShown(PKRi_Fail(msg::kResponseUnreadable));
      return true;
    }
    if (!PKRi_TextAppendString(&answerer_, sender)) {
      *outcome = ProviderShown(Failed);
      return true;
    }
    // The portal's name went to another owner (or to none) meanwhile, and
    // the one that replied no longer holds it.
    if (ownerChanged_ && strcmp(owner_.data, answerer_.data) != 0) {
      *outcome = ProviderShown(PKRi_Fail(msg::kPortalGone));
      return true;
    }
    if (!dbus_.dbus_message_has_signature(reply,
                                          DBUS_TYPE_OBJECT_PATH_AS_STRING)) {
      *outcome = ProviderShown(PKRi_Fail(msg::kResponseUnreadable));
      return true;
    }
    DBusMessageIter args;
    dbus_.dbus_message_iter_init(reply, &args);
    const char* path = nullptr;
    dbus_.dbus_message_iter_get_basic(&args, &path);
    if (strcmp(path, handle_.data) != 0) {
      LinuxText other{};
      if (!PKRi_TextAppendString(&other, path)) {
        PKRi_TextFree(&other);
        *outcome = ProviderShown(Failed);
        return true;
      }
      PKRi_TextFree(&handle_);
      handle_ = other;
    }
    for (int i = 0; i < earlyCount_; ++i) {
      if (IsAnswer(early_[i])) {
        *outcome = ReadAnswer(early_[i], out);
        return true;
      }
    }
    return false;
  }

  // The portal's name changed owner. The request goes with the connection
  // that took it: once that one has let the name go, whether for no owner
  // or straight to another process (a portal started with --replace), no
  // answer will come. Before the reply, who took it is not known yet: the
  // name's owner is kept for the reply to be judged by.
  bool HandleOwnerChange(DBusMessage* message, DialogResult* result) {
    if (!dbus_.dbus_message_has_signature(message, "sss")) return false;
    DBusMessageIter args;
    dbus_.dbus_message_iter_init(message, &args);
    const char* name = nullptr;
    const char* oldOwner = nullptr;
    const char* newOwner = nullptr;
    dbus_.dbus_message_iter_get_basic(&args, &name);
    dbus_.dbus_message_iter_next(&args);
    dbus_.dbus_message_iter_get_basic(&args, &oldOwner);
    dbus_.dbus_message_iter_next(&args);
    dbus_.dbus_message_iter_get_basic(&args, &newOwner);
    if (strcmp(name, kPortalService) != 0) return false;
    if (replied_) {
      if (strcmp(oldOwner, answerer_.data) != 0) return false;
      *result = PKRi_Fail(msg::kPortalGone);
      return true;
    }
    LinuxText owner{};
    if (!PKRi_TextAppendString(&owner, newOwner)) {
      PKRi_TextFree(&owner);
      *result = Failed;
      return true;
    }
    PKRi_TextFree(&owner_);
    owner_ = owner;
    ownerChanged_ = true;
    return false;
  }

  // Ends the request on the portal's side: Request.Close on the request's
  // object (the expected one while the reply is still on its way), from this
  // connection. Closing the connection afterwards ends it too, should the
  // portal take the call only now.
  void CloseRequest() {
    DBusMessage* close = dbus_.dbus_message_new_method_call(
        kPortalService, handle_.data, kRequestInterface, "Close");
    if (close == nullptr) return;
    dbus_.dbus_message_set_no_reply(close, TRUE);
    dbus_.dbus_connection_send(connection_, close, nullptr);
    dbus_.dbus_message_unref(close);
    dbus_.dbus_connection_flush(connection_);
  }

  const PortalDbus& dbus_;
  // When the dialog began, and when the portal replied to the call.
  const long long begun_;
  const long long boundMs_;  // kAnswerBoundMs, unless a test set another
  long long repliedAt_ = 0;
  const LinuxDialog* dialog_ = nullptr;
  DBusConnection* connection_ = nullptr;
  LinuxText token_{};
  LinuxText handle_{};
  dbus_uint32_t startSerial_ = 0;
  dbus_uint32_t serial_ = 0;
  bool started_ = false;  // the bus answered StartServiceByName
  bool called_ = false;   // the FileChooser call went out
  bool replied_ = false;
  // The unique name of the connection that replied to the call.
  LinuxText answerer_{};
  // The portal's name's owner as the bus last reported it, once it has
  // reported a change (its rule is in place before the call; "" for none).
  LinuxText owner_{};
  bool ownerChanged_ = false;
  static constexpr int kEarlyResponses = 4;
  DBusMessage* early_[kEarlyResponses] = {};
  int earlyCount_ = 0;
};

}  // namespace

ProviderOutcome PKRi_RunPortal(const LinuxDialog& dialog, DialogCloser closer,
                               PathSetHandle* outPaths) {
  const PortalDbus* dbus = PKRi_Dbus();
  if (dbus == nullptr) return ProviderUnable(why::kNoLibdbus);
  Conversation conversation(*dbus);
  if (!conversation.Connect()) return ProviderUnable(why::kNoSessionBus);
  // Closed while connecting: nothing is asked of the portal.
  if (closer != nullptr && PKRi_CloserIsClosed(closer)) {
    return ProviderShown(Cancelled);
  }
  ProviderOutcome outcome = conversation.Start(dialog);
  if (outcome.unable != nullptr || outcome.result != Chosen) return outcome;
  return conversation.Wait(closer, outPaths);
}
