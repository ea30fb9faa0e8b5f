// A stand-in for org.freedesktop.portal.Desktop's FileChooser on a private
// session bus, driven by the test that started it: it reports every call it
// gets as one JSON line on stdout, and answers as the lines on its stdin say.
// It makes the faults that the real portal cannot be made to show: errors,
// malformed answers, URIs that are no local files, and silence.
//
// Commands, one per line, fields separated by tabs:
//   plan  KIND [ARG...]   how to answer the next FileChooser call; calls
//                         without a plan get "handle". Kinds:
//     handle              reply with the Request path and wait for `respond`
//     other-handle        reply with a path of its own choosing, then wait
//     other-answer-first CODE URI...
//                         choose a path of its own and send Response(CODE,
//                         {uris}) on it before the reply that names it
//     answer CODE URI...  reply, then send Response(CODE, {uris}) at once
//     error NAME TEXT     reply with that D-Bus error
//     bad-reply           reply with a string instead of an object path
//     silent              never reply (the caller gives up on it after its
//                         bound)
//     before-reply CMD [ARG...] [; CMD [ARG...]]...
//                         run these commands first (as if they had come on
//                         stdin; {handle} and {sender} stand for the call's),
//                         then reply as `handle` does: what a test makes
//                         happen before the reply is done at once, where the
//                         caller's bound for the reply cannot be raced
//   respond HANDLE CODE URI...   Response(CODE, {uris: URI...}) on HANDLE
//   forge-to NAME HANDLE CODE URI...
//   forge-broadcast HANDLE CODE URI...
//                         another connection on the bus sends that Response,
//                         addressed to NAME or to everyone; the event
//                         "forged" follows once the bus has passed it on
//   respond-with HANDLE CODE [KEY SIGNATURE VALUE...]...
//                         Response(CODE, results) holding each KEY as a
//                         variant of that D-Bus SIGNATURE, whose VALUE
//                         follows as fields: an array, struct or dict
//                         entry "#N" and then its N members, anything else
//                         "=TEXT" read as the signature's letter says
//                         (s, o, u, i, b): the results of the further
//                         settings, right or malformed
//   respond-raw HANDLE KIND      a malformed Response: no-uris,
//                                uris-not-strings, uris-not-array, code-only,
//                                code-string
//   own NAME              also own NAME on the bus (the portal's permission
//                         store or a desktop backend, say, as the bus shows
//                         them); the event "owned" follows
//   release               give up the portal's name (the portal goes away)
//   hand-over             a second connection takes the portal's name over,
//                         straight from this one; its calls go unanswered
//   quit                  end at once
// Events: {"event":"ready"}, {"event":"call",...}, {"event":"close",...},
// {"event":"client-gone","name":...}, {"event":"released"},
// {"event":"handed-over","name":...}, {"event":"forged","name":...},
// {"event":"owned","name":...}.

#include <dbus/dbus.h>
#include <poll.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <unistd.h>

#include <deque>
#include <sstream>
#include <string>
#include <vector>

namespace {

const char kService[] = "org.freedesktop.portal.Desktop";
const char kFileChooser[] = "org.freedesktop.portal.FileChooser";
const char kRequest[] = "org.freedesktop.portal.Request";

DBusConnection* g_bus = nullptr;
int g_otherHandles = 0;
// The peer that sends forged answers: not the portal's name owner.
DBusConnection* g_forger = nullptr;

[[noreturn]] void Die(const char* what) {
  fprintf(stderr, "fake_portal: %s\n", what);
  exit(2);
}

std::vector<std::string> SplitTabs(const std::string& line) {
  std::vector<std::string> fields;
  std::stringstream stream(line);
  std::string field;
  while (std::getline(stream, field, '\t')) fields.push_back(field);
  return fields;
}

// --- JSON output -----------------------------------------------------------

std::string Quote(const std::string& text) {
  std::string out = "\"";
  for (unsigned char c : text) {
    if (c == '"' || c == '\\') {
      out += '\\';
      out += static_cast<char>(c);
    } else if (c < 0x20) {
      char escape[8];
      snprintf(escape, sizeof escape, "\\u%04x", c);
      out += escape;
    } else {
      out += static_cast<char>(c);
    }
  }
  return out + "\"";
}

// A value of the message as JSON: strings and object paths as strings,
// numbers and booleans as they are, a byte array as the string it holds
// (without its terminator, with "nul" telling whether it had one), arrays
// and structs as arrays, a dictionary as an object, a variant as its value.
std::string ToJson(DBusMessageIter* iter) {
  int type = dbus_message_iter_get_arg_type(iter);
  switch (type) {
    case DBUS_TYPE_STRING:
    case DBUS_TYPE_OBJECT_PATH:
    case DBUS_TYPE_SIGNATURE: {
      const char* text = nullptr;
      dbus_message_iter_get_basic(iter, &text);
      return Quote(text);
    }
    case DBUS_TYPE_BOOLEAN: {
      dbus_bool_t value = FALSE;
      dbus_message_iter_get_basic(iter, &value);
      return value ? "true" : "false";
    }
    case DBUS_TYPE_UINT32: {
      dbus_uint32_t value = 0;
      dbus_message_iter_get_basic(iter, &value);
      return std::to_string(value);
    }
    case DBUS_TYPE_INT32: {
      dbus_int32_t value = 0;
      dbus_message_iter_get_basic(iter, &value);
      return std::to_string(value);
    }
    case DBUS_TYPE_VARIANT: {
      DBusMessageIter inner;
      dbus_message_iter_recurse(iter, &inner);
      return ToJson(&inner);
    }
    case DBUS_TYPE_ARRAY: {
      DBusMessageIter items;
      dbus_message_iter_recurse(iter, &items);
      if (dbus_message_iter_get_element_type(iter) == DBUS_TYPE_BYTE) {
        const char* bytes = nullptr;
        int count = 0;
        dbus_message_iter_get_fixed_array(&items, &bytes, &count);
        bool nul = count > 0 && bytes[count - 1] == '\0';
        std::string text(bytes, nul ? count - 1 : count);
        return "{\"bytes\":" + Quote(text) +
               ",\"nul\":" + (nul ? "true" : "false") + "}";
      }
      bool dict =
          dbus_message_iter_get_element_type(iter) == DBUS_TYPE_DICT_ENTRY;
      std::string out = dict ? "{" : "[";
      bool first = true;
      while (dbus_message_iter_get_arg_type(&items) != DBUS_TYPE_INVALID) {
        if (!first) out += ",";
        first = false;
        if (dict) {
          DBusMessageIter entry;
          dbus_message_iter_recurse(&items, &entry);
          out += ToJson(&entry) + ":";
          dbus_message_iter_next(&entry);
          out += ToJson(&entry);
        } else {
          out += ToJson(&items);
        }
        dbus_message_iter_next(&items);
      }
      return out + (dict ? "}" : "]");
    }
    case DBUS_TYPE_STRUCT: {
      DBusMessageIter fields;
      dbus_message_iter_recurse(iter, &fields);
      std::string out = "[";
      bool first = true;
      while (dbus_message_iter_get_arg_type(&fields) != DBUS_TYPE_INVALID) {
        if (!first) out += ",";
        first = false;
        out += ToJson(&fields);
        dbus_message_iter_next(&fields);
      }
      return out + "]";
    }
    default:
      return Quote(std::string("(type ") + static_cast<char>(type) + ")");
  }
}

void Emit(const std::string& json) {
  fprintf(stdout, "%s\n", json.c_str());
  fflush(stdout);
}

// --- Answers ----------------------------------------------------------------

struct Plan {
  std::vector<std::string> fields;  // kind and arguments
};
std::deque<Plan> g_plans;

void Send(DBusMessage* message) {
  if (!dbus_connection_send(g_bus, message, nullptr)) Die("out of memory");
  dbus_message_unref(message);
  dbus_connection_flush(g_bus);
}

void AppendUris(DBusMessageIter* args, const std::vector<std::string>& uris) {
  DBusMessageIter dict, entry, variant, array;
  dbus_message_iter_open_container(args, DBUS_TYPE_ARRAY, "{sv}", &dict);
  dbus_message_iter_open_container(&dict, DBUS_TYPE_DICT_ENTRY, nullptr,
                                   &entry);
  const char* key = "uris";
  dbus_message_iter_append_basic(&entry, DBUS_TYPE_STRING, &key);
  dbus_message_iter_open_container(&entry, DBUS_TYPE_VARIANT, "as", &variant);
  dbus_message_iter_open_container(&variant, DBUS_TYPE_ARRAY, "s", &array);
  for (const std::string& uri : uris) {
    const char* text = uri.c_str();
    dbus_message_iter_append_basic(&array, DBUS_TYPE_STRING, &text);
  }
  dbus_message_iter_close_container(&variant, &array);
  dbus_message_iter_close_container(&entry, &variant);
  dbus_message_iter_close_container(&dict, &entry);
  dbus_message_iter_close_container(args, &dict);
}

DBusMessage* NewResponse(const std::string& handle) {
  DBusMessage* signal =
      dbus_message_new_signal(handle.c_str(), kRequest, "Response");
  if (signal == nullptr) Die("bad handle");
  return signal;
}

DBusMessage* NewAnswer(const std::string& handle, dbus_uint32_t code,
                       const std::vector<std::string>& uris) {
  DBusMessage* signal = NewResponse(handle);
  DBusMessageIter args;
  dbus_message_iter_init_append(signal, &args);
  dbus_message_iter_append_basic(&args, DBUS_TYPE_UINT32, &code);
  AppendUris(&args, uris);
  return signal;
}

void Respond(const std::string& handle, dbus_uint32_t code,
             const std::vector<std::string>& uris) {
  Send(NewAnswer(handle, code, uris));
}

DBusConnection* Connect() {
  DBusError error;
  dbus_error_init(&error);
  DBusConnection* connection = dbus_bus_get_private(DBUS_BUS_SESSION, &error);
  if (connection == nullptr) Die(error.message);
  dbus_connection_set_exit_on_disconnect(connection, FALSE);
  return connection;
}

// A Response from a connection that is not the portal, to `destination`
// (everyone when empty). The round trip to the bus that follows returns once
// the bus has handled the signal, which it passes on at once: the forgery is
// then queued for its receivers ahead of anything the portal sends later.
void Forge(const std::string& destination, const std::string& handle,
           dbus_uint32_t code, const std::vector<std::string>& uris) {
  if (g_forger == nullptr) g_forger = Connect();
  DBusMessage* signal = NewAnswer(handle, code, uris);
  if (!destination.empty()) {
    dbus_message_set_destination(signal, destination.c_str());
  }
  if (!dbus_connection_send(g_forger, signal, nullptr)) Die("out of memory");
  dbus_message_unref(signal);
  DBusMessage* ping = dbus_message_new_method_call(
      DBUS_SERVICE_DBUS, DBUS_PATH_DBUS, DBUS_INTERFACE_PEER, "Ping");
  DBusError error;
  dbus_error_init(&error);
  DBusMessage* pong =
      dbus_connection_send_with_reply_and_block(g_forger, ping, -1, &error);
  dbus_message_unref(ping);
  if (pong == nullptr) Die(error.message);
  dbus_message_unref(pong);
  Emit("{\"event\":\"forged\",\"name\":" +
       Quote(dbus_bus_get_unique_name(g_forger)) + "}");
}

// The end of the single complete type that starts at `at` in `signature`.
size_t TypeEnd(const std::string& signature, size_t at) {
  if (at >= signature.size()) Die("signature too short");
  char c = signature[at];
  if (c == 'a') return TypeEnd(signature, at + 1);
  if (c != '(' && c != '{') return at + 1;
  char close = c == '(' ? ')' : '}';
  size_t next = at + 1;
  while (next < signature.size() && signature[next] != close)
    next = TypeEnd(signature, next);
  if (next >= signature.size()) Die("unclosed signature");
  return next + 1;
}

// Writes the value of the single type signature[at, end) from fields[*next],
// as respond-with describes them.
void WriteValue(DBusMessageIter* into, const std::string& signature, size_t at,
                size_t end, const std::vector<std::string>& fields,
                size_t* next) {
  if (*next >= fields.size()) Die("respond-with: a value is missing");
  const std::string& field = fields[(*next)++];
  char c = signature[at];
  if (c == 'a' || c == '(' || c == '{') {
    if (field.empty() || field[0] != '#') Die("respond-with: expected #N");
    int count = atoi(field.c_str() + 1);
    DBusMessageIter inner;
    if (c == 'a') {
      std::string element = signature.substr(at + 1, end - at - 1);
      dbus_message_iter_open_container(into, DBUS_TYPE_ARRAY, element.c_str(),
                                       &inner);
      for (int i = 0; i < count; ++i)
        WriteValue(&inner, signature, at + 1, end, fields, next);
    } else {
      dbus_message_iter_open_container(
          into, c == '(' ? DBUS_TYPE_STRUCT : DBUS_TYPE_DICT_ENTRY, nullptr,
          &inner);
      size_t member = at + 1;
      for (int i = 0; i < count; ++i) {
        size_t memberEnd = TypeEnd(signature, member);
        WriteValue(&inner, signature, member, memberEnd, fields, next);
        member = memberEnd;
      }
    }
    dbus_message_iter_close_container(into, &inner);
    return;
  }
  if (field.empty() || field[0] != '=') Die("respond-with: expected =TEXT");
  std::string text = field.substr(1);
  const char* chars = text.c_str();
  dbus_uint32_t u = static_cast<dbus_uint32_t>(strtoul(chars, nullptr, 10));
  dbus_int32_t i = static_cast<dbus_int32_t>(strtol(chars, nullptr, 10));
  dbus_bool_t b = text == "true" ? TRUE : FALSE;
  switch (c) {
    case 's':
      dbus_message_iter_append_basic(into, DBUS_TYPE_STRING, &chars);
      break;
    case 'o':
      dbus_message_iter_append_basic(into, DBUS_TYPE_OBJECT_PATH, &chars);
      break;
    case 'u':
      dbus_message_iter_append_basic(into, DBUS_TYPE_UINT32, &u);
      break;
    case 'i':
      dbus_message_iter_append_basic(into, DBUS_TYPE_INT32, &i);
      break;
    case 'b':
      dbus_message_iter_append_basic(into, DBUS_TYPE_BOOLEAN, &b);
      break;
    default:
      Die("respond-with: a type it cannot write");
  }
}

// Response(CODE, results) with the results respond-with names.
void RespondWith(const std::vector<std::string>& fields) {
  DBusMessage* signal = NewResponse(fields[1]);
  DBusMessageIter args, dict;
  dbus_message_iter_init_append(signal, &args);
  dbus_uint32_t code = static_cast<dbus_uint32_t>(atoi(fields[2].c_str()));
  dbus_message_iter_append_basic(&args, DBUS_TYPE_UINT32, &code);
  dbus_message_iter_open_container(&args, DBUS_TYPE_ARRAY, "{sv}", &dict);
  size_t next = 3;
  while (next < fields.size()) {
    if (next + 1 >= fields.size()) Die("respond-with: a key without a type");
    const char* key = fields[next].c_str();
    const std::string& signature = fields[next + 1];
    next += 2;
    if (TypeEnd(signature, 0) != signature.size())
      Die("respond-with: not a single type");
    DBusMessageIter entry, variant;
    dbus_message_iter_open_container(&dict, DBUS_TYPE_DICT_ENTRY, nullptr,
                                     &entry);
    dbus_message_iter_append_basic(&entry, DBUS_TYPE_STRING, &key);
    dbus_message_iter_open_container(&entry, DBUS_TYPE_VARIANT,
                                     signature.c_str(), &variant);
    WriteValue(&variant, signature, 0, signature.size(), fields, &next);
    dbus_message_iter_close_container(&entry, &variant);
    dbus_message_iter_close_container(&dict, &entry);
  }
  dbus_message_iter_close_container(&args, &dict);
  Send(signal);
}

// Responses that break the interface in one way each.
void RespondRaw(const std::string& handle, const std::string& kind) {
  DBusMessage* signal = NewResponse(handle);
  DBusMessageIter args, dict, entry, variant, array;
  dbus_message_iter_init_append(signal, &args);
  dbus_uint32_t code = 0;
  if (kind == "code-string") {
    const char* text = "0";
    dbus_message_iter_append_basic(&args, DBUS_TYPE_STRING, &text);
    AppendUris(&args, {"file:///tmp/x"});
    Send(signal);
    return;
  }
  dbus_message_iter_append_basic(&args, DBUS_TYPE_UINT32, &code);
  if (kind == "code-only") {
    Send(signal);
    return;
  }
  dbus_message_iter_open_container(&args, DBUS_TYPE_ARRAY, "{sv}", &dict);
  if (kind != "no-uris") {
    dbus_message_iter_open_container(&dict, DBUS_TYPE_DICT_ENTRY, nullptr,
                                     &entry);
    const char* key = "uris";
    dbus_message_iter_append_basic(&entry, DBUS_TYPE_STRING, &key);
    if (kind == "uris-not-strings") {
      dbus_message_iter_open_container(&entry, DBUS_TYPE_VARIANT, "au",
                                       &variant);
      dbus_message_iter_open_container(&variant, DBUS_TYPE_ARRAY, "u", &array);
      dbus_uint32_t one = 1;
      dbus_message_iter_append_basic(&array, DBUS_TYPE_UINT32, &one);
      dbus_message_iter_close_container(&variant, &array);
    } else {  // uris-not-array
      dbus_message_iter_open_container(&entry, DBUS_TYPE_VARIANT, "s",
                                       &variant);
      const char* uri = "file:///tmp/x";
      dbus_message_iter_append_basic(&variant, DBUS_TYPE_STRING, &uri);
    }
    dbus_message_iter_close_container(&entry, &variant);
    dbus_message_iter_close_container(&dict, &entry);
  }
  dbus_message_iter_close_container(&args, &dict);
  Send(signal);
}

// The path the real portal gives a request: the sender's unique name
// without ':' and with '.' as '_', then the caller's handle_token.
std::string RequestPath(const char* sender, const std::string& token) {
  std::string path = "/org/freedesktop/portal/desktop/request/";
  for (const char* p = sender + 1; *p != '\0'; ++p)
    path += *p == '.' ? '_' : *p;
  return path + "/" + token;
}

// The handle_token of the options at `options` (a{sv}), or "".
std::string HandleToken(DBusMessageIter options) {
  DBusMessageIter entries;
  dbus_message_iter_recurse(&options, &entries);
  while (dbus_message_iter_get_arg_type(&entries) == DBUS_TYPE_DICT_ENTRY) {
    DBusMessageIter entry, value;
    dbus_message_iter_recurse(&entries, &entry);
    const char* key = nullptr;
    dbus_message_iter_get_basic(&entry, &key);
    dbus_message_iter_next(&entry);
    dbus_message_iter_recurse(&entry, &value);
    if (strcmp(key, "handle_token") == 0 &&
        dbus_message_iter_get_arg_type(&value) == DBUS_TYPE_STRING) {
      const char* token = nullptr;
      dbus_message_iter_get_basic(&value, &token);
      return token;
    }
    dbus_message_iter_next(&entries);
  }
  return "";
}

void HandleCommand(const std::string& line);

// The commands of a before-reply plan, one line each, with the call's
// handle and sender in place of {handle} and {sender}.
std::vector<std::string> PlannedCommands(const std::vector<std::string>& plan,
                                         const std::string& handle,
                                         const std::string& sender) {
  std::vector<std::string> lines(1);
  for (size_t i = 1; i < plan.size(); ++i) {
    if (plan[i] == ";") {
      lines.emplace_back();
      continue;
    }
    std::string field = plan[i] == "{handle}"   ? handle
                        : plan[i] == "{sender}" ? sender
                                                : plan[i];
    std::string& line = lines.back();
    line += (line.empty() ? "" : "\t") + field;
  }
  return lines;
}

void ReplyWithPath(DBusMessage* call, const std::string& path) {
  DBusMessage* reply = dbus_message_new_method_return(call);
  const char* text = path.c_str();
  dbus_message_append_args(reply, DBUS_TYPE_OBJECT_PATH, &text,
                           DBUS_TYPE_INVALID);
  Send(reply);
}

void HandleFileChooser(DBusMessage* call, const char* method) {
  const char* sender = dbus_message_get_sender(call);
  if (!dbus_message_has_signature(call, "ssa{sv}")) {
    Send(dbus_message_new_error(call, DBUS_ERROR_INVALID_ARGS,
                                "expected (ssa{sv})"));
    return;
  }
  DBusMessageIter args;
  dbus_message_iter_init(call, &args);
  std::string parent = ToJson(&args);
  dbus_message_iter_next(&args);
  std::string title = ToJson(&args);
  dbus_message_iter_next(&args);
  std::string options = ToJson(&args);
  std::string handle = RequestPath(sender, HandleToken(args));

  Plan plan{{"handle"}};
  if (!g_plans.empty()) {
    plan = g_plans.front();
    g_plans.pop_front();
  }
  const std::string& kind = plan.fields[0];
  if (kind == "other-handle" || kind == "other-answer-first") {
    handle = "/org/freedesktop/portal/desktop/request/other/h" +
             std::to_string(++g_otherHandles);
  }
  Emit("{\"event\":\"call\",\"method\":" + Quote(method) +
       ",\"sender\":" + Quote(sender) + ",\"parent\":" + parent +
       ",\"title\":" + title + ",\"options\":" + options +
       ",\"handle\":" + Quote(handle) + ",\"plan\":" + Quote(kind) + "}");

  if (kind == "handle" || kind == "other-handle") {
    ReplyWithPath(call, handle);
  } else if (kind == "other-answer-first" && plan.fields.size() >= 2) {
    std::vector<std::string> uris(plan.fields.begin() + 2, plan.fields.end());
    Respond(handle, static_cast<dbus_uint32_t>(atoi(plan.fields[1].c_str())),
            uris);
    ReplyWithPath(call, handle);
  } else if (kind == "answer" && plan.fields.size() >= 2) {
    ReplyWithPath(call, handle);
    std::vector<std::string> uris(plan.fields.begin() + 2, plan.fields.end());
    Respond(handle, static_cast<dbus_uint32_t>(atoi(plan.fields[1].c_str())),
            uris);
  } else if (kind == "error" && plan.fields.size() >= 3) {
    Send(dbus_message_new_error(call, plan.fields[1].c_str(),
                                plan.fields[2].c_str()));
  } else if (kind == "bad-reply") {
    DBusMessage* reply = dbus_message_new_method_return(call);
    const char* text = handle.c_str();
    dbus_message_append_args(reply, DBUS_TYPE_STRING, &text, DBUS_TYPE_INVALID);
    Send(reply);
  } else if (kind == "before-reply") {
    for (const std::string& line : PlannedCommands(plan.fields, handle, sender))
      HandleCommand(line);
    ReplyWithPath(call, handle);
  } else if (kind != "silent") {
    Die(("unknown plan " + kind).c_str());
  }
}

void HandleMessage(DBusMessage* message) {
  int type = dbus_message_get_type(message);
  if (type == DBUS_MESSAGE_TYPE_SIGNAL) {
    if (dbus_message_is_signal(message, DBUS_INTERFACE_DBUS,
                               "NameOwnerChanged")) {
      const char *name, *from, *to;
      if (dbus_message_get_args(message, nullptr, DBUS_TYPE_STRING, &name,
                                DBUS_TYPE_STRING, &from, DBUS_TYPE_STRING, &to,
                                DBUS_TYPE_INVALID) &&
          name[0] == ':' && to[0] == '\0') {
        Emit("{\"event\":\"client-gone\",\"name\":" + Quote(name) + "}");
      }
    } else if (dbus_message_is_signal(message, DBUS_INTERFACE_LOCAL,
                                      "Disconnected")) {
      exit(0);
    }
    return;
  }
  if (type != DBUS_MESSAGE_TYPE_METHOD_CALL) return;
  const char* interface = dbus_message_get_interface(message);
  const char* member = dbus_message_get_member(message);
  if (interface != nullptr && strcmp(interface, kFileChooser) == 0 &&
      (strcmp(member, "OpenFile") == 0 || strcmp(member, "SaveFile") == 0)) {
    HandleFileChooser(message, member);
    return;
  }
  if (interface != nullptr && strcmp(interface, kRequest) == 0 &&
      strcmp(member, "Close") == 0) {
    Emit("{\"event\":\"close\",\"handle\":" +
         Quote(dbus_message_get_path(message)) +
         ",\"sender\":" + Quote(dbus_message_get_sender(message)) + "}");
    if (!dbus_message_get_no_reply(message)) {
      Send(dbus_message_new_method_return(message));
    }
    return;
  }
  if (!dbus_message_get_no_reply(message)) {
    Send(dbus_message_new_error(message, DBUS_ERROR_UNKNOWN_METHOD,
                                "no such method here"));
  }
}

// The new owner stays connected, and silent, until the process ends.
void HandOver() {
  DBusError error;
  dbus_error_init(&error);
  DBusConnection* successor = Connect();
  if (dbus_bus_request_name(
          successor, kService,
          DBUS_NAME_FLAG_REPLACE_EXISTING | DBUS_NAME_FLAG_DO_NOT_QUEUE,
          &error) != DBUS_REQUEST_NAME_REPLY_PRIMARY_OWNER) {
    Die("could not take org.freedesktop.portal.Desktop over");
  }
  Emit("{\"event\":\"handed-over\",\"name\":" +
       Quote(dbus_bus_get_unique_name(successor)) + "}");
}

void HandleCommand(const std::string& line) {
  std::vector<std::string> fields = SplitTabs(line);
  if (fields.empty()) return;
  const std::string& command = fields[0];
  if (command == "plan" && fields.size() >= 2) {
    g_plans.push_back(Plan{{fields.begin() + 1, fields.end()}});
  } else if (command == "respond" && fields.size() >= 3) {
    Respond(fields[1], static_cast<dbus_uint32_t>(atoi(fields[2].c_str())),
            {fields.begin() + 3, fields.end()});
  } else if (command == "forge-to" && fields.size() >= 4) {
    Forge(fields[1], fields[2],
          static_cast<dbus_uint32_t>(atoi(fields[3].c_str())),
          {fields.begin() + 4, fields.end()});
  } else if (command == "forge-broadcast" && fields.size() >= 3) {
    Forge("", fields[1], static_cast<dbus_uint32_t>(atoi(fields[2].c_str())),
          {fields.begin() + 3, fields.end()});
  } else if (command == "respond-with" && fields.size() >= 3) {
    RespondWith(fields);
  } else if (command == "respond-raw" && fields.size() == 3) {
    RespondRaw(fields[1], fields[2]);
  } else if (command == "own" && fields.size() == 2) {
    if (dbus_bus_request_name(g_bus, fields[1].c_str(),
                              DBUS_NAME_FLAG_DO_NOT_QUEUE, nullptr) !=
        DBUS_REQUEST_NAME_REPLY_PRIMARY_OWNER) {
      Die(("could not own " + fields[1]).c_str());
    }
    Emit("{\"event\":\"owned\",\"name\":" + Quote(fields[1]) + "}");
  } else if (command == "release") {
    dbus_bus_release_name(g_bus, kService, nullptr);
    Emit("{\"event\":\"released\"}");
  } else if (command == "hand-over") {
    HandOver();
  } else if (command == "quit") {
    exit(0);
  } else {
    Die(("unknown command: " + line).c_str());
  }
}

}  // namespace

int main() {
  DBusError error;
  dbus_error_init(&error);
  g_bus = Connect();
  if (dbus_bus_request_name(
          g_bus, kService,
          DBUS_NAME_FLAG_DO_NOT_QUEUE | DBUS_NAME_FLAG_ALLOW_REPLACEMENT,
          &error) != DBUS_REQUEST_NAME_REPLY_PRIMARY_OWNER) {
    Die("could not own org.freedesktop.portal.Desktop");
  }
  dbus_bus_add_match(g_bus,
                     "type='signal',sender='org.freedesktop.DBus',"
                     "member='NameOwnerChanged'",
                     &error);
  if (dbus_error_is_set(&error)) Die(error.message);
  Emit("{\"event\":\"ready\",\"name\":" +
       Quote(dbus_bus_get_unique_name(g_bus)) + "}");

  int busFd = -1;
  dbus_connection_get_unix_fd(g_bus, &busFd);
  std::string input;
  for (;;) {
    DBusMessage* message;
    while ((message = dbus_connection_pop_message(g_bus)) != nullptr) {
      HandleMessage(message);
      dbus_message_unref(message);
    }
    pollfd fds[2] = {{busFd, POLLIN, 0}, {STDIN_FILENO, POLLIN, 0}};
    if (poll(fds, 2, -1) < 0) continue;
    if (fds[0].revents != 0) dbus_connection_read_write(g_bus, 0);
    if (fds[1].revents != 0) {
      char buffer[4096];
      ssize_t got = read(STDIN_FILENO, buffer, sizeof buffer);
      if (got <= 0) return 0;  // the test has gone: so do we
      input.append(buffer, static_cast<size_t>(got));
      size_t end;
      while ((end = input.find('\n')) != std::string::npos) {
        HandleCommand(input.substr(0, end));
        input.erase(0, end + 1);
      }
    }
  }
}
