// The permission authority of the main window, with arbitrary command keys, addresses and
// file-system paths. A path is admitted only inside the Downloads folder (or, for reading, when
// it is exactly a path the user chose), and only in the form the system itself would reach:
// absolute, folded, with no link in its existing part. Calls are decided as the grant table says.
//
// The paths run over a fixture folder made at start: a Downloads folder reached through a link,
// whose name holds pattern characters, with links inside it that lead out, up, round and nowhere.

#include <fuzzer/FuzzedDataProvider.h>
#include <sys/stat.h>
#include <unistd.h>

#include <array>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "context/grant_list.h"
#include "fuzz_check.h"
#include "shell/core/permissions.h"

namespace {

namespace fs = std::filesystem;

// The plug-in commands granted to the window "main", by plug-in.
const std::set<std::string>& granted_keys() {
  static const std::set<std::string> keys = [] {
    const std::vector<std::pair<std::string, std::vector<std::string>>> table = {
        {"app",
         {"bundle_type", "identifier", "name", "register_listener", "remove_listener",
          "shell_version", "version"}},
        {"dialog", {"ask", "confirm", "message", "open", "save"}},
        {"event", {"emit", "emit_to", "listen", "unlisten"}},
        {"fs",
         {"copy_file",
          "create",
          "exists",
          "fstat",
          "ftruncate",
          "lstat",
          "mkdir",
          "open",
          "read",
          "read_dir",
          "read_file",
          "read_text_file",
          "read_text_file_lines",
          "read_text_file_lines_next",
          "remove",
          "rename",
          "seek",
          "stat",
          "truncate",
          "unwatch",
          "watch",
          "write",
          "write_file",
          "write_text_file"}},
        {"image", {"from_bytes", "from_path", "new", "rgba", "size"}},
        {"menu",
         {"append",
          "create_default",
          "get",
          "insert",
          "is_checked",
          "is_enabled",
          "items",
          "new",
          "popup",
          "prepend",
          "remove",
          "remove_at",
          "set_accelerator",
          "set_as_app_menu",
          "set_as_help_menu_for_nsapp",
          "set_as_window_menu",
          "set_as_windows_menu_for_nsapp",
          "set_checked",
          "set_enabled",
          "set_icon",
          "set_text",
          "text"}},
        {"opener", {"open_url", "reveal_item_in_dir"}},
        {"path",
         {"basename", "dirname", "extname", "is_absolute", "join", "normalize", "resolve",
          "resolve_directory"}},
        {"resources", {"close"}},
        {"shell", {"open"}},
        {"tray",
         {"get_by_id", "new", "remove_by_id", "set_icon", "set_icon_as_template", "set_menu",
          "set_show_menu_on_left_click", "set_temp_dir_path", "set_title", "set_tooltip",
          "set_visible"}},
        {"webview",
         {"get_all_webviews", "internal_toggle_devtools", "webview_position", "webview_size"}},
        {"window",
         {"available_monitors",
          "current_monitor",
          "cursor_position",
          "destroy",
          "get_all_windows",
          "inner_position",
          "inner_size",
          "internal_toggle_maximize",
          "is_always_on_top",
          "is_closable",
          "is_decorated",
          "is_enabled",
          "is_focused",
          "is_fullscreen",
          "is_maximizable",
          "is_maximized",
          "is_minimizable",
          "is_minimized",
          "is_resizable",
          "is_visible",
          "monitor_from_point",
          "outer_position",
          "outer_size",
          "primary_monitor",
          "scale_factor",
          "theme",
          "title"}},
    };
    std::set<std::string> keys;
    for (const auto& [plugin, commands] : table) {
      for (const auto& command : commands) keys.insert("plugin:" + plugin + "|" + command);
    }
    if (keys.size() != 121) std::abort();
    return keys;
  }();
  return keys;
}

// The file-system commands that only read (the read and metadata groups).
const std::set<std::string_view> READING_COMMANDS = {
    "read_dir", "read_file", "read",  "open",  "read_text_file", "read_text_file_lines",
    "seek",     "stat",      "lstat", "fstat", "exists",         "read_text_file_lines_next",
    "watch",    "unwatch",   "size"};

const std::array<std::string_view, 16> PLUGINS = {
    "app",   "dialog", "event",  "fs",      "image", "menu",      "opener", "path",
    "shell", "tray",   "window", "webview", "os",    "resources", "log",    "core"};

// Names of the fixture's links; a path through none of them and no "." or ".." stays as given.
const std::set<std::string> LINK_NAMES = {"out",      "up",     "self",    "loop",  "root",
                                          "dangling", "inside", "sibling", "ring1", "ring2"};

struct Fixture {
  fs::path top;
  fs::path downloads_link;  // what the resolver gives
  std::string downloads;    // the folder itself, links followed
  std::string chosen;       // a file outside, picked by the user (through a link)

  Fixture() {
    std::string pattern = (fs::temp_directory_path() / "pelquin-fuzz-XXXXXX").string();
    if (!mkdtemp(pattern.data())) std::abort();
    top = fs::canonical(pattern);
    const fs::path real = top / "real" / "Down*lo?ads[x]";
    fs::create_directories(real / "sub");
    fs::create_directories(top / "real" / "DownAAloBadsx" / "inner");  // what "*?[x]" would match
    fs::create_directories(top / "outside");
    write(real / "sub" / "file.txt");
    write(top / "outside" / "secret.txt");
    write(top / "picked.txt");
    fs::create_directory_symlink(real, top / "Downloads");
    fs::create_directory_symlink(top / "outside", real / "out");
    fs::create_directory_symlink("..", real / "up");
    fs::create_directory_symlink(".", real / "self");
    fs::create_symlink("loop", real / "loop");
    fs::create_directory_symlink("/", real / "root");
    fs::create_symlink(top / "outside" / "missing", real / "dangling");
    fs::create_directory_symlink("sub", real / "inside");
    fs::create_directory_symlink("../DownAAloBadsx", real / "sibling");
    fs::create_symlink("ring2", real / "ring1");
    fs::create_symlink("ring1", real / "ring2");
    fs::create_symlink(top / "picked.txt", top / "picked-link");
    downloads_link = top / "Downloads";
    downloads = real.string();
    chosen = (top / "picked.txt").string();
  }
  ~Fixture() { fs::remove_all(top); }

  static void write(const fs::path& path) { std::fclose(std::fopen(path.c_str(), "w")); }
  static const Fixture& fixture();
};

const Fixture& Fixture::fixture() {
  static const Fixture made;
  return made;
}

const shell::PermissionAuthority& authority() {
  static const shell::PermissionAuthority made = [] {
    auto built = context::build_permission_authority();
    if (!built) std::abort();
    shell::PermissionAuthority authority = std::move(built).value();
    authority.admit_for_reading({Fixture::fixture().top / "picked-link"});
    return authority;
  }();
  return made;
}

std::optional<fs::path> directories(std::string_view variable) {
  const Fixture& fixture = Fixture::fixture();
  if (variable == "DOWNLOAD") return fixture.downloads_link;
  if (variable == "HOME") return fixture.top;
  return std::nullopt;
}

bool is_link(const std::string& path) {
  struct stat facts;
  return lstat(path.c_str(), &facts) == 0 && S_ISLNK(facts.st_mode);
}

bool under(std::string_view path, std::string_view folder) {
  return path == folder || (path.starts_with(folder) && path[folder.size()] == '/');
}

// A short path through plain names only, with none of the fixture's links, names itself.
bool plain_path(std::string_view rest) {
  if (rest.empty() || rest.size() > 200) return false;
  std::size_t start = 0;
  while (start <= rest.size()) {
    std::size_t end = std::min(rest.find('/', start), rest.size());
    const std::string_view name = rest.substr(start, end - start);
    if (name.empty() || LINK_NAMES.contains(std::string(name))) return false;
    for (char c : name) {
      if (!std::isalnum(static_cast<unsigned char>(c)) && c != '_') return false;
    }
    start = end + 1;
  }
  return true;
}

void check_path(FuzzedDataProvider& in) {
  const Fixture& fixture = Fixture::fixture();
  const auto access = in.ConsumeBool() ? shell::PathAccess::Read : shell::PathAccess::Write;
  const int base = in.ConsumeIntegralInRange(0, 3);
  const std::string rest = in.ConsumeRemainingBytesAsString();
  std::string given = base == 0   ? fixture.downloads_link.string() + "/" + rest
                      : base == 1 ? fixture.downloads + "/" + rest
                      : base == 2 ? fixture.top.string() + "/" + rest
                                  : rest;

  const auto admitted = authority().admit_path(given, access, directories);
  // A batch, where a folder is resolved once for the paths in it, admits each path as alone.
  for (const auto& in_batch : authority().admit_paths({given, given}, access, directories)) {
    fuzz::check(in_batch.ok() == admitted.ok(), "a batch admits a path as it alone is admitted");
    if (in_batch && admitted) {
      fuzz::check_equal("path admitted in a batch", admitted.value().string(),
                        in_batch.value().path.string());
    }
  }
  if (base == 1 && plain_path(rest)) {
    fuzz::check(admitted.ok(), "a plain path inside the Downloads folder is admitted");
    fuzz::check_equal("admitted path", given, admitted.value().string());
  }
  if (!admitted) {
    fuzz::check_equal("refusal", "forbidden path: " + given, admitted.error());
    return;
  }

  const std::string path = admitted.value().string();
  // The system stops reading a path at its first NUL: judge what it would see.
  const std::string seen = path.substr(0, path.find('\0'));
  const bool chosen = access == shell::PathAccess::Read && seen == fixture.chosen;
  if (!under(seen, fixture.downloads) && !chosen) {
    fuzz::wrong("admitted path for " + given, "under " + fixture.downloads, path);
  }
  fuzz::check(
      admitted.value().is_absolute() && admitted.value() == admitted.value().lexically_normal(),
      "an admitted path is absolute and folded");
  for (std::size_t slash = seen.find('/', 1);; slash = seen.find('/', slash + 1)) {
    const std::string prefix = seen.substr(0, slash);
    if (is_link(prefix)) fuzz::wrong("admitted path for " + given, "no link in it", path);
    if (slash == std::string::npos) break;
  }
}

void check_command(FuzzedDataProvider& in) {
  const bool main_window = in.ConsumeBool();
  const bool local = in.ConsumeIntegralInRange(0, 7) != 0;
  const std::string window = main_window ? "main" : in.ConsumeRandomLengthString(8);
  std::string command;
  switch (in.ConsumeIntegralInRange(0, 2)) {
    case 0:
      command =
          "plugin:" +
          std::string(PLUGINS[in.ConsumeIntegralInRange<std::size_t>(0, PLUGINS.size() - 1)]) + "|";
      break;
    case 1:
      command = "plugin:";
      break;
    default:
      break;
  }
  command += in.ConsumeRemainingBytesAsString();

  const shell::Caller caller{local ? shell::Origin::Local : shell::Origin::Remote, window, window};
  const auto decided = authority().authorize(caller, command);
  const bool app_command = !command.starts_with("plugin:");
  const bool allowed =
      local && (app_command || (window == "main" && granted_keys().contains(command)));
  fuzz::check(decided.ok() == allowed, "a call passes exactly when the grant table allows it");
  if (!decided) {
    fuzz::check_equal("refusal", "Command " + command + " not allowed by ACL", decided.error());
  }

  // The same text as a file-system command, an address and a target to open.
  const bool reads = READING_COMMANDS.contains(command);
  fuzz::check((authority().fs_command_access(command) == shell::PathAccess::Read) == reads,
              "file-system commands read exactly in the read and metadata groups");

  const bool url = command.starts_with("mailto:") || command.starts_with("tel:") ||
                   command.starts_with("http://") || command.starts_with("https://");
  fuzz::check(authority().admit_url(command).ok() == url, "the opener admits the four schemes");

  // A scheme, a word character, and one more character that ends no line.
  std::string_view after;
  for (std::string_view scheme : {"mailto:", "tel:", "http://", "https://"}) {
    if (command.starts_with(scheme)) after = std::string_view(command).substr(scheme.size());
  }
  auto word = [](char c) { return std::isalnum(static_cast<unsigned char>(c)) || c == '_'; };
  const bool openable = after.size() >= 2 && word(after[0]) && after[1] != '\n' && after[1] != '\r';
  fuzz::check(authority().admit_shell_open(command).ok() == openable,
              "the shell opens mail, telephone and web addresses only");
}

// Pages can send texts of any length, far beyond the inputs of the run: the checks of addresses
// must not recurse per character.
void check_long_targets() {
  const std::string target = "https://a" + std::string(1 << 18, '-');
  fuzz::check(authority().admit_shell_open(target).ok(), "a long web address opens");
  fuzz::check(authority().admit_url(target).ok(), "a long web address is admitted");
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  check_long_targets();
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  FuzzedDataProvider in(data, size);
  if (in.ConsumeBool()) {
    check_path(in);
  } else {
    check_command(in);
  }
  return 0;
}
