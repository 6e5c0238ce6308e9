/*
 * Brings a window forward on X11 on the strength of the launch that asked for it, by speaking to
 * the X server over Qt's own connection. The launch's startup id supplies both the timestamp for
 * the activation request and the message that ends its startup notification. Without an X11
 * connection, plain Qt activation takes its place.
 */
#include "VeltraneOrlet/views/X11Activation.hpp"

#include <QGuiApplication>
#include <QWidget>

#include <xcb/xcb.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <memory>

namespace VeltraneOrlet::X11Activation {
namespace {

// Waits for a round trip to the server. The 0 has the server create a name it does not know yet; a
// failed request gives XCB_ATOM_NONE.
xcb_atom_t atom(xcb_connection_t* connection, const char* name)
{
    const xcb_intern_atom_cookie_t cookie = xcb_intern_atom(connection, 0, static_cast<std::uint16_t>(std::strlen(name)), name);
    const std::unique_ptr<xcb_intern_atom_reply_t, decltype(&std::free)> reply(xcb_intern_atom_reply(connection, cookie, nullptr),
                                                                               &std::free);
    return reply ? reply->atom : static_cast<xcb_atom_t>(XCB_ATOM_NONE);
}

xcb_window_t rootOf(xcb_connection_t* connection, xcb_window_t window)
{
    const std::unique_ptr<xcb_get_geometry_reply_t, decltype(&std::free)> geometry(
        xcb_get_geometry_reply(connection, xcb_get_geometry(connection, window), nullptr), &std::free);
    return geometry ? geometry->root : static_cast<xcb_window_t>(XCB_WINDOW_NONE);
}

// A startup notification's message, sent to the root window in pieces of 20 bytes, its closing
// zero included, the first of type _NET_STARTUP_INFO_BEGIN and the others of _NET_STARTUP_INFO.
void sendStartupMessage(xcb_connection_t* connection, xcb_window_t root, const std::string& message)
{
    const xcb_atom_t begin = atom(connection, "_NET_STARTUP_INFO_BEGIN"), more = atom(connection, "_NET_STARTUP_INFO");
    const std::size_t length = message.size() + 1;
    // The terminating zero counts: 25 characters make 26 bytes, sent as 20 and 6, and 20
    // characters still need a second piece for the zero. The event starts zeroed, so a short last
    // piece is padded with zeros.
    for (std::size_t sent = 0; sent < length;) {
        xcb_client_message_event_t event{};
        event.response_type = XCB_CLIENT_MESSAGE;
        event.format = 8;
        event.window = root;
        event.type = sent == 0 ? begin : more;
        const std::size_t piece = std::min<std::size_t>(length - sent, sizeof event.data.data8);
        std::memcpy(event.data.data8, message.c_str() + sent, piece);
        xcb_send_event(connection, 0, root, XCB_EVENT_MASK_PROPERTY_CHANGE, reinterpret_cast<const char*>(&event));
        sent += piece;
    }
}

} // namespace

// Reads the number after the last "_TIME": "host_TIME4500" gives 4500. Zero is refused because it
// equals XCB_CURRENT_TIME, and larger values because X timestamps have 32 bits.
std::optional<std::uint32_t> launchTime(const QString& startupId)
{
    const qsizetype at = startupId.lastIndexOf(QLatin1String("_TIME"));
    if (at < 0) return std::nullopt;
    bool whole = false;
    const qulonglong time = startupId.mid(at + 5).toULongLong(&whole, 10);
    if (!whole || time == 0 || time > 0xffffffffULL) return std::nullopt;
    return static_cast<std::uint32_t>(time);
}

std::string removeMessage(const QString& startupId)
{
    const std::string id = startupId.toStdString();
    std::string value;
    // An id with a space, quote or backslash is quoted and escaped, so that it stays one value: a
    // b"c becomes "a b\"c".
    const bool quoted = id.find_first_of(" \"\\") != std::string::npos;
    if (quoted) value += '"';
    for (const char c : id) {
        if (quoted && (c == '"' || c == '\\')) value += '\\';
        value += c;
    }
    if (quoted) value += '"';
    return "remove: ID=" + value;
}

void activate(QWidget* window, const QString& startupId)
{
    const auto* x11 = qGuiApp->nativeInterface<QNativeInterface::QX11Application>();
    xcb_connection_t* connection = x11 != nullptr ? x11->connection() : nullptr;
    window->raise();
    if (connection == nullptr) {
        window->activateWindow();
        return;
    }
    const auto id = static_cast<xcb_window_t>(window->winId());
    const xcb_window_t root = rootOf(connection, id);
    const std::uint32_t time = launchTime(startupId).value_or(XCB_CURRENT_TIME);
    // The user's last action in this window is the launch's, as for a window the launch opened.
    if (time != XCB_CURRENT_TIME)
        xcb_change_property(connection, XCB_PROP_MODE_REPLACE, id, atom(connection, "_NET_WM_USER_TIME"), XCB_ATOM_CARDINAL,
                            32, 1, &time);
    xcb_client_message_event_t event{};
    event.response_type = XCB_CLIENT_MESSAGE;
    event.format = 32;
    event.window = id;
    event.type = atom(connection, "_NET_ACTIVE_WINDOW");
    event.data.data32[0] = 1; // asked by an application
    event.data.data32[1] = time;
    // Goes to the root window with the substructure masks, since that is where a window manager
    // listens; the event itself names the window to activate. The server handles one connection's
    // requests in order, so the user time above is set first.
    xcb_send_event(connection, 0, root, XCB_EVENT_MASK_SUBSTRUCTURE_REDIRECT | XCB_EVENT_MASK_SUBSTRUCTURE_NOTIFY,
                   reinterpret_cast<const char*>(&event));
    sendStartupMessage(connection, root, removeMessage(startupId));
    // xcb only queues requests; without the flush these could wait in its buffer.
    xcb_flush(connection);
}

} // namespace VeltraneOrlet::X11Activation
