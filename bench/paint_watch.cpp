// Starts a program and watches its window on the X display: when the window appears, every
// change of its picture, and at the end the memory of the program's processes. Then it ends
// the program.
//   paint_watch [--frames DIR] WATCH_MS PROGRAM [ARGS...]
// prints, times in milliseconds since the program was started:
//   pid PID
//   window T WIDTHxHEIGHT
//   frame T HASH CORNER OTHERS  one per new picture: its top-left colour (RRGGBB) and the
//                               number of pixels of another colour
//   process PID NAME RSS_KB     the program and its descendants, WATCH_MS after the start
//   gone T                      when the program ended by itself
// With --frames, each new picture is also kept in DIR as HASH.ppm.

#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <X11/extensions/XShm.h>
#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/ipc.h>
#include <sys/shm.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <optional>
#include <sstream>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

extern char** environ;

namespace {

using Clock = std::chrono::steady_clock;

Clock::time_point started;
bool x_failed = false;  // since the watch of the window began

double elapsed_ms() {
  return std::chrono::duration<double, std::milli>(Clock::now() - started).count();
}

int note_x_error(Display*, XErrorEvent*) {
  x_failed = true;
  return 0;
}

// Whether the program has ended; reaps it.
bool has_ended(pid_t pid) {
  int status = 0;
  return waitpid(pid, &status, WNOHANG) == pid;
}

std::optional<long> window_pid(Display* display, Window window) {
  static const Atom PID_ATOM = XInternAtom(display, "_NET_WM_PID", False);
  Atom type = None;
  int format = 0;
  unsigned long count = 0;
  unsigned long rest = 0;
  unsigned char* data = nullptr;
  if (XGetWindowProperty(display, window, PID_ATOM, 0, 1, False, XA_CARDINAL, &type, &format,
                         &count, &rest, &data) != Success)
    return std::nullopt;
  std::optional<long> pid;
  if (data && format == 32 && count == 1) pid = *reinterpret_cast<long*>(data);
  if (data) XFree(data);
  return pid;
}

// The program's largest shown top-level window.
std::optional<Window> shown_window(Display* display, pid_t pid) {
  Window root_return = 0;
  Window parent = 0;
  Window* children = nullptr;
  unsigned count = 0;
  if (!XQueryTree(display, DefaultRootWindow(display), &root_return, &parent, &children, &count))
    return std::nullopt;
  std::optional<Window> found;
  long best_area = 0;
  for (unsigned i = 0; i < count; ++i) {
    XWindowAttributes attributes;
    if (!XGetWindowAttributes(display, children[i], &attributes)) continue;
    if (attributes.map_state != IsViewable || window_pid(display, children[i]) != pid) continue;
    long area = long{attributes.width} * attributes.height;
    if (area > best_area) {
      best_area = area;
      found = children[i];
    }
  }
  if (children) XFree(children);
  return found;
}

// A shared-memory picture of a window, taken again on each `take`.
class Snapshot {
 public:
  Snapshot(Display* display, Window window, const XWindowAttributes& attributes)
      : display_(display), window_(window), width_(attributes.width), height_(attributes.height) {
    image_ = XShmCreateImage(display, attributes.visual, attributes.depth, ZPixmap, nullptr,
                             &segment_, width_, height_);
    segment_.shmid =
        shmget(IPC_PRIVATE, std::size_t(image_->bytes_per_line) * height_, IPC_CREAT | 0600);
    segment_.shmaddr = image_->data = static_cast<char*>(shmat(segment_.shmid, nullptr, 0));
    segment_.readOnly = False;
    XShmAttach(display, &segment_);
    XSync(display, False);
    shmctl(segment_.shmid, IPC_RMID, nullptr);
  }
  ~Snapshot() {
    XShmDetach(display_, &segment_);
    XDestroyImage(image_);
    shmdt(segment_.shmaddr);
  }
  Snapshot(const Snapshot&) = delete;
  Snapshot& operator=(const Snapshot&) = delete;

  int width() const { return width_; }
  int height() const { return height_; }
  bool take() { return XShmGetImage(display_, window_, image_, 0, 0, AllPlanes) && !x_failed; }

  struct Digest {
    std::uint64_t hash;  // FNV-1a over the colours
    std::uint32_t corner;
    long others;  // pixels not of the corner's colour
  };

  Digest digest() const {
    std::uint64_t hash = 14695981039346656037ull;
    long others = 0;
    const std::uint32_t corner = pixel(0, 0);
    for (int y = 0; y < height_; ++y) {
      for (int x = 0; x < width_; ++x) {
        std::uint32_t colour = pixel(x, y);
        hash = (hash ^ colour) * 1099511628211ull;
        others += colour != corner;
      }
    }
    return {hash, corner, others};
  }

  void save(const std::filesystem::path& file) const {
    std::ofstream out(file, std::ios::binary);
    out << "P6\n" << width_ << " " << height_ << "\n255\n";
    for (int y = 0; y < height_; ++y) {
      for (int x = 0; x < width_; ++x) {
        std::uint32_t colour = pixel(x, y);
        const char rgb[] = {char(colour >> 16), char(colour >> 8), char(colour)};
        out.write(rgb, sizeof rgb);
      }
    }
  }

 private:
  std::uint32_t pixel(int x, int y) const {
    const char* row = image_->data + std::size_t(y) * image_->bytes_per_line;
    return reinterpret_cast<const std::uint32_t*>(row)[x] & 0xFFFFFFu;
  }

  Display* display_;
  Window window_;
  int width_;
  int height_;
  XImage* image_ = nullptr;
  XShmSegmentInfo segment_{};
};

// Notes every new picture of the window until the time is up or the window goes.
void watch_frames(Display* display, Window window, pid_t pid, double until_ms,
                  const std::optional<std::filesystem::path>& frames) {
  std::optional<Snapshot> snapshot;
  std::uint64_t last = 0;
  XSync(display, False);
  x_failed = false;  // errors about other windows, met while looking for this one
  while (elapsed_ms() < until_ms && !has_ended(pid)) {
    XWindowAttributes attributes;
    if (!XGetWindowAttributes(display, window, &attributes) || x_failed) return;
    if (!snapshot || snapshot->width() != attributes.width ||
        snapshot->height() != attributes.height) {
      snapshot.emplace(display, window, attributes);
      last = 0;
    }
    if (!snapshot->take()) return;
    double at = elapsed_ms();
    auto frame = snapshot->digest();
    if (frame.hash != last) {
      std::printf("frame %.1f %016llx %06x %ld\n", at, static_cast<unsigned long long>(frame.hash),
                  frame.corner, frame.others);
      std::fflush(stdout);
      last = frame.hash;
      if (frames) {
        char name[32];
        std::snprintf(name, sizeof name, "%016llx.ppm",
                      static_cast<unsigned long long>(frame.hash));
        snapshot->save(*frames / name);
      }
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(4));
  }
}

std::optional<pid_t> parent_of(const std::filesystem::path& stat_file) {
  std::ifstream file(stat_file);
  std::string text((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
  auto name_end = text.rfind(')');
  if (name_end == std::string::npos) return std::nullopt;
  std::istringstream rest(text.substr(name_end + 2));
  std::string state;
  pid_t parent = 0;
  if (!(rest >> state >> parent)) return std::nullopt;
  return parent;
}

// The process and all its descendants, by the parent links in /proc.
std::vector<pid_t> process_tree(pid_t root) {
  std::multimap<pid_t, pid_t> children;
  std::error_code error;
  for (const auto& entry : std::filesystem::directory_iterator("/proc", error)) {
    const std::string name = entry.path().filename();
    if (name.find_first_not_of("0123456789") != std::string::npos) continue;
    if (auto parent = parent_of(entry.path() / "stat")) children.emplace(*parent, std::stoi(name));
  }
  std::vector<pid_t> tree{root};
  for (std::size_t i = 0; i < tree.size(); ++i) {
    auto [first, last] = children.equal_range(tree[i]);
    for (auto child = first; child != last; ++child) tree.push_back(child->second);
  }
  return tree;
}

std::string status_field(pid_t pid, const std::string& field) {
  std::ifstream file("/proc/" + std::to_string(pid) + "/status");
  std::string line;
  while (std::getline(file, line)) {
    if (line.rfind(field + ":", 0) == 0) {
      auto value = line.substr(field.size() + 1);
      return value.substr(value.find_first_not_of(" \t"));
    }
  }
  return "";
}

void print_memory(const std::vector<pid_t>& tree) {
  for (pid_t pid : tree) {
    std::string rss = status_field(pid, "VmRSS");  // "123456 kB"; none for a zombie
    std::printf("process %d %s %ld\n", pid, status_field(pid, "Name").c_str(),
                rss.empty() ? 0L : std::strtol(rss.c_str(), nullptr, 10));
  }
  std::fflush(stdout);
}

bool alive(pid_t pid) { return kill(pid, 0) == 0; }

// Ends the program, then whatever of its process tree outlives it.
void end_program(pid_t pid, const std::vector<pid_t>& tree) {
  kill(pid, SIGTERM);
  for (int i = 0; i < 500 && !has_ended(pid); ++i)
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  if (alive(pid)) {
    kill(pid, SIGKILL);
    waitpid(pid, nullptr, 0);
  }
  for (pid_t descendant : tree) {
    for (int i = 0; i < 300 && descendant != pid && alive(descendant); ++i)
      std::this_thread::sleep_for(std::chrono::milliseconds(10));
    if (descendant != pid && alive(descendant)) kill(descendant, SIGKILL);
  }
}

// An X server that resets once its last client has left refuses or drops the clients that come
// meanwhile, for as long as the reset takes: the connection is tried again for a while.
Display* open_display() {
  for (int attempt = 0; attempt < 200; ++attempt) {
    if (Display* display = XOpenDisplay(nullptr)) return display;
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
  }
  return nullptr;
}

}  // namespace

int main(int argc, char** argv) {
  std::optional<std::filesystem::path> frames;
  if (argc > 2 && std::string_view(argv[1]) == "--frames") {
    frames = argv[2];
    argv += 2;
    argc -= 2;
  }
  if (argc < 3) {
    std::fprintf(stderr, "usage: paint_watch [--frames DIR] WATCH_MS PROGRAM [ARGS...]\n");
    return 2;
  }
  const double watch_ms = std::strtod(argv[1], nullptr);
  Display* display = open_display();
  if (!display) return std::fprintf(stderr, "paint_watch: no X display\n"), 1;
  if (!XShmQueryExtension(display)) return std::fprintf(stderr, "paint_watch: no MIT-SHM\n"), 1;
  fcntl(ConnectionNumber(display), F_SETFD, FD_CLOEXEC);
  XSetErrorHandler(note_x_error);

  pid_t pid = 0;
  started = Clock::now();
  if (int error = posix_spawnp(&pid, argv[2], nullptr, nullptr, argv + 2, environ); error != 0)
    return std::fprintf(stderr, "paint_watch: cannot start %s\n", argv[2]), 1;
  std::printf("pid %d\n", pid);

  std::optional<Window> window;
  while (!window && elapsed_ms() < watch_ms && alive(pid)) {
    window = shown_window(display, pid);
    if (!window) std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
  if (window) {
    XWindowAttributes attributes;
    XGetWindowAttributes(display, *window, &attributes);
    std::printf("window %.1f %dx%d\n", elapsed_ms(), attributes.width, attributes.height);
    watch_frames(display, *window, pid, watch_ms, frames);
  }
  while (elapsed_ms() < watch_ms && !has_ended(pid))
    std::this_thread::sleep_for(std::chrono::milliseconds(10));

  if (has_ended(pid) || !alive(pid)) {
    std::printf("gone %.1f\n", elapsed_ms());
    return 0;
  }
  auto tree = process_tree(pid);
  print_memory(tree);
  end_program(pid, tree);
  XCloseDisplay(display);
  return 0;
}
