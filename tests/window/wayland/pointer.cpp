// The player's mouse on a wlroots compositor, through its virtual-pointer
// protocol (Debian 12 has no wlrctl or ydotool that would do).
//
// usage: wayland_pointer WIDTH HEIGHT STEP...
//   WIDTH HEIGHT: the compositor's layout, the box that holds every output
//   move X Y      the pointer to layout point (X, Y); fractions to 1/256
//   down B, up B, click B   a button: left, right or middle
//   hold          keeps the pointer until ended, so the seat keeps one
//                 between the steps of other calls
// Each call makes a pointer of its own; it ends once the compositor has
// taken every step.
#include "wlr-virtual-pointer-unstable-v1-client-protocol.h"

#include <linux/input-event-codes.h>
#include <poll.h>
#include <wayland-client.h>

#include <chrono>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

namespace {

constexpr uint32_t Subpixels = 256;

struct Globals {
    wl_seat* Seat = nullptr;
    zwlr_virtual_pointer_manager_v1* Manager = nullptr;
};

void Global(void* data, wl_registry* registry, uint32_t name, const char* interface, uint32_t version)
{
    auto* globals = static_cast<Globals*>(data);
    if (std::strcmp(interface, wl_seat_interface.name) == 0 && !globals->Seat)
        globals->Seat = static_cast<wl_seat*>(wl_registry_bind(registry, name, &wl_seat_interface, 1));
    else if (std::strcmp(interface, zwlr_virtual_pointer_manager_v1_interface.name) == 0)
        globals->Manager = static_cast<zwlr_virtual_pointer_manager_v1*>(
            wl_registry_bind(registry, name, &zwlr_virtual_pointer_manager_v1_interface, 1));
    (void)version;
}

void GlobalRemove(void*, wl_registry*, uint32_t) {}

const wl_registry_listener RegistryListener{Global, GlobalRemove};

uint32_t Now()
{
    using namespace std::chrono;
    return static_cast<uint32_t>(duration_cast<milliseconds>(steady_clock::now().time_since_epoch()).count());
}

int Fail(const std::string& what)
{
    std::fprintf(stderr, "wayland_pointer: %s\n", what.c_str());
    return 2;
}

bool Number(const char* text, double& value)
{
    char* end = nullptr;
    value = std::strtod(text, &end);
    return end != text && *end == '\0' && std::isfinite(value);
}

uint32_t Button(const std::string& name)
{
    if (name == "left")
        return BTN_LEFT;
    if (name == "right")
        return BTN_RIGHT;
    if (name == "middle")
        return BTN_MIDDLE;
    return 0;
}

} // namespace

int main(int argc, char** argv)
{
    double width = 0, height = 0;
    if (argc < 3 || !Number(argv[1], width) || !Number(argv[2], height) || width < 1 || height < 1)
        return Fail("usage: wayland_pointer WIDTH HEIGHT STEP...");
    wl_display* display = wl_display_connect(nullptr);
    if (!display)
        return Fail("no Wayland display");
    Globals globals;
    wl_registry* registry = wl_display_get_registry(display);
    wl_registry_add_listener(registry, &RegistryListener, &globals);
    wl_display_roundtrip(display);
    if (!globals.Manager)
        return Fail("the compositor has no zwlr_virtual_pointer_manager_v1");
    zwlr_virtual_pointer_v1* pointer =
        zwlr_virtual_pointer_manager_v1_create_virtual_pointer(globals.Manager, globals.Seat);
    const auto extentX = static_cast<uint32_t>(std::lround(width * Subpixels));
    const auto extentY = static_cast<uint32_t>(std::lround(height * Subpixels));

    for (int i = 3; i < argc; ++i) {
        const std::string step = argv[i];
        if (step == "move" && i + 2 < argc) {
            double x = 0, y = 0;
            if (!Number(argv[i + 1], x) || !Number(argv[i + 2], y) || x < 0 || y < 0 || x > width || y > height)
                return Fail("move: no point of the layout: " + std::string(argv[i + 1]) + " " + argv[i + 2]);
            i += 2;
            zwlr_virtual_pointer_v1_motion_absolute(pointer, Now(), static_cast<uint32_t>(std::lround(x * Subpixels)),
                                                    static_cast<uint32_t>(std::lround(y * Subpixels)), extentX,
                                                    extentY);
        } else if ((step == "down" || step == "up" || step == "click") && i + 1 < argc && Button(argv[i + 1])) {
            const uint32_t button = Button(argv[++i]);
            if (step != "up")
                zwlr_virtual_pointer_v1_button(pointer, Now(), button, WL_POINTER_BUTTON_STATE_PRESSED);
            if (step == "click")
                zwlr_virtual_pointer_v1_frame(pointer);
            if (step != "down")
                zwlr_virtual_pointer_v1_button(pointer, Now(), button, WL_POINTER_BUTTON_STATE_RELEASED);
        } else if (step == "hold") {
            wl_display_roundtrip(display);
            // Until the test ends us, or the compositor goes.
            pollfd fd{wl_display_get_fd(display), POLLIN, 0};
            while (poll(&fd, 1, -1) >= 0 && wl_display_dispatch(display) >= 0) {
            }
            return 0;
        } else {
            return Fail("no such step: " + step);
        }
        zwlr_virtual_pointer_v1_frame(pointer);
    }
    // Every step taken before the pointer goes.
    if (wl_display_roundtrip(display) < 0)
        return Fail("the compositor closed the connection");
    zwlr_virtual_pointer_v1_destroy(pointer);
    zwlr_virtual_pointer_manager_v1_destroy(globals.Manager);
    if (globals.Seat)
        wl_seat_destroy(globals.Seat);
    wl_registry_destroy(registry);
    wl_display_roundtrip(display);
    wl_display_disconnect(display);
    return 0;
}
