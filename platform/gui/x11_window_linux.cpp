/*
 * Talks to the X server over the connection Qt already holds, mostly by blocking round trips: a
 * helper sends a request and waits for its reply at once. Functions that need the connection fetch
 * it first and give up quietly when there is none. A failed request comes back as a null reply,
 * which the helpers turn into a zero id, false or no margins, so callers need no error handling of
 * their own.
 */
#include "platform/gui/x11_window.h"

#include <xcb/xcb.h>

#include <QtGui/qguiapplication_platform.h>
#include <QGuiApplication>
#include <QWindow>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>
#include <thread>

namespace kv {

namespace {

// Null before the application object exists and on platforms other than X11. Qt owns the
// connection, so it must not be closed here.
xcb_connection_t* Connection() {
  auto* x11 = qGuiApp ? qGuiApp->nativeInterface<QNativeInterface::QX11Application>() : nullptr;
  return x11 ? x11->connection() : nullptr;
}

// xcb allocates replies with malloc, so they are released with free, not delete.
template <class T>
using Reply = std::unique_ptr<T, decltype(&std::free)>;

// The 0 lets the server create a missing atom, so a valid atom does not prove that the window
// manager knows the feature; Supported checks that.
xcb_atom_t Atom(xcb_connection_t* c, const char* name) {
  Reply<xcb_intern_atom_reply_t> reply(
      xcb_intern_atom_reply(c, xcb_intern_atom(c, 0, std::uint16_t(std::strlen(name)), name),
                            nullptr),
      &std::free);
  return reply ? reply->atom : xcb_atom_t(XCB_ATOM_NONE);
}

xcb_window_t RootOf(xcb_connection_t* c, xcb_window_t window) {
  Reply<xcb_query_tree_reply_t> tree(xcb_query_tree_reply(c, xcb_query_tree(c, window), nullptr),
                                     &std::free);
  return tree ? tree->root : xcb_window_t(XCB_WINDOW_NONE);
}

bool Supported(xcb_connection_t* c, xcb_window_t root, xcb_atom_t feature) {
  Reply<xcb_get_property_reply_t> reply(
      xcb_get_property_reply(
          c, xcb_get_property(c, 0, root, Atom(c, "_NET_SUPPORTED"), XCB_ATOM_ATOM, 0, 4096),
          nullptr),
      &std::free);
  if (!reply || reply->format != 32) return false;
  const auto* atoms = static_cast<const xcb_atom_t*>(xcb_get_property_value(reply.get()));
  // The length is in bytes and an atom takes 4, so 240 bytes hold 60 atoms.
  const int count = xcb_get_property_value_length(reply.get()) / 4;
  for (int i = 0; i < count; ++i)
    if (atoms[i] == feature) return true;
  return false;
}

std::optional<QMargins> ReadExtents(xcb_connection_t* c, xcb_window_t window, xcb_atom_t extents) {
  Reply<xcb_get_property_reply_t> reply(
      xcb_get_property_reply(c, xcb_get_property(c, 0, window, extents, XCB_ATOM_CARDINAL, 0, 4),
                             nullptr),
      &std::free);
  // A property that is not set has format 0; a complete one is four 32-bit values, 16 bytes.
  if (!reply || reply->format != 32 || xcb_get_property_value_length(reply.get()) != 16)
    return std::nullopt;
  // QMargins takes left, top, right, bottom, so 1, 2, 30, 4 becomes QMargins(1, 30, 2, 4).
  const auto* v = static_cast<const std::uint32_t*>(xcb_get_property_value(reply.get()));
  // left, right, top, bottom
  return QMargins(int(v[0]), int(v[2]), int(v[1]), int(v[3]));
}

}  // namespace

std::optional<QMargins> FrameExtentsBeforeMapping(QWindow* window) {
  xcb_connection_t* c = Connection();
  if (!c || !window) return std::nullopt;
  // winId creates the native window if there is none yet, so the request has an id to name before
  // mapping.
  const auto id = xcb_window_t(window->winId());
  const xcb_window_t root = RootOf(c, id);
  const xcb_atom_t request = Atom(c, "_NET_REQUEST_FRAME_EXTENTS");
  const xcb_atom_t extents = Atom(c, "_NET_FRAME_EXTENTS");
  // Without the support check, a window manager that ignores the request would cost the full wait
  // below.
  if (!root || !request || !extents || !Supported(c, root, request)) return std::nullopt;
  // An answer from before (a window shown earlier) would be stale.
  xcb_delete_property(c, id, extents);

  xcb_client_message_event_t event{};
  event.response_type = XCB_CLIENT_MESSAGE;
  event.format = 32;
  event.window = id;
  event.type = request;
  xcb_send_event(c, 0, root,
                 XCB_EVENT_MASK_SUBSTRUCTURE_NOTIFY | XCB_EVENT_MASK_SUBSTRUCTURE_REDIRECT,
                 reinterpret_cast<const char*>(&event));
  xcb_flush(c);

  // The window manager answers by setting the property; Qt reads its events on its own, so
  // the property is asked for until it is there, within a bound that a busy desktop meets.
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(2);
  // This blocks the calling thread, for about two seconds at worst.
  while (std::chrono::steady_clock::now() < deadline) {
    if (auto margins = ReadExtents(c, id, extents)) return margins;
    std::this_thread::sleep_for(std::chrono::milliseconds(2));
  }
  return std::nullopt;
}

std::optional<QMargins> FrameExtents(QWindow* window) {
  xcb_connection_t* c = Connection();
  if (!c || !window) return std::nullopt;
  const xcb_atom_t extents = Atom(c, "_NET_FRAME_EXTENTS");
  if (!extents) return std::nullopt;
  return ReadExtents(c, xcb_window_t(window->winId()), extents);
}

void SetWindowManagerOwner(QWindow* window, QWindow* owner) {
  xcb_connection_t* c = Connection();
  if (!c || !window || !owner) return;
  const auto id = xcb_window_t(window->winId());
  const auto ownerId = xcb_window_t(owner->winId());
  xcb_change_property(c, XCB_PROP_MODE_REPLACE, id, XCB_ATOM_WM_TRANSIENT_FOR, XCB_ATOM_WINDOW, 32,
                      1, &ownerId);
  // No reply is awaited here, so without the flush the change could stay in the output buffer.
  xcb_flush(c);
}

bool MayChangeTray(const QByteArray& eventType, const void* message) {
  if (eventType != "xcb_generic_event_t") return false;
  // The top bit marks events sent by another client: a client message, 33, then arrives as 161,
  // and the mask restores 33.
  const auto kind = static_cast<const xcb_generic_event_t*>(message)->response_type & 0x7f;
  return kind == XCB_DESTROY_NOTIFY || kind == XCB_CLIENT_MESSAGE;
}

bool XTrayPresent() {
  xcb_connection_t* c = Connection();
  if (!c) return false;
  int screen = 0;
  // Each screen has its own tray selection, numbered from 0 in the order of the setup data.
  for (auto roots = xcb_setup_roots_iterator(xcb_get_setup(c)); roots.rem;
       xcb_screen_next(&roots), ++screen) {
    const std::string name = "_NET_SYSTEM_TRAY_S" + std::to_string(screen);
    const xcb_atom_t selection = Atom(c, name.c_str());
    if (selection == XCB_ATOM_NONE) continue;
    Reply<xcb_get_selection_owner_reply_t> owner(
        xcb_get_selection_owner_reply(c, xcb_get_selection_owner(c, selection), nullptr),
        &std::free);
    if (owner && owner->owner != XCB_WINDOW_NONE) return true;
  }
  return false;
}

}  // namespace kv
