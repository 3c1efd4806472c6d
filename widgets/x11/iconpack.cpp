// A build tool: packs the PNGs of the application icon into the form the X11
// backend embeds (see icon.cpp), so that start-up decodes no PNG.
//
//   iconpack OUTPUT IMAGE.png...
//
// Per image, little-endian: width, height and the number of runs (32 bits
// each), then the runs, each a count (16 bits) and an ARGB pixel (32 bits).

#include <png.h>

#include <cstdint>
#include <cstdio>
#include <cstring>
#include <vector>

namespace {

void put16(std::vector<unsigned char>& out, unsigned v) {
    out.push_back(static_cast<unsigned char>(v));
    out.push_back(static_cast<unsigned char>(v >> 8));
}

void put32(std::vector<unsigned char>& out, std::uint32_t v) {
    put16(out, v & 0xFFFF);
    put16(out, v >> 16);
}

bool pack(const char* path, std::vector<unsigned char>& out) {
    png_image image;
    std::memset(&image, 0, sizeof image);
    image.version = PNG_IMAGE_VERSION;
    if (!png_image_begin_read_from_file(&image, path)) {
        std::fprintf(stderr, "iconpack: %s: %s\n", path, image.message);
        return false;
    }
    image.format = PNG_FORMAT_ARGB;
    std::vector<unsigned char> bytes(PNG_IMAGE_SIZE(image));
    if (!png_image_finish_read(&image, nullptr, bytes.data(), 0, nullptr)) {
        std::fprintf(stderr, "iconpack: %s: %s\n", path, image.message);
        return false;
    }
    std::vector<std::uint32_t> pixels(bytes.size() / 4);
    for (std::size_t i = 0; i < pixels.size(); ++i)
        pixels[i] = std::uint32_t(bytes[4 * i]) << 24 | std::uint32_t(bytes[4 * i + 1]) << 16 |
                    std::uint32_t(bytes[4 * i + 2]) << 8 | bytes[4 * i + 3];

    std::vector<unsigned char> runs;
    std::uint32_t count = 0;
    for (std::size_t i = 0; i < pixels.size();) {
        std::size_t n = 1;
        while (i + n < pixels.size() && pixels[i + n] == pixels[i] && n < 0xFFFF) ++n;
        put16(runs, unsigned(n));
        put32(runs, pixels[i]);
        ++count;
        i += n;
    }
    put32(out, image.width);
    put32(out, image.height);
    put32(out, count);
    out.insert(out.end(), runs.begin(), runs.end());
    return true;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc < 3) {
        std::fputs("usage: iconpack OUTPUT IMAGE.png...\n", stderr);
        return 2;
    }
    std::vector<unsigned char> out;
    for (int i = 2; i < argc; ++i)
        if (!pack(argv[i], out)) return 1;
    std::FILE* f = std::fopen(argv[1], "wb");
    if (!f || std::fwrite(out.data(), 1, out.size(), f) != out.size() || std::fclose(f) != 0) {
        std::fprintf(stderr, "iconpack: cannot write %s\n", argv[1]);
        return 1;
    }
    return 0;
}
