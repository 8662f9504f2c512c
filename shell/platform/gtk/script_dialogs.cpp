/*
 * Shows a page's script dialog as a GTK message dialog and passes the user's answer back to
 * WebKit. show_script_dialog returns without waiting and leaves a PendingDialog tied to the
 * widget; a response or the widget's destruction later leads to finish, which sends the answer and
 * closes the request. Both routes can run for one dialog, so only the first answer counts.
 */
#include "script_dialogs.h"

#include <gtk/gtk.h>

#include "core/script_dialog.h"
#include "glib_ptr.h"

namespace parcelwise::platform {
namespace {

ScriptDialogKind kind_of(WebKitScriptDialog* request) {
  switch (webkit_script_dialog_get_dialog_type(request)) {
    case WEBKIT_SCRIPT_DIALOG_ALERT:
      return ScriptDialogKind::alert;
    case WEBKIT_SCRIPT_DIALOG_CONFIRM:
      return ScriptDialogKind::confirm;
    case WEBKIT_SCRIPT_DIALOG_PROMPT:
      return ScriptDialogKind::prompt;
    case WEBKIT_SCRIPT_DIALOG_BEFORE_UNLOAD_CONFIRM:
      return ScriptDialogKind::before_unload;
  }
  // A type outside the four above is treated as an alert.
  return ScriptDialogKind::alert;
}

using ScriptDialogRef = GlibPtr<WebKitScriptDialog, webkit_script_dialog_unref>;

// The page's script waits until the dialog is closed; the request is held
// until the user answers, or until the window goes away (which answers Cancel).
// The dialog widget owns this and deletes it as it is destroyed.
struct PendingDialog {
  ScriptDialogRef request;
  ScriptDialogKind kind;
  GtkWidget* entry = nullptr;
  bool answered = false;
};

// Any response but GTK_RESPONSE_OK counts as Cancel, including the one GTK sends when the user
// dismisses the dialog with Escape.
void finish(PendingDialog* pending, int response) {
  if (pending->answered) return;
  pending->answered = true;
  const ScriptDialogAnswer answer = script_dialog_answer(
      pending->kind, response == GTK_RESPONSE_OK ? ScriptDialogResponse::ok : ScriptDialogResponse::cancel,
      pending->entry ? gtk_entry_get_text(GTK_ENTRY(pending->entry)) : "");
  WebKitScriptDialog* request = pending->request.get();
  if (answer.confirmed) webkit_script_dialog_confirm_set_confirmed(request, *answer.confirmed);
  // Text left unset is what the page sees as null.
  if (answer.text) webkit_script_dialog_prompt_set_text(request, answer.text->c_str());
  webkit_script_dialog_close(request);
}

// Answers before destroying, because the destroy signal calls finish again with Cancel and the
// answered flag turns that call away. In the other order an accepted prompt would reach the page
// as cancelled. The pending data must not be used after the destroy call.
void on_response(GtkDialog* dialog, int response, gpointer data) {
  finish(static_cast<PendingDialog*>(data), response);
  gtk_widget_destroy(GTK_WIDGET(dialog));
}

void on_destroy(GtkWidget*, gpointer data) { finish(static_cast<PendingDialog*>(data), GTK_RESPONSE_CANCEL); }

}  // namespace

gboolean show_script_dialog(WebKitWebView* view, WebKitScriptDialog* request, const char* title) {
  GtkWidget* toplevel = gtk_widget_get_toplevel(GTK_WIDGET(view));
  // gtk_widget_get_toplevel returns the topmost ancestor even when it is no window, hence the
  // check before the cast.
  GtkWindow* parent = gtk_widget_is_toplevel(toplevel) ? GTK_WINDOW(toplevel) : nullptr;
  const ScriptDialogKind kind = kind_of(request);
  // Only a prompt has a default text to ask WebKit for.
  const ScriptDialogLayout layout = script_dialog_layout(
      kind, kind == ScriptDialogKind::prompt ? webkit_script_dialog_prompt_get_default_text(request) : nullptr);

  // The page's message goes through "%s" so that a percent sign in it is shown rather than read as
  // a format.
  GtkWidget* dialog = gtk_message_dialog_new(
      parent, static_cast<GtkDialogFlags>(GTK_DIALOG_MODAL | GTK_DIALOG_DESTROY_WITH_PARENT),
      layout.asks ? GTK_MESSAGE_QUESTION : GTK_MESSAGE_INFO, GTK_BUTTONS_NONE, "%s",
      webkit_script_dialog_get_message(request));
  gtk_window_set_title(GTK_WINDOW(dialog), title);
  if (layout.has_cancel) gtk_dialog_add_button(GTK_DIALOG(dialog), "_Cancel", GTK_RESPONSE_CANCEL);
  gtk_dialog_add_button(GTK_DIALOG(dialog), layout.accept_label.c_str(), GTK_RESPONSE_OK);
  gtk_dialog_set_default_response(GTK_DIALOG(dialog), GTK_RESPONSE_OK);

  // The extra reference keeps the request alive after the signal handler that received it has
  // returned.
  auto* pending = new PendingDialog{ScriptDialogRef(webkit_script_dialog_ref(request)), kind};
  if (layout.entry_text) {
    pending->entry = gtk_entry_new();
    gtk_entry_set_text(GTK_ENTRY(pending->entry), layout.entry_text->c_str());
    // Enter in the entry triggers the default response, which is OK.
    gtk_entry_set_activates_default(GTK_ENTRY(pending->entry), TRUE);
    GtkWidget* area = gtk_message_dialog_get_message_area(GTK_MESSAGE_DIALOG(dialog));
    gtk_box_pack_end(GTK_BOX(area), pending->entry, FALSE, FALSE, 0);
    gtk_widget_show(pending->entry);
  }
  g_signal_connect(dialog, "response", G_CALLBACK(on_response), pending);
  // The widget lets its handlers go while it is destroyed, after this one has
  // answered, and that deletes `pending`.
  g_signal_connect_data(dialog, "destroy", G_CALLBACK(on_destroy), pending,
                        [](gpointer data, GClosure*) { delete static_cast<PendingDialog*>(data); }, GConnectFlags{});
  gtk_widget_show(dialog);
  // TRUE tells WebKit that the dialog is handled, so it does not show its own.
  return TRUE;
}

}  // namespace parcelwise::platform
