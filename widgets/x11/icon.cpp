// The application icon as _NET_WM_ICON: the same pictures as the Windows
// icon group, embedded as PNGs (resources MAINICON_<size>).

#include <X11/Xatom.h>
#include <png.h>

#include <cstdint>
#include <cstdlib>
#include <cstring>

#include "../core/memory.h"
#include "x11.h"

namespace {

const char* const kSizes[] = {"MAINICON_16", "MAINICON_32", "MAINICON_48", "MAINICON_64", "MAINICON_128"};

// Appends width, height and the ARGB pixels of one PNG to `out`; a picture
// that does not decode is left out.
void appendImage(StrView png, long*& out, std::size_t& count, std::size_t& capacity) {
    png_image image;
    std::memset(&image, 0, sizeof image);
    image.version = PNG_IMAGE_VERSION;
    if (!png_image_begin_read_from_memory(&image, png.data(), png.size())) return;
    image.format = PNG_FORMAT_BGRA;  // little-endian ARGB words
    std::size_t pixels = std::size_t(image.width) * image.height;
    auto* bgra = static_cast<std::uint32_t*>(checkedRealloc(nullptr, pixels * 4));
    if (png_image_finish_read(&image, nullptr, bgra, 0, nullptr)) {
        if (count + 2 + pixels > capacity) {
            capacity = (count + 2 + pixels) * 2;
            out = static_cast<long*>(checkedRealloc(out, capacity * sizeof(long)));
        }
        out[count++] = long(image.width);
        out[count++] = long(image.height);
        for (std::size_t i = 0; i < pixels; ++i) out[count++] = long(bgra[i]);  // format 32 is long
    }
    png_image_free(&image);
    std::free(bgra);
}

}  // namespace

void x11::setIcon(::Window xid) {
    long* data = nullptr;
    std::size_t count = 0, capacity = 0;
    for (const char* name : kSizes) {
        StrView png = platform::findResource(name);
        if (png.data()) appendImage(png, data, count, capacity);
    }
    if (count > 0) {
        Connection& c = conn();
        XChangeProperty(c.dpy, xid, c.atoms[_NET_WM_ICON], XA_CARDINAL, 32, PropModeReplace,
                        reinterpret_cast<unsigned char*>(data), int(count));
    }
    std::free(data);
}
