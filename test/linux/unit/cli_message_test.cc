// zenity's and kdialog's message boxes: the plan of where each button
// goes, the arguments every setting becomes (no text of the caller's as an
// argument of its own), the boxes a tool is passed over for, and how the
// tool's end becomes the button pressed.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "pkr_cli_message.h"
#include "pkr_cli_messages.h"

namespace {

namespace msg = pkr_cli_messages;
using Args = std::vector<std::string>;

// Feeds tables of message boxes to the planning, argument and end-reading functions for zenity and
// kdialog, with exit codes and outputs written by hand. A zenity box is planned first, and that
// plan goes both to the argument builder and to the reader of the end, because it decides which
// button stands behind an exit code. A kdialog box has no plan: PKRi_KdialogMessageUnable says
// whether it fits, and a button's place is its exit code. A response is an index into the box's
// buttons.
const char* const kOne[] = {"O_K"};
// Labels a tool could misread: zenity gets the '&' as it is, while kdialog gets it doubled, as
// "Yes && no". The leading dash must stay inside an option's value.
const char* const kTwo[] = {"Yes & no", "-No"};
const char* const kThree[] = {"Save", "Don't save", "Cancel"};
const char* const kFour[] = {"A", "B", "C", "D"};
// With the last button the default, the first two here both become extra buttons. Zenity tells of
// an extra button by printing its label, so "Same\n" would fit ids 0 and 1 alike.
const char* const kSame[] = {"Same", "Same", "Other", "Cancel"};
// Here the labels alike fall on Cancel and OK, which have exit codes of their own, so the box can
// be shown.
const char* const kSameLast[] = {"Keep", "Same", "Same"};

// Title, detail and owner stay empty unless a test sets them. The options only point at the
// labels, so the array passed in must outlive them.
MessageBoxOptions Box(uint32_t type, const char* const* buttons, uint32_t count,
                      uint32_t defaultId, uint32_t cancelId) {
  MessageBoxOptions options{};
  options.type = type;
  options.message = "-Message";
  options.buttons = buttons;
  options.buttonCount = count;
  options.defaultId = defaultId;
  options.cancelId = cancelId;
  return options;
}

// Copies the arguments into strings, so that the list can outlive the CliArguments it came from,
// as it does when Zenity returns.
Args List(const CliArguments& args) {
  Args list;
  for (size_t i = 0; i < args.count(); ++i) list.push_back(args[i]);
  EXPECT_EQ(args.argv()[args.count()], nullptr) << "exec needs the null";
  return list;
}

// Every argument but the program's name is an option of ours, its value
// in it.
void ExpectOnlyOptions(const Args& args, const char* what) {
  for (size_t i = 1; i < args.size(); ++i) {
    // A search from position 0 backwards can match only at the start, so this tests for a prefix.
    EXPECT_EQ(args[i].rfind("--", 0), 0u) << what << ": " << args[i];
  }
}

// Plans a box that zenity can show and builds its arguments, leaving the plan with the caller. The
// reason starts as a text, so finding null proves that the planner cleared it.
Args Zenity(const MessageBoxOptions& options, const CliContext& context,
            ZenityMessagePlan* plan) {
  const char* unable = "unset";
  EXPECT_TRUE(PKRi_PlanZenityMessage(options, plan, &unable));
  EXPECT_EQ(unable, nullptr);
  CliArguments args;
  EXPECT_TRUE(PKRi_ZenityMessageArguments(options, *plan, context, &args));
  return List(args);
}

TEST(ZenityMessage, EveryBoxBecomesItsArguments) {
  // Default 2 is the last of three: id 0 becomes an extra button, id 1 takes the Cancel place and
  // id 2 the OK place. Default 1 keeps these places and adds --default-cancel. Default 0 of four
  // fits neither place, so --switch drops OK and Cancel and all four become extra buttons.
  MessageBoxOptions titled = Box(PKR_MESSAGE_WARNING, kThree, 3, 2, 2);
  titled.title = "-Title";
  titled.detail = "-Detail";
  MessageBoxOptions owned = Box(PKR_MESSAGE_NONE, kOne, 1, 0, 0);
  // The two cases with this box differ only in the context's second field: true gives --attach=42
  // and --modal, false leaves both out.
  owned.parentWindow = WindowHandle{1, reinterpret_cast<void*>(42)};
  struct Case {
    const char* what;
    MessageBoxOptions options;
    CliContext context;
    Args expected;
  } cases[] = {
      {"one button, by type",
       Box(PKR_MESSAGE_ERROR, kOne, 1, 0, 0),
       {},
       {"zenity", "--error", "--title=Error", "--no-markup", "--text=-Message",
        "--ok-label=O_K"}},
      {"one button of a question: --info with the question's icon",
       Box(PKR_MESSAGE_QUESTION, kOne, 1, 0, 0),
       {},
       {"zenity", "--info", "--icon-name=dialog-question", "--title=Question",
        "--no-markup", "--text=-Message", "--ok-label=O_K"}},
      {"one button without a type: no icon, an owner on zenity 3",
       owned,
       {42, true, nullptr},
       {"zenity", "--info", "--icon-name=", "--title=Message", "--no-markup",
        "--text=-Message", "--ok-label=O_K", "--attach=42", "--modal"}},
      {"an owner left out on zenity 4",
       owned,
       {42, false, nullptr},
       {"zenity", "--info", "--icon-name=", "--title=Message", "--no-markup",
        "--text=-Message", "--ok-label=O_K"}},
      {"the last button the default: extras, Cancel, OK; the detail under "
       "the message",
       titled,
       {},
       {"zenity", "--question", "--icon-name=dialog-warning", "--title=-Title",
        "--no-markup", "--text=-Message\n\n-Detail", "--extra-button=Save",
        "--cancel-label=Don't save", "--ok-label=Cancel"}},
      {"the last but one the default: --default-cancel",
       Box(PKR_MESSAGE_QUESTION, kThree, 3, 1, 2),
       {},
       {"zenity", "--question", "--title=Question", "--no-markup",
        "--text=-Message", "--extra-button=Save", "--cancel-label=Don't save",
        "--default-cancel", "--ok-label=Cancel"}},
      {"the first the default: every button an extra one",
       Box(PKR_MESSAGE_INFO, kFour, 4, 0, 3),
       {},
       {"zenity", "--question", "--icon-name=dialog-information",
        "--title=Information", "--no-markup", "--text=-Message", "--switch",
        "--extra-button=A", "--extra-button=B", "--extra-button=C",
        "--extra-button=D"}},
      {"two buttons, the first the default: Cancel and OK",
       Box(PKR_MESSAGE_ERROR, kTwo, 2, 0, 1),
       {},
       {"zenity", "--question", "--icon-name=dialog-error", "--title=Error",
        "--no-markup", "--text=-Message", "--cancel-label=Yes & no",
        "--default-cancel", "--ok-label=-No"}},
      {"labels alike on Cancel and OK are told apart by the code",
       Box(PKR_MESSAGE_NONE, kSameLast, 3, 2, 0),
       {},
       {"zenity", "--question", "--icon-name=", "--title=Message",
        "--no-markup", "--text=-Message", "--extra-button=Keep",
        "--cancel-label=Same", "--ok-label=Same"}},
  };
  for (const Case& c : cases) {
    ZenityMessagePlan plan;
    Args args = Zenity(c.options, c.context, &plan);
    EXPECT_EQ(args, c.expected) << c.what;
    ExpectOnlyOptions(args, c.what);
  }
}

// Of four buttons, id 1 as the default is neither the first, which --switch serves, nor one of the
// last two, which the Cancel and OK places serve.
TEST(ZenityMessage, BoxesItCannotShowArePassedOver) {
  struct Case {
    const char* what;
    MessageBoxOptions options;
    const char* unable;
  } cases[] = {
      {"a default in the middle", Box(PKR_MESSAGE_NONE, kFour, 4, 1, 3),
       msg::kNoSuchDefault},
      {"extra buttons of one label", Box(PKR_MESSAGE_NONE, kSame, 4, 3, 3),
       msg::kSameLabels},
  };
  for (const Case& c : cases) {
    ZenityMessagePlan plan;
    const char* unable = nullptr;
    // A box zenity cannot show is no failure of the planner: it returns true and puts the reason
    // in unable, so a caller has to look at both.
    EXPECT_TRUE(PKRi_PlanZenityMessage(c.options, &plan, &unable));
    EXPECT_STREQ(unable, c.unable) << c.what;
  }
}

TEST(ZenityMessage, TheEndTellsTheButton) {
  // Default 3 puts A and B on extra buttons, C on Cancel and D on OK, so code 0 gives id 3 and
  // code 70 gives id 2. Code 71 with a label printed is that extra button, as "B\n" gives id 1;
  // with nothing printed it is Escape, which gives cancelId.
  MessageBoxOptions question = Box(PKR_MESSAGE_NONE, kFour, 4, 3, 1);
  // Default 0 makes all four extra buttons. No OK is left to press, so code 0 is an error here.
  MessageBoxOptions switched = Box(PKR_MESSAGE_NONE, kFour, 4, 0, 2);
  MessageBoxOptions one = Box(PKR_MESSAGE_NONE, kOne, 1, 0, 0);
  struct Case {
    const char* what;
    const MessageBoxOptions* options;
    int code;
    std::string output;
    uint32_t response;  // or a message
    const char* message;
  } cases[] = {
      {"OK", &question, 0, "", 3, nullptr},
      {"Cancel", &question, 70, "", 2, nullptr},
      {"Escape", &question, 71, "", 1, nullptr},
      {"an extra button", &question, 71, "B\n", 1, nullptr},
      {"the first extra button", &question, 71, "A\n", 0, nullptr},
      {"a switched box's button", &switched, 71, "D\n", 3, nullptr},
      {"a switched box's Escape", &switched, 71, "", 2, nullptr},
      {"one button", &one, 0, "", 0, nullptr},
      {"one button, Escape", &one, 71, "", 0, nullptr},
      {"Cancel or OK are no extra buttons", &question, 71, "C\n", 0,
       msg::kZenityUnreadable},
      {"a label not shown", &question, 71, "E\n", 0, msg::kZenityUnreadable},
      {"a label without its newline", &question, 71, "A", 0,
       msg::kZenityUnreadable},
      {"a label and more", &question, 71, "A\nB\n", 0, msg::kZenityUnreadable},
      {"output with OK", &question, 0, "x\n", 0, msg::kZenityUnreadable},
      {"output with Cancel", &question, 70, "B\n", 0, msg::kZenityUnreadable},
      {"OK on a switched box", &switched, 0, "", 0, msg::kZenityError},
      {"Cancel on one button", &one, 70, "", 0, msg::kZenityError},
      {"zenity's own 1", &question, 1, "", 0, msg::kZenityError},
      {"a timeout", &question, 5, "", 0, msg::kZenityError},
      {"an error", &question, 255, "", 0, msg::kZenityError},
  };
  for (const Case& c : cases) {
    ZenityMessagePlan plan;
    const char* unable = nullptr;
    ASSERT_TRUE(PKRi_PlanZenityMessage(*c.options, &plan, &unable));
    ASSERT_EQ(unable, nullptr);
    // No box here has a button 99, so a response written on failure would show.
    uint32_t response = 99;
    // Cleared so that the message of an earlier case cannot pass for this one's.
    PKRi_SetError(nullptr);
    DialogResult result = PKRi_ReadZenityMessageEnd(
        *c.options, plan, c.code, c.output.data(), c.output.size(), &response);
    if (c.message == nullptr) {
      EXPECT_EQ(result, Chosen) << c.what;
      EXPECT_EQ(response, c.response) << c.what;
    } else {
      EXPECT_EQ(result, Failed) << c.what;
      EXPECT_STREQ(PKR_GetError(), c.message) << c.what;
      EXPECT_EQ(response, 99u) << c.what;
    }
  }
}

// The number of buttons picks the kind of box, and a warning or an error its variant: two buttons
// of an error become --warningyesno, two of a question --yesno. The option naming the kind also
// carries the message and comes last. A single button's own label is not sent.
TEST(KdialogMessage, EveryBoxBecomesItsArguments) {
  MessageBoxOptions detailed = Box(PKR_MESSAGE_WARNING, kThree, 3, 0, 2);
  detailed.title = "-T";
  detailed.detail = "D";
  // The context's second field is false in this case and --attach=9 is still expected: it holds
  // back zenity's owner, not kdialog's.
  detailed.parentWindow = WindowHandle{1, reinterpret_cast<void*>(9)};
  struct Case {
    const char* what;
    MessageBoxOptions options;
    CliContext context;
    Args expected;
  } cases[] = {
      {"one button: kdialog's own OK",
       Box(PKR_MESSAGE_INFO, kOne, 1, 0, 0),
       {},
       {"kdialog", "--title=Information", "--msgbox=-Message"}},
      {"one button of an error",
       Box(PKR_MESSAGE_ERROR, kOne, 1, 0, 0),
       {},
       {"kdialog", "--title=Error", "--error=-Message"}},
      {"one button of a warning",
       Box(PKR_MESSAGE_WARNING, kOne, 1, 0, 0),
       {},
       {"kdialog", "--title=Warning", "--sorry=-Message"}},
      {"yes and no, '&' shown as it is",
       Box(PKR_MESSAGE_QUESTION, kTwo, 2, 0, 1),
       {},
       {"kdialog", "--title=Question", "--yes-label=Yes && no",
        "--no-label=-No", "--yesno=-Message"}},
      {"a warning's yes and no",
       Box(PKR_MESSAGE_ERROR, kTwo, 2, 0, 1),
       {},
       {"kdialog", "--title=Error", "--yes-label=Yes && no", "--no-label=-No",
        "--warningyesno=-Message"}},
      {"yes, no and cancel of a warning, with its owner and detail",
       detailed,
       {9, false, nullptr},
       {"kdialog", "--title=-T", "--attach=9", "--yes-label=Save",
        "--no-label=Don't save", "--cancel-label=Cancel",
        "--warningyesnocancel=-Message\n\nD"}},
      {"yes, no and cancel",
       Box(PKR_MESSAGE_NONE, kThree, 3, 0, 2),
       {},
       {"kdialog", "--title=Message", "--yes-label=Save",
        "--no-label=Don't save", "--cancel-label=Cancel",
        "--yesnocancel=-Message"}},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(PKRi_KdialogMessageUnable(c.options), nullptr) << c.what;
    CliArguments args;
    ASSERT_TRUE(PKRi_KdialogMessageArguments(c.options, c.context, &args));
    Args list = List(args);
    EXPECT_EQ(list, c.expected) << c.what;
    ExpectOnlyOptions(list, c.what);
  }
}

// Kdialog's places are fixed: at most three buttons, the default first and the cancel button last.
// Two buttons with cancelId 0 are refused although their default fits, because the cancel button
// would have to be id 1.
TEST(KdialogMessage, BoxesItCannotShowArePassedOver) {
  struct Case {
    MessageBoxOptions options;
    const char* unable;
  } cases[] = {
      {Box(PKR_MESSAGE_NONE, kFour, 4, 0, 3), msg::kTooManyButtons},
      {Box(PKR_MESSAGE_NONE, kThree, 3, 1, 2), msg::kNoSuchDefault},
      {Box(PKR_MESSAGE_NONE, kThree, 3, 0, 1), msg::kNoSuchCancel},
      {Box(PKR_MESSAGE_NONE, kTwo, 2, 0, 0), msg::kNoSuchCancel},
  };
  for (const Case& c : cases) {
    EXPECT_STREQ(PKRi_KdialogMessageUnable(c.options), c.unable);
  }
}

// The exit code is the button's id as long as it is below the button count: 2 is the third of
// three buttons, but an error for two. Any output makes even code 0 unreadable.
TEST(KdialogMessage, TheExitCodeIsTheButton) {
  MessageBoxOptions three = Box(PKR_MESSAGE_NONE, kThree, 3, 0, 2);
  MessageBoxOptions two = Box(PKR_MESSAGE_NONE, kTwo, 2, 0, 1);
  MessageBoxOptions one = Box(PKR_MESSAGE_NONE, kOne, 1, 0, 0);
  struct Case {
    const MessageBoxOptions* options;
    int code;
    std::string output;
    uint32_t response;
    const char* message;
  } cases[] = {
      {&three, 0, "", 0, nullptr},
      {&three, 1, "", 1, nullptr},
      {&three, 2, "", 2, nullptr},
      {&two, 1, "", 1, nullptr},
      {&one, 0, "", 0, nullptr},
      {&two, 2, "", 0, msg::kKdialogError},
      {&one, 1, "", 0, msg::kKdialogError},
      {&three, 3, "", 0, msg::kKdialogError},
      {&three, 255, "", 0, msg::kKdialogError},
      {&three, 0, "yes\n", 0, msg::kKdialogUnreadable},
  };
  for (const Case& c : cases) {
    uint32_t response = 99;
    PKRi_SetError(nullptr);
    DialogResult result = PKRi_ReadKdialogMessageEnd(
        *c.options, c.code, c.output.data(), c.output.size(), &response);
    if (c.message == nullptr) {
      EXPECT_EQ(result, Chosen) << c.code;
      EXPECT_EQ(response, c.response) << c.code;
    } else {
      EXPECT_EQ(result, Failed) << c.code;
      EXPECT_STREQ(PKR_GetError(), c.message) << c.code;
      EXPECT_EQ(response, 99u);
    }
  }
}

}  // namespace
