#pragma once

#include <vector>

// Spelled as Xlib spells them, so including this header does not pull in Xlib's macros.
typedef struct _XDisplay Display;

namespace platform {

// The items of a window's property stored in 32-bit format with the given type (XA_CARDINAL,
// XA_WINDOW, …), at most `maxItems` of them, each in an unsigned long as Xlib delivers them.
// Empty when the window lacks the property or holds it in another type or format.
std::vector<unsigned long> windowProperty32(Display* display, unsigned long window,
                                            const char* property, unsigned long type,
                                            long maxItems);

} // namespace platform
