/*
 * Maps a dialog's kind to what it shows, and the user's response to what the page gets back.
 * Neither function keeps state, so the caller passes the same kind to both.
 */
#include "core/script_dialog.h"

namespace parcelwise {

ScriptDialogLayout script_dialog_layout(ScriptDialogKind kind, const char* default_text) {
  ScriptDialogLayout layout;
  layout.asks = kind != ScriptDialogKind::alert;
  layout.has_cancel = layout.asks;
  // "OK" would not say which way leaves the page with its unsaved changes.
  layout.accept_label = kind == ScriptDialogKind::before_unload ? "_Leave" : "_OK";
  // For the other kinds entry_text stays unset, which differs from a prompt's empty field.
  if (kind == ScriptDialogKind::prompt) layout.entry_text = default_text ? default_text : "";
  return layout;
}

ScriptDialogAnswer script_dialog_answer(ScriptDialogKind kind, ScriptDialogResponse response,
                                        std::string_view entry_text) {
  const bool ok = response == ScriptDialogResponse::ok;
  switch (kind) {
    case ScriptDialogKind::confirm:
    case ScriptDialogKind::before_unload:
      return {.confirmed = ok, .text = std::nullopt};
    case ScriptDialogKind::prompt:
      if (ok) return {.confirmed = std::nullopt, .text = std::string(entry_text)};
      return {};
    case ScriptDialogKind::alert:
      return {};
  }
  // Reached for a value outside the enum; it answers nothing, like an alert.
  return {};
}

}  // namespace parcelwise
