// A message box between the module and its GTK program: the request the
// module sends, read back by the program's own reader; the requests that
// reader refuses; and the module's strict reading of the answer.
#include <gtest/gtest.h>
#include <stdint.h>
#include <string.h>

#include <initializer_list>
#include <string>
#include <utility>
#include <vector>

#include "chooser_request.h"
#include "pkr_gtk_internal.h"
#include "pkr_gtk_messages.h"

namespace {

namespace msg = pkr_gtk_messages;

using Fields = std::vector<std::pair<std::string, std::string>>;

// Checks both directions of the exchange as plain bytes. Encode writes a request by hand, a null
// byte after each key and each value and one more to close it, while Out writes an answer as
// null-ended fields without a closing byte. Request has the module write its own bytes, which are
// compared with Encode's and given to chooser_parse_request. Answers go to
// PKRi_ReadGtkMessageAnswer together with the box's options, because these decide which ids and
// fields are acceptable.
std::string Encode(const Fields& fields) {
  std::string bytes;
  for (const auto& [key, value] : fields) {
    bytes += key;
    bytes += '\0';
    bytes += value;
    bytes += '\0';
  }
  bytes += '\0';
  return bytes;
}

std::string Out(std::initializer_list<std::string> fields) {
  std::string bytes;
  for (const std::string& field : fields) {
    bytes += field;
    bytes += '\0';
  }
  return bytes;
}

// The request holds null bytes between its fields, so it is copied by its length, and before
// PKRi_TextFree releases the text.
std::string Request(const MessageBoxOptions& options) {
  LinuxText text{};
  EXPECT_TRUE(PKRi_AppendGtkMessageRequest(&text, options));
  std::string bytes(text.data, text.length);
  PKRi_TextFree(&text);
  return bytes;
}

const char* const kThree[] = {"_Save", "Don't save", "Cancel"};
const char* const kOne[] = {"OK"};
// 0xFF never occurs in UTF-8, and E2 82 is a three-byte character cut short. Each becomes one
// replacement character, EF BF BD: the two bytes of the second label are replaced together, not
// one by one.
const char* const kIllFormed[] = {"Ja\xFF", "N\xE2\x82"};

// The default and cancel ids stay 0, the first button, unless a test sets them.
MessageBoxOptions Box(uint32_t type, const char* const* buttons,
                      uint32_t count) {
  MessageBoxOptions options{};
  options.type = type;
  options.message = "Save the changes?";
  options.buttons = buttons;
  options.buttonCount = count;
  return options;
}

TEST(GtkMessageRequest, EverySettingBecomesItsField) {
  MessageBoxOptions everything = Box(PKR_MESSAGE_QUESTION, kThree, 3);
  everything.title = "Unsaved";
  everything.detail = "Lost otherwise.";
  everything.defaultId = 1;
  everything.cancelId = 2;
  everything.checkboxLabel = "Do not _ask";
  everything.checkboxChecked = 1;
  // A numeric handle is sent in decimal: 0x2a00005 becomes "44040197".
  everything.parentWindow = WindowHandle{1, reinterpret_cast<void*>(0x2a00005)};
  MessageBoxOptions plain = Box(7, kOne, 1);  // an unknown type is none
  // An empty title gives way to the type's default, here "Message", while an empty detail or check
  // box label leaves its field out.
  plain.title = "";
  plain.detail = "";
  plain.checkboxLabel = "";
  plain.checkboxChecked = 1;  // no check box: nothing to check
  // This handle is a text instead of a number. The digits after "x11:" are hexadecimal, so 2a is
  // sent as "42".
  plain.parentWindow = WindowHandle{2, const_cast<char*>("x11:2a")};
  MessageBoxOptions illFormed = Box(PKR_MESSAGE_ERROR, kIllFormed, 2);
  illFormed.message = "Gone\xC3";
  illFormed.cancelId = 1;
  // 0x100000000 is the first value that 32 bits cannot hold. The request is still written, only
  // without its parent field.
  illFormed.parentWindow =
      WindowHandle{1, reinterpret_cast<void*>(uintptr_t{0x100000000})};
  struct Case {
    const char* what;
    MessageBoxOptions options;
    Fields fields;
  } cases[] = {
      {"every setting",
       everything,
       {{"version", "1"},
        {"action", "message"},
        {"message-type", "question"},
        {"title", "Unsaved"},
        {"message", "Save the changes?"},
        {"detail", "Lost otherwise."},
        {"button", "_Save"},
        {"button", "Don't save"},
        {"button", "Cancel"},
        {"default-id", "1"},
        {"cancel-id", "2"},
        {"checkbox", "Do not _ask"},
        {"checkbox-checked", "1"},
        {"parent", "44040197"}}},
      {"the least, a type's default title, an owner named \"x11:2a\"",
       plain,
       {{"version", "1"},
        {"action", "message"},
        {"message-type", "none"},
        {"title", "Message"},
        {"message", "Save the changes?"},
        {"button", "OK"},
        {"default-id", "0"},
        {"cancel-id", "0"},
        {"parent", "42"}}},
      {"ill-formed texts made well-formed, a window id past 32 bits dropped",
       illFormed,
       {{"version", "1"},
        {"action", "message"},
        {"message-type", "error"},
        {"title", "Error"},
        {"message", "Gone\xEF\xBF\xBD"},
        {"button", "Ja\xEF\xBF\xBD"},
        {"button", "N\xEF\xBF\xBD"},
        {"default-id", "0"},
        {"cancel-id", "1"}}},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(Request(c.options), Encode(c.fields)) << c.what;
  }
}

// The ids, the check mark and the parent are all nonzero and the two ids differ, so a value lost
// or swapped on the way shows.
TEST(GtkMessageRequest, TheProgramReadsWhatTheModuleSends) {
  MessageBoxOptions options = Box(PKR_MESSAGE_WARNING, kThree, 3);
  options.title = "T";
  options.detail = "D";
  options.defaultId = 2;
  options.cancelId = 1;
  options.checkboxLabel = "Again";
  options.checkboxChecked = 1;
  options.parentWindow = WindowHandle{1, reinterpret_cast<void*>(77)};
  std::string bytes = Request(options);
  ChooserRequest request;
  ASSERT_EQ(chooser_parse_request(bytes.data(), bytes.size(), &request),
            CHOOSER_REQUEST_OK);
  const ChooserMessage& m = request.message;
  EXPECT_EQ(request.action, CHOOSER_MESSAGE);
  EXPECT_STREQ(request.title, "T");
  EXPECT_EQ(request.parent, 77u);
  EXPECT_EQ(m.type, CHOOSER_MESSAGE_WARNING);
  EXPECT_STREQ(m.text, "Save the changes?");
  EXPECT_STREQ(m.detail, "D");
  ASSERT_EQ(m.buttonCount, 3u);
  for (size_t i = 0; i < 3; ++i) EXPECT_STREQ(m.buttons[i], kThree[i]);
  EXPECT_EQ(m.defaultId, 2u);
  EXPECT_EQ(m.cancelId, 1u);
  EXPECT_STREQ(m.checkbox, "Again");
  EXPECT_EQ(m.checkboxChecked, 1);
  // Released before the second parse fills the same variable again.
  chooser_request_free(&request);

  // The most buttons there may be.
  const char* sixteen[PKR_MESSAGE_MAX_BUTTONS];
  // Labels alike are accepted here, unlike zenity's extra buttons, since the answer names a button
  // by its number.
  for (auto& label : sixteen) label = "B";
  bytes = Request(Box(PKR_MESSAGE_NONE, sixteen, PKR_MESSAGE_MAX_BUTTONS));
  ASSERT_EQ(chooser_parse_request(bytes.data(), bytes.size(), &request),
            CHOOSER_REQUEST_OK);
  EXPECT_EQ(request.message.buttonCount, size_t{PKR_MESSAGE_MAX_BUTTONS});
  chooser_request_free(&request);
}

TEST(GtkMessageRequest, TheProgramRefusesWhatNoMessageBoxIs) {
  // A request the reader accepts, as the end of the test shows, so the cases built from it by with
  // and without are refused for what was added or taken away.
  const Fields good = {{"version", "1"},  {"action", "message"},
                       {"message", "M"},  {"button", "OK"},
                       {"button", "No"},  {"default-id", "0"},
                       {"cancel-id", "1"}};
  auto with = [&](Fields more) {
    Fields fields = good;
    fields.insert(fields.end(), more.begin(), more.end());
    return fields;
  };
  // Takes out every field of that name: for "button" both of them, which leaves no button at all.
  auto without = [&](const char* key) {
    Fields fields;
    for (const auto& field : good) {
      if (field.first != key) fields.push_back(field);
    }
    return fields;
  };
  // Both ids are in range, so the number of buttons is all that is wrong with this request.
  Fields seventeen = {{"version", "1"},
                      {"action", "message"},
                      {"message", "M"},
                      {"default-id", "0"},
                      {"cancel-id", "0"}};
  for (int i = 0; i < 17; ++i) seventeen.push_back({"button", "B"});
  // Ids count from 0, so with OK as the one button an id of 1 is already past the end. A number
  // has one spelling: "00" is refused though it means 0. Keys belong to their action: "multiple"
  // is refused in a message box, and "button" in a file dialog.
  struct Case {
    const char* what;
    Fields fields;
  } cases[] = {
      {"no message", without("message")},
      {"no button", without("button")},
      {"no default", without("default-id")},
      {"no cancel", without("cancel-id")},
      {"an empty label", with({{"button", ""}})},
      {"seventeen buttons", seventeen},
      {"a default past the buttons",
       {{"version", "1"},
        {"action", "message"},
        {"message", "M"},
        {"button", "OK"},
        {"default-id", "1"},
        {"cancel-id", "0"}}},
      {"a cancel past the buttons",
       {{"version", "1"},
        {"action", "message"},
        {"message", "M"},
        {"button", "OK"},
        {"default-id", "0"},
        {"cancel-id", "1"}}},
      {"a default given twice", with({{"default-id", "1"}})},
      {"a default with a leading zero",
       {{"version", "1"},
        {"action", "message"},
        {"message", "M"},
        {"button", "OK"},
        {"default-id", "00"},
        {"cancel-id", "0"}}},
      {"an unknown type", with({{"message-type", "fatal"}})},
      {"a type given twice",
       with({{"message-type", "info"}, {"message-type", "info"}})},
      {"a message given twice", with({{"message", "N"}})},
      {"a message not UTF-8", with({{"detail", "\xFF"}})},
      {"checked without a check box", with({{"checkbox-checked", "1"}})},
      {"a check box without a label", with({{"checkbox", ""}})},
      {"checked as another word",
       with({{"checkbox", "C"}, {"checkbox-checked", "yes"}})},
      {"a file dialog's key", with({{"multiple", "1"}})},
      {"a file dialog's filter", with({{"filter", "F"}, {"pattern", "*"}})},
      {"a file dialog's label", with({{"accept", "Go"}})},
      {"a file dialog's choice",
       with(
           {{"choice", "c"}, {"choice-label", "C"}, {"choice-value", "true"}})},
      {"a message box's key in a file dialog",
       {{"version", "1"}, {"action", "open"}, {"button", "OK"}}},
      {"a message in a file dialog",
       {{"version", "1"}, {"action", "save"}, {"message", "M"}}},
  };
  for (const Case& c : cases) {
    std::string bytes = Encode(c.fields);
    ChooserRequest request;
    EXPECT_EQ(chooser_parse_request(bytes.data(), bytes.size(), &request),
              CHOOSER_REQUEST_BAD)
        << c.what;
  }
  // The unchanged request passes, so the refusals above are not due to the fields the cases share.
  std::string bytes = Encode(good);
  ChooserRequest request;
  ASSERT_EQ(chooser_parse_request(bytes.data(), bytes.size(), &request),
            CHOOSER_REQUEST_OK);
  chooser_request_free(&request);
}

// The options decide what an answer must hold. With a check box label, "checkbox" and "true" or
// "false" follow the response and become 1 or 0; without one the response stands alone, and the
// result takes the check mark from the options.
TEST(GtkMessageAnswer, GoodAnswers) {
  MessageBoxOptions plain = Box(PKR_MESSAGE_INFO, kThree, 3);
  plain.checkboxChecked = 1;  // without a check box it comes back as given
  // This box starts unchecked, so the 1 expected after "true" can only come from the answer.
  MessageBoxOptions checked = Box(PKR_MESSAGE_INFO, kThree, 3);
  checked.checkboxLabel = "Again";
  struct Case {
    const MessageBoxOptions* options;
    std::string answer;
    MessageBoxResult result;
  } cases[] = {
      {&plain, Out({"response", "0"}), {0, 1}},
      {&plain, Out({"response", "2"}), {2, 1}},
      {&checked, Out({"response", "1", "checkbox", "true"}), {1, 1}},
      {&checked, Out({"response", "2", "checkbox", "false"}), {2, 0}},
  };
  for (const Case& c : cases) {
    MessageBoxResult result{99, 99};
    ASSERT_EQ(PKRi_ReadGtkMessageAnswer(c.answer.data(), c.answer.size(),
                                        *c.options, &result),
              Chosen)
        << c.answer;
    EXPECT_EQ(result.response, c.result.response);
    EXPECT_EQ(result.checkboxChecked, c.result.checkboxChecked);
  }
}

// The number is read first and held against the buttons afterwards. 4294967295 fits into 32 bits
// and is simply no button of three, so it gives kBadResponse; 4294967296 does not fit and is
// unreadable, as are "01" and "-1". An empty answer has a message of its own, kEndedEarly.
TEST(GtkMessageAnswer, BadAnswersFailWithTheirOwnMessagesAndWriteNothing) {
  MessageBoxOptions plain = Box(PKR_MESSAGE_INFO, kThree, 3);
  MessageBoxOptions checked = Box(PKR_MESSAGE_INFO, kThree, 3);
  // With a label set, a missing check box field or a word other than "true" or "false" makes the
  // answer unreadable even though response 1 is a button.
  checked.checkboxLabel = "Again";
  struct Case {
    const MessageBoxOptions* options;
    std::string answer;
    const char* message;
  } cases[] = {
      {&plain, "", msg::kEndedEarly},
      {&plain, Out({"response"}), msg::kAnswerUnreadable},
      {&plain,
       "response\0"
       "1",
       msg::kAnswerUnreadable},
      {&plain, Out({"response", "3"}), msg::kBadResponse},
      {&plain, Out({"response", "4294967295"}), msg::kBadResponse},
      {&plain, Out({"response", "4294967296"}), msg::kAnswerUnreadable},
      {&plain, Out({"response", "01"}), msg::kAnswerUnreadable},
      {&plain, Out({"response", "-1"}), msg::kAnswerUnreadable},
      {&plain, Out({"response", ""}), msg::kAnswerUnreadable},
      {&plain, Out({"chosen", "1", "/a"}), msg::kAnswerUnreadable},
      {&plain, Out({"cancelled"}), msg::kAnswerUnreadable},
      {&plain, Out({"response", "1", "response", "1"}), msg::kAnswerUnreadable},
      {&plain, Out({"response", "1", "checkbox", "true"}),
       msg::kAnswerUnreadable},
      {&checked, Out({"response", "1"}), msg::kAnswerUnreadable},
      {&checked, Out({"response", "1", "checkbox", "yes"}),
       msg::kAnswerUnreadable},
      {&checked, Out({"response", "1", "checkbox", "true", "x"}),
       msg::kAnswerUnreadable},
      {&checked, Out({"response", "9", "checkbox", "true"}), msg::kBadResponse},
  };
  for (const Case& c : cases) {
    MessageBoxResult result{99, 99};
    // A message left by the case before could otherwise hide that this one recorded none.
    PKRi_SetError(nullptr);
    EXPECT_EQ(PKRi_ReadGtkMessageAnswer(c.answer.data(), c.answer.size(),
                                        *c.options, &result),
              Failed)
        << c.answer;
    EXPECT_STREQ(PKR_GetError(), c.message) << c.answer;
    // Both fields keep their 99, even where the response or the check mark alone was readable.
    EXPECT_EQ(result.response, 99u);
    EXPECT_EQ(result.checkboxChecked, 99u);
  }
}

}  // namespace
