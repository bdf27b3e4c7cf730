/*
 * Implements the page's file and message dialogs on GTK. Each public method parses its JSON
 * options where it is called, then hands the GTK work as a lambda to on_main_thread. There a
 * dialog is built, shown without blocking, and tied by on_response to the caller's Reply. The same
 * response handler resolves the reply and destroys the dialog. attach() supplies the parent window
 * and fallback title every dialog uses, so it must come before any dialog is requested.
 */
#include "platform/webview_gtk/gtk_dialogs.hpp"

#include <cctype>
#include <filesystem>
#include <memory>
#include <vector>

#include "platform/shell/command_args.hpp"
#include "platform/webview_gtk/main_thread.hpp"

namespace vexo::platform {
namespace {

struct Filter {
  std::string name;
  std::vector<std::string> extensions;
};

struct FileChooserOptions {
  std::string title;
  std::vector<Filter> filters;
  bool multiple = false;
  bool directory = false;
  std::string default_path;
};

struct MessageOptions {
  std::string message;
  std::string title;
  GtkMessageType type = GTK_MESSAGE_INFO;
};

std::string optional_text(const Json& options, const char* key) {
  auto it = options.find(key);
  // A missing key or a value of another type reads as an empty string.
  return it != options.end() && it->is_string() ? it->get<std::string>() : std::string();
}

bool optional_flag(const Json& options, const char* key) {
  auto it = options.find(key);
  // Only a JSON true counts; the string "true" or the number 1 reads as false.
  return it != options.end() && it->is_boolean() && it->get<bool>();
}

std::vector<Filter> read_filters(const Json& options) {
  std::vector<Filter> filters;
  auto it = options.find("filters");
  if (it == options.end() || !it->is_array()) return filters;
  for (const auto& entry : *it) {
    // Non-object entries, empty or non-string extensions, and filters left with no extension are
    // all dropped, so GTK only gets filters that can match something.
    if (!entry.is_object()) continue;
    Filter filter{optional_text(entry, "name"), {}};
    auto extensions = entry.find("extensions");
    if (extensions != entry.end() && extensions->is_array())
      for (const auto& extension : *extensions)
        if (extension.is_string() && !extension.get<std::string>().empty())
          filter.extensions.push_back(extension.get<std::string>());
    if (!filter.extensions.empty()) filters.push_back(std::move(filter));
  }
  return filters;
}

FileChooserOptions read_file_chooser(const Json& options) {
  // Anything but an object gives the defaults: no title, filters or default path, a single file,
  // not a folder.
  if (!options.is_object()) return {};
  return {optional_text(options, "title"), read_filters(options), optional_flag(options, "multiple"),
          optional_flag(options, "directory"), optional_text(options, "defaultPath")};
}

MessageOptions read_message(std::string_view operation, const Json& options) {
  MessageOptions read{CommandArgs(operation, options).text("message"), optional_text(options, "title")};
  std::string kind = optional_text(options, "kind");
  // Any other or missing kind keeps the information icon.
  if (kind == "warning") read.type = GTK_MESSAGE_WARNING;
  else if (kind == "error") read.type = GTK_MESSAGE_ERROR;
  return read;
}

// "csv" matches "*.csv" and "*.CSV" alike: GTK's patterns are case-sensitive.
std::string pattern_for(std::string_view extension) {
  if (extension == "*") return "*";
  // E.g. ".Json" becomes "*.[jJ][sS][oO][nN]".
  if (extension.starts_with('.')) extension.remove_prefix(1);
  std::string pattern = "*.";
  for (char c : extension) {
    auto u = static_cast<unsigned char>(c);
    if (std::isalpha(u)) {
      pattern += '[';
      pattern += static_cast<char>(std::tolower(u));
      pattern += static_cast<char>(std::toupper(u));
      pattern += ']';
    } else if (c == '*' || c == '?' || c == '[' || c == ']') {
      pattern += '[';
      pattern += c;
      pattern += ']';
    } else {
      pattern += c;
    }
  }
  return pattern;
}

void add_filters(GtkFileChooser* chooser, const std::vector<Filter>& filters) {
  for (const auto& filter : filters) {
    GtkFileFilter* gtk_filter = gtk_file_filter_new();
    std::string name = filter.name;
    for (const auto& extension : filter.extensions) {
      gtk_file_filter_add_pattern(gtk_filter, pattern_for(extension).c_str());
      // A nameless filter is named from its extensions, e.g. ["csv", "txt"] gives "*.csv, *.txt".
      if (filter.name.empty()) name += (name.empty() ? "*." : ", *.") + extension;
    }
    gtk_file_filter_set_name(gtk_filter, name.c_str());
    // The chooser takes the new filter's floating reference, so it is not unreffed here.
    gtk_file_chooser_add_filter(chooser, gtk_filter);
  }
}

std::string take_string(gchar* text) {
  // Copies GTK's string and frees it; null becomes an empty string.
  std::string copy = text ? text : "";
  g_free(text);
  return copy;
}

// Keeps the reply with the dialog until its response; a dialog destroyed unanswered rejects.
template <class Answer>
void on_response(GtkWidget* dialog, Reply reply, Answer answer) {
  struct Pending {
    Reply reply;
    Answer answer;
  };
  // The Reply and the answer function live on the heap, owned by the signal connection. Its
  // destroy notify deletes them when the handler goes away with the dialog object.
  auto* pending = new Pending{std::move(reply), std::move(answer)};
  g_signal_connect_data(
      dialog, "response", G_CALLBACK(+[](GtkDialog* self, gint response, gpointer data) {
        auto* p = static_cast<Pending*>(data);
        // The answer is read before destruction, since it queries the chooser's selected files.
        p->reply.resolve(p->answer(self, response));
        gtk_widget_destroy(GTK_WIDGET(self));
      }),
      pending, [](gpointer data, GClosure*) { delete static_cast<Pending*>(data); }, GConnectFlags{});
}

GtkWidget* file_chooser(GtkWindow* parent, GtkFileChooserAction action, const std::string& title,
                        const char* accept_label) {
  GtkWidget* dialog = gtk_file_chooser_dialog_new(title.c_str(), parent, action, "_Cancel", GTK_RESPONSE_CANCEL,
                                                  accept_label, GTK_RESPONSE_ACCEPT, nullptr);
  // Enter in a chooser accepts, unlike in the question boxes below.
  gtk_dialog_set_default_response(GTK_DIALOG(dialog), GTK_RESPONSE_ACCEPT);
  gtk_window_set_modal(GTK_WINDOW(dialog), TRUE);
  return dialog;
}

void show_message_box(GtkWindow* parent, const std::string& default_title, const MessageOptions& options,
                      GtkButtonsType buttons, Reply reply, bool answers_choice) {
  GtkWidget* dialog =
      gtk_message_dialog_new(parent, static_cast<GtkDialogFlags>(GTK_DIALOG_MODAL | GTK_DIALOG_DESTROY_WITH_PARENT),
                             options.type, buttons, "%s", options.message.c_str());
  gtk_window_set_title(GTK_WINDOW(dialog), options.title.empty() ? default_title.c_str() : options.title.c_str());
  on_response(dialog, std::move(reply), [answers_choice](GtkDialog*, gint response) -> Json {
    // A plain message resolves with null whatever the response. A question resolves true only for
    // Yes or OK, and false for No, Cancel or closing the box.
    if (!answers_choice) return nullptr;
    return response == GTK_RESPONSE_YES || response == GTK_RESPONSE_OK;
  });
  gtk_widget_show(dialog);
  if (answers_choice) {
    // A keyboard-wedge scanner types its digits and Enter without a pause: with no button focused
    // and none the default, that Enter cannot answer the question. Tab reaches the buttons; Escape says no.
    gtk_window_set_default(GTK_WINDOW(dialog), nullptr);
    gtk_window_set_focus(GTK_WINDOW(dialog), nullptr);
  }
}

}  // namespace

void GtkDialogs::attach(GtkWindow* parent, std::string default_title) {
  parent_ = parent;
  default_title_ = std::move(default_title);
}

void GtkDialogs::open(const Json& options, Reply reply) {
  // Options are parsed before the lambda is handed over. The reply rides in a shared pointer and
  // is moved out once, when the dialog is built.
  on_main_thread([this, read = read_file_chooser(options), held = std::make_shared<Reply>(std::move(reply))] {
    auto action = read.directory ? GTK_FILE_CHOOSER_ACTION_SELECT_FOLDER : GTK_FILE_CHOOSER_ACTION_OPEN;
    std::string title = read.title.empty() ? std::string(read.directory ? "Choose a folder" : "Open") : read.title;
    GtkWidget* dialog = file_chooser(parent_, action, title, "_Open");
    auto* chooser = GTK_FILE_CHOOSER(dialog);
    gtk_file_chooser_set_select_multiple(chooser, read.multiple);
    // Local-only keeps the answers to file-system paths from gtk_file_chooser_get_filename.
    gtk_file_chooser_set_local_only(chooser, TRUE);
    if (!read.default_path.empty()) gtk_file_chooser_set_current_folder(chooser, read.default_path.c_str());
    add_filters(chooser, read.filters);
    // Cancel or close resolves null; one pick resolves a path string, several an array of paths.
    on_response(dialog, std::move(*held), [multiple = read.multiple](GtkDialog* self, gint response) -> Json {
      if (response != GTK_RESPONSE_ACCEPT) return nullptr;
      auto* picked = GTK_FILE_CHOOSER(self);
      if (!multiple) return take_string(gtk_file_chooser_get_filename(picked));
      Json paths = Json::array();
      GSList* names = gtk_file_chooser_get_filenames(picked);
      for (GSList* at = names; at != nullptr; at = at->next)
        paths.push_back(take_string(static_cast<gchar*>(at->data)));
      g_slist_free(names);
      return paths;
    });
    gtk_widget_show(dialog);
  });
}

void GtkDialogs::save(const Json& options, Reply reply) {
  on_main_thread([this, read = read_file_chooser(options), held = std::make_shared<Reply>(std::move(reply))] {
    GtkWidget* dialog = file_chooser(parent_, GTK_FILE_CHOOSER_ACTION_SAVE,
                                     read.title.empty() ? std::string("Save") : read.title, "_Save");
    auto* chooser = GTK_FILE_CHOOSER(dialog);
    // GTK itself asks before an existing file is replaced.
    gtk_file_chooser_set_do_overwrite_confirmation(chooser, TRUE);
    if (!read.default_path.empty()) {
      // E.g. "/tmp/out.csv" opens /tmp with "out.csv" filled in; a bare "out.csv" only fills in
      // the name.
      std::filesystem::path suggested(read.default_path);
      if (suggested.has_parent_path()) gtk_file_chooser_set_current_folder(chooser, suggested.parent_path().c_str());
      gtk_file_chooser_set_current_name(chooser, suggested.filename().c_str());
    }
    add_filters(chooser, read.filters);
    on_response(dialog, std::move(*held), [](GtkDialog* self, gint response) -> Json {
      if (response != GTK_RESPONSE_ACCEPT) return nullptr;
      return take_string(gtk_file_chooser_get_filename(GTK_FILE_CHOOSER(self)));
    });
    gtk_widget_show(dialog);
  });
}

void GtkDialogs::message(const Json& options, Reply reply) {
  on_main_thread([this, read = read_message("message", options), held = std::make_shared<Reply>(std::move(reply))] {
    // Only an OK button; the reply resolves null once the box is dismissed.
    show_message_box(parent_, default_title_, read, GTK_BUTTONS_OK, std::move(*held), false);
  });
}

void GtkDialogs::ask(const Json& options, Reply reply) {
  on_main_thread([this, read = read_message("ask", options), held = std::make_shared<Reply>(std::move(reply))] {
    // Yes/No buttons; Yes resolves true, anything else false.
    show_message_box(parent_, default_title_, read, GTK_BUTTONS_YES_NO, std::move(*held), true);
  });
}

void GtkDialogs::confirm(const Json& options, Reply reply) {
  on_main_thread([this, read = read_message("confirm", options), held = std::make_shared<Reply>(std::move(reply))] {
    // OK/Cancel buttons; OK resolves true, anything else false.
    show_message_box(parent_, default_title_, read, GTK_BUTTONS_OK_CANCEL, std::move(*held), true);
  });
}

}  // namespace vexo::platform
