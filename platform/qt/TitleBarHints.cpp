#include "platform/qt/TitleBarHints.h"

#include <QGuiApplication>
#include <QWidget>

#include <xcb/xcb.h>

#include <array>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>
#include <string_view>

namespace platform {

namespace {

// The property's layout: flags, functions, decorations, input mode, status.
constexpr std::uint32_t kHintsFunctions = 1U << 0;
constexpr std::uint32_t kHintsDecorations = 1U << 1;
constexpr std::uint32_t kFunctionMove = 1U << 2;
constexpr std::uint32_t kDecorationBorder = 1U << 1;
constexpr std::uint32_t kDecorationTitle = 1U << 3;

// WM_HINTS: nine numbers, the flags first and the window group last.
constexpr std::uint32_t kWmHintsLength = 9;
constexpr std::uint32_t kWmHintsWindowGroup = 1U << 6;

template <class Reply>
using ReplyPointer = std::unique_ptr<Reply, decltype(&std::free)>;

xcb_atom_t Atom(xcb_connection_t* connection, std::string_view name) {
    const xcb_intern_atom_cookie_t cookie =
        xcb_intern_atom(connection, 0, static_cast<std::uint16_t>(name.size()), name.data());
    const ReplyPointer<xcb_intern_atom_reply_t> reply(xcb_intern_atom_reply(connection, cookie, nullptr), &std::free);
    return reply ? reply->atom : xcb_atom_t{XCB_ATOM_NONE};
}

ReplyPointer<xcb_get_property_reply_t> Property(xcb_connection_t* connection, xcb_window_t window, xcb_atom_t name,
                                                xcb_atom_t type, std::uint32_t length) {
    const xcb_get_property_cookie_t cookie = xcb_get_property(connection, 0, window, name, type, 0, length);
    return {xcb_get_property_reply(connection, cookie, nullptr), &std::free};
}

// The name the running window manager gives itself on its check window; empty when none runs.
std::string WindowManagerName(xcb_connection_t* connection, xcb_window_t window) {
    const ReplyPointer<xcb_query_tree_reply_t> tree(
        xcb_query_tree_reply(connection, xcb_query_tree(connection, window), nullptr), &std::free);
    if (!tree) {
        return {};
    }
    const ReplyPointer<xcb_get_property_reply_t> check =
        Property(connection, tree->root, Atom(connection, "_NET_SUPPORTING_WM_CHECK"), XCB_ATOM_WINDOW, 1);
    if (!check || xcb_get_property_value_length(check.get()) != sizeof(xcb_window_t)) {
        return {};
    }
    xcb_window_t manager = XCB_WINDOW_NONE;
    std::memcpy(&manager, xcb_get_property_value(check.get()), sizeof manager);
    const ReplyPointer<xcb_get_property_reply_t> name =
        Property(connection, manager, Atom(connection, "_NET_WM_NAME"), Atom(connection, "UTF8_STRING"), 64);
    if (!name) {
        return {};
    }
    return {static_cast<const char*>(xcb_get_property_value(name.get())),
            static_cast<std::size_t>(xcb_get_property_value_length(name.get()))};
}

// openbox draws a minimise button on every window of the normal type (and a maximise button on
// every one that can be resized) whatever its Motif hints say, and leaves both off only toolbars
// and menus. A toolbar in the program's window group would be kept above the main window, which
// then could never come in front of it, so the window leaves the group too. Both only for
// openbox: every other window manager sees the window as before.
void AskOpenboxForNoButtons(xcb_connection_t* connection, xcb_window_t window) {
    const xcb_atom_t toolbar = Atom(connection, "_NET_WM_WINDOW_TYPE_TOOLBAR");
    xcb_change_property(connection, XCB_PROP_MODE_REPLACE, window, Atom(connection, "_NET_WM_WINDOW_TYPE"),
                        XCB_ATOM_ATOM, 32, 1, &toolbar);
    const ReplyPointer<xcb_get_property_reply_t> reply =
        Property(connection, window, XCB_ATOM_WM_HINTS, XCB_ATOM_WM_HINTS, kWmHintsLength);
    std::array<std::uint32_t, kWmHintsLength> hints{};
    if (!reply || xcb_get_property_value_length(reply.get()) != static_cast<int>(sizeof hints)) {
        return;
    }
    std::memcpy(hints.data(), xcb_get_property_value(reply.get()), sizeof hints);
    hints.front() &= ~kWmHintsWindowGroup;
    hints.back() = XCB_WINDOW_NONE;
    xcb_change_property(connection, XCB_PROP_MODE_REPLACE, window, XCB_ATOM_WM_HINTS, XCB_ATOM_WM_HINTS, 32,
                        kWmHintsLength, hints.data());
}

}  // namespace

void AskForTitleBarWithoutButtons(QWidget& window) {
    auto* x11 = qGuiApp != nullptr ? qGuiApp->nativeInterface<QNativeInterface::QX11Application>() : nullptr;
    if (x11 == nullptr || x11->connection() == nullptr) {
        return;
    }
    xcb_connection_t* connection = x11->connection();
    const xcb_atom_t hintsAtom = Atom(connection, "_MOTIF_WM_HINTS");
    if (hintsAtom == XCB_ATOM_NONE) {
        return;
    }
    // Creates the native window, whose hints Qt writes now and not again until the flags change;
    // the window type and group Qt keeps as they are on the window when it writes its own.
    const auto id = static_cast<xcb_window_t>(window.winId());
    const std::array<std::uint32_t, 5> hints = {kHintsFunctions | kHintsDecorations, kFunctionMove,
                                                kDecorationBorder | kDecorationTitle, 0, 0};
    xcb_change_property(connection, XCB_PROP_MODE_REPLACE, id, hintsAtom, hintsAtom, 32,
                        static_cast<std::uint32_t>(hints.size()), hints.data());
    if (WindowManagerName(connection, id) == "Openbox") {
        AskOpenboxForNoButtons(connection, id);
    }
    xcb_flush(connection);
}

}  // namespace platform
