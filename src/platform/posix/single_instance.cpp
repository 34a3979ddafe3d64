// Single instance: flocks on per-user lock files that name their holder; activation of the
// holder's window on X11.
#include "platform/single_instance.h"

#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <errno.h>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "platform/env.h"
#include "platform/fs.h"
#include "platform/posix/descriptor.h"
#include "platform/posix/private_folder.h"

namespace velquin::platform {

namespace {

namespace fs = std::filesystem;

// Each lock failure names the path as the user would see it, turned lossily into UTF-8, followed
// by the reason.
Error lock_error(const fs::path& shown, const std::string& why) {
    return make_error(path_to_utf8_lossy(shown) + ": " + why);
}

// A regular file of ours in a checked folder, never reached through a link; anything else in
// its place was planted (a FIFO is not waited on).
Result<posix::Descriptor> open_lock_at(int dir_fd, const std::string& name, const fs::path& shown) {
    posix::Descriptor fd(::openat(dir_fd, name.c_str(),
                                  O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW | O_NONBLOCK, 0600));
    if (fd.get() < 0) return lock_error(shown, system_error_text(errno));
    struct stat info {};
    if (::fstat(fd.get(), &info) != 0) return lock_error(shown, system_error_text(errno));
    // The checks use the opened descriptor, not the name, so what is checked is what was opened. A
    // directory, a device, or a file owned by another user is refused.
    if (!S_ISREG(info.st_mode)) return lock_error(shown, "不是普通文件");
    if (info.st_uid != ::geteuid()) return lock_error(shown, "不归当前用户所有");
    return fd;
}

// True when another process holds it.
Result<bool> held_elsewhere(int fd, const fs::path& shown) {
    // flock is retried only on EINTR. With LOCK_NB, a lock held through another open file gives
    // EWOULDBLOCK instead of a wait.
    int locked;
    do {
        locked = ::flock(fd, LOCK_EX | LOCK_NB);
    } while (locked != 0 && errno == EINTR);
    if (locked == 0) return false;
    if (errno == EWOULDBLOCK) return true;
    return lock_error(shown, system_error_text(errno));
}

// The holder writes its process id into the lock, so that a second start raises only its
// window.
void write_owner(int fd) {
    // Truncating first keeps a shorter pid from leaving digits of a longer one: 987 written over
    // 12345 would read as 98745. A failed truncate or write is ignored, so owner_of then reads 0
    // or whatever was left.
    const std::string pid = std::to_string(::getpid());
    if (::ftruncate(fd, 0) == 0) (void)!::pwrite(fd, pid.data(), pid.size(), 0);
}

// Up to 31 bytes are read, so the zeroed array stays terminated for strtol. An empty file, a
// failed read, text without leading digits, or a non-positive number all give 0, which
// activate_instance_window treats as no owner.
long owner_of(int fd) {
    char text[32] = {};
    const ssize_t size = ::pread(fd, text, sizeof text - 1, 0);
    if (size <= 0) return 0;
    char* end = nullptr;
    const long pid = std::strtol(text, &end, 10);
    return end != text && pid > 0 ? pid : 0;
}

// One lock location: an open descriptor of the checked folder, used with openat, and the full
// path, used only in messages.
struct LockPlace {
    posix::Descriptor dir;
    fs::path shown;
};

}  // namespace

Result<InstanceClaim> claim_single_instance(std::string_view name, std::string_view folder) {
    const std::string file(name);
    std::vector<LockPlace> places;
    // The per-user folder always: a runtime folder made later (the toolkit's settings do)
    // must not let a second start miss the first one's lock.
    const fs::path base = posix::xdg_folder("XDG_CACHE_HOME", ".cache").value_or(temp_dir());
    // If the private folder cannot be opened, the claim fails rather than running without a lock.
    auto own = posix::open_private_folder(base, folder);
    if (!own) return std::move(own).take_error();
    places.push_back({std::move(*own), base / std::string(folder) / file});
    // The runtime folder is used only when XDG_RUNTIME_DIR is absolute and passes the folder
    // check. It is never created; if it fails, the cache lock alone decides.
    if (const char* runtime = ::getenv("XDG_RUNTIME_DIR"); runtime && runtime[0] == '/') {
        if (auto dir = posix::open_checked_folder(runtime, {.create = false})) {
            places.push_back({std::move(*dir), fs::path(runtime) / file});
        }
    }
    std::vector<posix::Descriptor> taken;
    // Locks are taken in order, cache folder first. The first one found held ends the claim, and
    // any error returns at once.
    for (LockPlace& place : places) {
        auto fd = open_lock_at(place.dir.get(), file, place.shown);
        if (!fd) return std::move(fd).take_error();
        auto held = held_elsewhere(fd->get(), place.shown);
        if (!held) return std::move(held).take_error();
        // The holder's pid is read from the same file that was found locked.
        if (*held) return InstanceClaim{InstanceRole::AlreadyRunning, owner_of(fd->get())};
        taken.push_back(std::move(*fd));
    }
    // The descriptors stay open, and the locks held, until the process ends.
    for (posix::Descriptor& fd : taken) {
        write_owner(fd.get());
        // release() gives up the wrapper's hold, so the descriptor and its flock outlive the
        // wrapper.
        fd.release();
    }
    return InstanceClaim{InstanceRole::First};
}

namespace {

// Looked up by name in activate_instance_window. The state and active-window atoms go into
// messages to the window manager; the others are read as properties or their types.
struct Atoms {
    Atom client_list, net_wm_name, utf8_string, net_wm_state, maximized_vert, maximized_horz,
        hidden, active_window, net_wm_pid;
};

// Whose window to raise: the title, and the process and machine that must have made it.
struct Wanted {
    std::string_view title;
    long owner;
    // Compared with the window's WM_CLIENT_MACHINE, since a pid only identifies a process on the
    // host that made it.
    std::string machine;
};

// Reads up to 1024 32-bit units (4 KiB) of an 8-bit property of the given type. The result is
// nullopt when the request fails, or the property is absent or has another type or format. Longer
// values are cut, since `after` is not checked.
std::optional<std::string> property_text(Display* display, Window window, Atom property,
                                         Atom type) {
    Atom actual_type = None;
    int format = 0;
    unsigned long count = 0, after = 0;
    unsigned char* data = nullptr;
    if (XGetWindowProperty(display, window, property, 0, 1024, False, type, &actual_type, &format,
                           &count, &after, &data) != Success) {
        return std::nullopt;
    }
    std::optional<std::string> text;
    if (data && actual_type == type && format == 8) {
        text = std::string(reinterpret_cast<const char*>(data), count);
    }
    if (data) XFree(data);
    return text;
}

bool titled(Display* display, const Atoms& atoms, Window window, std::string_view title) {
    // When _NET_WM_NAME exists as UTF-8 it alone decides, even on a mismatch. WM_NAME is tried
    // only when it is absent or of another type, and is then compared byte for byte.
    if (auto name = property_text(display, window, atoms.net_wm_name, atoms.utf8_string)) {
        return *name == title;
    }
    XTextProperty prop{};
    if (!XGetWMName(display, window, &prop) || !prop.value) return false;
    bool match = prop.format == 8 &&
                 std::string_view(reinterpret_cast<const char*>(prop.value), prop.nitems) == title;
    XFree(prop.value);
    return match;
}

std::optional<long> window_pid(Display* display, const Atoms& atoms, Window window) {
    Atom actual_type = None;
    int format = 0;
    unsigned long count = 0, after = 0;
    unsigned char* data = nullptr;
    std::optional<long> pid;
    // _NET_WM_PID must be exactly one 32-bit CARDINAL. Xlib returns format-32 data as long-sized
    // items, hence the unsigned long read.
    if (XGetWindowProperty(display, window, atoms.net_wm_pid, 0, 1, False, XA_CARDINAL,
                           &actual_type, &format, &count, &after, &data) == Success &&
        data && actual_type == XA_CARDINAL && format == 32 && count == 1) {
        pid = static_cast<long>(*reinterpret_cast<unsigned long*>(data));
    }
    if (data) XFree(data);
    return pid;
}

// A title says nothing of whose window it is: another program may show one just as ours.
bool ours(Display* display, const Atoms& atoms, Window window, const Wanted& wanted) {
    if (!titled(display, atoms, window, wanted.title)) return false;
    // A window without a pid never equals wanted.owner, which the caller has already checked to be
    // positive.
    if (window_pid(display, atoms, window) != std::optional<long>(wanted.owner)) return false;
    XTextProperty prop{};
    // A window without WM_CLIENT_MACHINE is rejected.
    if (!XGetWMClientMachine(display, window, &prop) || !prop.value) return false;
    const bool here =
        prop.format == 8 &&
        std::string_view(reinterpret_cast<const char*>(prop.value), prop.nitems) == wanted.machine;
    XFree(prop.value);
    return here;
}

std::string host_name() {
    char name[256] = {};
    // gethostname need not terminate a name it cuts short, so the buffer starts zeroed and one
    // byte is kept back. On failure the name is empty.
    if (::gethostname(name, sizeof name - 1) != 0) return std::string();
    return name;
}

// Reads up to 65536 ids from the root's _NET_CLIENT_LIST. An empty result, whether from no list or
// a failed read, sends the caller to search_tree.
std::vector<Window> client_list(Display* display, const Atoms& atoms) {
    Atom actual_type = None;
    int format = 0;
    unsigned long count = 0, after = 0;
    unsigned char* data = nullptr;
    std::vector<Window> windows;
    if (XGetWindowProperty(display, DefaultRootWindow(display), atoms.client_list, 0, 65536, False,
                           XA_WINDOW, &actual_type, &format, &count, &after, &data) == Success &&
        data && actual_type == XA_WINDOW && format == 32) {
        auto* ids = reinterpret_cast<unsigned long*>(data);
        windows.assign(ids, ids + count);
    }
    if (data) XFree(data);
    return windows;
}

// A toolkit's hidden helper windows (group leaders) may carry the title too.
bool shown_or_managed(Display* display, Window window) {
    XWindowAttributes attributes{};
    if (!XGetWindowAttributes(display, window, &attributes)) return false;
    if (attributes.c_class == InputOnly) return false;
    // A mapped window counts at once. An unmapped one counts only if the window manager gave it
    // WM_STATE, as when iconified. The atom is looked up only if it exists, so None means no
    // client ever set it.
    if (attributes.map_state != IsUnmapped) return true;
    Atom wm_state = XInternAtom(display, "WM_STATE", True);
    if (wm_state == None) return false;
    Atom actual_type = None;
    int format = 0;
    unsigned long count = 0, after = 0;
    unsigned char* data = nullptr;
    bool managed = XGetWindowProperty(display, window, wm_state, 0, 2, False, wm_state,
                                      &actual_type, &format, &count, &after, &data) == Success &&
                   actual_type == wm_state;
    if (data) XFree(data);
    return managed;
}

// Without a window manager's list: the root's children, and their children (frames).
std::optional<Window> search_tree(Display* display, const Atoms& atoms, Window parent,
                                  const Wanted& wanted, int depth) {
    // Every child of `parent` is checked before any is descended into, and descent stops at depth
    // 0. With depth 2 from the root, it checks the root's children, their children, and one level
    // below that.
    Window root = 0, up = 0;
    Window* children = nullptr;
    unsigned int count = 0;
    if (!XQueryTree(display, parent, &root, &up, &children, &count)) return std::nullopt;
    std::optional<Window> found;
    for (unsigned int i = 0; i < count && !found; ++i) {
        if (ours(display, atoms, children[i], wanted) && shown_or_managed(display, children[i])) {
            found = children[i];
        }
    }
    for (unsigned int i = 0; i < count && !found && depth > 0; ++i) {
        found = search_tree(display, atoms, children[i], wanted, depth - 1);
    }
    if (children) XFree(children);
    return found;
}

// Sends an EWMH client message about `window` to the root with the redirect and notify masks, the
// way a window manager receives requests for windows it manages.
void send_root_message(Display* display, Window window, Atom type, long a0, long a1, long a2) {
    XEvent event{};
    event.xclient.type = ClientMessage;
    event.xclient.window = window;
    event.xclient.message_type = type;
    event.xclient.format = 32;
    event.xclient.data.l[0] = a0;
    event.xclient.data.l[1] = a1;
    event.xclient.data.l[2] = a2;
    event.xclient.data.l[3] = 1;  // source: a normal application
    XSendEvent(display, DefaultRootWindow(display), False,
               SubstructureRedirectMask | SubstructureNotifyMask, &event);
}

int ignore_errors(Display*, XErrorEvent*) {
    // Returning 0 discards the error, instead of letting Xlib's default handler end the process.
    return 0;  // a window may vanish while it is looked at
}

}  // namespace

void activate_instance_window(std::string_view title, long owner) {
    if (owner <= 0) return;  // the holder has not said who it is (it shows no window yet)
    const Wanted wanted{title, owner, host_name()};
    Display* display = XOpenDisplay(nullptr);
    if (!display) return;  // no X11 display: nothing to activate
    // Xlib's error handler is process-wide, so it is put back before the display is closed.
    auto* previous = XSetErrorHandler(ignore_errors);
    Atoms atoms{
        XInternAtom(display, "_NET_CLIENT_LIST", False),
        XInternAtom(display, "_NET_WM_NAME", False),
        XInternAtom(display, "UTF8_STRING", False),
        XInternAtom(display, "_NET_WM_STATE", False),
        XInternAtom(display, "_NET_WM_STATE_MAXIMIZED_VERT", False),
        XInternAtom(display, "_NET_WM_STATE_MAXIMIZED_HORZ", False),
        XInternAtom(display, "_NET_WM_STATE_HIDDEN", False),
        XInternAtom(display, "_NET_ACTIVE_WINDOW", False),
        XInternAtom(display, "_NET_WM_PID", False),
    };

    std::optional<Window> target;
    auto managed = client_list(display, atoms);
    // When a window manager publishes its list, only that list is searched, without the visibility
    // check. The tree walk also meets helper windows, so it adds shown_or_managed.
    if (!managed.empty()) {
        for (Window window : managed) {
            if (ours(display, atoms, window, wanted)) {
                target = window;
                break;
            }
        }
    } else {
        target = search_tree(display, atoms, DefaultRootWindow(display), wanted, 2);
    }

    if (target) {
        // Each _NET_WM_STATE message removes up to two states: first both maximized flags, then
        // hidden.
        constexpr long remove = 0;
        send_root_message(display, *target, atoms.net_wm_state, remove,
                          static_cast<long>(atoms.maximized_horz),
                          static_cast<long>(atoms.maximized_vert));
        send_root_message(display, *target, atoms.net_wm_state, remove,
                          static_cast<long>(atoms.hidden), 0);
        // XMapRaised maps the window if it is unmapped, and raises it.
        XMapRaised(display, *target);
        XRaiseWindow(display, *target);
        // Source 2: the user asked for it (the second start), so no focus-stealing refusal.
        XEvent event{};
        event.xclient.type = ClientMessage;
        event.xclient.window = *target;
        event.xclient.message_type = atoms.active_window;
        event.xclient.format = 32;
        event.xclient.data.l[0] = 2;
        event.xclient.data.l[1] = CurrentTime;
        XSendEvent(display, DefaultRootWindow(display), False,
                   SubstructureRedirectMask | SubstructureNotifyMask, &event);
        // XSync flushes the queued requests and waits for the server. They are sent before the
        // display closes, and any errors arrive while ignore_errors is still installed.
        XSync(display, False);
    }
    XSetErrorHandler(previous);
    XCloseDisplay(display);
}

}  // namespace velquin::platform
