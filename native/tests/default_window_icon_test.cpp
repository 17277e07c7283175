/*
 * Checks the built-in 32-pixel window icon against the icons folder. Its RGBA bytes must equal the
 * 32x32 PNG as gdk-pixbuf decodes it, row by row. Its alpha channel must have transparent corners,
 * an opaque middle and partly transparent edges. A further test parses icon.ico by hand: read_le
 * and read_ico walk the little-endian header and the 16-byte directory entries. It then checks
 * each stored image with is_rgba_png, and checks that the 32-pixel entry holds the PNG file byte
 * for byte.
 */
#include "context/default_window_icon.h"

#include <gdk-pixbuf/gdk-pixbuf.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

namespace {

// PELQUIN_SOURCE_DIR has to be defined when building, because every file these tests read is under
// its icons folder.
const std::string ICONS_DIR = std::string(PELQUIN_SOURCE_DIR) + "/icons";

// A missing or unreadable file gives an empty vector rather than an error, so the size checks that
// follow are what catch it.
std::vector<std::uint8_t> read_bytes(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// Builds the value from the highest address down, so the first byte is the least significant. For
// example, bytes 0x34 0x12 at width 2 give 0x12 and then 0x1234. Widths above 4 would overflow the
// 32-bit result. at() throws instead of reading past a short file.
std::uint32_t read_le(const std::vector<std::uint8_t>& bytes, std::size_t at, std::size_t width) {
  std::uint32_t value = 0;
  for (std::size_t i = width; i-- > 0;) value = value << 8 | bytes.at(at + i);
  return value;
}

// One image as the ICO directory describes it, together with the bytes its offset and length point
// to.
struct IcoImage {
  int side;  // 0 in the directory means 256
  int bits_per_pixel;
  std::vector<std::uint8_t> stored;
};

// Entry i starts at 6 + 16 * i, after the 6-byte header. The width byte is at +0, the bit count at
// +6, the data length at +8 and the data offset at +12. A range that runs past the file is clamped
// to the file's size, which gives a short or empty image rather than an exception.
std::vector<IcoImage> read_ico(const std::vector<std::uint8_t>& ico) {
  std::vector<IcoImage> images;
  const std::size_t count = read_le(ico, 4, 2);
  for (std::size_t i = 0; i < count; ++i) {
    const std::size_t entry = 6 + 16 * i;
    const std::size_t length = read_le(ico, entry + 8, 4);
    const std::size_t offset = read_le(ico, entry + 12, 4);
    const auto begin = ico.begin() + std::min(offset, ico.size());
    const auto end = ico.begin() + std::min(offset + length, ico.size());
    images.push_back({ico.at(entry) == 0 ? 256 : ico.at(entry),
                      static_cast<int>(read_le(ico, entry + 6, 2)),
                      {begin, end}});
  }
  return images;
}

// Whether the bytes are an 8-bit RGBA PNG of side x side pixels (signature and header chunk).
bool is_rgba_png(const std::vector<std::uint8_t>& bytes, int side) {
  // IHDR follows the signature and its own 4-byte length. So its type is at bytes 12 to 15, the
  // width at 16, the height at 20, the bit depth at 24 and the colour type at 25. The 33 bytes are
  // 8 of signature, 8 of chunk header, 13 of data and 4 of CRC.
  const std::vector<std::uint8_t> signature = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1a, '\n'};
  const auto be32 = [&](std::size_t at) {
    return std::uint32_t{bytes[at]} << 24 | bytes[at + 1] << 16 | bytes[at + 2] << 8 |
           bytes[at + 3];
  };
  return bytes.size() >= 33 && std::equal(signature.begin(), signature.end(), bytes.begin()) &&
         std::string(bytes.begin() + 12, bytes.begin() + 16) == "IHDR" &&
         be32(16) == static_cast<std::uint32_t>(side) &&
         be32(20) == static_cast<std::uint32_t>(side) && bytes[24] == 8 && bytes[25] == 6;
}

// Alpha is the fourth byte of each RGBA pixel, so the loop starts at 3 and steps by 4. The test is
// a plain function pointer, which lambdas without captures convert to.
std::size_t count_pixels_with_alpha(bool (*test)(std::uint8_t)) {
  std::size_t count = 0;
  for (std::size_t i = 3; i < context::DEFAULT_WINDOW_ICON_RGBA.size(); i += 4) {
    if (test(context::DEFAULT_WINDOW_ICON_RGBA[i])) ++count;
  }
  return count;
}

TEST(DefaultWindowIcon, EqualsThe32PixelPngDecodedOnItsOwn) {
  ASSERT_EQ(context::DEFAULT_WINDOW_ICON_WIDTH, 32);
  ASSERT_EQ(context::DEFAULT_WINDOW_ICON_HEIGHT, 32);
  ASSERT_EQ(context::DEFAULT_WINDOW_ICON_RGBA.size(), 32u * 32u * 4u);

  GError* error = nullptr;
  GdkPixbuf* png = gdk_pixbuf_new_from_file((ICONS_DIR + "/32x32.png").c_str(), &error);
  ASSERT_NE(png, nullptr) << (error != nullptr ? error->message : "");
  ASSERT_EQ(gdk_pixbuf_get_width(png), 32);
  ASSERT_EQ(gdk_pixbuf_get_height(png), 32);
  ASSERT_EQ(gdk_pixbuf_get_n_channels(png), 4);
  ASSERT_EQ(gdk_pixbuf_get_bits_per_sample(png), 8);

  // A pixbuf row may be padded beyond 32 * 4 = 128 bytes, so each PNG row is found by the
  // rowstride. The icon array is packed at exactly 128 bytes per row.
  const int stride = gdk_pixbuf_get_rowstride(png);
  const guint8* pixels = gdk_pixbuf_read_pixels(png);
  for (int row = 0; row < 32; ++row) {
    const std::vector<std::uint8_t> expected(pixels + row * stride, pixels + row * stride + 128);
    const std::vector<std::uint8_t> actual(
        context::DEFAULT_WINDOW_ICON_RGBA.begin() + row * 128,
        context::DEFAULT_WINDOW_ICON_RGBA.begin() + row * 128 + 128);
    EXPECT_EQ(actual, expected) << "row " << row;
  }
  g_object_unref(png);
}

// Partly transparent edges make the comparison above sensitive to premultiplied alpha.
TEST(DefaultWindowIcon, IsOpaqueInsideWithTransparentCornersAndSoftEdges) {
  const auto alpha_at = [](int x, int y) {
    return context::DEFAULT_WINDOW_ICON_RGBA[(y * 32 + x) * 4 + 3];
  };
  EXPECT_EQ(alpha_at(0, 0), 0);
  EXPECT_EQ(alpha_at(31, 0), 0);
  EXPECT_EQ(alpha_at(0, 31), 0);
  EXPECT_EQ(alpha_at(31, 31), 0);
  EXPECT_EQ(alpha_at(16, 16), 255);

  EXPECT_GT(count_pixels_with_alpha([](std::uint8_t a) { return a == 0; }), 0u);
  // More than half of the 1024 pixels, that is more than 512, must be fully opaque.
  EXPECT_GT(count_pixels_with_alpha([](std::uint8_t a) { return a == 255; }), 512u);
  EXPECT_GT(count_pixels_with_alpha([](std::uint8_t a) { return a > 0 && a < 255; }), 0u);
}

TEST(IconFile, HoldsSixPngImagesInOrderWithThe32PixelPngAsIs) {
  const auto ico = read_bytes(ICONS_DIR + "/icon.ico");
  ASSERT_GE(ico.size(), 6u);
  EXPECT_EQ(read_le(ico, 0, 2), 0u);
  EXPECT_EQ(read_le(ico, 2, 2), 1u);

  const auto images = read_ico(ico);
  std::vector<int> sides;
  for (const auto& image : images) {
    sides.push_back(image.side);
    EXPECT_EQ(image.bits_per_pixel, 32) << image.side << "px image";
    EXPECT_TRUE(is_rgba_png(image.stored, image.side)) << image.side << "px image";
  }
  ASSERT_EQ(sides, (std::vector<int>{32, 16, 24, 48, 64, 256}));
  EXPECT_EQ(images[0].stored, read_bytes(ICONS_DIR + "/32x32.png"));
}

}  // namespace
