#include "script_dialogs.h"

#include <gtk/gtk.h>

namespace parcelwise::platform {
namespace {

// The page's script waits until the dialog is closed; the request is held
// until the user answers, or until the window goes away (which answers Cancel).
struct PendingDialog {
  WebKitScriptDialog* request;
  GtkWidget* entry = nullptr;
  bool answered = false;
};

void finish(PendingDialog* pending, int response) {
  if (pending->answered) return;
  pending->answered = true;
  const bool ok = response == GTK_RESPONSE_OK;
  switch (webkit_script_dialog_get_dialog_type(pending->request)) {
    case WEBKIT_SCRIPT_DIALOG_CONFIRM:
    case WEBKIT_SCRIPT_DIALOG_BEFORE_UNLOAD_CONFIRM:
      webkit_script_dialog_confirm_set_confirmed(pending->request, ok);
      break;
    case WEBKIT_SCRIPT_DIALOG_PROMPT:
      // Cancel leaves the text unset, which the page sees as null.
      if (ok) {
        webkit_script_dialog_prompt_set_text(pending->request,
                                             gtk_entry_get_text(GTK_ENTRY(pending->entry)));
      }
      break;
    case WEBKIT_SCRIPT_DIALOG_ALERT:
      break;
  }
  webkit_script_dialog_close(pending->request);
}

void on_response(GtkDialog* dialog, int response, gpointer data) {
  finish(static_cast<PendingDialog*>(data), response);
  gtk_widget_destroy(GTK_WIDGET(dialog));
}

void on_destroy(GtkWidget*, gpointer data) {
  auto* pending = static_cast<PendingDialog*>(data);
  finish(pending, GTK_RESPONSE_CANCEL);
  webkit_script_dialog_unref(pending->request);
  delete pending;
}

}  // namespace

gboolean show_script_dialog(WebKitWebView* view, WebKitScriptDialog* request, const char* title) {
  GtkWidget* toplevel = gtk_widget_get_toplevel(GTK_WIDGET(view));
  GtkWindow* parent = gtk_widget_is_toplevel(toplevel) ? GTK_WINDOW(toplevel) : nullptr;
  const auto type = webkit_script_dialog_get_dialog_type(request);
  const bool has_cancel = type != WEBKIT_SCRIPT_DIALOG_ALERT;

  GtkWidget* dialog = gtk_message_dialog_new(
      parent, static_cast<GtkDialogFlags>(GTK_DIALOG_MODAL | GTK_DIALOG_DESTROY_WITH_PARENT),
      has_cancel ? GTK_MESSAGE_QUESTION : GTK_MESSAGE_INFO, GTK_BUTTONS_NONE, "%s",
      webkit_script_dialog_get_message(request));
  gtk_window_set_title(GTK_WINDOW(dialog), title);
  if (has_cancel) gtk_dialog_add_button(GTK_DIALOG(dialog), "_Cancel", GTK_RESPONSE_CANCEL);
  gtk_dialog_add_button(GTK_DIALOG(dialog),
                        type == WEBKIT_SCRIPT_DIALOG_BEFORE_UNLOAD_CONFIRM ? "_Leave" : "_OK",
                        GTK_RESPONSE_OK);
  gtk_dialog_set_default_response(GTK_DIALOG(dialog), GTK_RESPONSE_OK);

  auto* pending = new PendingDialog{webkit_script_dialog_ref(request)};
  if (type == WEBKIT_SCRIPT_DIALOG_PROMPT) {
    pending->entry = gtk_entry_new();
    gtk_entry_set_text(GTK_ENTRY(pending->entry), webkit_script_dialog_prompt_get_default_text(request));
    gtk_entry_set_activates_default(GTK_ENTRY(pending->entry), TRUE);
    GtkWidget* area = gtk_message_dialog_get_message_area(GTK_MESSAGE_DIALOG(dialog));
    gtk_box_pack_end(GTK_BOX(area), pending->entry, FALSE, FALSE, 0);
    gtk_widget_show(pending->entry);
  }
  g_signal_connect(dialog, "response", G_CALLBACK(on_response), pending);
  g_signal_connect(dialog, "destroy", G_CALLBACK(on_destroy), pending);
  gtk_widget_show(dialog);
  return TRUE;
}

}  // namespace parcelwise::platform
