/*
 * Tests what keeps the duration tools from reading files other than the one they are given.
 * commands::self_contained_video runs on real clips of every supported container, and on
 * hand-built box trees, playlists and manifests. mediainfo is then wrapped in a script that runs
 * it under strace, so the paths it opens can be compared between handing it a descriptor and
 * handing it a name. Finally the files set-up and the folder scan run on a FIFO, a playlist that
 * names it and a very deeply nested movie, and both must return in time.
 */
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <algorithm>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <optional>
#include <sstream>
#include <stdexcept>
#include <string>
#include <tuple>
#include <utility>
#include <vector>

#include "command_calls.h"
#include "commands/files_setup.h"
#include "commands/folder_scan.h"
#include "commands/job_state.h"
#include "commands/media_duration.h"
#include "commands/number_text.h"
#include "commands/video_container.h"
#include "platform/open_files.h"
#include "tool_test_support.h"

namespace {

namespace fs = std::filesystem;
using testing_support::make_media;
using testing_support::read_text;
using testing_support::real_tool;
using testing_support::real_tools_window;
using testing_support::StandInTools;
using testing_support::TemporaryFolder;

// Big-endian, the way box sizes are stored: 0x00000108 becomes the bytes 00 00 01 08.
std::string be32(std::uint32_t value) {
  return {static_cast<char>(value >> 24), static_cast<char>(value >> 16),
          static_cast<char>(value >> 8), static_cast<char>(value)};
}

// The size counts the 8-byte header itself, so box("moov", "") is 8 bytes that declare a size of
// 8.
std::string box(const std::string& type, const std::string& body) {
  return be32(static_cast<std::uint32_t>(body.size() + 8)) + type + body;
}

// A QuickTime movie whose one track's data reference is this entry.
std::string movie_referencing(const std::string& entry) {
  // The dref body holds version and flags (0) and an entry count of 1, followed by the single
  // entry. The ftyp gives the QuickTime brand, minor version 0x200 and one compatible brand.
  const std::string dref = box("dref", be32(0) + be32(1) + entry);
  return box("ftyp", "qt  " + be32(0x200) + "qt  ") +
         box("moov", box("trak", box("mdia", box("minf", box("dinf", dref)))));
}

// A data reference entry: its flags (1: the data is in this file), then a location.
std::string entry(const std::string& type, std::uint32_t flags, const std::string& location) {
  // The location follows the flags directly. An empty location, with flag 1 set, is the only case
  // in the tests that passes.
  return box(type, be32(flags) + location);
}

// An MP4 whose movie box holds `depth` track boxes, each inside the one before.
std::string nested_tracks(std::size_t depth) {
  // Only headers are written, and each box's size covers itself and every box inside it. For depth
  // 2, the moov declares 24, the outer trak 16 and the inner trak 8, and there are no payload
  // bytes.
  std::string movie = be32(static_cast<std::uint32_t>(8 * depth + 8)) + "moov";
  movie.reserve(8 * depth + 8);
  for (std::size_t left = depth; left > 0; --left) {
    movie += be32(static_cast<std::uint32_t>(8 * left)) + "trak";
  }
  return box("ftyp", "isom" + be32(0x200) + "isom") + movie;
}

std::string playlist_naming(const fs::path& target) {
  // A minimal HLS playlist with a single three-second segment whose URI is the target's path.
  return "#EXTM3U\n#EXT-X-TARGETDURATION:3\n#EXTINF:3,\n" + target.native() + "\n#EXT-X-ENDLIST\n";
}

// The real videos of every supported container, a second long, in a folder, as phones, cameras
// and editors write them: the phone's movie box at the end, the camera's at the start.
struct RealVideos {
  // Each clip is one second of a 96x64 test pattern with a sine tone. The options for each kind
  // choose the codec and the muxer, and +faststart moves the camera clip's movie box to the front.
  RealVideos() {
    const List clip = {"-f", "lavfi", "-i", "testsrc=s=96x64:d=1", "-f", "lavfi", "-i", "sine=d=1"};
    const std::tuple<std::string, commands::VideoContainer, List> kinds[] = {
        {"phone.mp4", Kind::quicktime, {"-c:v", "libx264", "-c:a", "aac"}},
        {"camera.mov",
         Kind::quicktime,
         {"-c:v", "libx264", "-c:a", "aac", "-movflags", "+faststart"}},
        {"old.avi", Kind::avi, {}},
        {"program.mpg", Kind::mpeg_program, {}},
        {"elementary.m2v", Kind::mpeg_video, {"-an", "-c:v", "mpeg2video", "-f", "mpeg2video"}},
        {"camcorder.ts", Kind::transport_stream, {"-f", "mpegts"}},
        {"disc.m2ts", Kind::bdav, {"-f", "mpegts", "-mpegts_m2ts_mode", "1"}},
        {"a.mkv", Kind::matroska, {}},
        {"a.webm", Kind::matroska, {"-c:v", "libvpx", "-c:a", "libopus"}},
    };
    for (const auto& [name, container, options] : kinds) {
      List making = clip;
      making.insert(making.end(), options.begin(), options.end());
      making.push_back((folder.path() / name).native());
      make_media(making);
      // The container that self_contained_video is expected to report is stored next to each name.
      videos.push_back({name, container});
    }
  }
  using List = std::vector<std::string>;
  using Kind = commands::VideoContainer;
  TemporaryFolder folder;
  std::vector<std::pair<std::string, Kind>> videos;
};

// Returns nullopt both when the file cannot be opened and when self_contained_video refuses it, so
// callers cannot tell these two cases apart.
std::optional<commands::VideoContainer> container_of(const fs::path& path) {
  auto opened = platform::open_for_reading(path);
  if (!opened) return std::nullopt;
  return commands::self_contained_video(opened.value().fd());
}

bool self_contained(const fs::path& path) { return container_of(path).has_value(); }

TEST(VideoContainer, OnlySupportedContainersThatNameNoOtherFilePass) {
  RealVideos videos;
  for (const auto& [name, container] : videos.videos) {
    EXPECT_EQ(container_of(videos.folder.path() / name), container) << name;
  }
  const fs::path clip = videos.folder.path() / "phone.mp4";
  struct Case {
    std::string what, bytes;
    bool passes;
  };
  // The cases are a local reference flagged as self-contained, and references to other files by
  // URL, by alias and through a reference movie. They also cover a moov whose size runs past the
  // end of the file, nesting exactly at the limit, one past it and far past it, and text formats
  // that name other files.
  const Case cases[] = {
      {"a self-contained reference", movie_referencing(entry("url ", 1, "")), true},
      {"an external url", movie_referencing(entry("url ", 0, "file://" + clip.native())), false},
      {"an external alias", movie_referencing(entry("alis", 0, clip.native())), false},
      {"a reference movie",
       box("ftyp", "qt  " + be32(0x200) + "qt  ") +
           box("moov", box("rmra", box("rmda", box("rdrf", be32(0) + "url " + clip.native())))),
       false},
      {"a movie box cut short", box("ftyp", "isom") + be32(4000) + "moov" + be32(12), false},
      {"boxes nested as deep as allowed", nested_tracks(commands::MOVIE_NESTING_LIMIT), true},
      {"boxes nested deeper", nested_tracks(commands::MOVIE_NESTING_LIMIT + 1), false},
      {"boxes nested 100,000 deep", nested_tracks(100'000), false},
      {"an HLS playlist", playlist_naming(clip), false},
      {"a DASH manifest", "<?xml version=\"1.0\"?><MPD><BaseURL>" + clip.native() + "</BaseURL>",
       false},
      {"a list of files", "file '" + clip.native() + "'\n", false},
      {"empty", "", false},
  };
  TemporaryFolder folder;
  // Every case writes to the same path, and trunc makes sure no bytes from an earlier, longer case
  // remain.
  for (const auto& c : cases) {
    const auto path = folder.path() / "video.mov";
    std::ofstream(path, std::ios::binary | std::ios::trunc) << c.bytes;
    EXPECT_EQ(self_contained(path), c.passes) << c.what;
  }
}

// The paths that a traced tool opened, as strace wrote them.
std::vector<std::string> opened_paths(const fs::path& trace) {
  // strace writes the path as the first quoted argument of each open line, and lines without a
  // quote are skipped. If the closing quote is missing, find returns npos and substr takes the
  // rest of the line.
  std::vector<std::string> paths;
  std::istringstream lines(read_text(trace));
  for (std::string line; std::getline(lines, line);) {
    const auto quote = line.find('"');
    if (line.find("open") == std::string::npos || quote == std::string::npos) continue;
    paths.push_back(line.substr(quote + 1, line.find('"', quote + 1) - quote - 1));
  }
  return paths;
}

bool is_system_path(const std::string& path) {
  for (const char* prefix : {"/usr/", "/lib", "/etc/"}) {
    // rfind at position 0 can only match at the start, so this is a starts-with test.
    if (path.rfind(prefix, 0) == 0) return true;
  }
  return false;
}

// The real mediainfo behind a stand-in that traces what it opens.
struct TracedMediainfo {
  TracedMediainfo() {
    // -f follows child processes and -qq suppresses attach and exit notices. The trace is written
    // next to the script as mediainfo.exe.trace, which is the path the trace member holds.
    tools.write("mediainfo.exe",
                "exec strace -f -qq -e trace=open,openat,openat2 -o \"$0.trace\" " +
                    real_tool("mediainfo.exe").native() + " \"$@\"\n");
  }

  // The duration the app reads.
  std::optional<double> duration(const fs::path& media) {
    // Deleting the old trace first means any trace found afterwards comes from this call. Finding
    // no trace at all means mediainfo never started.
    fs::remove(trace);
    return commands::get_media_duration(tools.window(), media, {});
  }

  // What mediainfo prints when it is handed the name.
  std::string by_name(const fs::path& media) {
    fs::remove(trace);
    platform::SpawnOptions run;
    // Runs the wrapped tool directly with the path as an argument, without going through the app,
    // to see what mediainfo does when given a name. A failed run gives the empty string.
    run.program = tools.resources() / "mediainfo.exe";
    run.arguments = {"--Output=General;%Duration%", media.native()};
    auto output = platform::run_to_end(std::move(run));
    return output ? output.value().standard_output : "";
  }

  // The paths mediainfo opened in the last run.
  std::vector<std::string> opened() const { return opened_paths(trace); }

  StandInTools tools;
  // tools is declared first, so it is initialised before this line asks it for resources().
  const fs::path trace = tools.resources() / "mediainfo.exe.trace";
};

TEST(DurationSources, MediainfoOpensNothingButTheFileItIsHanded) {
  RealVideos videos;
  TemporaryFolder folder;
  const fs::path fifo = folder.path() / "fifo.mp4";
  ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
  const fs::path clip = videos.folder.path() / "phone.mp4";
  // Each refused file names either the real clip or the FIFO. Opening a FIFO for reading blocks
  // until a writer appears, so any attempt to read through one would hang.
  const std::pair<std::string, std::string> refused[] = {
      {"clip-playlist.mp4", playlist_naming(clip)},
      {"fifo-playlist.mp4", playlist_naming(fifo)},
      {"reference.mov", movie_referencing(entry("url ", 0, "file://" + fifo.native()))},
  };
  for (const auto& [name, bytes] : refused) std::ofstream(folder.path() / name) << bytes;

  TracedMediainfo mediainfo;
  for (const auto& [name, container] : videos.videos) {
    SCOPED_TRACE(name);
    auto seconds = mediainfo.duration(videos.folder.path() / name);
    ASSERT_TRUE(seconds);
    EXPECT_NEAR(*seconds, 1.0, 0.2);
    const auto paths = mediainfo.opened();
    EXPECT_FALSE(paths.empty());
    for (const auto& path : paths) {
      // Only library and configuration paths and /proc/self/fd/ entries are allowed. This means
      // the clip reached mediainfo as a descriptor and never by name.
      EXPECT_TRUE(is_system_path(path) || path.rfind("/proc/self/fd/", 0) == 0) << path;
    }
  }
  for (const auto& [name, bytes] : refused) {
    // returned_in_time wraps the call, so a call that blocks shows up as a test failure instead of
    // stalling the run.
    auto seconds =
        testing_support::returned_in_time([&] { return mediainfo.duration(folder.path() / name); },
                                          mediainfo.tools.resources() / "none.pid");
    EXPECT_EQ(seconds, std::nullopt) << name;
    // The absence of a trace file shows the refused file was never passed to mediainfo.
    EXPECT_FALSE(fs::exists(mediainfo.trace)) << name;
  }
}

// Handed a descriptor, mediainfo has no extension to go by: told the container, it reads the file
// as it does by name, to the same duration, and opens it no more often (without it, it tries
// some two dozen formats, each opening the file anew, several reading it to its end).
TEST(DurationSources, MediainfoReadsEachContainerAsByName) {
  RealVideos videos;
  TracedMediainfo mediainfo;
  auto count = [](const std::vector<std::string>& paths, auto opens) {
    return std::count_if(paths.begin(), paths.end(), opens);
  };
  for (const auto& [name, container] : videos.videos) {
    SCOPED_TRACE(name);
    const fs::path media = videos.folder.path() / name;
    const auto printed =
        commands::parse_number(commands::trim_white_space(mediainfo.by_name(media)));
    ASSERT_TRUE(printed);
    const auto by_name = count(mediainfo.opened(), [&](const auto& path) { return path == media; });
    EXPECT_GE(by_name, 1);

    const auto seconds = mediainfo.duration(media);
    ASSERT_TRUE(seconds);
    EXPECT_DOUBLE_EQ(*seconds, *printed / 1000.0);
    // Opens through a descriptor path are this run's equivalent of opening the file by name.
    const auto handed = count(mediainfo.opened(), [](const std::string& path) {
      return path.rfind("/proc/self/fd/", 0) == 0;
    });
    EXPECT_LE(handed, by_name);
  }
}

// What the set-up and the scan make of a playlist naming a FIFO, a FIFO, a movie of boxes nested
// 100,000 deep, and a real clip.
class UnreadableVideos : public ::testing::Test {
 protected:
  UnreadableVideos() {
    // The pending job and the settings are process-wide, so they are reset both when the fixture
    // is built and when it is destroyed.
    testing_support::reset_process_state();
    fs::create_directories(trip_);
    // Throwing from the constructor stops the test before it runs if a FIFO cannot be made here.
    if (::mkfifo((trip_ / "pipe.mp4").c_str(), 0600) != 0) throw std::runtime_error("no FIFO");
    std::ofstream(trip_ / "video.mp4") << playlist_naming(trip_ / "pipe.mp4");
    std::ofstream(trip_ / "deep.mp4") << nested_tracks(100'000);
    // A low byte rate: only copied.
    make_media({"-f", "lavfi", "-i", "color=s=32x32:d=2", "-c:v", "libx264",
                (trip_ / "clip.mkv").native()});
  }
  ~UnreadableVideos() override { testing_support::reset_process_state(); }

  TemporaryFolder folder_;
  // Declared after folder_, so it is initialised from a folder that already exists.
  const fs::path trip_ = folder_.path() / "Trip";
};

TEST_F(UnreadableVideos, TheSetUpAnswersAndCompressesWhatItCannotMeasure) {
  const std::vector<std::string> paths = {
      (trip_ / "video.mp4").native(), (trip_ / "pipe.mp4").native(), (trip_ / "deep.mp4").native(),
      (trip_ / "clip.mkv").native()};
  auto done = testing_support::returned_in_time(
      [&] {
        return commands::setup_files_job(real_tools_window(), (folder_.path() / "out").native(),
                                         paths, commands::default_compression_settings());
      },
      folder_.path() / "none.pid");
  ASSERT_TRUE(done);
  const auto job = commands::pending_job().copy();
  ASSERT_TRUE(job);
  // Four paths go in and three come out. The bare FIFO is dropped, while the playlist and the deep
  // movie stay as videos to compress. Using i * 2 maps file 0 to paths[0] and file 1 to paths[2].
  ASSERT_EQ(job->files.size(), 3u);
  for (std::size_t i : {0u, 1u}) {
    EXPECT_EQ(job->files[i].input_path, paths[i * 2]);
    EXPECT_TRUE(job->files[i].is_video);
    EXPECT_FALSE(job->files[i].copy_only);
  }
  EXPECT_EQ(job->files[2].input_path, paths[3]);
  EXPECT_TRUE(job->files[2].copy_only);
}

TEST_F(UnreadableVideos, TheScanAnswersAndCompressesWhatItCannotMeasure) {
  // The scan's console output is captured and then thrown away.
  testing::internal::CaptureStdout();
  auto scanned = testing_support::returned_in_time(
      [&] { return commands::scan_folder_job(real_tools_window(), trip_.native()); },
      folder_.path() / "none.pid");
  testing::internal::GetCapturedStdout();
  ASSERT_TRUE(scanned);
  EXPECT_EQ(scanned.value().video_count, 2u);
  EXPECT_EQ(scanned.value().compressed_video_count, 1u);
}

}  // namespace
