// Both folder walks over trees they cannot read whole: a branch that cannot be opened is passed
// over with a line on standard error and the rest is answered; the chosen folder's own errors stay
// errors. The walks run in a forked child, as a user without root's file access or under a
// lowered limit of open files. Also the paused listing that keeps a walk to one descriptor.

#include <fcntl.h>
#include <grp.h>
#include <gtest/gtest.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <climits>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <iterator>
#include <map>
#include <nlohmann/json.hpp>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "commands/folder_scan.h"
#include "commands/job_state.h"
#include "commands/json_writer.h"
#include "media_tree.h"
#include "platform/directory.h"

namespace {

namespace fs = std::filesystem;
using nlohmann::json;
using testing_support::make_file;
using testing_support::RecordingWindow;
using testing_support::TemporaryFolder;

constexpr std::uint64_t PHOTO_SIZE = 300000;  // compressed, not copied
constexpr uid_t NOBODY = 65534;

// What the two walks of one folder answered in the child.
struct Walked {
  json scan;           // {"summary": ...} or {"error": ...}
  json size;           // {"bytes": n} or {"error": ...}
  json events;         // the texts of the progress events
  json job;            // the input paths of the stored job; null when none was stored
  std::string errors;  // the child's standard error
};

// A temporary file the child writes into through a descriptor opened before it drops anything.
class ChildFile {
 public:
  ChildFile() : fd_(::open(folder_.path().c_str(), O_TMPFILE | O_RDWR | O_CLOEXEC, 0600)) {}
  ChildFile(const ChildFile&) = delete;
  ChildFile& operator=(const ChildFile&) = delete;
  ~ChildFile() { ::close(fd_); }

  int fd() const { return fd_; }

  std::string contents() const {
    std::string text;
    char buffer[65536];
    for (off_t at = 0;;) {
      const ssize_t got = ::pread(fd_, buffer, sizeof buffer, at);
      if (got <= 0) return text;
      text.append(buffer, static_cast<std::size_t>(got));
      at += got;
    }
  }

 private:
  TemporaryFolder folder_;
  int fd_;
};

json answer_of(const base::Result<commands::ScanSummary>& scan) {
  if (!scan) return {{"error", scan.error()}};
  return {{"summary", json::parse(commands::scan_summary_to_json(scan.value()))}};
}

json answer_of(const base::Result<std::uint64_t>& size) {
  if (!size) return {{"error", size.error()}};
  return {{"bytes", size.value()}};
}

// Runs both walks of the folder in a forked child after `prepare`, which answers false when it
// cannot set the child up.
Walked walk_in_child(const fs::path& folder, const std::function<bool()>& prepare) {
  ChildFile answers, errors;
  const pid_t child = ::fork();
  if (child == 0) {
    if (!prepare()) ::_exit(3);
    ::dup2(errors.fd(), STDERR_FILENO);
    commands::pending_job().replace(std::nullopt);
    auto window = std::make_shared<RecordingWindow>();
    json out = {{"scan", answer_of(commands::scan_folder_job(window, folder.native()))},
                {"size", answer_of(commands::folder_size_job(folder.native()))},
                {"events", json::array()},
                {"job", nullptr}};
    for (const auto& event : window->events()) out["events"].push_back(json::parse(event.payload));
    if (auto job = commands::pending_job().copy()) {
      out["job"] = json::array();
      for (const auto& file : job->files) out["job"].push_back(file.input_path);
    }
    const std::string text = out.dump();
    const bool written =
        ::write(answers.fd(), text.data(), text.size()) == static_cast<ssize_t>(text.size());
    ::_exit(written ? 0 : 4);
  }
  int status = 0;
  EXPECT_EQ(::waitpid(child, &status, 0), child);
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << "child status " << status;
  const std::string text = answers.contents();
  if (text.empty()) return {};
  const json out = json::parse(text);
  return {out["scan"], out["size"], out["events"], out["job"], errors.contents()};
}

bool as_nobody() {
  return ::setgroups(0, nullptr) == 0 && ::setgid(NOBODY) == 0 && ::setuid(NOBODY) == 0;
}

bool with_open_files_limit(rlim_t limit) {
  struct rlimit current {};
  if (::getrlimit(RLIMIT_NOFILE, &current) != 0) return false;
  current.rlim_cur = limit;
  return ::setrlimit(RLIMIT_NOFILE, &current) == 0;
}

// What a tree must give: the files both walks reach, the folders passed over with their error
// texts, or the error of the folder itself.
struct Expected {
  std::vector<fs::path> reached;
  std::vector<std::pair<fs::path, std::string>> passed_over;
  std::string error;
};

// Removes a tree of any depth or path length.
void remove_tree(const fs::path& path) {
  const std::string command = "rm -rf -- '" + path.native() + "'";
  ASSERT_EQ(std::system(command.c_str()), 0) << command;
}

// A chain of folders made relative to each other, so that it can go past PATH_MAX; each holds
// a photo. Answers the folders' paths, outermost first.
std::vector<fs::path> make_chain(const fs::path& top, const std::string& name, int levels) {
  std::vector<fs::path> folders;
  int fd = ::open(top.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  fs::path path = top;
  for (int level = 0; level < levels && fd >= 0; ++level) {
    ::mkdirat(fd, name.c_str(), 0755);
    const int sub = ::openat(fd, name.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    ::close(fd);
    fd = sub;
    path /= name;
    folders.push_back(path);
    const int photo = ::openat(fd, "f.png", O_WRONLY | O_CREAT | O_CLOEXEC, 0644);
    EXPECT_TRUE(photo >= 0 && ::ftruncate(photo, PHOTO_SIZE) == 0) << level;
    ::close(photo);
  }
  ::close(fd);
  EXPECT_EQ(folders.size(), static_cast<std::size_t>(levels));
  return folders;
}

struct BranchCase {
  std::string name;
  std::function<Expected(const fs::path& top)> make;  // the tree under top, a folder of its own
  std::function<bool()> prepare;                      // run in the child before the walks
};

const std::string DENIED = "Permission denied (os error 13)";
const std::string TOO_LONG = "File name too long (os error 36)";

std::vector<BranchCase> branch_cases() {
  return {
      {"folders another user keeps to themselves",
       [](const fs::path& top) {
         for (const char* name : {"a.jpg", "s.png", "lost+found/kept.png", "deep/x.png",
                                  "deep/locked/y.png", "deep/z/w.png"}) {
           make_file(top / name, PHOTO_SIZE);
         }
         fs::permissions(top / "lost+found", fs::perms::owner_all);
         fs::permissions(top / "deep" / "locked", fs::perms::owner_all);
         return Expected{{top / "a.jpg", top / "s.png", top / "deep/x.png", top / "deep/z/w.png"},
                         {{top / "lost+found", DENIED}, {top / "deep/locked", DENIED}},
                         ""};
       },
       as_nobody},
      {"a chosen folder another user keeps to themselves",
       [](const fs::path& top) {
         make_file(top / "a.jpg", PHOTO_SIZE);
         fs::permissions(top, fs::perms::owner_all);
         return Expected{{}, {}, DENIED};
       },
       as_nobody},
      {"1500 levels under a limit of 64 open files",
       [](const fs::path& top) {
         Expected expected;
         const auto folders = make_chain(top, "d", 1500);
         for (const auto& folder : folders) expected.reached.push_back(folder / "f.png");
         return expected;
       },
       [] { return with_open_files_limit(64); }},
      {"a sub-folder past PATH_MAX",
       [](const fs::path& top) {
         Expected expected;
         const auto folders = make_chain(top, std::string(200, 'n'), 25);
         for (const auto& folder : folders) {
           if (folder.native().size() >= PATH_MAX) {
             expected.passed_over.push_back({folder, TOO_LONG});
             break;
           }
           expected.reached.push_back(folder / "f.png");
         }
         EXPECT_FALSE(expected.passed_over.empty());
         return expected;
       },
       [] { return true; }},
      {"a chosen folder past PATH_MAX",
       [](const fs::path& top) {
         make_chain(top, std::string(200, 'n'), 25);
         return Expected{{}, {}, TOO_LONG};
       },
       [] { return true; }},
  };
}

TEST(FolderWalkBranches, BothWalksPassOverWhatCannotBeOpenedAndAnswerTheRest) {
  for (const auto& c : branch_cases()) {
    SCOPED_TRACE(c.name);
    TemporaryFolder folder;
    fs::permissions(folder.path(), fs::perms::owner_all | fs::perms::group_read |
                                       fs::perms::group_exec | fs::perms::others_read |
                                       fs::perms::others_exec);
    const fs::path top = folder.path() / "USB";
    fs::create_directory(top);
    const Expected expected = c.make(top);
    // The chosen folder past PATH_MAX is the deepest of its chain.
    fs::path chosen = top;
    if (expected.error == TOO_LONG) {
      while (chosen.native().size() < PATH_MAX) chosen /= std::string(200, 'n');
    }
    const Walked walked = walk_in_child(chosen, c.prepare);
    remove_tree(top);

    if (!expected.error.empty()) {
      EXPECT_EQ(walked.scan, json({{"error", expected.error}}));
      EXPECT_EQ(walked.size, json({{"error", expected.error}}));
      EXPECT_EQ(walked.job, nullptr);
      continue;
    }
    const std::uint64_t bytes = expected.reached.size() * PHOTO_SIZE;
    EXPECT_EQ(walked.size, json({{"bytes", bytes}}));
    if (!walked.scan.contains("summary")) {
      ADD_FAILURE() << walked.scan;
      continue;
    }
    EXPECT_EQ(walked.scan["summary"]["image_count"], expected.reached.size());
    EXPECT_EQ(walked.scan["summary"]["total_image_size"], bytes);
    std::set<std::string> reached;
    for (const auto& path : expected.reached) reached.insert(path.native());
    EXPECT_EQ(walked.events.get<std::set<std::string>>(), reached);
    EXPECT_EQ(walked.events.size(), reached.size());
    ASSERT_TRUE(walked.job.is_array()) << "the job is stored";
    EXPECT_EQ(walked.job.get<std::set<std::string>>(), reached);
    // One line per walk for every folder passed over.
    std::multiset<std::string> lines;
    for (const auto& [path, error] : expected.passed_over) {
      const std::string line = "Passed over the folder " + path.native() + ": " + error;
      lines.insert(line);
      lines.insert(line);
    }
    std::multiset<std::string> written;
    std::istringstream stream(walked.errors);
    for (std::string line; std::getline(stream, line);) written.insert(line);
    EXPECT_EQ(written, lines);
  }
}

TEST(FolderWalkBranches, ASubFolderSwappedForALinkIsNotEntered) {
  TemporaryFolder folder;
  make_file(folder.path() / "elsewhere" / "secret.png", PHOTO_SIZE);
  fs::create_directory(folder.path() / "in");
  fs::create_directory_symlink(folder.path() / "elsewhere", folder.path() / "in" / "swapped");
  auto opened = platform::DirectoryListing::open_sub_folder(folder.path() / "in" / "swapped");
  ASSERT_FALSE(opened.ok());
  EXPECT_EQ(opened.error().code, ENOTDIR);
  EXPECT_TRUE(platform::DirectoryListing::open(folder.path() / "in" / "swapped").ok())
      << "the chosen folder itself may be a link";
}

}  // namespace

std::size_t open_descriptors() {
  return static_cast<std::size_t>(
      std::distance(fs::directory_iterator("/proc/self/fd"), fs::directory_iterator()));
}

// The names left when the listing is paused after its first entry, as next() then gives them.
std::map<std::string, std::uint64_t> rest_after_pause(
    const fs::path& folder, const std::function<void(const std::string& first)>& meanwhile) {
  auto listing = platform::DirectoryListing::open(folder);
  EXPECT_TRUE(listing.ok());
  auto first = listing.value().next();
  EXPECT_TRUE(first.ok() && first.value());
  const std::size_t before = open_descriptors();
  listing.value().pause();
  EXPECT_EQ(open_descriptors(), before - 1) << "a paused listing holds no descriptor";
  meanwhile(first.value()->name);
  std::map<std::string, std::uint64_t> rest;
  for (;;) {
    auto next = listing.value().next();
    EXPECT_TRUE(next.ok());
    if (!next.ok() || !next.value()) return rest;
    rest[next.value()->name] = next.value()->size;
  }
}

TEST(DirectoryListingPause, NamesReadAheadAreLookedAtInTheirTurn) {
  TemporaryFolder folder;
  const fs::path in = folder.path() / "in";
  for (int n = 1; n <= 5; ++n) make_file(in / (std::to_string(n) + ".txt"), n);

  std::string removed, grown;
  auto rest = rest_after_pause(in, [&](const std::string& first) {
    std::vector<std::string> others;
    for (int n = 1; n <= 5; ++n) {
      if (std::to_string(n) + ".txt" != first) others.push_back(std::to_string(n) + ".txt");
    }
    removed = others[0];
    grown = others[1];
    fs::remove(in / removed);
    fs::resize_file(in / grown, 1000);
  });
  EXPECT_EQ(rest.size(), 3u);
  EXPECT_FALSE(rest.contains(removed));
  EXPECT_EQ(rest[grown], 1000u);

  // The folder replaced by another of the same name: nothing of it is left to look at.
  rest = rest_after_pause(in, [&](const std::string&) {
    fs::rename(in, folder.path() / "old");
    fs::create_directory(in);
    for (int n = 1; n <= 5; ++n) make_file(in / (std::to_string(n) + ".txt"), 7);
  });
  EXPECT_TRUE(rest.empty());

  // The folder gone: the names left fail as opening it would.
  auto listing = platform::DirectoryListing::open(in);
  ASSERT_TRUE(listing.ok());
  ASSERT_TRUE(listing.value().next().ok());
  listing.value().pause();
  fs::remove_all(in);
  auto next = listing.value().next();
  ASSERT_FALSE(next.ok());
  EXPECT_EQ(next.error().code, ENOENT);
}
