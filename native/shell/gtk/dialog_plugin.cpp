/*
 * Serves the page's "dialog" commands: "open" shows the native file chooser and "confirm" a modal
 * message box with two buttons. Each command moves the call's answer channel onto the heap and
 * ties it to the dialog's response signal, so the answer comes from the response handler after the
 * command function has returned. The signal's destroy notify frees that state with the dialog. For
 * the chooser, the chosen paths are admitted for reading by the permission authority before the
 * answer reaches the page.
 */
#include <gtk/gtk.h>

#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/path_text.h"
#include "shell/core/plugin_arguments.h"
#include "shell/gtk/app_window.h"
#include "shell/gtk/application.h"
#include "shell/gtk/builder.h"
#include "shell/gtk/main_thread.h"
#include "shell/gtk/plugin.h"

namespace shell::gtk {
namespace {

namespace fs = std::filesystem;

// What the chooser's response handler needs: the channel to answer on, the authority that admits
// the chosen paths, and whether the page asked for a list. The authority is held by reference, so
// it must outlive the dialog.
struct PendingOpen {
  AnswerChannel answer;
  const PermissionAuthority& permissions;
  bool multiple;
};

std::vector<fs::path> chosen_paths(GtkFileChooser* chooser) {
  std::vector<fs::path> paths;
  // GTK returns a newly allocated list of newly allocated names; each is copied into a path and
  // the whole list is freed with g_slist_free_full.
  GSList* names = gtk_file_chooser_get_filenames(chooser);
  for (GSList* name = names; name; name = name->next) {
    paths.emplace_back(static_cast<const char*>(name->data));
  }
  g_slist_free_full(names, g_free);
  return paths;
}

void answer_chosen(PendingOpen& pending, const std::vector<fs::path>& paths) {
  // No paths, as from a cancelled chooser, answers null; a single-choice chooser answers one path
  // text, not a list of one.
  if (paths.empty()) return pending.answer.resolve("null");
  if (!pending.multiple) return pending.answer.resolve(path_json(paths.front()));
  // When several may be chosen the answer is a list, even if only one path was picked.
  auto list = nlohmann::json::array();
  for (const auto& path : paths) list.push_back(platform::path_text(path));
  pending.answer.resolve(json_text(list));
}

// The chosen paths become readable for the file-system plug-in before the page learns them.
void on_open_response(GtkNativeDialog* dialog, int response, gpointer data) {
  // The data is the PendingOpen given to connect_response; it is freed by the signal's destroy
  // notify, not here.
  auto& pending = *static_cast<PendingOpen*>(data);
  // Any response other than accept, such as cancel or closing, gives no paths, so the page gets
  // null.
  auto paths = response == GTK_RESPONSE_ACCEPT ? chosen_paths(GTK_FILE_CHOOSER(dialog))
                                               : std::vector<fs::path>();
  pending.permissions.admit_for_reading(paths);
  answer_chosen(pending, paths);
  // The dialog is unreferenced on a later turn of the main loop, not inside its own response
  // emission; dropping that reference releases the dialog and, through the destroy notify, the
  // PendingOpen.
  run_on_main([dialog] { g_object_unref(dialog); });
}

// The pending answer goes with the dialog; one dropped unanswered rejects the call.
template <typename T>
void connect_response(gpointer dialog, GCallback on_response, T* pending) {
  // The lambda captures nothing, so it converts to the plain destroy-notify function pointer; T
  // fixes the type that is deleted.
  g_signal_connect_data(
      dialog, "response", on_response, pending,
      [](gpointer data, GClosure*) { delete static_cast<T*>(data); }, GConnectFlags(0));
}

// Opens at the default path (a folder, or a file to select in its folder), else at the home
// folder: in the picker's own start, its recent files, a typed path does nothing.
void start_at(GtkFileChooser* chooser, const std::optional<std::string>& default_path) {
  // With an error code the checks cannot throw; on an error they give false, so the home folder is
  // used.
  std::error_code error;
  if (default_path && fs::is_directory(*default_path, error)) {
    gtk_file_chooser_set_current_folder(chooser, default_path->c_str());
  } else if (default_path && fs::exists(*default_path, error)) {
    gtk_file_chooser_set_filename(chooser, default_path->c_str());
  } else {
    gtk_file_chooser_set_current_folder(chooser, g_get_home_dir());
  }
}

// {options: {directory, multiple, defaultPath?, title?}}: null when cancelled, one path, or a
// list of paths when several may be chosen.
void open(PluginCall& call) {
  const auto& options = object_argument(call.arguments(), "options");
  auto default_path = optional_path(options, "defaultPath");
  auto title = optional_text(options, "title");
  // Both optional arguments are read before either is checked, so a malformed defaultPath is
  // reported ahead of a malformed title.
  if (!default_path) return call.invocation.answer.reject_text(default_path.error());
  if (!title) return call.invocation.answer.reject_text(title.error());
  const bool multiple = flag(options, "multiple");
  const auto action = flag(options, "directory") ? GTK_FILE_CHOOSER_ACTION_SELECT_FOLDER
                                                 : GTK_FILE_CHOOSER_ACTION_OPEN;
  // The title is passed as null when absent, as are both button labels.
  GtkFileChooserNative* dialog =
      gtk_file_chooser_native_new(title.value() ? title.value()->c_str() : nullptr,
                                  call.window.gtk_window(), action, nullptr, nullptr);
  auto* chooser = GTK_FILE_CHOOSER(dialog);
  gtk_file_chooser_set_select_multiple(chooser, multiple);
  // Limits the choice to local files, the kind gtk_file_chooser_get_filenames can return as names.
  gtk_file_chooser_set_local_only(chooser, TRUE);
  start_at(chooser, default_path.value());
  gtk_native_dialog_set_modal(GTK_NATIVE_DIALOG(dialog), TRUE);
  // The answer is moved out of the call, so from here only the response handler can answer it.
  auto* pending = new PendingOpen{std::move(call.invocation.answer),
                                  call.application.context().permissions, multiple};
  connect_response(dialog, G_CALLBACK(on_open_response), pending);
  // Showing returns at once; the call ends unanswered and the answer comes later from
  // on_open_response.
  gtk_native_dialog_show(GTK_NATIVE_DIALOG(dialog));
}

// Any kind other than "warning" or "error", including none, gives an information box.
GtkMessageType message_type(const std::optional<std::string>& kind) {
  if (kind == "warning") return GTK_MESSAGE_WARNING;
  if (kind == "error") return GTK_MESSAGE_ERROR;
  return GTK_MESSAGE_INFO;
}

void on_confirm_response(GtkDialog* dialog, int response, gpointer data) {
  // Any response but OK, including the one sent when the box is closed, answers false.
  static_cast<AnswerChannel*>(data)->resolve(response == GTK_RESPONSE_OK ? "true" : "false");
  // Destroying the dialog drops its signal handlers, whose destroy notify frees the AnswerChannel.
  gtk_widget_destroy(GTK_WIDGET(dialog));
}

void add_buttons(GtkDialog* dialog, const std::optional<std::string>& ok,
                 const std::optional<std::string>& cancel) {
  // Labels default to mnemonic texts, the underscore marking the access key.
  gtk_dialog_add_button(dialog, cancel ? cancel->c_str() : "_Cancel", GTK_RESPONSE_CANCEL);
  gtk_dialog_add_button(dialog, ok ? ok->c_str() : "_OK", GTK_RESPONSE_OK);
  gtk_dialog_set_default_response(dialog, GTK_RESPONSE_OK);
}

struct ConfirmTexts {
  std::string message;
  std::optional<std::string> title, kind, ok, cancel;
};

base::Result<ConfirmTexts> confirm_texts(const nlohmann::json& arguments) {
  auto message = text_argument(arguments, "message");
  auto title = optional_text(arguments, "title");
  auto kind = optional_text(arguments, "kind");
  auto ok = optional_text(arguments, "okButtonLabel");
  auto cancel = optional_text(arguments, "cancelButtonLabel");
  if (!message) return base::fail(message.error());
  // The four optional texts are checked in this order, so the first malformed one is reported; a
  // bad message is reported before any of them.
  for (const auto* text : {&title, &kind, &ok, &cancel}) {
    if (!*text) return base::fail(text->error());
  }
  return ConfirmTexts{message.value(), title.value(), kind.value(), ok.value(), cancel.value()};
}

// {message, title?, kind?, okButtonLabel?, cancelButtonLabel?}: true when the user accepts. The
// default answer is to accept; closing the box declines.
void confirm(PluginCall& call) {
  auto texts = confirm_texts(call.arguments());
  if (!texts) return call.invocation.answer.reject_text(texts.error());
  const auto& [message, title, kind, ok, cancel] = texts.value();
  // The message goes through "%s" so that percent signs in the page's text are not read as format
  // directives.
  GtkWidget* dialog = gtk_message_dialog_new(
      call.window.gtk_window(), GtkDialogFlags(GTK_DIALOG_MODAL | GTK_DIALOG_DESTROY_WITH_PARENT),
      message_type(kind), GTK_BUTTONS_NONE, "%s", message.c_str());
  // Without a title, the product name from the app's configuration titles the box.
  gtk_window_set_title(GTK_WINDOW(dialog),
                       (title ? *title : call.application.context().config.product_name).c_str());
  add_buttons(GTK_DIALOG(dialog), ok, cancel);
  // The channel is heap-allocated and lives with the response connection until the dialog is
  // destroyed.
  connect_response(dialog, G_CALLBACK(on_confirm_response),
                   new AnswerChannel(std::move(call.invocation.answer)));
  gtk_window_present(GTK_WINDOW(dialog));
}

}  // namespace

// Registers the two commands under the "dialog" plugin name.
std::unique_ptr<Plugin> dialog_plugin() {
  auto plugin = std::make_unique<Plugin>("dialog");
  plugin->command("open", open).command("confirm", confirm);
  return plugin;
}

}  // namespace shell::gtk
