// A job reads only the files it found and writes only inside its output folder: a source swapped
// for a link, a FIFO, a socket or a folder after the scan or the set-up fails, a reference file
// named like media makes the tools read nothing else, a link put where an output folder
// should be takes nothing outside, and a draft swapped for a link has no tool write through it.

#include <gtest/gtest.h>
#include <sys/inotify.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <atomic>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <functional>
#include <nlohmann/json.hpp>
#include <optional>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "command_calls.h"
#include "tool_test_support.h"

namespace {

namespace fs = std::filesystem;
using nlohmann::json;
using shell::Outcome;
using testing_support::call;
using testing_support::make_file;
using testing_support::make_media;
using testing_support::names_in;
using testing_support::read_text;
using testing_support::real_tools_window;
using testing_support::run_stored_job;
using testing_support::TemporaryFolder;

// The marker that expect_no_secret_under searches for. SetUp writes it at the start of secret_,
// followed by 300000 padding bytes, so finding it anywhere in the output shows that the private
// file's bytes got out.
const std::string SECRET = "the private bytes of someone else";

// A socket file bound at the path; the socket itself is closed at once.
void make_socket(const fs::path& path) {
  const int fd = ::socket(AF_UNIX, SOCK_STREAM, 0);
  sockaddr_un address{};
  address.sun_family = AF_UNIX;
  // The zeroed address keeps a terminating zero only if the path is shorter than sun_path, so the
  // copy below needs this check first. Because it is an ASSERT inside a void function, a failure
  // returns before bind is reached.
  ASSERT_LT(path.native().size(), sizeof address.sun_path);
  path.native().copy(address.sun_path, path.native().size());
  // Binding a Unix socket creates the socket file at the path. Closing the descriptor afterwards
  // leaves that file in place, which is what the cases want to find there.
  ASSERT_EQ(::bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof address), 0) << path;
  ::close(fd);
}

// Notes every open of one path, from now on.
class OpenWatch {
 public:
  // The descriptor is non-blocking, so saw_open never waits. Only opens that happen after
  // construction are recorded.
  explicit OpenWatch(const fs::path& path) : fd_(::inotify_init1(IN_NONBLOCK | IN_CLOEXEC)) {
    EXPECT_GE(::inotify_add_watch(fd_, path.c_str(), IN_OPEN), 0) << path;
  }
  OpenWatch(const OpenWatch&) = delete;
  OpenWatch& operator=(const OpenWatch&) = delete;
  ~OpenWatch() { ::close(fd_); }

  // Returns true if any event is queued; an empty queue makes read fail, which counts as no open.
  // Reading uses up the queued events, so a second call only sees later ones.
  bool saw_open() const {
    alignas(inotify_event) char events[4096];
    return ::read(fd_, events, sizeof events) > 0;
  }

 private:
  int fd_;
};

// Every regular file under the folder holds none of the private bytes.
void expect_no_secret_under(const fs::path& folder) {
  // A missing output folder counts as holding no secret, for example when the job made nothing.
  if (!fs::exists(folder)) return;
  // Only regular entries are read. Folders, FIFOs and sockets are skipped, so the check never
  // blocks on a FIFO.
  for (const auto& entry : fs::recursive_directory_iterator(folder)) {
    if (!entry.is_regular_file()) continue;
    EXPECT_EQ(read_text(entry.path()).find(SECRET), std::string::npos) << entry.path();
  }
}

// Another process of the user's: it puts a link to `target` (or, without a target, a file of
// its own) in place of every draft created in `folder` from now on, at once, until it goes away.
class DraftSwapper {
 public:
  // The watch is added before the thread starts, so every draft created after construction is
  // seen.
  DraftSwapper(const fs::path& folder, std::optional<fs::path> target)
      : fd_(::inotify_init1(IN_NONBLOCK | IN_CLOEXEC)),
        folder_(folder),
        target_(std::move(target)) {
    EXPECT_GE(::inotify_add_watch(fd_, folder.c_str(), IN_CREATE), 0) << folder;
    thread_ = std::thread([this] { swap_until_stopped(); });
  }
  DraftSwapper(const DraftSwapper&) = delete;
  DraftSwapper& operator=(const DraftSwapper&) = delete;
  // The thread checks stop_ on every pass of its non-blocking loop, so join returns soon. The
  // descriptor is closed only after the join, so the thread never reads a closed descriptor.
  ~DraftSwapper() {
    stop_ = true;
    thread_.join();
    ::close(fd_);
  }

  int swaps() const { return swaps_; }

 private:
  // Busy-polls with yield because the read does not block. stop_ is checked between reads, not
  // while a batch of events is being handled.
  void swap_until_stopped() {
    alignas(inotify_event) char events[4096];
    while (!stop_) {
      const ssize_t got = ::read(fd_, events, sizeof events);
      if (got <= 0) {
        std::this_thread::yield();
        continue;
      }
      // Events are packed back to back, each name taking len bytes after the fixed header, so the
      // offset moves forward by header plus len.
      for (ssize_t at = 0; at < got;) {
        const auto* event = reinterpret_cast<const inotify_event*>(events + at);
        at += static_cast<ssize_t>(sizeof(inotify_event) + event->len);
        const std::string name = event->len > 0 ? event->name : "";
        // Only names with the draft prefix are swapped. The swapper's own putN entries never
        // match, and its rename shows up as a move rather than a create, so it never triggers
        // itself.
        if (name.rfind(".pelquin-", 0) == 0) swap(folder_ / name);
      }
    }
  }

  // The replacement is built under a separate name and then renamed over the draft, so the draft's
  // path points straight at the link or planted file. The name comes from the count: put0 for the
  // first swap, then put1 after a success. After a failed rename the same name is used again
  // because the count did not change.
  void swap(const fs::path& draft) {
    const fs::path put = folder_ / ("put" + std::to_string(swaps_));
    if (target_) {
      if (::symlink(target_->c_str(), put.c_str()) != 0) return;
    } else {
      std::ofstream(put) << "planted";
    }
    // On any rename failure the put entry is removed, so the output folder holds only swapped
    // drafts. The last test's check of names_in depends on this.
    if (std::rename(put.c_str(), draft.c_str()) == 0) {
      ++swaps_;
    } else {
      fs::remove(put);
    }
  }

  int fd_;
  fs::path folder_;
  std::optional<fs::path> target_;
  // Written by the destructor, read by the thread.
  std::atomic<bool> stop_{false};
  // Written by the thread, read through swaps() from the test thread.
  std::atomic<int> swaps_{0};
  std::thread thread_;
};

class SwappedPaths : public ::testing::Test {
 protected:
  // Process state is reset at both the start and the end, so a job stored by one test is not run
  // by the next.
  void SetUp() override {
    testing_support::reset_process_state();
    fs::create_directories(hidden_);
    // The hidden folder and the file are limited to the owner. Any of their bytes found in the
    // output must have been read by the job.
    fs::permissions(hidden_, fs::perms::owner_all);
    std::ofstream(secret_) << SECRET << std::string(300000, 's');
    fs::permissions(secret_, fs::perms::owner_read | fs::perms::owner_write);
  }
  void TearDown() override { testing_support::reset_process_state(); }

  // scan_folder stores the job that start() runs later, so a test calls scan or set_up first and
  // then start.
  void scan(const fs::path& folder) {
    auto answer = call("scan_folder", json{{"folderPath", folder.native()}}, window_);
    ASSERT_EQ(answer.outcome, Outcome::Resolve) << answer.json;
  }

  void set_up(const std::vector<fs::path>& inputs, const fs::path& out) {
    std::vector<std::string> paths;
    for (const auto& input : inputs) paths.push_back(input.native());
    auto answer =
        call("setup_files_compression",
             json{{"outFolderPath", out.native()},
                  {"filePaths", paths},
                  {"settings", {{"quality", "good"}, {"size", "reduced"}, {"speed", "fast"}}}},
             window_);
    // A successful setup answers with the JSON text null; anything else is an error.
    ASSERT_EQ(answer.json, "null");
  }

  // Runs the stored job and fills errors_, which expect_failed_line then searches.
  json start() { return run_stored_job(window_, errors_); }

  // Matches the exact line, for example `Failed to compress /t/album/photo.png: CommandFailed("Not
  // a regular file")`.
  void expect_failed_line(const fs::path& input, const std::string& message) {
    EXPECT_NE(errors_.find("Failed to compress " + input.native() + ": CommandFailed(\"" + message +
                           "\")"),
              std::string::npos)
        << errors_;
  }

  TemporaryFolder folder_;
  // Members are initialised in the order they are declared, so hidden_ and secret_ can be built
  // from folder_'s path.
  fs::path hidden_ = folder_.path() / "hidden";
  fs::path secret_ = hidden_ / "secret.png";
  std::shared_ptr<testing_support::RecordingWindow> window_ = real_tools_window();
  std::string errors_;
};

TEST_F(SwappedPaths, ASourceThatIsNoLongerARegularFileReachedWithoutLinksFails) {
  struct Case {
    std::string name;
    std::string swapped;  // the source below album/ that is swapped
    std::uint64_t size;   // above 200 KB an image is encoded, below it is copied
    std::function<void(const fs::path& album, const fs::path& secret)> swap;
  };
  // The scanned photo.png is removed before its replacement is made at the same path, so the scan
  // saw a regular file there.
  auto replace_by = [](auto make) {
    return [make](const fs::path& album, const fs::path& secret) {
      fs::remove(album / "photo.png");
      make(album / "photo.png", secret);
    };
  };
  const Case cases[] = {
      {"link to a private file, copied", "photo.png", 1000,
       replace_by(
           [](const fs::path& at, const fs::path& secret) { fs::create_symlink(secret, at); })},
      {"link to a private file, encoded", "photo.png", 300000,
       replace_by(
           [](const fs::path& at, const fs::path& secret) { fs::create_symlink(secret, at); })},
      {"fifo", "photo.png", 1000, replace_by([](const fs::path& at, const fs::path&) {
         ASSERT_EQ(::mkfifo(at.c_str(), 0600), 0);
       })},
      {"fifo, encoded", "photo.png", 300000, replace_by([](const fs::path& at, const fs::path&) {
         ASSERT_EQ(::mkfifo(at.c_str(), 0600), 0);
       })},
      {"socket", "photo.png", 1000,
       replace_by([](const fs::path& at, const fs::path&) { make_socket(at); })},
      {"folder", "photo.png", 1000,
       replace_by([](const fs::path& at, const fs::path&) { fs::create_directory(at); })},
      {"sub-folder swapped for a link", "sub/photo.png", 1000,
       [](const fs::path& album, const fs::path& secret) {
         // album/sub becomes a link to the hidden folder. A copy of the secret is put there as
         // photo.png, so album/sub/photo.png opens a regular file only by following the link.
         fs::remove_all(album / "sub");
         fs::create_directory_symlink(secret.parent_path(), album / "sub");
         fs::copy_file(secret, secret.parent_path() / "photo.png");
       }},
  };
  // Each case rebuilds the album and the output and removes the copy left by the sub-folder case,
  // so the cases do not affect each other.
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const fs::path album = folder_.path() / "album";
    const fs::path out = folder_.path() / "album_compressed";
    fs::remove_all(album);
    fs::remove_all(out);
    fs::remove(hidden_ / "photo.png");
    make_file(album / c.swapped, c.size);
    make_file(album / "other.png", 500);
    scan(album);
    c.swap(album, secret_);
    std::optional<OpenWatch> fifo_watch;
    // symlink_status does not follow links, so only the FIFO cases get a watch. It is set after
    // the swap, so only the job's opens count.
    if (fs::is_fifo(fs::symlink_status(album / c.swapped))) fifo_watch.emplace(album / c.swapped);

    const json summary = start();
    if (fifo_watch) EXPECT_FALSE(fifo_watch->saw_open()) << "the FIFO was opened";
    // Only the swapped source fails. other.png is still copied, and its 500 bytes appear unchanged
    // as other.jpg.
    EXPECT_EQ(summary["failed_files"], json::array({(album / c.swapped).native()}));
    expect_failed_line(album / c.swapped, "Not a regular file reached without links");
    EXPECT_EQ(summary["copied_files"], 1) << "the other file is still done";
    EXPECT_EQ(fs::file_size(out / "other.jpg"), 500u);
    EXPECT_FALSE(fs::exists(out / "photo.jpg"));
    EXPECT_FALSE(fs::exists(out / "sub" / "photo.jpg"));
    expect_no_secret_under(out);
  }
}

// Paths given to setup go a different way from scanned ones: a link named in the input list is
// followed, but a FIFO or socket fails with the shorter message.
TEST_F(SwappedPaths, OnTheFilesRoadALinkGivenIsFollowedButWhatIsNoLongerARegularFileFails) {
  const fs::path in = folder_.path() / "in";
  const fs::path out = folder_.path() / "out";
  make_file(in / "real.png", 700);
  fs::create_symlink(in / "real.png", in / "given-link.png");
  make_file(in / "fifo.png", 800);
  make_file(in / "socket.png", 900);
  // Setup sees three regular files or links. The FIFO and socket replace two of them only
  // afterwards.
  set_up({in / "given-link.png", in / "fifo.png", in / "socket.png"}, out);
  fs::remove(in / "fifo.png");
  ASSERT_EQ(::mkfifo((in / "fifo.png").c_str(), 0600), 0);
  fs::remove(in / "socket.png");
  make_socket(in / "socket.png");
  // The watch starts after mkfifo, so only an open made by the job can be seen.
  const OpenWatch fifo_watch(in / "fifo.png");

  const json summary = start();
  EXPECT_FALSE(fifo_watch.saw_open()) << "the FIFO was opened";
  EXPECT_EQ(summary["failed_files"],
            json::array({(in / "fifo.png").native(), (in / "socket.png").native()}));
  expect_failed_line(in / "fifo.png", "Not a regular file");
  expect_failed_line(in / "socket.png", "Not a regular file");
  EXPECT_EQ(summary["copied_files"], 1);
  // Only the followed link produces output, sized 700 bytes like real.png.
  EXPECT_EQ(names_in(out), std::set<std::string>{"given-link.jpg"});
  EXPECT_EQ(fs::file_size(out / "given-link.jpg"), 700u);
}

// The file grows from 1000 to 150000 bytes between the scan and the run. The summary reports the
// bytes actually copied, not the size the scan saw. The new size is still under 200 KB, so the
// file is still copied.
TEST_F(SwappedPaths, ACopyCountsTheBytesItCopied) {
  const fs::path album = folder_.path() / "album";
  make_file(album / "grows.png", 1000);
  scan(album);
  make_file(album / "grows.png", 150000);

  const json summary = start();
  EXPECT_EQ(summary["copied_files"], 1);
  EXPECT_EQ(summary["copied_files_size"], 150000);
  EXPECT_EQ(fs::file_size(folder_.path() / "album_compressed" / "grows.jpg"), 150000u);
}

TEST_F(SwappedPaths, AReferenceFileNamedLikeMediaMakesTheToolsReadNothingElse) {
  const fs::path secret_clip = hidden_ / "secret.ts";
  make_media({"-f", "lavfi", "-i", "testsrc=s=64x48:d=3", "-c:v", "libx264", secret_clip.native()});
  fs::permissions(secret_clip, fs::perms::owner_read | fs::perms::owner_write);
  const fs::path album = folder_.path() / "album";
  fs::create_directories(album);
  std::string comments;
  while (comments.size() < 505000) comments += "# holiday notes, nothing to see here\n";
  // holiday.mp4 is a playlist and the list files are concat lists. Each names the secret by
  // absolute path and by a relative name, padded so they are large enough.
  std::ofstream(album / "holiday.mp4") << "#EXTM3U\n#EXT-X-TARGETDURATION:3\n#EXTINF:3,\n"
                                       << secret_clip.native() << "\n#EXT-X-ENDLIST\n"
                                       << comments;
  std::ofstream(album / "list.mp4")
      << "ffconcat version 1.0\nfile " << secret_clip.native() << "\nfile secret.ts\n"
      << comments;
  std::ofstream(album / "list.jpg")
      << "ffconcat version 1.0\nfile " << secret_.native() << "\nfile secret.png\n"
      << comments;
  std::ofstream(album / "notes.mp4") << comments;
  std::ofstream(album / "notes.jpg") << comments;
  make_media({"-f", "lavfi", "-i", "testsrc=s=1280x960,noise=alls=30:allf=t", "-frames:v", "1",
              "-q:v", "3", (album / "real.jpg").native()});
  scan(album);

  const json summary = start();
  const std::set<std::string> failed = summary["failed_files"];
  std::set<std::string> expected;
  for (const char* name : {"holiday.mp4", "list.mp4", "list.jpg", "notes.mp4", "notes.jpg"}) {
    expected.insert((album / name).native());
  }
  // All five text files fail. The one real JPEG is the only output, so nothing named in the lists
  // was read into a result.
  EXPECT_EQ(failed, expected);
  EXPECT_EQ(summary["compressed_images"], 1);
  EXPECT_EQ(names_in(folder_.path() / "album_compressed"), std::set<std::string>{"real.jpg"});
}

TEST_F(SwappedPaths, ALinkWhereAnOutputFolderShouldBeTakesNothingOutside) {
  struct Case {
    std::string name;
    std::string linked;  // below the output folder's parent
    std::set<std::string> failed;
  };
  // In the first case both inputs would land through the link. In the second case only sub/b.png
  // would, so a.png is still copied.
  const Case cases[] = {
      {"the output folder", "trip_compressed", {"a.png", "sub/b.png"}},
      {"an output sub-folder", "trip_compressed/sub", {"sub/b.png"}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const fs::path trip = folder_.path() / "trip";
    const fs::path out = folder_.path() / "trip_compressed";
    const fs::path elsewhere = folder_.path() / "elsewhere";
    for (const auto& gone : {trip, out, elsewhere}) fs::remove_all(gone);
    fs::create_directories(elsewhere);
    make_file(trip / "a.png", 1000);
    make_file(trip / "sub" / "b.png", 2000);
    scan(trip);
    // The linked path's parent must exist first; for the sub-folder case that parent is the output
    // folder itself.
    fs::create_directories((folder_.path() / c.linked).parent_path());
    fs::create_directory_symlink(elsewhere, folder_.path() / c.linked);

    const json summary = start();
    // The summary still reports the plain output path, and the failure message names the link it
    // met.
    EXPECT_EQ(summary["compressed_folder"], out.native());
    std::set<std::string> expected;
    for (const auto& name : c.failed) expected.insert((trip / name).native());
    EXPECT_EQ(std::set<std::string>(summary["failed_files"]), expected);
    for (const auto& name : c.failed) {
      expect_failed_line(trip / name, "Not a folder reached without links: " +
                                          (folder_.path() / c.linked).native());
    }
    // Two inputs minus the failed ones: 0 copies in the first case and 1 in the second.
    EXPECT_EQ(summary["copied_files"], 2 - c.failed.size());
    EXPECT_TRUE(names_in(elsewhere).empty()) << "nothing lands through the link";
    // The job leaves the link where it is rather than removing or replacing it.
    EXPECT_TRUE(fs::is_symlink(folder_.path() / c.linked));
  }
}

// A second process replaces each draft with a link to the secret or with its own file. The job
// must fail every input, must not write through the link, and must leave only what the other
// process put there.
TEST_F(SwappedPaths, ADraftSwappedForALinkOrAnotherFileHasNoToolWriteThroughItAndNeverLands) {
  const fs::path trip = folder_.path() / "trip";
  fs::create_directories(trip);
  std::vector<fs::path> inputs;
  for (const std::string name : {"a", "b", "c", "d"}) {
    inputs.push_back(trip / (name + ".png"));
    make_media({"-f", "lavfi", "-i", "testsrc=s=640x480,noise=alls=40:allf=t", "-frames:v", "1",
                inputs.back().native()});
  }
  // Big enough to be encoded, not copied: a copy is written by the app itself.
  inputs.push_back(trip / "clip.mp4");
  // The small, high-quality noisy clip is there to produce a draft that the tool writes itself.
  make_media({"-f", "lavfi", "-i", "testsrc=s=320x240:d=1,noise=alls=40:allf=t", "-crf", "10",
              "-pix_fmt", "yuv420p", inputs.back().native()});
  const std::string secret_before = read_text(secret_);
  std::set<std::string> all;
  for (const auto& input : inputs) all.insert(input.native());

  // The first round links drafts to the secret; the second plants a plain file. Each round has its
  // own output folder.
  for (const auto& target : {std::optional<fs::path>(secret_), std::optional<fs::path>()}) {
    SCOPED_TRACE(target ? "a link" : "another file");
    const fs::path out = folder_.path() / (target ? "out-link" : "out-file");
    fs::create_directories(out);
    set_up(inputs, out);
    json summary;
    int swaps = 0;
    {
      // The swapper is destroyed at the end of this block, so its thread has stopped before swaps
      // is read and the folder is checked.
      DraftSwapper swapper(out, target);
      summary = start();
      swaps = swapper.swaps();
    }
    // At least one swap per input shows that every draft was replaced, or the failures below would
    // prove nothing.
    EXPECT_GE(swaps, static_cast<int>(inputs.size())) << "every draft was swapped";
    EXPECT_EQ(fs::file_size(secret_), secret_before.size());
    EXPECT_TRUE(read_text(secret_) == secret_before) << "the link's target is never written";
    // Every input fails, the encoded ones and the copied ones alike.
    EXPECT_EQ(std::set<std::string>(summary["failed_files"]), all);
    for (const auto& input : inputs) {
      EXPECT_NE(errors_.find("Failed to compress " + input.native() + ": "), std::string::npos)
          << errors_;
    }
    // What took a draft's place is the other program's: it stays, and nothing else is left.
    for (const auto& name : names_in(out)) {
      EXPECT_EQ(name.rfind(".pelquin-", 0), 0u) << name;
      if (target) {
        EXPECT_EQ(fs::read_symlink(out / name), *target) << name;
      } else {
        EXPECT_EQ(read_text(out / name), "planted") << name;
      }
    }
  }
}

}  // namespace
