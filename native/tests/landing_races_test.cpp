// Another program acts in the output folder at the very moments the landing of an output gives
// it a chance to: a saver saves its own file at the output's name (a safe save: a file written
// beforehand, renamed onto the name) the moment that name appears, and a swapper renames an entry
// of its own onto the draft's name the moment the draft is opened. No round may replace the
// saver's file, and none may land anything but the draft. Each file system runs the rounds in a
// folder of its own: the temporary folder's disk, and FAT32 and exFAT through FUSE, which have
// neither links nor a rename that refuses to replace.

#include <fcntl.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <sys/eventfd.h>
#include <sys/fanotify.h>
#include <sys/inotify.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <optional>
#include <string>
#include <thread>
#include <utility>

#include "commands/output_files.h"
#include "fuse_mounts.h"
#include "platform/open_files.h"
#include "tool_test_support.h"

namespace {

namespace fs = std::filesystem;
using testing_support::FuseFileSystem;
using testing_support::FuseMount;
using testing_support::names_in;
using testing_support::read_text;
using testing_support::TemporaryFolder;

// Enough rounds for each race to have been won many times by the other program before the
// landing closed it.
constexpr int ROUNDS = 400;

// Long enough to take a file system through FUSE several writes.
const std::string DRAFT_BYTES(300000, 'D');
const std::string SAVED_BYTES = "the saver's own file";
const std::string OUTSIDE_BYTES = "a file outside the output folder";
// The source's read and write bits, as the app gives them to an output.
constexpr unsigned OUTPUT_PERMISSIONS = 0644;

enum class Place { local_disk, fat32, exfat };

std::optional<FuseFileSystem> fuse_system(Place place) {
  if (place == Place::fat32) return FuseFileSystem::fat32;
  if (place == Place::exfat) return FuseFileSystem::exfat;
  return std::nullopt;
}

// Hands the events of one descriptor to `handle` in a thread of its own, each time some are
// ready, until finish(). The events are queued as the landing acts, so finish() hands over once
// more those that came before it, even when the thread had not read them yet; it never waits for
// one still to come.
class EventThread {
 public:
  EventThread(int events, std::function<void(int)> handle)
      : events_(events), stop_(::eventfd(0, EFD_CLOEXEC)), handle_(std::move(handle)) {
    if (events_ >= 0 && stop_ >= 0) thread_ = std::thread([this] { run(); });
  }
  EventThread(const EventThread&) = delete;
  EventThread& operator=(const EventThread&) = delete;
  ~EventThread() {
    finish();
    if (stop_ >= 0) ::close(stop_);
  }

  bool running() const { return thread_.joinable(); }

  // Also closes the descriptor, which lets go of whatever it still held.
  void finish() {
    if (thread_.joinable()) {
      const std::uint64_t one = 1;
      (void)!::write(stop_, &one, sizeof one);
      thread_.join();
    }
    if (events_ >= 0) ::close(std::exchange(events_, -1));
  }

 private:
  void run() {
    for (;;) {
      pollfd ready[2] = {{events_, POLLIN, 0}, {stop_, POLLIN, 0}};
      if (::poll(ready, 2, -1) < 0) continue;
      handle_(events_);
      if ((ready[1].revents & POLLIN) != 0) return;
    }
  }

  int events_;
  int stop_;
  std::function<void(int)> handle_;
  std::thread thread_;
};

// Acts once, the moment an inotify event of `mask` names `name` in the folder.
class ActOnName {
 public:
  ActOnName(const fs::path& folder, std::uint32_t mask, std::string name, std::function<void()> act)
      : events_(watch(folder, mask),
                [this, name = std::move(name), act = std::move(act)](int notify) {
                  alignas(inotify_event) char buffer[64 * 1024];
                  for (ssize_t got; (got = ::read(notify, buffer, sizeof buffer)) > 0;) {
                    for (char* at = buffer; at < buffer + got;) {
                      const auto* event = reinterpret_cast<const inotify_event*>(at);
                      if (!acted_ && event->len > 0 && name == event->name) {
                        act();
                        acted_ = true;
                      }
                      at += sizeof(inotify_event) + event->len;
                    }
                  }
                }) {}

  bool watching() const { return events_.running(); }
  // Whether it acted.
  bool finish() {
    events_.finish();
    return acted_;
  }

 private:
  static int watch(const fs::path& folder, std::uint32_t mask) {
    const int notify = ::inotify_init1(IN_CLOEXEC | IN_NONBLOCK);
    if (notify >= 0 && ::inotify_add_watch(notify, folder.c_str(), mask) < 0) {
      ::close(notify);
      return -1;
    }
    return notify;
  }

  bool acted_ = false;
  EventThread events_;
};

// Holds each open of a file in the folder until it has answered it, and acts once, while the
// open of the file `target` is held: the opener then goes on with a descriptor of that file
// whatever its name holds. Needs CAP_SYS_ADMIN.
class ActOnOpen {
 public:
  ActOnOpen(const fs::path& folder, const platform::OpenFileFacts& target,
            std::function<void()> act)
      : events_(watch(folder), [this, target, act = std::move(act)](int notify) {
          alignas(fanotify_event_metadata) char buffer[4096];
          for (ssize_t got; (got = ::read(notify, buffer, sizeof buffer)) > 0;) {
            auto* event = reinterpret_cast<fanotify_event_metadata*>(buffer);
            for (; FAN_EVENT_OK(event, got); event = FAN_EVENT_NEXT(event, got)) {
              if (event->fd < 0) continue;
              platform::OpenFile opened(event->fd);
              auto facts = platform::facts_of(opened);
              if (!acted_ && facts && platform::same_file(facts.value(), target)) {
                act();
                acted_ = true;
              }
              const fanotify_response allow{event->fd, FAN_ALLOW};
              (void)!::write(notify, &allow, sizeof allow);
            }
          }
        }) {}

  // Why such a watch cannot be made here, or nothing.
  static std::optional<std::string> unavailable(const fs::path& folder) {
    const int notify = watch(folder);
    if (notify < 0) return "no fanotify open permission events here (they need CAP_SYS_ADMIN)";
    ::close(notify);
    return std::nullopt;
  }

  bool watching() const { return events_.running(); }
  // Whether it acted.
  bool finish() {
    events_.finish();
    return acted_;
  }

 private:
  static int watch(const fs::path& folder) {
    const int notify =
        ::fanotify_init(FAN_CLASS_CONTENT | FAN_CLOEXEC | FAN_NONBLOCK, O_RDONLY | O_CLOEXEC);
    if (notify >= 0 && ::fanotify_mark(notify, FAN_MARK_ADD, FAN_OPEN_PERM | FAN_EVENT_ON_CHILD,
                                       AT_FDCWD, folder.c_str()) != 0) {
      ::close(notify);
      return -1;
    }
    return notify;
  }

  bool acted_ = false;
  EventThread events_;
};

class LandingRaces : public ::testing::TestWithParam<Place> {
 protected:
  void SetUp() override {
    if (auto system = fuse_system(GetParam())) {
      if (auto why = FuseMount::unavailable(*system)) {
        GTEST_SKIP() << testing_support::fuse_name(*system) << ": " << *why;
      }
      mount_.emplace(*system, folder_.path() / "fs");
      ASSERT_TRUE(mount_->mounted()) << mount_->errors();
    }
    fs::create_directories(root());
    std::ofstream(outside()) << OUTSIDE_BYTES;
  }

  fs::path root() const { return mount_ ? mount_->root() : folder_.path() / "disk"; }
  fs::path outside() const { return folder_.path() / "outside.jpg"; }

  TemporaryFolder folder_;
  std::optional<FuseMount> mount_;
};

// A fresh folder for one round, holding a draft of DRAFT_BYTES for "photo.jpg", written through
// the draft's own descriptor; removed with the round, so that the file system never fills.
struct Round {
  Round(const fs::path& root, int round)
      : folder(root / ("round-" + std::to_string(round))),
        output_path((folder / "photo.jpg").native()) {
    fs::create_directories(folder);
    auto created =
        commands::OutputDraft::create(platform::open_folder(folder).value(), output_path);
    EXPECT_TRUE(created);
    draft.emplace(std::move(created).value());
    EXPECT_EQ(::write(draft->file().fd(), DRAFT_BYTES.data(), DRAFT_BYTES.size()),
              static_cast<ssize_t>(DRAFT_BYTES.size()));
    for (const auto& name : names_in(folder)) draft_name = name;
  }
  Round(const Round&) = delete;
  Round& operator=(const Round&) = delete;
  ~Round() {
    draft.reset();
    std::error_code ignored;
    fs::remove_all(folder, ignored);
  }

  fs::path folder;
  std::string output_path;
  std::optional<commands::OutputDraft> draft;
  std::string draft_name;
};

bool takes_symbolic_links(const fs::path& folder) {
  std::error_code refused;
  fs::create_symlink("anything", folder / "link-probe", refused);
  if (refused) return false;
  fs::remove(folder / "link-probe");
  return true;
}

TEST_P(LandingRaces, AFileSavedAtTheOutputsNameTheMomentItAppearsIsNeverReplaced) {
  int replaced = 0, lost = 0;
  for (int round = 0; round < ROUNDS; ++round) {
    Round current(root(), round);
    std::ofstream(current.folder / ".saver-temporary") << SAVED_BYTES;
    const platform::OpenFile folder = std::move(platform::open_folder(current.folder)).value();
    ActOnName saver(current.folder, IN_CREATE | IN_MOVED_TO, "photo.jpg", [&folder] {
      (void)::renameat(folder.fd(), ".saver-temporary", folder.fd(), "photo.jpg");
    });
    ASSERT_TRUE(saver.watching());

    auto landed = current.draft->land(OUTPUT_PERMISSIONS, current.output_path);
    ASSERT_TRUE(saver.finish()) << "the output's name never appeared";

    if (read_text(current.folder / "photo.jpg") != SAVED_BYTES) ++replaced;
    // An output that the saver replaced at once fails, and its source is counted among the
    // failed; one it took the name from lands beside.
    if (landed && landed.value().path != current.output_path &&
        read_text(landed.value().path) != DRAFT_BYTES) {
      ++lost;
    }
  }
  EXPECT_EQ(replaced, 0) << "rounds of " << ROUNDS << " that replaced the saver's file";
  EXPECT_EQ(lost, 0) << "rounds of " << ROUNDS << " whose output landed without its bytes";
}

TEST_P(LandingRaces, AnEntrySwappedInAtTheDraftsNameWhileTheDraftIsOpenedNeverLands) {
  if (auto why = ActOnOpen::unavailable(root())) GTEST_SKIP() << *why;
  const bool links = takes_symbolic_links(root());
  int landed_over = 0;
  for (int round = 0; round < ROUNDS; ++round) {
    Round current(root(), round);
    // A link to a file outside the folder where the file system takes one, else a file.
    const fs::path intruder = current.folder / ".swapper";
    if (links) {
      fs::create_symlink(outside(), intruder);
    } else {
      std::ofstream(intruder) << OUTSIDE_BYTES;
    }
    const platform::OpenFile folder = std::move(platform::open_folder(current.folder)).value();
    const std::string draft_name = current.draft_name;
    ActOnOpen swapper(current.folder, platform::facts_of(current.draft->file()).value(),
                      [&folder, draft_name] {
                        (void)::renameat(folder.fd(), ".swapper", folder.fd(), draft_name.c_str());
                      });
    ASSERT_TRUE(swapper.watching());

    auto landed = current.draft->land(OUTPUT_PERMISSIONS, current.output_path);
    swapper.finish();

    // A draft whose only name went may fail to land instead; what lands is the draft.
    if (!landed) continue;
    struct stat facts;
    ASSERT_EQ(::lstat(landed.value().path.c_str(), &facts), 0);
    if (!S_ISREG(facts.st_mode) || read_text(landed.value().path) != DRAFT_BYTES) ++landed_over;
  }
  EXPECT_EQ(landed_over, 0) << "rounds of " << ROUNDS << " that landed the swapped-in entry";
  EXPECT_EQ(read_text(outside()), OUTSIDE_BYTES);
}

INSTANTIATE_TEST_SUITE_P(FileSystems, LandingRaces,
                         ::testing::Values(Place::local_disk, Place::fat32, Place::exfat),
                         [](const auto& info) {
                           switch (info.param) {
                             case Place::local_disk:
                               return std::string("LocalDisk");
                             case Place::fat32:
                               return std::string("Fat32");
                             case Place::exfat:
                               return std::string("Exfat");
                           }
                           return std::string();
                         });

}  // namespace
