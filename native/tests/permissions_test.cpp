/*
 * Tests shell::PermissionAuthority as built by context::build_permission_authority: command
 * authorization by page origin, window and webview, read or write classification of fs commands,
 * path admission against the Downloads scope and user-chosen paths, URL and shell-open checks, and
 * the Glob matcher the grants use. Path tests run in the PathScope fixture, which creates a real
 * temporary tree so links and canonical paths can be exercised and gives the authority a resolver
 * that knows only the DOWNLOAD variable. Errors are compared as exact strings, so the messages are
 * part of the tested behaviour.
 */
#include "shell/core/permissions.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <string>

#include "context/grant_list.h"
#include "platform/files.h"

namespace {

namespace fs = std::filesystem;
using shell::Caller;
using shell::Origin;
using shell::PathAccess;

// Builds a fresh authority on each call; a build failure is reported with its error text.
shell::PermissionAuthority main_authority() {
  auto authority = context::build_permission_authority();
  EXPECT_TRUE(authority) << authority.error();
  return std::move(authority).value();
}

// The fields are origin, window label and webview label, as the grant tests below vary them.
const Caller MAIN_PAGE{Origin::Local, "main", "main"};

TEST(PermissionAuthority, AdmitsGrantedPluginCommandsAndRefusesTheRestWithTheAclText) {
  const auto authority = main_authority();
  for (const char* granted :
       {"plugin:window|destroy", "plugin:window|internal_toggle_maximize", "plugin:fs|stat",
        "plugin:fs|mkdir", "plugin:dialog|open", "plugin:dialog|confirm",
        "plugin:path|resolve_directory", "plugin:event|listen", "plugin:event|unlisten",
        "plugin:opener|reveal_item_in_dir", "plugin:shell|open", "plugin:app|shell_version"}) {
    EXPECT_TRUE(authority.authorize(MAIN_PAGE, granted)) << granted;
  }
  // Matching is exact: a trailing space, a capitalised plugin name, a core: prefix, a missing
  // |command or a permission identifier used as a command all get the same ACL refusal text.
  for (const char* refused :
       {"plugin:window|close", "plugin:window|set_title", "plugin:window|show",
        "plugin:window|set_size", "plugin:fs|size", "plugin:shell|execute", "plugin:shell|spawn",
        "plugin:shell|kill", "plugin:shell|stdin_write", "plugin:opener|open_path",
        "plugin:os|platform", "plugin:os|hostname", "plugin:log|log", "plugin:fs|scope-app-index",
        "plugin:core:window|destroy", "plugin:window|destroy ", "plugin:Window|destroy",
        "plugin:fs"}) {
    const auto decision = authority.authorize(MAIN_PAGE, refused);
    ASSERT_FALSE(decision) << refused;
    EXPECT_EQ(decision.error(), std::string("Command ") + refused + " not allowed by ACL");
  }
}

TEST(PermissionAuthority, AppCommandsPassOnlyFromTheAppsOwnPages) {
  const auto authority = main_authority();
  for (const char* command : {"scan_folder", "get_folder_size", "setup_files_compression",
                              "start_compression", "stop_compression", "stop_folder_scan"}) {
    EXPECT_TRUE(authority.authorize(MAIN_PAGE, command)) << command;
    // App commands carry no plugin: prefix and pass for any local window, even one labelled other,
    // but never from a remote origin.
    EXPECT_TRUE(authority.authorize({Origin::Local, "other", "other"}, command)) << command;
    const auto remote = authority.authorize({Origin::Remote, "main", "main"}, command);
    ASSERT_FALSE(remote) << command;
    EXPECT_EQ(remote.error(), std::string("Command ") + command + " not allowed by ACL");
  }
}

TEST(PermissionAuthority, GrantsMatchOriginAndWindowOrWebview) {
  const auto authority = main_authority();
  // The main grants need a local origin and window main; the webview label does not matter for
  // dialog open, while window mainx is refused.
  EXPECT_FALSE(authority.authorize({Origin::Remote, "main", "main"}, "plugin:window|destroy"));
  EXPECT_FALSE(authority.authorize({Origin::Local, "other", "other"}, "plugin:window|destroy"));
  EXPECT_FALSE(authority.authorize({Origin::Local, "mainx", "main"}, "plugin:dialog|open"));
  EXPECT_TRUE(authority.authorize({Origin::Local, "main", "anything"}, "plugin:dialog|open"));

  shell::GrantList list;
  shell::CommandGrant side;
  // A custom list: run is granted only to webviews matching side-*, and stop is both allowed and
  // denied for window main.
  side.webviews.push_back(shell::Glob::compile("side-*").value());
  shell::CommandGrant main;
  main.windows.push_back(shell::Glob::compile("main").value());
  list.allowed["plugin:tool|run"] = {side};
  list.allowed["plugin:tool|stop"] = {main};
  list.denied["plugin:tool|stop"] = {main};
  const shell::PermissionAuthority custom({}, std::move(list));
  EXPECT_TRUE(custom.authorize({Origin::Local, "w", "side-1"}, "plugin:tool|run"));
  // Window w plays no part; webview main does not match side-*.
  EXPECT_FALSE(custom.authorize({Origin::Local, "w", "main"}, "plugin:tool|run"));
  EXPECT_FALSE(custom.authorize(MAIN_PAGE, "plugin:tool|stop"));  // a denial wins
}

TEST(PermissionAuthority, OnlyTheAppsAssetAddressIsLocal) {
  for (const char* local : {"app://localhost/", "app://localhost/index.html",
                            "app://localhost/dashboard?x=1", "app://localhost"}) {
    // Local means scheme app and host exactly localhost, compared case-sensitively; a longer host,
    // another scheme, a nested scheme or an empty string is remote.
    EXPECT_EQ(shell::origin_of_page(local), Origin::Local) << local;
  }
  for (const char* remote :
       {"app://localhost.evil.com/", "app://localhostx/", "app://other/", "https://localhost/",
        "http://app://localhost/", "about:blank", "", "APP://localhost/"}) {
    EXPECT_EQ(shell::origin_of_page(remote), Origin::Remote) << remote;
  }
}

TEST(PermissionAuthority, FileSystemCommandsAreReadOrWrite) {
  const auto authority = main_authority();
  for (const char* read : {"exists", "stat", "lstat", "size", "read_file", "read_dir", "watch"}) {
    EXPECT_EQ(authority.fs_command_access(read), PathAccess::Read) << read;
  }
  // An unknown command such as nope is classed as Write.
  for (const char* write :
       {"mkdir", "write_file", "remove", "rename", "copy_file", "create", "nope"}) {
    EXPECT_EQ(authority.fs_command_access(write), PathAccess::Write) << write;
  }
}

// A Downloads folder and a folder outside it, under a fresh temporary folder.
class PathScope : public testing::Test {
 protected:
  // The folder name carries the process id and test name so concurrent runs and separate tests do
  // not share a tree; leftovers are removed first.
  void SetUp() override {
    root_ =
        fs::temp_directory_path() / ("pelquin-scope-" + std::to_string(::getpid()) + "-" +
                                     testing::UnitTest::GetInstance()->current_test_info()->name());
    fs::remove_all(root_);
    fs::create_directories(root_);
    // Canonicalised so expected paths match the canonical form admit_path returns even when the
    // temporary folder sits behind a link.
    root_ = fs::canonical(root_);
    fs::create_directories(downloads_ = root_ / "Downloads");
    fs::create_directories(outside_ = root_ / "outside");
    std::ofstream(outside_ / "secret.txt") << "secret";
    std::ofstream(downloads_ / "photo.jpg") << "jpg";
  }
  void TearDown() override { fs::remove_all(root_); }

  // Returns a resolver that knows only the DOWNLOAD variable, so every other base directory is
  // unresolved.
  shell::BaseDirectoryResolver resolver(fs::path download) const {
    return [download](std::string_view variable) -> std::optional<fs::path> {
      if (variable == "DOWNLOAD") return download;
      return std::nullopt;
    };
  }

  // Defaults to Write access and always resolves DOWNLOAD to the fixture's Downloads folder.
  base::Result<fs::path> admit(const fs::path& path, PathAccess access = PathAccess::Write) {
    return authority_.admit_path(path, access, resolver(downloads_));
  }

  // authority_ is constructed anew with each test fixture, so admit_for_reading grants do not
  // carry over between tests.
  fs::path root_, downloads_, outside_;
  shell::PermissionAuthority authority_ = main_authority();
};

TEST_F(PathScope, AdmitsDownloadsAndEverythingBelowItAsNormalised) {
  const struct {
    fs::path path;
    fs::path used;
  } cases[] = {
      {downloads_, downloads_},
      {downloads_ / "Pelquin", downloads_ / "Pelquin"},
      {downloads_ / "photo.jpg", downloads_ / "photo.jpg"},
      {downloads_ / "a" / "b" / "c.mp4", downloads_ / "a" / "b" / "c.mp4"},
      {downloads_ / "." / "Pelquin" / ".." / "Pelquin" / "", downloads_ / "Pelquin"},
      {downloads_ / ".hidden", downloads_ / ".hidden"},
  };
  for (const auto& c : cases) {
    const auto admitted = admit(c.path);
    ASSERT_TRUE(admitted) << c.path << ": " << admitted.error();
    EXPECT_EQ(admitted.value(), c.used);
  }
}

TEST_F(PathScope, RefusesTraversalOtherFoldersAndRelativePaths) {
  // Refused: climbing out with "..", the parent root, a sibling whose name merely starts with the
  // Downloads path, / itself, relative paths and the empty path; the error quotes the path as
  // given, not as normalised.
  for (const fs::path& path :
       {downloads_ / ".." / "outside" / "secret.txt", downloads_ / ".." / "x", root_,
        outside_ / "secret.txt", fs::path(downloads_.native() + "-other"), fs::path("/"),
        fs::path("Downloads/photo.jpg"), fs::path("")}) {
    const auto refused = admit(path);
    ASSERT_FALSE(refused) << path;
    EXPECT_EQ(refused.error(), "forbidden path: " + path.string());
  }
}

TEST_F(PathScope, FollowsLinksBeforeMatching) {
  fs::create_directory_symlink(outside_, downloads_ / "to-outside");
  fs::create_symlink(outside_ / "secret.txt", downloads_ / "secret-link");
  fs::create_symlink(outside_ / "not-yet", downloads_ / "dangling");
  fs::create_symlink("../outside", downloads_ / "relative-out");
  fs::create_symlink("photo.jpg", downloads_ / "inside-link");
  // Links are resolved before the scope check, so a link in Downloads that leads outside, whether
  // absolute, relative or dangling, is refused, and so is any path below it, existing or not.
  for (const fs::path& path :
       {downloads_ / "to-outside", downloads_ / "to-outside" / "secret.txt",
        downloads_ / "to-outside" / "new" / "folder", downloads_ / "secret-link",
        downloads_ / "dangling", downloads_ / "relative-out" / "secret.txt"}) {
    EXPECT_FALSE(admit(path)) << path;
  }
  // ".." is folded before the link is looked at, so this names a path inside Downloads.
  EXPECT_EQ(admit(downloads_ / "to-outside" / ".." / "photo.jpg").value(),
            downloads_ / "photo.jpg");
  // A link whose target stays inside Downloads is admitted as that target.
  EXPECT_EQ(admit(downloads_ / "inside-link").value(), downloads_ / "photo.jpg");
}

TEST_F(PathScope, DownloadsReachedThroughALinkIsStillDownloads) {
  fs::create_directory_symlink(downloads_, root_ / "Downloads-link");
  // The resolver returns the link, yet the admitted path is the real Downloads path, so the base
  // folder is resolved as well and both spellings are admitted.
  const auto through_link = authority_.admit_path(
      root_ / "Downloads-link" / "Pelquin", PathAccess::Write, resolver(root_ / "Downloads-link"));
  ASSERT_TRUE(through_link) << through_link.error();
  EXPECT_EQ(through_link.value(), downloads_ / "Pelquin");
  EXPECT_TRUE(authority_.admit_path(downloads_ / "Pelquin", PathAccess::Write,
                                    resolver(root_ / "Downloads-link")));
}

TEST_F(PathScope, WithoutADownloadsFolderNothingIsAdmitted) {
  // A resolver that knows no variable leaves no scope, for reading or for writing.
  const auto none = [](std::string_view) -> std::optional<fs::path> { return std::nullopt; };
  EXPECT_FALSE(authority_.admit_path(downloads_ / "Pelquin", PathAccess::Write, none));
  EXPECT_FALSE(authority_.admit_path(downloads_, PathAccess::Read, none));
}

TEST_F(PathScope, PathsTheUserChoseAreReadableOnly) {
  const fs::path secret = outside_ / "secret.txt";
  const fs::path folder = outside_;
  EXPECT_FALSE(admit(secret, PathAccess::Read));
  // Grants Read to exactly these two paths: the chosen folder does not admit files inside it, and
  // neither path is granted Write.
  authority_.admit_for_reading({secret, folder});

  EXPECT_EQ(admit(secret, PathAccess::Read).value(), secret);
  EXPECT_TRUE(admit(folder, PathAccess::Read));
  EXPECT_TRUE(admit(outside_ / "." / "secret.txt", PathAccess::Read));
  EXPECT_FALSE(admit(secret, PathAccess::Write));
  EXPECT_FALSE(admit(folder / "new", PathAccess::Write));
  EXPECT_FALSE(admit(folder / "other.txt", PathAccess::Read));
  EXPECT_FALSE(admit(root_, PathAccess::Read));
}

TEST_F(PathScope, AChosenLinkAdmitsWhatItNamesAtTheTimeOfChoosing) {
  fs::create_symlink(outside_ / "secret.txt", root_ / "picked");
  // The grant records the link's target, so repointing the link later makes the same name refused.
  authority_.admit_for_reading({root_ / "picked"});
  EXPECT_EQ(admit(root_ / "picked", PathAccess::Read).value(), outside_ / "secret.txt");
  fs::remove(root_ / "picked");
  fs::create_symlink(root_ / "elsewhere", root_ / "picked");
  EXPECT_FALSE(admit(root_ / "picked", PathAccess::Read));
}

TEST_F(PathScope, ABatchIsAdmittedAsEachOfItsPathsAlone) {
  fs::create_directories(downloads_ / "photos");
  std::ofstream(downloads_ / "photos" / "a.jpg") << "abc";
  fs::create_symlink(outside_ / "secret.txt", downloads_ / "photos" / "out-link");
  fs::create_symlink("a.jpg", downloads_ / "photos" / "in-link");
  fs::create_symlink(outside_ / "gone", downloads_ / "photos" / "dangling");
  fs::create_directory_symlink(outside_, downloads_ / "to-outside");
  authority_.admit_for_reading({outside_ / "secret.txt"});
  // A mix of plain files, missing names, links leading in and out, dangling links, dot forms,
  // relative and root paths, and a chosen outside file that is readable but not writable.
  const std::vector<fs::path> paths = {
      downloads_ / "photos" / "a.jpg",
      downloads_ / "photos" / "missing.jpg",
      downloads_ / "photos" / "out-link",
      downloads_ / "photos" / "in-link",
      downloads_ / "photos" / "dangling",
      downloads_ / "photos" / "." / "a.jpg",
      downloads_ / "photos" / ".." / "photos",
      downloads_ / "photos" / "",
      downloads_ / "no-folder" / "x.jpg",
      downloads_ / "to-outside" / "secret.txt",
      downloads_ / "to-outside" / "other.txt",
      outside_ / "secret.txt",
      downloads_ / ".." / "outside" / "x.jpg",
      fs::path("photos/a.jpg"),
      fs::path("/"),
  };
  for (const auto access : {PathAccess::Read, PathAccess::Write}) {
    // Each batch result must equal admitting that path alone: same success, and the same path or
    // the same error text.
    const auto batch = authority_.admit_paths(paths, access, resolver(downloads_));
    ASSERT_EQ(batch.size(), paths.size());
    for (std::size_t i = 0; i < paths.size(); ++i) {
      const auto alone = admit(paths[i], access);
      ASSERT_EQ(bool(batch[i]), bool(alone)) << paths[i];
      EXPECT_EQ(batch[i] ? batch[i].value().path.native() : batch[i].error(),
                alone ? alone.value().native() : alone.error())
          << paths[i];
      // What the admission read on the way is what reading the admitted path gives.
      if (!batch[i] || !batch[i].value().metadata) continue;
      const auto read = platform::metadata(alone.value());
      ASSERT_TRUE(read) << paths[i];
      EXPECT_EQ(batch[i].value().metadata->kind, read.value().kind) << paths[i];
      EXPECT_EQ(batch[i].value().metadata->size, read.value().size) << paths[i];
      EXPECT_EQ(batch[i].value().metadata->permissions, read.value().permissions) << paths[i];
    }
    ASSERT_TRUE(batch[0] && batch[0].value().metadata);
    // a.jpg holds "abc", so its recorded size is 3.
    EXPECT_EQ(batch[0].value().metadata->size, 3u);
    // A link is followed, not described.
    ASSERT_TRUE(batch[3]);
    EXPECT_FALSE(batch[3].value().metadata);
  }
}

TEST(PermissionAuthority, OpenerAdmitsOnlyTheFourUrlSchemes) {
  const auto authority = main_authority();
  for (const char* url : {"https://example.com/download?v=1", "http://example.com",
                          "mailto:support@example.com", "tel:+123456"}) {
    // Only https, http, mailto and tel pass, compared case-sensitively with no leading space; a
    // refusal quotes the URL as given.
    EXPECT_TRUE(authority.admit_url(url)) << url;
  }
  for (const char* url :
       {"file:///etc/passwd", "file://localhost/home", "javascript:alert(1)", "ftp://example.com",
        "HTTPS://example.com", " https://example.com", "app://localhost/", ""}) {
    const auto refused = authority.admit_url(url);
    ASSERT_FALSE(refused) << url;
    EXPECT_EQ(refused.error(), std::string("forbidden url: ") + url);
  }
}

TEST(PermissionAuthority, ShellOpensMailTelephoneAndWebAddressesOnly) {
  const auto authority = main_authority();
  for (const char* target : {"https://example.com/app/download", "http://ab", "mailto:me@x.org",
                             "tel:12", "https://a.b"}) {
    EXPECT_TRUE(authority.admit_shell_open(target)) << target;
  }
  for (const char* target :
       {"http://a", "https://", "https://-x", "file:///bin/sh", "/usr/bin/xterm",
        "tel:", "mailto:", "ftp://example.com", " https://example.com", "xhttps://example.com",
        "smb://server/share"}) {
    const auto refused = authority.admit_shell_open(target);
    ASSERT_FALSE(refused) << target;
    EXPECT_EQ(refused.error(), std::string("forbidden open target: ") + target);
  }
}

TEST(Glob, MatchesPathsFolderByFolder) {
  const auto literal = shell::Glob::Separators::Literal;
  const struct {
    const char* pattern;
    const char* text;
    bool matches;
  } cases[] = {
      {"/d/*", "/d/a", true},
      {"/d/*", "/d/a/b", false},
      {"/d/*", "/d", false},
      {"/d/**", "/d/a/b", true},
      {"/d/**", "/d", false},
      {"/d/**", "/dx/a", false},
      {"/d/**/x", "/d/x", true},
      {"/d/**/x", "/d/a/b/x", true},
      {"/d/**/x", "/d/ax", false},
      {"/d/?", "/d/a", true},
      {"/d?a", "/d/a", false},
      {"/d/[a-c]", "/d/b", true},
      {"/d/[!a-c]", "/d/b", false},
      {"/d/[!a-c]", "/d/z", true},
      {"/d[/]a", "/d/a", false},
      {"/d/[*]", "/d/*", true},
      {"/d/[*]", "/d/a", false},
      {"/d/[]]", "/d/]", true},
      {"/d/a*b", "/d/ab", true},
      {"/d/a*b", "/d/axxb", true},
      {"/d/a*b", "/d/a/b", false},
      {"/d/a", "/d/a", true},
      {"/d/a", "/d/ab", false},
      {"/d/a", "/d", false},
      {"**/x", "/d/x", true},
      {"*/x", "/d/x", false},
      {"", "", true},
      {"", "/", false},
  };
  for (const auto& c : cases) {
    const auto glob = shell::Glob::compile(c.pattern, literal);
    ASSERT_TRUE(glob) << c.pattern;
    EXPECT_EQ(glob.value().matches(c.text), c.matches) << c.pattern << " ~ " << c.text;
  }
  const auto any = shell::Glob::compile("https://*");
  EXPECT_TRUE(any.value().matches("https://a/b/c"));
  EXPECT_TRUE(shell::Glob::compile("a**b").value().matches("a/x/b"));
  const std::string odd = "/d/[x]*?";
  // glob_escape makes each special character literal, so the escaped pattern matches the original
  // string and not a string that differs from it.
  EXPECT_TRUE(shell::Glob::compile(shell::glob_escape(odd), literal).value().matches(odd));
  EXPECT_FALSE(shell::Glob::compile(shell::glob_escape(odd), literal).value().matches("/d/x*?"));
}

TEST(Glob, RejectsMalformedPatterns) {
  const auto literal = shell::Glob::Separators::Literal;
  // In literal mode ** must be a whole segment, ranges must ascend and every "[" must close; the
  // error quotes the pattern and gives the reason.
  for (const char* pattern : {"/d/[abc", "/d/a**", "/d/**x", "[z-a]", "["}) {
    EXPECT_FALSE(shell::Glob::compile(pattern, literal)) << pattern;
  }
  EXPECT_EQ(shell::Glob::compile("/d/[abc", literal).error(),
            "invalid pattern \"/d/[abc\": unclosed \"[\"");
}

}  // namespace
