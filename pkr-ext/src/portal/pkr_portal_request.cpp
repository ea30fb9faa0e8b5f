// One portal dialog from the call to its end: a private connection to the
// session bus, the FileChooser call, then a wait on the connection and the
// thread's closer until the Request answers, the closer is closed or the
// bus or the portal goes away.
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

#include "pkr_linux_messages.h"
#include "pkr_portal_call.h"
#include "pkr_portal_messages.h"

namespace msg = pkr_portal_messages;

namespace {

// The session bus's address: $DBUS_SESSION_BUS_ADDRESS, else the user's bus
// socket in $XDG_RUNTIME_DIR (where a missing socket fails the connection).
// libdbus would go on to "autolaunch" a bus daemon of its own, which has no
// portal and would outlive the call; that is left out on purpose. The text
// is the caller's to free; null when there is no address.
char* SessionBusAddress() {
  const char* address = getenv("DBUS_SESSION_BUS_ADDRESS");
  LinuxText text{};
  bool ok;
  if (address != nullptr && address[0] != '\0') {
    ok = PKRi_TextAppendString(&text, address);
  } else {
    const char* runtime = getenv("XDG_RUNTIME_DIR");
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

// The error names that mean that no portal with a file chooser is there:
// none owns or can start the service, or it has no FileChooser.
bool MeansNoPortal(const char* name) {
  static const char* const kNames[] = {
      DBUS_ERROR_SERVICE_UNKNOWN, DBUS_ERROR_NAME_HAS_NO_OWNER,
      DBUS_ERROR_UNKNOWN_METHOD,  DBUS_ERROR_UNKNOWN_INTERFACE,
      DBUS_ERROR_UNKNOWN_OBJECT,
  };
  for (const char* known : kNames) {
    if (strcmp(name, known) == 0) return true;
  }
  // The bus could not start the service it knows of.
  static const char kSpawn[] = "org.freedesktop.DBus.Error.Spawn.";
  return strncmp(name, kSpawn, sizeof kSpawn - 1) == 0;
}

bool IsFromBus(const char* sender) {
  return sender != nullptr && strcmp(sender, DBUS_SERVICE_DBUS) == 0;
}

// The message for an error answer to the call. TimedOut and NoReply mean
// what they say only from the bus itself: it gave up waiting for the
// service it started to take its name, or the portal left the bus without
// replying. From the portal they are refusals of its own.
const char* CallErrorMessage(DBusMessage* error, const PortalDbus& dbus) {
  const char* name = dbus.dbus_message_get_error_name(error);
  if (name == nullptr) return msg::kRequestRefused;
  if (MeansNoPortal(name)) return msg::kNoPortal;
  bool fromBus = IsFromBus(dbus.dbus_message_get_sender(error));
  if (fromBus && strcmp(name, DBUS_ERROR_TIMED_OUT) == 0) {
    return msg::kPortalNotStarted;
  }
  if (fromBus && strcmp(name, DBUS_ERROR_NO_REPLY) == 0) {
    return msg::kPortalGone;
  }
  return msg::kRequestRefused;
}

class Conversation {
 public:
  explicit Conversation(const PortalDbus& dbus) : dbus_(dbus) {}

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

  DialogResult Connect() {
    char* address = SessionBusAddress();
    if (address == nullptr) return PKRi_Fail(msg::kNoSessionBus);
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
    if (connection_ == nullptr) return PKRi_Fail(msg::kNoSessionBus);
    return Chosen;
  }

  // Subscribes to the answer, then makes the call.
  DialogResult Send(const LinuxDialog& dialog) {
    const char* unique = dbus_.dbus_bus_get_unique_name(connection_);
    if (unique == nullptr) return PKRi_Fail(msg::kNoSessionBus);
    if (!PKRi_AppendHandleToken(&token_) ||
        !PKRi_AppendRequestPath(&handle_, unique, token_.data)) {
      return Failed;
    }
    AddMatch(kResponseRule);
    AddMatch(kPortalOwnerRule);
    DBusMessage* call = PKRi_NewPortalCall(dbus_, dialog, token_.data);
    if (call == nullptr) return Failed;
    bool sent = dbus_.dbus_connection_send(connection_, call, &serial_);
    dbus_.dbus_message_unref(call);
    if (!sent) return PKRi_Fail(pkr_linux_messages::kOutOfMemory);
    dbus_.dbus_connection_flush(connection_);
    return Chosen;
  }

  // Waits for the end of the dialog; see PKRi_RunPortalDialog.
  DialogResult Wait(bool single, DialogCloser closer, PathSetHandle* out) {
    int busFd = -1;
    if (!dbus_.dbus_connection_get_unix_fd(connection_, &busFd)) {
      return PKRi_Fail(msg::kBusLost);
    }
    for (;;) {
      // Whatever has arrived first: a choice made just before a close
      // stands.
      DBusMessage* message;
      while ((message = dbus_.dbus_connection_pop_message(connection_)) !=
             nullptr) {
        DialogResult result = Chosen;
        bool decided = Handle(message, single, out, &result);
        dbus_.dbus_message_unref(message);
        if (decided) return result;
      }
      if (closer != nullptr && PKRi_CloserIsClosed(closer)) {
        CloseRequest();
        return Cancelled;
      }
      pollfd fds[2] = {{busFd, POLLIN, 0}, {-1, POLLIN, 0}};
      if (closer != nullptr) fds[1].fd = PKRi_CloserFd(closer);
      if (poll(fds, closer != nullptr ? 2 : 1, -1) < 0) {
        if (errno == EINTR) continue;
        return PKRi_Fail(msg::kWaitFailed);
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

  // One message: true when it decides the outcome, in *result.
  bool Handle(DBusMessage* message, bool single, PathSetHandle* out,
              DialogResult* result) {
    int type = dbus_.dbus_message_get_type(message);
    bool ours = dbus_.dbus_message_get_reply_serial(message) == serial_;
    if (type == DBUS_MESSAGE_TYPE_METHOD_RETURN && ours) {
      return HandleReply(message, single, out, result);
    }
    if (type == DBUS_MESSAGE_TYPE_ERROR && ours) {
      *result = PKRi_Fail(CallErrorMessage(message, dbus_));
      return true;
    }
    if (dbus_.dbus_message_is_signal(message, kRequestInterface, "Response")) {
      if (!replied_) {
        KeepEarly(message);
        return false;
      }
      if (!IsAnswer(message)) return false;
      *result = PKRi_ReadResponse(dbus_, message, single, out);
      return true;
    }
    if (dbus_.dbus_message_is_signal(message, DBUS_INTERFACE_DBUS,
                                     "NameOwnerChanged") &&
        IsFromBus(dbus_.dbus_message_get_sender(message))) {
      return HandleOwnerChange(message, result);
    }
    if (dbus_.dbus_message_is_signal(message, DBUS_INTERFACE_LOCAL,
                                     "Disconnected")) {
      *result = PKRi_Fail(msg::kBusLost);
      return true;
    }
    return false;
  }

  // The call's reply says who took the request, and names its Request
  // object. A portal older than 0.9 chooses a path of its own: the wait then
  // follows that one. The answer may have come before the reply.
  bool HandleReply(DBusMessage* reply, bool single, PathSetHandle* out,
                   DialogResult* result) {
    replied_ = true;
    const char* sender = dbus_.dbus_message_get_sender(reply);
    if (sender == nullptr) {
      *result = PKRi_Fail(msg::kResponseUnreadable);
      return true;
    }
    if (!PKRi_TextAppendString(&answerer_, sender)) {
      *result = Failed;
      return true;
    }
    // The portal's name went to another owner (or to none) meanwhile, and
    // the one that replied no longer holds it.
    if (ownerChanged_ && strcmp(owner_.data, answerer_.data) != 0) {
      *result = PKRi_Fail(msg::kPortalGone);
      return true;
    }
    if (!dbus_.dbus_message_has_signature(reply,
                                          DBUS_TYPE_OBJECT_PATH_AS_STRING)) {
      *result = PKRi_Fail(msg::kResponseUnreadable);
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
        *result = Failed;
        return true;
      }
      PKRi_TextFree(&handle_);
      handle_ = other;
    }
    for (int i = 0; i < earlyCount_; ++i) {
      if (IsAnswer(early_[i])) {
        *result = PKRi_ReadResponse(dbus_, early_[i], single, out);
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
  DBusConnection* connection_ = nullptr;
  LinuxText token_{};
  LinuxText handle_{};
  dbus_uint32_t serial_ = 0;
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

DialogResult PKRi_RunPortalDialog(const LinuxDialog* dialog,
                                  PathSetHandle* outPaths) {
  DialogCloser closer = PKRi_CurrentCloser();
  // Closed before the dialog started: nothing is asked of the portal.
  if (closer != nullptr && PKRi_CloserIsClosed(closer)) return Cancelled;
  const PortalDbus* dbus = PKRi_Dbus();
  if (dbus == nullptr) return Failed;
  Conversation conversation(*dbus);
  DialogResult result = conversation.Connect();
  // Closed while connecting: the request is never made.
  if (result == Chosen && closer != nullptr && PKRi_CloserIsClosed(closer)) {
    return Cancelled;
  }
  if (result == Chosen) result = conversation.Send(*dialog);
  bool single = !dialog->multiple;
  if (result == Chosen) result = conversation.Wait(single, closer, outPaths);
  return result;
}
