// Image files as users meet them: written and read by libpng and libtiff themselves, loaded and
// saved by qx scripts, demosaiced by the real qx binary, and bad files refused on one line.
#include <gtest/gtest.h>
#include <png.h>
#include <sys/wait.h>
#include <tiffio.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "quarix/testing.h"

namespace {

namespace fs = std::filesystem;

using QxRun = quarix::testing::ProgramRun;

// The whole line goes to a shell, which splits arguments into words; nothing here is quoted, so
// folder and arguments must hold no spaces or shell characters that are not meant as such. Because
// of the &&, qx does not start if the cd fails, and the status is then that of cd.
QxRun qx(const std::string& arguments, const fs::path& folder, const std::string& input = "") {
  // Run in folder, so that file names in arguments are the folder's.
  return quarix::testing::runProgram("cd " + folder.string() + " && " + QX_BINARY + " " + arguments,
                                     input);
}

class ImageFilesTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // The process id keeps test programs running at the same time apart, and the test name keeps
    // apart the tests of one program.
    folder_ = fs::temp_directory_path() /
              ("qx-images-" + std::to_string(getpid()) + "-" +
               ::testing::UnitTest::GetInstance()->current_test_info()->name());
    fs::create_directories(folder_);
  }
  // Runs after a failed ASSERT too, so a broken test leaves no large images in the temporary
  // folder.
  void TearDown() override { fs::remove_all(folder_); }
  fs::path folder_;
};

// A raw sensor image, row-major as files hold it.
std::vector<std::uint16_t> sensorSamples(int width, int height, int maximum) {
  std::vector<std::uint16_t> samples(width * height);
  // The factor is odd, so it shares no divisor with 256 or 65536, and no value repeats until
  // maximum + 1 samples have been made. With maximum 255 the samples begin 13, 252, 235, and the
  // 210 samples of a 21 x 10 image all differ, so a misplaced pixel changes the picture.
  for (size_t k = 0; k < samples.size(); ++k) samples[k] = (k * 7919 + 13) % (maximum + 1);
  return samples;
}

// Goes straight to libpng, so that what qx reads does not depend on qx's own PNG writer. The depth
// must be 8 or 16, and samples must hold width * height values, row by row.
void writePngWithLibpng(const fs::path& file, int width, int height, int depth,
                        const std::vector<std::uint16_t>& samples) {
  FILE* out = fopen(file.c_str(), "wb");
  png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
  png_infop info = png_create_info_struct(png);
  png_init_io(png, out);
  png_set_IHDR(png, info, width, height, depth, PNG_COLOR_TYPE_GRAY, PNG_INTERLACE_NONE,
               PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
  // The header must be out before the first row; libpng takes the row length and depth from it.
  png_write_info(png, info);
  // One row in bytes: 21 pixels take 21 bytes at 8 bits and 42 at 16.
  std::vector<png_byte> row(width * depth / 8);
  for (int y = 0; y < height; ++y) {
    for (int x = 0; x < width; ++x) {
      const std::uint16_t v = samples[y * width + x];
      if (depth == 8) {
        row[x] = static_cast<png_byte>(v);
      } else {
        // Splitting by shifts gives the same file on any machine: 0x1234 is stored as 0x12, then
        // 0x34.
        row[2 * x] = static_cast<png_byte>(v >> 8);  // PNG is big-endian
        row[2 * x + 1] = static_cast<png_byte>(v);
      }
    }
    png_write_row(png, row.data());
  }
  png_write_end(png, nullptr);
  png_destroy_write_struct(&png, &info);
  // Closing flushes the last buffered bytes; qx opens the file right after this function returns
  // and would otherwise see it cut short.
  fclose(out);
}

// Samples of an RGB TIFF as libtiff reads them, row-major and interleaved.
std::vector<std::uint16_t> readRgbTiffWithLibtiff(const fs::path& file, int& width, int& height,
                                                  int& depth) {
  TIFF* tiff = TIFFOpen(file.c_str(), "r");
  // EXPECT rather than ASSERT, because ASSERT returns without a value and does not compile in a
  // function that has a result. On failure the caller's width, height and depth stay as they were.
  EXPECT_NE(tiff, nullptr);
  if (tiff == nullptr) return {};
  // TIFFGetField writes through untyped variadic pointers, so these types must match the tags
  // exactly: 32 bits for the image size, 16 for the bit depth and the channel count.
  std::uint32_t w = 0, h = 0;
  std::uint16_t bits = 0, channels = 0;
  TIFFGetField(tiff, TIFFTAG_IMAGEWIDTH, &w);
  TIFFGetField(tiff, TIFFTAG_IMAGELENGTH, &h);
  TIFFGetField(tiff, TIFFTAG_BITSPERSAMPLE, &bits);
  TIFFGetField(tiff, TIFFTAG_SAMPLESPERPIXEL, &channels);
  EXPECT_EQ(channels, 3);
  width = w, height = h, depth = bits;
  std::vector<std::uint16_t> samples;
  // The size is in bytes, with the three channels side by side: 21 pixels at 16 bits give 21 * 3 *
  // 2 = 126.
  std::vector<std::uint8_t> line(TIFFScanlineSize(tiff));
  for (std::uint32_t y = 0; y < h; ++y) {
    TIFFReadScanline(tiff, line.data(), y, 0);
    for (std::uint32_t k = 0; k < w * 3; ++k) {
      // libtiff has already put 16-bit samples into the machine's byte order, so they can be read
      // in place, unlike the bytes of a PNG row.
      samples.push_back(bits == 8 ? line[k] : reinterpret_cast<std::uint16_t*>(line.data())[k]);
    }
  }
  TIFFClose(tiff);
  return samples;
}

// The module's own result for the same samples, row-major and interleaved like the file.
std::vector<std::uint16_t> bayerfillOf(const std::vector<std::uint16_t>& samples, int width,
                                       int height, int depth, const char* alignment) {
  const auto m = static_cast<size_t>(height), n = static_cast<size_t>(width);
  quarix::Value raw(
      vqCreateNumericMatrix(m, n, depth == 8 ? vqUINT8_CLASS : vqUINT16_CLASS, vqREAL));
  for (size_t i = 0; i < m; ++i) {
    // The file order is row by row, the host's is column by column. In an image 21 wide and 10
    // high, row 1, column 2 is sample 1 * 21 + 2 = 23 in the file and element 1 + 2 * 10 = 21 in
    // the matrix.
    for (size_t j = 0; j < n; ++j) {
      if (depth == 8) {
        static_cast<std::uint8_t*>(raw->data)[i + j * m] = samples[i * n + j];
      } else {
        static_cast<std::uint16_t*>(raw->data)[i + j * m] = samples[i * n + j];
      }
    }
  }
  quarix::Host host;
  auto result = host.call(
      "bayerfill", quarix::testing::values(std::move(raw), quarix::testing::text(alignment)));
  EXPECT_TRUE(result.ok()) << quarix::testing::outcome(result);
  if (!result.ok()) return {};
  const void* data = result.outputs[0]->data;
  std::vector<std::uint16_t> interleaved;
  for (size_t i = 0; i < m; ++i) {
    for (size_t j = 0; j < n; ++j) {
      for (size_t c = 0; c < 3; ++c) {
        // The result holds three whole colour planes one after another, m * n elements apart. The
        // green of row 1, column 2 in a 21 x 10 image is element 21 + 210 = 231 here and number 23
        // * 3 + 1 = 70 in the interleaved result.
        const size_t k = i + j * m + c * m * n;
        interleaved.push_back(depth == 8 ? static_cast<const std::uint8_t*>(data)[k]
                                         : static_cast<const std::uint16_t*>(data)[k]);
      }
    }
  }
  return interleaved;
}

// The expected picture comes from the same module called directly, so this test covers reading,
// sample order, depth and writing, and not the interpolation itself.
TEST_F(ImageFilesTest, DemosaicReadsLibpngFilesAndWritesFilesLibtiffReads) {
  for (const int depth : {8, 16}) {
    SCOPED_TRACE(std::to_string(depth) + " bits");
    // Width and height differ, so an image with its rows and columns swapped cannot pass.
    const int width = 21, height = 10;
    const auto samples = sensorSamples(width, height, depth == 8 ? 255 : 65535);
    const fs::path in = folder_ / "raw.png";
    // Both depths use the same names, so the 16-bit round passes only if qx replaces the 8-bit
    // output.
    const fs::path out = folder_ / "rgb.tif";
    writePngWithLibpng(in, width, height, depth, samples);
    QxRun run = qx("demosaic " + in.string() + " gbrg " + out.string(), folder_);
    ASSERT_EQ(run.status, 0) << run.err;
    int w = 0, h = 0, d = 0;
    const auto rgb = readRgbTiffWithLibtiff(out, w, h, d);
    EXPECT_EQ(w, width);
    EXPECT_EQ(h, height);
    EXPECT_EQ(d, depth);
    EXPECT_EQ(rgb, bayerfillOf(samples, width, height, depth, "gbrg"));
  }
}

TEST_F(ImageFilesTest, ScriptsSaveAndLoadEveryFormatWithoutLoss) {
  // The 16-bit values make a byte swap visible: 256 would come back as 1, and 65279 as 65534.
  // Sizes count rows, then columns, then colours, and the data runs down the columns.
  struct Case {
    std::string file;
    std::string value;  // typed JSON
  } cases[] = {
      {"grey8.png", R"({"class":"uint8","size":[2,3],"data":[0,1,2,253,254,255]})"},
      {"grey16.png", R"({"class":"uint16","size":[2,3],"data":[0,1,256,65279,65534,65535]})"},
      {"rgb8.png", R"({"class":"uint8","size":[1,2,3],"data":[1,2,3,4,5,6]})"},
      {"rgb16.tif", R"({"class":"uint16","size":[2,1,3],"data":[1,2,300,400,65535,0]})"},
      {"grey8.tiff", R"({"class":"uint8","size":[3,2],"data":[9,8,7,6,5,4]})"},
      {"grey16.pgm", R"({"class":"uint16","size":[2,2],"data":[0,4095,256,65535]})"},
      {"rgb8.ppm", R"({"class":"uint8","size":[2,2,3],"data":[1,2,3,4,5,6,7,8,9,10,11,12]})"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.file);
    const fs::path file = folder_ / c.file;
    // The typed JSON stands in the script as an expression, and one script both saves and loads,
    // so the printed value has been through the file.
    const std::string script = "save(" + c.value + ", \"" + file.string() + "\")\n" +
                               "v = load(\"" + file.string() + "\")\nprint(v)\n";
    QxRun run = qx("--json run", folder_, script);
    ASSERT_EQ(run.status, 0) << run.err;
    // Compared as text, so the key order class, size, data and the absence of spaces matter as
    // well as the numbers.
    EXPECT_EQ(run.out, c.value + "\n");
  }
}

// A PNG whose header claims a 20000 x 20000 16-bit image, followed by a few bytes of data.
void writeForgedPngHeader(const fs::path& file) {
  FILE* out = fopen(file.c_str(), "wb");
  png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
  png_infop info = png_create_info_struct(png);
  png_init_io(png, out);
  png_set_IHDR(png, info, 20000, 20000, 16, PNG_COLOR_TYPE_GRAY, PNG_INTERLACE_NONE,
               PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
  png_write_info(png, info);
  const png_byte data[4] = {1, 2, 3, 4};
  // Writes a well-formed chunk, with its length and checksum, without going through libpng's row
  // writer. There is no png_write_end after it, because libpng raises an error there when it has
  // compressed no rows itself.
  png_write_chunk(png, reinterpret_cast<png_const_bytep>("IDAT"), data, sizeof data);
  png_destroy_write_struct(&png, &info);
  fclose(out);
}

// An 8-bit grey TIFF as libtiff writes it, its samples counting from white unless photometric
// says otherwise, in the given orientation.
void writeGreyTiffWithLibtiff(const fs::path& file, int width, int height,
                              int photometric = PHOTOMETRIC_MINISWHITE,
                              int orientation = ORIENTATION_TOPLEFT) {
  TIFF* tiff = TIFFOpen(file.c_str(), "w");
  TIFFSetField(tiff, TIFFTAG_IMAGEWIDTH, width);
  TIFFSetField(tiff, TIFFTAG_IMAGELENGTH, height);
  TIFFSetField(tiff, TIFFTAG_BITSPERSAMPLE, 8);
  TIFFSetField(tiff, TIFFTAG_SAMPLESPERPIXEL, 1);
  TIFFSetField(tiff, TIFFTAG_PHOTOMETRIC, photometric);
  TIFFSetField(tiff, TIFFTAG_ORIENTATION, orientation);
  TIFFSetField(tiff, TIFFTAG_PLANARCONFIG, PLANARCONFIG_CONTIG);
  std::vector<std::uint8_t> line(width, 7);
  // Rows must be written in rising order, and line is reused since all the pixels have the same
  // value.
  for (int y = 0; y < height; ++y) TIFFWriteScanline(tiff, line.data(), y, 0);
  TIFFClose(tiff);
}

// Each case must end with status 1 and exactly one line on stderr that starts with the expected
// identifier. The cases cover damaged files, unsupported TIFF variants, wrong arguments and images
// too small for the module.
TEST_F(ImageFilesTest, BadFilesAndValuesGiveOneLineErrors) {
  const fs::path png = folder_ / "raw.png";
  writePngWithLibpng(png, 8, 6, 8, sensorSamples(8, 6, 255));
  writeGreyTiffWithLibtiff(folder_ / "inverted.tif", 8, 6);
  // Turned half round: the colour-filter phase of the raw image is no longer the one named.
  writeGreyTiffWithLibtiff(folder_ / "turned.tif", 8, 6, PHOTOMETRIC_MINISBLACK,
                           ORIENTATION_BOTRIGHT);
  writeForgedPngHeader(folder_ / "claims.png");
  std::string whole;
  {
    std::ifstream in(png, std::ios::binary);
    whole.assign(std::istreambuf_iterator<char>(in), {});
  }
  // Cases with an empty file name rely on the images written above, or, for missing.png, on there
  // being none.
  struct Case {
    std::string file;  // written with contents first, unless empty
    std::string contents;
    std::string arguments;  // of qx demosaic
    std::string error;
  } cases[] = {
      {"cut.png", whole.substr(0, whole.size() / 2), "cut.png rggb out.png",
       "error: Quarix:qx:badFile: "},
      {"text.png", "not an image", "text.png rggb out.png", "error: Quarix:qx:badFile: "},
      {"text.tif", "II*garbage", "text.tif rggb out.tif", "error: Quarix:qx:badFile: "},
      {"cut.pgm", "P5\n4 4\n255\nabc", "cut.pgm rggb out.ppm", "error: Quarix:qx:badFile: "},
      {"zero.pgm", "P5\n4 4\n0\n", "zero.pgm rggb out.ppm", "error: Quarix:qx:badFile: "},
      {"huge.pgm", "P5\n99999999 99999999\n255\n", "huge.pgm rggb out.ppm",
       "error: Quarix:qx:badFile: "},
      // A header that claims 800 MB in a file of 21 bytes: refused before room is made for it.
      {"claims.pgm", "P5\n20000 20000\n65535\n", "claims.pgm rggb out.ppm",
       "error: Quarix:qx:badFile: "},
      {"", "", "inverted.tif rggb out.tif", "error: Quarix:qx:badFile: "},
      {"", "", "turned.tif rggb out.tif", "error: Quarix:qx:badFile: turned.tif: orientation 3 "},
      {"", "", "claims.png rggb out.png",
       "error: Quarix:qx:badFile: claims.png: the header claims more image data"},
      {"", "", "missing.png rggb out.png", "error: Quarix:qx:cannotRead: "},
      {"", "", "raw.png RGGB out.png", "error: images:bayerfill:invalidSensorAlignment: "},
      {"small.pgm", "P5\n2 2\n255\nabcd", "small.pgm rggb out.ppm",
       "error: images:bayerfill:invalidInput: "},
      {"", "", "raw.png rggb out.pgm", "error: Quarix:qx:badArgument: "},
      {"", "", "raw.png rggb out.jpg", "error: Quarix:qx:unknownFileFormat: "},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.arguments);
    // The temporary stream is destroyed at the end of this statement, so the contents are on disk
    // before qx starts.
    if (!c.file.empty()) std::ofstream(folder_ / c.file, std::ios::binary) << c.contents;
    QxRun run = qx("demosaic " + c.arguments, folder_);
    EXPECT_EQ(run.status, 1);
    // Searching backwards from position 0 can match only at the very start, which makes this a
    // prefix test.
    EXPECT_EQ(run.err.rfind(c.error, 0), 0u) << run.err;
    EXPECT_EQ(std::count(run.err.begin(), run.err.end(), '\n'), 1) << run.err;
  }
  // An RGB result does not fit the grey format, and the refusal must come before the output file
  // is created.
  EXPECT_FALSE(fs::exists(folder_ / "out.pgm"));
}

// The shell starts qx in the background and polls /proc every 10 ms, so this needs Linux. Signal n
// is bit n - 1 of SigCgt, which makes the mask for SIGINT, number 2, equal to 2. A shell without
// job control starts background commands with SIGINT ignored, so a signal sent before qx sets its
// handler would be lost.
TEST_F(ImageFilesTest, CtrlCStopsDemosaicWithoutWritingItsOutput) {
  // Large enough that loading, demosaicing and writing take far longer than the signal needs.
  {
    // The inner block closes the stream, so all 6000 * 6000 * 2 = 72,000,000 bytes of samples are
    // written before qx reads them.
    std::ofstream raw(folder_ / "large.pgm", std::ios::binary);
    raw << "P5\n6000 6000\n65535\n";
    const std::string row(6000 * 2, '\x5a');
    for (int y = 0; y < 6000; ++y) raw << row;
  }
  // Ctrl-C once qx has its handler (SIGINT in SigCgt), at whatever step it has reached. The
  // command line must be qx's own: between fork and exec the child is still the shell, whose
  // command line names demosaic too.
  QxRun run = quarix::testing::runProgram(
      "cd " + folder_.string() + " && { " + QX_BINARY +
      " demosaic large.pgm rggb out.tif & pid=$!; "
      "until tr '\\0' ' ' </proc/$pid/cmdline | grep -q '^" +
      QX_BINARY +
      " demosaic' && "
      "[ $(( 0x$(awk '/^SigCgt/ {print $2}' /proc/$pid/status) & 2 )) -ne 0 ]; do "
      "sleep 0.01; done; kill -INT $pid; wait $pid; echo \"status $?\"; }");
  // The shell prints what wait returned for qx: 128 + 2, the usual status after SIGINT. A process
  // killed outright by the signal gives the same number, so the message checked next is what shows
  // that qx stopped by itself.
  EXPECT_EQ(run.out, "status 130\n") << run.err;
  EXPECT_EQ(run.err.rfind("error: Quarix:qx:interrupted: ", 0), 0u) << run.err;
  EXPECT_EQ(std::count(run.err.begin(), run.err.end(), '\n'), 1) << run.err;
  // Lists the whole folder rather than looking for out.tif, so a temporary file left under another
  // name fails the test too.
  std::vector<std::string> left;
  for (const auto& entry : fs::directory_iterator(folder_)) left.push_back(entry.path().filename());
  EXPECT_EQ(left, std::vector<std::string>{"large.pgm"});
}

}  // namespace
