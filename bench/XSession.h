#pragma once

#include <X11/Xlib.h>

#include <sys/types.h>

#include <string>
#include <vector>

namespace bench {

// An Xvfb of its own (-displayfd, so parallel runs never share a display number).
class XServer {
public:
    XServer();
    ~XServer();
    XServer(const XServer&) = delete;
    XServer& operator=(const XServer&) = delete;
    const std::string& DisplayName() const { return FDisplayName; }

private:
    pid_t FPid = -1;
    std::string FDisplayName;
};

struct Point {
    int x = 0;
    int y = 0;
};

// What a user's input ends in: the time from an input event to the screen's last change, seen
// through Damage (every rendering anywhere on the screen, message boxes and menus included) and
// XFixes (the busy cursor set and taken back). The program is known to be idle when it answers
// a _NET_WM_PING sent after the input and nothing changes for a settle time after that answer.
class XSession {
public:
    explicit XSession(const std::string& displayName);
    ~XSession();
    XSession(const XSession&) = delete;
    XSession& operator=(const XSession&) = delete;

    // The top-level window whose title begins with `titlePrefix`, waiting up to `seconds`; 0 if none.
    Window WaitForWindow(const std::string& titlePrefix, double seconds);
    // The newest mapped top-level window other than `except` (a dialog, a message box, a menu).
    Window NewestWindow(const std::vector<Window>& except);
    std::vector<Window> TopLevels();
    Point Origin(Window window);
    Point Size(Window window);
    void Focus(Window window);

    void MoveTo(Point point);
    void Button(bool press);
    void Key(const std::string& keysymName);
    void Type(const std::string& ascii);

    // Milliseconds from `start` (a steady-clock time in seconds) to the last change on screen
    // once `pingWindow`'s program has answered and nothing moved for `settleSeconds`, and no
    // sooner than the program answers again after a spell of work; 0 when nothing changed. Throws when the program does
    // not settle within `timeoutSeconds`.
    double WaitForSettle(double start, Window pingWindow, double settleSeconds = 0.08, double timeoutSeconds = 120);
    // Untimed: lets the screen settle after a preparing step.
    void Settle(Window pingWindow);
    void Drain();

    static double Now();

private:
    bool NextEvent(double until, XEvent& event);
    bool IsChange(const XEvent& event) const;

    Display* FDisplay = nullptr;
    Window FRoot = 0;
    int FDamageEvent = 0;
    int FFixesEvent = 0;
    unsigned long FDamage = 0;
    Atom FProtocols = 0;
    Atom FPing = 0;
    long FPingSerial = 0;
};

}  // namespace bench
