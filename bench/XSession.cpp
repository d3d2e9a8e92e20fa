#include "bench/XSession.h"

#include <X11/XKBlib.h>
#include <X11/Xatom.h>
#include <X11/Xutil.h>
#include <X11/extensions/XTest.h>
#include <X11/extensions/Xdamage.h>
#include <X11/extensions/Xfixes.h>

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <stdexcept>
#include <string>
#include <thread>

namespace bench {

namespace {

constexpr double kServerStartSeconds = 15;

// A window that goes away between listing and asking answers with an X error, whose default
// handler would end the process.
int IgnoreXError(Display*, XErrorEvent*) {
    return 0;
}

}  // namespace

XServer::XServer() {
    int fds[2];
    if (pipe(fds) != 0) {
        throw std::runtime_error("pipe failed");
    }
    FPid = fork();
    if (FPid == 0) {
        close(fds[0]);
        const int null = open("/dev/null", O_WRONLY);
        dup2(null, STDOUT_FILENO);
        dup2(null, STDERR_FILENO);
        const std::string fd = std::to_string(fds[1]);
        execlp("Xvfb", "Xvfb", "-displayfd", fd.c_str(), "-screen", "0", "1280x1024x24", "-nolisten", "tcp",
               static_cast<char*>(nullptr));
        _exit(127);
    }
    close(fds[1]);
    std::string number;
    const double deadline = XSession::Now() + kServerStartSeconds;
    pollfd wait{fds[0], POLLIN, 0};
    while (number.empty() || number.back() != '\n') {
        const int left = static_cast<int>((deadline - XSession::Now()) * 1000);
        char chunk[16];
        ssize_t got = 0;
        if (left <= 0 || poll(&wait, 1, left) <= 0 || (got = read(fds[0], chunk, sizeof chunk)) <= 0) {
            close(fds[0]);
            throw std::runtime_error("Xvfb did not start");
        }
        number.append(chunk, static_cast<std::size_t>(got));
    }
    close(fds[0]);
    number.pop_back();
    FDisplayName = ":" + number;
}

XServer::~XServer() {
    if (FPid > 0) {
        kill(FPid, SIGTERM);
        waitpid(FPid, nullptr, 0);
    }
}

double XSession::Now() {
    return std::chrono::duration<double>(std::chrono::steady_clock::now().time_since_epoch()).count();
}

XSession::XSession(const std::string& displayName) {
    XSetErrorHandler(IgnoreXError);
    FDisplay = XOpenDisplay(displayName.c_str());
    if (FDisplay == nullptr) {
        throw std::runtime_error("cannot open display " + displayName);
    }
    FRoot = DefaultRootWindow(FDisplay);
    int error = 0;
    int testEvent = 0;
    int major = 0;
    int minor = 0;
    if (!XDamageQueryExtension(FDisplay, &FDamageEvent, &error) ||
        !XFixesQueryExtension(FDisplay, &FFixesEvent, &error) ||
        !XTestQueryExtension(FDisplay, &testEvent, &error, &major, &minor)) {
        throw std::runtime_error("the X server lacks Damage, XFixes or XTest");
    }
    // Raw rectangles: one event for every rendering, so each change has its own time.
    FDamage = XDamageCreate(FDisplay, FRoot, XDamageReportRawRectangles);
    XFixesSelectCursorInput(FDisplay, FRoot, XFixesDisplayCursorNotifyMask);
    // Qt answers a ping by sending it to the root window, for its structure listeners in some
    // versions and its substructure listeners in others.
    XSelectInput(FDisplay, FRoot, StructureNotifyMask | SubstructureNotifyMask);
    FProtocols = XInternAtom(FDisplay, "WM_PROTOCOLS", False);
    FPing = XInternAtom(FDisplay, "_NET_WM_PING", False);
    XSync(FDisplay, False);
}

XSession::~XSession() {
    if (FDisplay != nullptr) {
        XCloseDisplay(FDisplay);
    }
}

std::vector<Window> XSession::TopLevels() {
    Window root = 0;
    Window parent = 0;
    Window* children = nullptr;
    unsigned count = 0;
    std::vector<Window> result;
    if (XQueryTree(FDisplay, FRoot, &root, &parent, &children, &count) != 0) {
        for (unsigned i = 0; i < count; ++i) {
            XWindowAttributes attributes{};
            if (XGetWindowAttributes(FDisplay, children[i], &attributes) != 0 && attributes.map_state == IsViewable) {
                result.push_back(children[i]);
            }
        }
    }
    if (children != nullptr) {
        XFree(children);
    }
    return result;
}

Window XSession::WaitForWindow(const std::string& titlePrefix, double seconds) {
    const double deadline = Now() + seconds;
    while (Now() < deadline) {
        for (const Window window : TopLevels()) {
            char* name = nullptr;
            if (XFetchName(FDisplay, window, &name) != 0 && name != nullptr) {
                const bool match = std::string(name).starts_with(titlePrefix);
                XFree(name);
                if (match) {
                    return window;
                }
            }
        }
        XEvent event;
        NextEvent(Now() + 0.02, event);
    }
    return 0;
}

Window XSession::NewestWindow(const std::vector<Window>& except) {
    const std::vector<Window> windows = TopLevels();
    for (auto it = windows.rbegin(); it != windows.rend(); ++it) {
        if (std::find(except.begin(), except.end(), *it) == except.end()) {
            return *it;
        }
    }
    return 0;
}

Point XSession::Origin(Window window) {
    int x = 0;
    int y = 0;
    Window child = 0;
    XTranslateCoordinates(FDisplay, window, FRoot, 0, 0, &x, &y, &child);
    return {x, y};
}

Point XSession::Size(Window window) {
    XWindowAttributes attributes{};
    XGetWindowAttributes(FDisplay, window, &attributes);
    return {attributes.width, attributes.height};
}

void XSession::Focus(Window window) {
    // Without a window manager no window becomes active by itself.
    XSetInputFocus(FDisplay, window, RevertToParent, CurrentTime);
    XFlush(FDisplay);
}

void XSession::MoveTo(Point point) {
    XTestFakeMotionEvent(FDisplay, DefaultScreen(FDisplay), point.x, point.y, CurrentTime);
    XFlush(FDisplay);
}

void XSession::Button(bool press) {
    XTestFakeButtonEvent(FDisplay, 1, press ? True : False, CurrentTime);
    XFlush(FDisplay);
}

void XSession::Key(const std::string& keysymName) {
    const KeySym keysym = XStringToKeysym(keysymName.c_str());
    const KeyCode code = XKeysymToKeycode(FDisplay, keysym);
    if (code == 0) {
        throw std::runtime_error("no key for " + keysymName);
    }
    XTestFakeKeyEvent(FDisplay, code, True, CurrentTime);
    XTestFakeKeyEvent(FDisplay, code, False, CurrentTime);
    XFlush(FDisplay);
}

void XSession::Type(const std::string& ascii) {
    const KeyCode shift = XKeysymToKeycode(FDisplay, XK_Shift_L);
    for (const char c : ascii) {
        // Latin-1 characters are their own keysyms.
        const auto keysym = static_cast<KeySym>(static_cast<unsigned char>(c));
        const KeyCode code = XKeysymToKeycode(FDisplay, keysym);
        if (code == 0) {
            throw std::runtime_error(std::string("no key for ") + c);
        }
        const bool shifted = XkbKeycodeToKeysym(FDisplay, code, 0, 0) != keysym;
        if (shifted) {
            XTestFakeKeyEvent(FDisplay, shift, True, CurrentTime);
        }
        XTestFakeKeyEvent(FDisplay, code, True, CurrentTime);
        XTestFakeKeyEvent(FDisplay, code, False, CurrentTime);
        if (shifted) {
            XTestFakeKeyEvent(FDisplay, shift, False, CurrentTime);
        }
    }
    XFlush(FDisplay);
}

bool XSession::NextEvent(double until, XEvent& event) {
    while (XPending(FDisplay) == 0) {
        const double left = until - Now();
        if (left <= 0) {
            return false;
        }
        pollfd wait{ConnectionNumber(FDisplay), POLLIN, 0};
        poll(&wait, 1, std::max(1, static_cast<int>(std::ceil(left * 1000))));
    }
    XNextEvent(FDisplay, &event);
    return true;
}

bool XSession::IsChange(const XEvent& event) const {
    if (event.type == FDamageEvent + XDamageNotify) {
        const auto& damage = reinterpret_cast<const XDamageNotifyEvent&>(event);
        // A text caret blinking in an edit box is no change the user waits for.
        return damage.area.width > 12 || damage.area.height > 30;
    }
    return event.type == FFixesEvent + XFixesCursorNotify;
}

void XSession::Drain() {
    XSync(FDisplay, False);
    XEvent event;
    while (XPending(FDisplay) != 0) {
        XNextEvent(FDisplay, &event);
    }
}

double XSession::WaitForSettle(double start, Window pingWindow, double settleSeconds, double timeoutSeconds) {
    const double deadline = start + timeoutSeconds;
    double last = 0;
    // The program is busy until it answers: the first answer comes once it has handled the
    // input, and a later one that is slow in coming means it was still at work (a dialog's loop
    // answers as it closes, before the export it asked for runs). The wait ends no sooner.
    constexpr double kPromptAnswer = 0.003;
    double busyUntil = 0;
    XEvent event;
    // Done after a whole round without a change: a ping answered and a settle time after it.
    // The first round never counts, since the server may hand the input to the program after
    // the first ping; and work the program does after answering (painting a popup it just
    // mapped) delays the next answer, so it is waited for.
    for (int round = 0;; ++round) {
        bool changed = false;
        const long serial = ++FPingSerial;
        XEvent ping{};
        ping.xclient.type = ClientMessage;
        ping.xclient.window = pingWindow;
        ping.xclient.message_type = FProtocols;
        ping.xclient.format = 32;
        ping.xclient.data.l[0] = static_cast<long>(FPing);
        ping.xclient.data.l[1] = serial;
        ping.xclient.data.l[2] = static_cast<long>(pingWindow);
        XSendEvent(FDisplay, pingWindow, False, NoEventMask, &ping);
        XFlush(FDisplay);
        const double sent = Now();
        bool answered = false;
        while (!answered) {
            if (!NextEvent(deadline, event)) {
                throw std::runtime_error("the program did not answer within the time limit");
            }
            if (IsChange(event)) {
                last = Now();
                changed = true;
            } else if (event.type == ClientMessage && event.xclient.message_type == FProtocols &&
                       static_cast<Atom>(event.xclient.data.l[0]) == FPing && event.xclient.data.l[1] == serial) {
                answered = true;
                if (const double now = Now(); round == 0 || now - sent > kPromptAnswer) {
                    busyUntil = now;
                }
            }
        }
        double quietUntil = Now() + settleSeconds;
        while (NextEvent(quietUntil, event)) {
            if (IsChange(event)) {
                last = Now();
                changed = true;
                quietUntil = last + settleSeconds;
            }
        }
        if (!changed && round > 0) {
            break;
        }
    }
    return last > 0 ? (std::max(last, busyUntil) - start) * 1000 : 0;
}

void XSession::Settle(Window pingWindow) {
    WaitForSettle(Now(), pingWindow);
}

}  // namespace bench
