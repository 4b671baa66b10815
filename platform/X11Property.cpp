/*
 * Reads one 32-bit window property through Xlib. The returned buffer is owned by a unique_ptr that
 * calls XFree, so every return path frees it.
 */
#include "platform/X11Property.h"

#include <X11/Xlib.h>
#include <memory>

namespace platform {

namespace {

struct XFreeDeleter {
    void operator()(unsigned char* data) const { XFree(data); }
};

} // namespace

std::vector<unsigned long> windowProperty32(Display* display, unsigned long window,
                                            const char* property, unsigned long type,
                                            long maxItems) {
    // A name never interned is a property no window has.
    const Atom name = XInternAtom(display, property, True);
    if (name == None) {
        return {};
    }
    Atom actualType = None;
    int format = 0;
    unsigned long count = 0;
    unsigned long remaining = 0;
    unsigned char* raw = nullptr;
    // Offset 0 and a length of maxItems 32-bit units bound the read. Because `type` is requested,
    // a property of another type comes back with its actual type and no items, which the check
    // below rejects.
    const int status = XGetWindowProperty(display, window, name, 0, maxItems, False, type,
                                          &actualType, &format, &count, &remaining, &raw);
    const std::unique_ptr<unsigned char, XFreeDeleter> data(raw);
    if (status != Success || data == nullptr || actualType != type || format != 32) {
        return {};
    }
    // Xlib hands format-32 items as longs, one per item, so `count` unsigned longs are copied.
    const auto* const items = reinterpret_cast<const unsigned long*>(data.get());
    return {items, items + count};
}

} // namespace platform
