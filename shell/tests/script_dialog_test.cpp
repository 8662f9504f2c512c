/*
 * Checks the two decisions behind a page's script dialogs: script_dialog_layout picks the buttons
 * and field to show, and script_dialog_answer turns the button pressed and the field's text into
 * the result for the page. Both are called with plain values, so no window is opened here. Each
 * has its own case table and parameterised test, and the tables share the dialog kinds and name_of
 * for readable failure output.
 */
#include "core/script_dialog.h"

#include <gtest/gtest.h>

#include <optional>
#include <ostream>
#include <string>

namespace parcelwise {
namespace {

using Kind = ScriptDialogKind;
using Response = ScriptDialogResponse;

const char* name_of(Kind kind) {
  switch (kind) {
    case Kind::alert: return "alert";
    case Kind::confirm: return "confirm";
    case Kind::prompt: return "prompt";
    case Kind::before_unload: return "before_unload";
  }
  // Reached when the value matches no case, for instance a kind added to the enumeration but not
  // to this switch.
  return "?";
}

struct AnswerCase {
  Kind kind;
  Response response;
  const char* entry_text;
  // No value means that the kind has no yes or no to report, which is different from false, the
  // answer of a cancelled confirm.
  std::optional<bool> confirmed;
  // No value stands for a cancelled prompt or a kind without text; an empty string is a prompt
  // accepted with an empty field.
  std::optional<std::string> text;
};

void PrintTo(const AnswerCase& c, std::ostream* out) {
  *out << name_of(c.kind) << (c.response == Response::ok ? " OK" : " Cancel") << " '" << c.entry_text << "'";
}

class Answer : public ::testing::TestWithParam<AnswerCase> {};

TEST_P(Answer, GivesThePageWhatItsCallReturns) {
  const AnswerCase& c = GetParam();
  EXPECT_EQ(script_dialog_answer(c.kind, c.response, c.entry_text),
            (ScriptDialogAnswer{.confirmed = c.confirmed, .text = c.text}));
}

// before_unload answers like confirm. An alert reports nothing, whichever way it was closed, so
// both of its rows expect two empty optionals.
INSTANTIATE_TEST_SUITE_P(
    Questions, Answer,
    ::testing::Values(AnswerCase{Kind::confirm, Response::ok, "", true, std::nullopt},
                      AnswerCase{Kind::confirm, Response::cancel, "", false, std::nullopt},
                      AnswerCase{Kind::before_unload, Response::ok, "", true, std::nullopt},
                      AnswerCase{Kind::before_unload, Response::cancel, "", false, std::nullopt},
                      AnswerCase{Kind::alert, Response::ok, "", std::nullopt, std::nullopt},
                      AnswerCase{Kind::alert, Response::cancel, "", std::nullopt, std::nullopt}));

// OK hands over whatever the field holds, an emptied field included; Cancel
// is null even when the user had typed something.
INSTANTIATE_TEST_SUITE_P(
    Prompts, Answer,
    ::testing::Values(AnswerCase{Kind::prompt, Response::ok, "249.00", std::nullopt, "249.00"},
                      AnswerCase{Kind::prompt, Response::ok, "", std::nullopt, ""},
                      AnswerCase{Kind::prompt, Response::ok, "  Bücher & \"Platten\" ", std::nullopt,
                                 "  Bücher & \"Platten\" "},
                      AnswerCase{Kind::prompt, Response::cancel, "199.50", std::nullopt, std::nullopt},
                      AnswerCase{Kind::prompt, Response::cancel, "", std::nullopt, std::nullopt}));

struct LayoutCase {
  Kind kind;
  // Null when the page gave no default text. A prompt then gets the same layout as with an empty
  // default.
  const char* default_text;
  ScriptDialogLayout layout;
};

void PrintTo(const LayoutCase& c, std::ostream* out) {
  *out << name_of(c.kind) << " '" << (c.default_text ? c.default_text : "(none)") << "'";
}

class Layout : public ::testing::TestWithParam<LayoutCase> {};

TEST_P(Layout, ShowsTheButtonsAndTheFieldOfItsKind) {
  EXPECT_EQ(script_dialog_layout(GetParam().kind, GetParam().default_text), GetParam().layout);
}

INSTANTIATE_TEST_SUITE_P(
    Kinds, Layout,
    ::testing::Values(
        LayoutCase{Kind::alert, nullptr, {.asks = false, .has_cancel = false, .accept_label = "_OK"}},
        LayoutCase{Kind::confirm, nullptr, {.asks = true, .has_cancel = true, .accept_label = "_OK"}},
        LayoutCase{Kind::before_unload, nullptr, {.asks = true, .has_cancel = true, .accept_label = "_Leave"}},
        LayoutCase{Kind::prompt, "249", {true, true, "_OK", "249"}},
        LayoutCase{Kind::prompt, "", {true, true, "_OK", ""}},
        LayoutCase{Kind::prompt, nullptr, {true, true, "_OK", ""}},
        // Only a prompt has a field, whatever default text comes along.
        LayoutCase{Kind::confirm, "ignored", {.asks = true, .has_cancel = true, .accept_label = "_OK"}}));

}  // namespace
}  // namespace parcelwise
