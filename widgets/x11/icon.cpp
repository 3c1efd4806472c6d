// The application icon as _NET_WM_ICON: the same pictures as the Windows
// icon group, embedded as the resource MAINICON in the run-length form that
// iconpack makes at build time.

#include <X11/Xatom.h>

#include <cstddef>
#include <cstdint>

#include "x11.h"

namespace {

std::uint32_t get(const unsigned char* p, int bytes) {
    std::uint32_t v = 0;
    for (int i = bytes - 1; i >= 0; --i) v = (v << 8) | p[i];
    return v;
}

// Streams the words of _NET_WM_ICON to the server in small pieces, so that
// the whole icon never stands in memory at once.
class IconWriter {
public:
    explicit IconWriter(::Window xid) : xid_(xid) {}
    ~IconWriter() { flush(); }
    void put(long v) {
        if (used_ == kChunk) flush();
        chunk_[used_++] = v;
    }

private:
    void flush() {
        if (!used_) return;
        x11::Connection& c = x11::conn();
        XChangeProperty(c.dpy, xid_, c.atoms[x11::_NET_WM_ICON], XA_CARDINAL, 32,
                        first_ ? PropModeReplace : PropModeAppend,
                        reinterpret_cast<unsigned char*>(chunk_), used_);
        first_ = false;
        used_ = 0;
    }

    static constexpr int kChunk = 1024;
    ::Window xid_;
    long chunk_[kChunk];  // format 32 is long
    int used_ = 0;
    bool first_ = true;
};

// The packed images are checked before they are sent: one whose runs do not
// add up to its size ends the icon there.
bool validImage(const unsigned char* p, const unsigned char* end, const unsigned char** next) {
    if (end - p < 12) return false;
    std::uint64_t pixels = std::uint64_t(get(p, 4)) * get(p + 4, 4);
    std::uint64_t runs = get(p + 8, 4);
    if (pixels == 0 || pixels > 1024 * 1024 || std::uint64_t(end - p - 12) < runs * 6) return false;
    std::uint64_t sum = 0;
    for (std::uint64_t i = 0; i < runs; ++i) sum += get(p + 12 + 6 * i, 2);
    if (sum != pixels) return false;
    *next = p + 12 + 6 * runs;
    return true;
}

}  // namespace

void x11::setIcon(::Window xid) {
    StrView packed = platform::findResource("MAINICON");
    const auto* p = reinterpret_cast<const unsigned char*>(packed.data());
    if (!p) return;
    const unsigned char* end = p + packed.size();
    IconWriter out(xid);
    const unsigned char* next = nullptr;
    while (p < end && validImage(p, end, &next)) {
        out.put(long(get(p, 4)));
        out.put(long(get(p + 4, 4)));
        for (const unsigned char* r = p + 12; r < next; r += 6) {
            long pixel = long(get(r + 2, 4));
            for (std::uint32_t n = get(r, 2); n > 0; --n) out.put(pixel);
        }
        p = next;
    }
}
