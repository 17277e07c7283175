/*
 * Pins the exact argument lists that the command layer builds for its tools. It fixes the reduced
 * scale filter's length, its backslash count and where one of its expressions starts, and it fixes
 * the input format list and the lists for volume measurement, audio probing and duration queries.
 * Any change to these builders shows up as a mismatch here.
 */
#include "commands/tool_arguments.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

namespace {

TEST(CommandLineTest, ReducedScaleFilterIsOneArgumentWithLiteralBackslashes) {
  const std::string filter(commands::REDUCED_SCALE_FILTER);
  // The backslashes are characters inside one argument, so they count towards the size.
  EXPECT_EQ(filter.size(), 219u);
  EXPECT_EQ(std::count(filter.begin(), filter.end(), '\\'), 4);
  EXPECT_EQ(filter.find("max(iw\\,ih)"), 14u);
}

TEST(CommandLineTest, MeasurementProbeAndDurationLists) {
  using List = std::vector<std::string>;
  const std::string formats =
      "mov,avi,mpeg,mpegvideo,mpegts,matroska,dv,jpeg_pipe,png_pipe,apng,webp_pipe,gif,bmp_pipe";
  // The same format list is passed to both the measurement list and the probe list.
  EXPECT_EQ(commands::INPUT_FORMATS, formats);
  EXPECT_EQ(commands::volume_measurement_arguments("/m.mp4"),
            (List{"-hide_banner", "-nostats", "-t", "60", "-protocol_whitelist", "file",
                  "-format_whitelist", formats, "-i", "/m.mp4", "-vn", "-sn", "-dn", "-af",
                  "volumedetect", "-f", "null", "-"}));
  EXPECT_EQ(commands::audio_probe_arguments("/m.mp4"),
            (List{"-v", "error", "-select_streams", "a:0", "-show_entries",
                  "stream=codec_name,channels,channel_layout,bit_rate", "-of", "json",
                  "-protocol_whitelist", "file", "-format_whitelist", formats, "/m.mp4"}));
  EXPECT_EQ(commands::duration_query_arguments("MPEG Video", "/m.mpg"),
            (List{"--File_ForceParser=MPEG Video", "--Output=General;%Duration%", "/m.mpg"}));
}

}  // namespace
