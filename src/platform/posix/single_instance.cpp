// Single instance: an flock on a per-user lock file; activation of the running window on X11.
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
#include <optional>
#include <string>
#include <vector>

#include "platform/env.h"
#include "platform/posix/descriptor.h"
#include "platform/posix/private_folder.h"

namespace velquin::platform {

namespace {

// An open lock file that is a regular file of ours, not reached through a link.
posix::Descriptor open_lock_at(int dir_fd, const std::string& name) {
    posix::Descriptor fd(
        ::openat(dir_fd, name.c_str(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0600));
    struct stat info {};
    if (fd.get() < 0 || ::fstat(fd.get(), &info) != 0 || info.st_uid != ::geteuid() ||
        !S_ISREG(info.st_mode))
        return posix::Descriptor();
    return fd;
}

// The runtime folder when it is usable, else our cache folder, else (no home folder known)
// the shared temporary folder with the user id in the name. A lock that cannot be taken in one
// place is looked for in the next: a missing or read-only runtime folder must not make every
// start a first instance.
posix::Descriptor open_lock_file(std::string_view name, std::string_view folder) {
    const std::string file(name);
    if (const char* runtime = ::getenv("XDG_RUNTIME_DIR"); runtime && runtime[0] == '/') {
        posix::Descriptor dir(::open(runtime, O_RDONLY | O_DIRECTORY | O_CLOEXEC));
        if (dir.get() >= 0 && posix::check_private_folder(dir.get(), runtime).ok()) {
            if (auto fd = open_lock_at(dir.get(), file); fd.get() >= 0) return fd;
        }
    }
    if (const auto cache = posix::xdg_folder("XDG_CACHE_HOME", ".cache")) {
        if (auto dir = posix::open_private_folder(*cache, folder)) {
            if (auto fd = open_lock_at(dir->get(), file); fd.get() >= 0) return fd;
        }
        return posix::Descriptor();
    }
    posix::Descriptor dir(::open(temp_dir().c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    if (dir.get() < 0) return dir;
    return open_lock_at(dir.get(), file + "-" + std::to_string(::geteuid()));
}

}  // namespace

InstanceRole claim_single_instance(std::string_view name, std::string_view folder) {
    posix::Descriptor fd = open_lock_file(name, folder);
    if (fd.get() < 0) return InstanceRole::First;
    int locked;
    do {
        locked = flock(fd.get(), LOCK_EX | LOCK_NB);
    } while (locked != 0 && errno == EINTR);
    if (locked != 0)
        return errno == EWOULDBLOCK ? InstanceRole::AlreadyRunning : InstanceRole::First;
    // The descriptor stays open, and the lock held, until the process ends.
    fd.release();
    return InstanceRole::First;
}

namespace {

struct Atoms {
    Atom client_list, net_wm_name, utf8_string, net_wm_state, maximized_vert, maximized_horz,
        hidden, active_window;
};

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
                                  std::string_view title, int depth) {
    Window root = 0, up = 0;
    Window* children = nullptr;
    unsigned int count = 0;
    if (!XQueryTree(display, parent, &root, &up, &children, &count)) return std::nullopt;
    std::optional<Window> found;
    for (unsigned int i = 0; i < count && !found; ++i) {
        if (titled(display, atoms, children[i], title) && shown_or_managed(display, children[i])) {
            found = children[i];
        }
    }
    for (unsigned int i = 0; i < count && !found && depth > 0; ++i) {
        found = search_tree(display, atoms, children[i], title, depth - 1);
    }
    if (children) XFree(children);
    return found;
}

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
    return 0;  // a window may vanish while it is looked at
}

}  // namespace

void activate_window_titled(std::string_view title) {
    Display* display = XOpenDisplay(nullptr);
    if (!display) return;  // no X11 display: nothing to activate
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
    };

    std::optional<Window> target;
    auto managed = client_list(display, atoms);
    if (!managed.empty()) {
        for (Window window : managed) {
            if (titled(display, atoms, window, title)) {
                target = window;
                break;
            }
        }
    } else {
        target = search_tree(display, atoms, DefaultRootWindow(display), title, 2);
    }

    if (target) {
        constexpr long remove = 0;
        send_root_message(display, *target, atoms.net_wm_state, remove,
                          static_cast<long>(atoms.maximized_horz),
                          static_cast<long>(atoms.maximized_vert));
        send_root_message(display, *target, atoms.net_wm_state, remove,
                          static_cast<long>(atoms.hidden), 0);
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
        XSync(display, False);
    }
    XSetErrorHandler(previous);
    XCloseDisplay(display);
}

}  // namespace velquin::platform
