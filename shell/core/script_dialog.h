#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace parcelwise {

// The questions a page may ask with alert(), confirm(), prompt() and a
// before-unload handler, as the shell shows and answers them.
enum class ScriptDialogKind { alert, confirm, prompt, before_unload };

// What the user did with the dialog. Escape, the window's close button and
// the window going away all count as Cancel: only an explicit OK agrees.
enum class ScriptDialogResponse { ok, cancel };

struct ScriptDialogLayout {
  bool asks = false;                      // a question rather than a notice
  bool has_cancel = false;
  std::string accept_label;               // with the mnemonic's underscore
  std::optional<std::string> entry_text;  // a prompt's field, prefilled
  bool operator==(const ScriptDialogLayout&) const = default;
};

// The page's default text of a prompt may be missing; the field then starts
// empty.
ScriptDialogLayout script_dialog_layout(ScriptDialogKind kind, const char* default_text);

// What the page's call returns. A confirm (and leaving the page) is true only
// for OK. A prompt gives the field's text for OK, even when empty, and
// nothing for Cancel, which the page sees as null. An alert returns nothing.
struct ScriptDialogAnswer {
  std::optional<bool> confirmed;
  std::optional<std::string> text;
  bool operator==(const ScriptDialogAnswer&) const = default;
};

ScriptDialogAnswer script_dialog_answer(ScriptDialogKind kind, ScriptDialogResponse response,
                                        std::string_view entry_text);

}  // namespace parcelwise
