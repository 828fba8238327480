// Prints every change of the window manager's list of managed windows,
// stamped with the moment the X server made it, not the moment this program
// got to read it: on a busy machine the reader's own wait for a processor
// would otherwise count as the watched program's delay.
//
//   window_spy        (DISPLAY from the environment)
//
// A line:  STAMP RECEIVED _NET_CLIENT_LIST(WINDOW): window id # 0x..., 0x...
// STAMP is the server's event time as wall-clock seconds, RECEIVED the wall
// clock when the event was read. The server's time is its monotonic clock in
// milliseconds; the start checks that against ours, and when they disagree
// (another server, another clock) STAMP falls back to RECEIVED and a note
// goes to stderr. Either way one line on stderr says it listens.
#include <xcb/xcb.h>
#include <cinttypes>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <memory>
#include <string>

namespace {

double seconds(clockid_t clock)
{
    timespec t{};
    clock_gettime(clock, &t);
    return double(t.tv_sec) + double(t.tv_nsec) / 1e9;
}

xcb_atom_t atom(xcb_connection_t *c, const char *name)
{
    std::unique_ptr<xcb_intern_atom_reply_t, decltype(&free)> reply(
        xcb_intern_atom_reply(c, xcb_intern_atom(c, 0, uint16_t(strlen(name)), name), nullptr), &free);
    return reply ? reply->atom : xcb_atom_t(XCB_ATOM_NONE);
}

// The server's 32-bit millisecond time as wall-clock seconds, through our
// monotonic clock: the latest moment at or before now with those low bits.
double wallOf(xcb_timestamp_t serverMs)
{
    const double mono = seconds(CLOCK_MONOTONIC);
    const double wall = seconds(CLOCK_REALTIME);
    const uint64_t monoMs = uint64_t(mono * 1000.0);
    const uint32_t behind = uint32_t(monoMs) - serverMs;   // modulo 2^32
    return wall - (mono - double(monoMs - behind) / 1000.0);
}

xcb_timestamp_t waitForProperty(xcb_connection_t *c, xcb_window_t window)
{
    while (xcb_generic_event_t *event = xcb_wait_for_event(c)) {
        std::unique_ptr<xcb_generic_event_t, decltype(&free)> owned(event, &free);
        if ((event->response_type & 0x7f) == XCB_PROPERTY_NOTIFY) {
            auto *p = reinterpret_cast<xcb_property_notify_event_t *>(event);
            if (p->window == window)
                return p->time;
        }
    }
    return 0;
}

// Whether the server's clock is our monotonic one: a property change of our
// own made between two readings of it must be stamped between them.
bool serverClockIsOurs(xcb_connection_t *c, xcb_screen_t *screen)
{
    const xcb_window_t probe = xcb_generate_id(c);
    const uint32_t mask = XCB_EVENT_MASK_PROPERTY_CHANGE;
    xcb_create_window(c, XCB_COPY_FROM_PARENT, probe, screen->root, 0, 0, 1, 1, 0, XCB_WINDOW_CLASS_INPUT_ONLY,
                      XCB_COPY_FROM_PARENT, XCB_CW_EVENT_MASK, &mask);
    const uint32_t before = uint32_t(uint64_t(seconds(CLOCK_MONOTONIC) * 1000.0));
    xcb_change_property(c, XCB_PROP_MODE_REPLACE, probe, XCB_ATOM_WM_NAME, XCB_ATOM_STRING, 8, 5, "probe");
    xcb_flush(c);
    const xcb_timestamp_t stamped = waitForProperty(c, probe);
    const uint32_t after = uint32_t(uint64_t(seconds(CLOCK_MONOTONIC) * 1000.0));
    xcb_destroy_window(c, probe);
    xcb_flush(c);
    // One millisecond either side for the rounding of the two clocks.
    return uint32_t(stamped - before + 1) <= uint32_t(after - before + 2);
}

std::string clientList(xcb_connection_t *c, xcb_window_t root, xcb_atom_t list)
{
    std::unique_ptr<xcb_get_property_reply_t, decltype(&free)> reply(
        xcb_get_property_reply(c, xcb_get_property(c, 0, root, list, XCB_ATOM_WINDOW, 0, 4096), nullptr), &free);
    std::string out;
    if (!reply || reply->format != 32)
        return out;
    const auto *ids = static_cast<const uint32_t *>(xcb_get_property_value(reply.get()));
    const int n = xcb_get_property_value_length(reply.get()) / 4;
    char buf[16];
    for (int i = 0; i < n; ++i) {
        snprintf(buf, sizeof buf, "0x%" PRIx32, ids[i]);
        out += (i ? ", " : "");
        out += buf;
    }
    return out;
}

} // namespace

int main()
{
    int screenNumber = 0;
    xcb_connection_t *c = xcb_connect(nullptr, &screenNumber);
    if (xcb_connection_has_error(c)) {
        fprintf(stderr, "window_spy: no X display\n");
        return 1;
    }
    xcb_screen_iterator_t it = xcb_setup_roots_iterator(xcb_get_setup(c));
    for (int i = 0; i < screenNumber; ++i)
        xcb_screen_next(&it);
    xcb_screen_t *screen = it.data;
    const xcb_atom_t list = atom(c, "_NET_CLIENT_LIST");

    const bool serverStamps = serverClockIsOurs(c, screen);
    const uint32_t mask = XCB_EVENT_MASK_PROPERTY_CHANGE;
    xcb_change_window_attributes(c, screen->root, XCB_CW_EVENT_MASK, &mask);
    xcb_flush(c);
    // Also the sign that it listens.
    fprintf(stderr, serverStamps ? "window_spy: stamped with the X server's time\n"
                                 : "window_spy: the server's clock is not our monotonic one; stamped on receipt\n");
    setvbuf(stdout, nullptr, _IOLBF, 0);
    while (xcb_generic_event_t *event = xcb_wait_for_event(c)) {
        std::unique_ptr<xcb_generic_event_t, decltype(&free)> owned(event, &free);
        if ((event->response_type & 0x7f) != XCB_PROPERTY_NOTIFY)
            continue;
        auto *p = reinterpret_cast<xcb_property_notify_event_t *>(event);
        if (p->window != screen->root || p->atom != list)
            continue;
        const double received = seconds(CLOCK_REALTIME);
        const double stamp = serverStamps ? wallOf(p->time) : received;
        printf("%.6f %.6f _NET_CLIENT_LIST(WINDOW): window id # %s\n", stamp, received,
               clientList(c, screen->root, list).c_str());
    }
    return 0;
}
