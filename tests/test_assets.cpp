/*
 * Checks the loaders of TGA pictures and text meshes, and the vertex normals computed from a mesh,
 * on files made in a scratch folder. The fixture creates that folder before a test and removes it
 * afterwards; its write method puts bytes there and returns the path that a loader is then given.
 * Small helpers build picture headers and pixel rows, so the expected words can be worked out by
 * hand, while one test takes its pictures and their reference decoding from ffmpeg. Refused files
 * are judged by the text of the qor::DataError, caught in the test itself or turned into a string
 * by error_of.
 */
#include "qor.h"
#include "run_command.h"

#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

namespace {

namespace fs = std::filesystem;

// A scratch folder per test and process (builds run their tests side by
// side on one machine); files are written into it and paths handed to
// the loaders with backslashes, as the demo names them.
struct AssetsTest : ::testing::Test {
    fs::path dir;
    void SetUp() override {
        dir = fs::temp_directory_path() /
              ("qor_assets_" +
               std::string(::testing::UnitTest::GetInstance()->current_test_info()->name()) + "_" +
               std::to_string(getpid()));
        fs::create_directories(dir);
    }
    // GoogleTest runs this after a failed assertion too. remove_all deletes a symbolic link itself
    // and not its target, so the link to /dev/zero that one test makes does no harm here.
    void TearDown() override { fs::remove_all(dir); }
    std::string write(const std::string& name, const std::string& bytes) {
        // The unnamed stream is destroyed at the end of this statement, which flushes and closes
        // the file before its path is handed out. Writing a name again truncates the old file, so
        // loops over cases can reuse one name.
        std::ofstream(dir / name, std::ios::binary) << bytes;
        return (dir / name).string();
    }
};

// Bytes left at zero mean no image ID, no colour map and rows stored bottom first. Width and
// height are little-endian pairs: 320 is 0x140, stored as 0x40 then 0x01.
std::string tga_header(int type, int w, int h, int bits) {
    std::string h18(18, '\0');
    h18[2] = char(type);
    h18[12] = char(w & 255), h18[13] = char(w >> 8);
    h18[14] = char(h & 255), h18[15] = char(h >> 8);
    h18[16] = char(bits);
    return h18;
}

// Pixel rows bottom first; pixel(x, file_row) gives (b, g, r).
template <class F> std::string tga_pixels(int w, int h, F pixel) {
    std::string s;
    for (int fy = 0; fy < h; ++fy)
        for (int x = 0; x < w; ++x) {
            const auto [b, g, r] = pixel(x, fy);
            // The casts keep the low eight bits, so 0xFF becomes the byte FF even where char is
            // signed.
            s += char(b), s += char(g), s += char(r);
        }
    return s;
}

TEST_F(AssetsTest, FirstFileRowIsTheBottomRowAndBytesAreUnsignedBGR) {
    // The bottom row, one pixel of the top row and the rest have different colours, so a picture
    // read upside down or with red and blue exchanged fails below.
    const std::string px = tga_pixels(320, 200, [](int x, int fy) {
        if (fy == 0) return std::array<int, 3>{0, 0, 255};
        if (x == 7 && fy == 199) return std::array<int, 3>{0x10, 0x20, 0x30};
        return std::array<int, 3>{0xFF, 0x80, 0x01};
    });
    // An all-zero header reads the same as a proper one.
    for (const std::string& header : {tga_header(2, 320, 200, 24), std::string(18, '\0')}) {
        const std::string path = write("p.tga", header + px);
        // The filler has its top byte set, so a word the loader skipped, or wrote without clearing
        // that byte, cannot match.
        std::vector<uint32_t> s(64000, 0xDEADBEEF);
        qor::load_tga(s.data(), path.c_str());
        // File row 0 lands in picture row 199, and its bytes 0, 0, 255 (blue, green, red) make the
        // word 0x00FF0000.
        EXPECT_EQ(s[199 * 320 + 5], 0x00FF0000u);
        EXPECT_EQ(s[7], 0x00302010u);
        // Bytes FF 80 01 give 0x000180FF; blue or green read as a signed char would spread ones
        // into the higher bytes.
        EXPECT_EQ(s[100 * 320 + 9], 0x000180FFu);
    }
}

TEST_F(AssetsTest, TextureReaderUses256Rows) {
    // Blue holds the column and green the file row, so a word tells which pixel of the file it
    // came from.
    const std::string px = tga_pixels(256, 256, [](int x, int fy) {
        return std::array<int, 3>{x, fy, 0};
    });
    const std::string path = write("t.tga", tga_header(2, 256, 256, 24) + px);
    std::vector<uint32_t> t(65536);
    qor::load_texture_tga(t.data(), path.c_str());
    EXPECT_EQ(t[0 * 256 + 3], 0x0000FF03u); // top row is the file's last row
    // The last picture row is file row 0, hence green 0, and column 200 is 0xC8.
    EXPECT_EQ(t[255 * 256 + 200], 0x000000C8u);
}

TEST_F(AssetsTest, ShortPicturesAreRefusedWithWhatTheirHeaderDeclares) {
    struct Case {
        std::string bytes;
        // The message must contain each of these pieces, wherever they stand in it.
        std::vector<std::string> says;
    } cases[] = {
        {tga_header(10, 320, 200, 24) + std::string(5000, 'x'),
         {"run-length compressed", "320x200", "save it uncompressed"}},
        {tga_header(2, 320, 200, 32) + std::string(1000, 'x'), {"32 bits per pixel"}},
        {tga_header(2, 640, 480, 24) + std::string(10, 'x'), {"640x480"}},
        {"abc", {"3 bytes", "too short"}},
    };
    for (const Case& c : cases) {
        const std::string path = write("bad.tga", c.bytes);
        std::vector<uint32_t> s(64000);
        try {
            qor::load_tga(s.data(), path.c_str());
            // Reached only when load_tga returned without throwing; the loop then goes on to the
            // next case.
            ADD_FAILURE() << "no error for " << c.says[0];
        } catch (const qor::DataError& e) {
            const std::string what = e.what();
            EXPECT_NE(what.find("bad.tga"), std::string::npos) << what;
            for (const std::string& s : c.says) EXPECT_NE(what.find(s), std::string::npos) << what;
        }
    }
    std::vector<uint32_t> s(64000);
    // A file that cannot be opened raises the same exception type as a bad one, so callers need a
    // single handler.
    EXPECT_THROW(qor::load_tga(s.data(), (dir / "missing.tga").c_str()), qor::DataError);
}

// A unit right-angled tetrahedron, outward wound, with extra numbers after
// the last face and free line layout.
const char* const TETRA = "4 4\n0 0 0   10 0 0\n0 10 0\t0 0 10\n"
                          "0 2 1  0 1 3  0 3 2  1 2 3\n99 99";

TEST_F(AssetsTest, MeshReadsScaledCoordinatesAndFaces) {
    // The text gives the vertex and face counts, then three integers a vertex and three vertex
    // indexes a face. The closing 7 7 lies past the announced data and must be ignored.
    const std::string path = write("m.qor", "2 1 3 -4 0  1 1 1\n0 1 1  7 7");
    qor::Mesh m{};
    qor::load_mesh(&m, path.c_str(), 0.5f);
    ASSERT_EQ(m.vertex_count, 2);
    ASSERT_EQ(m.face_count, 1);
    // 3 * 0.5 and -4 * 0.5 are exact in a float, so plain equality is right here.
    EXPECT_EQ(m.vertices[0].x, 1.5f);
    EXPECT_EQ(m.vertices[0].y, -2.0f);
    EXPECT_EQ(m.faces[0].a, 0);
    EXPECT_EQ(m.faces[0].c, 1);
    qor::free_mesh(m);
}

TEST_F(AssetsTest, LayoutOfNumbersMakesNoDifference) {
    std::string one_line = TETRA;
    // Only separators change, so both files hold the same sequence of numbers.
    for (char& c : one_line)
        if (c == '\n' || c == '\t') c = ' ';
    qor::Mesh a{}, b{};
    qor::load_mesh(&a, write("a.qor", TETRA).c_str(), 1.0f);
    qor::load_mesh(&b, write("b.qor", one_line).c_str(), 1.0f);
    ASSERT_EQ(a.face_count, b.face_count);
    for (int i = 0; i < a.face_count; ++i) EXPECT_EQ(a.faces[i].b, b.faces[i].b);
    qor::free_mesh(a);
    qor::free_mesh(b);
}

TEST_F(AssetsTest, VertexNormalsAreTheUnitSumOfUnitFaceNormals) {
    qor::Mesh m{};
    qor::load_mesh(&m, write("t.qor", TETRA).c_str(), 1.0f);
    qor::compute_vertex_normals(m);
    // The three unit normals add up to (-1, -1, -1), whose length is sqrt(3), so the components of
    // the result are -1/sqrt(3), about -0.577.
    const float k = float(1.0 / std::sqrt(3.0));
    // Vertex 0 touches the three axis faces, with normals -x, -y and -z.
    EXPECT_FLOAT_EQ(m.normals[0].x, -k);
    EXPECT_FLOAT_EQ(m.normals[0].y, -k);
    EXPECT_FLOAT_EQ(m.normals[0].z, -k);
    // Vertex 1 = (10,0,0): faces with normals -y, -z and the slanted (1,1,1)/sqrt3,
    // each weighing the same whatever its area.
    const double sx = k, sy = k - 1.0, sz = k - 1.0, len = std::sqrt(sx * sx + sy * sy + sz * sz);
    // The sum (0.577, -0.423, -0.423) has length 0.831, giving about (0.695, -0.509, -0.509).
    // Weighted by area, the slanted face would cancel y and z and leave (1, 0, 0), so this vertex
    // tells the two methods apart.
    EXPECT_NEAR(m.normals[1].x, sx / len, 1e-6);
    EXPECT_NEAR(m.normals[1].y, sy / len, 1e-6);
    qor::free_mesh(m);
}

TEST_F(AssetsTest, VertexInNoFaceAndDegenerateFacesGiveZeroNormals) {
    qor::Mesh m{};
    // Vertices 0, 1 and 2 lie on one line, so face 0 1 2 has no area; face 0 0 1 names a vertex
    // twice; vertex 3 is in no face.
    qor::load_mesh(&m, write("d.qor", "4 2  0 0 0  1 0 0  2 0 0  5 5 5  0 1 2  0 0 1").c_str(),
                   1.0f);
    qor::compute_vertex_normals(m);
    for (int i = 0; i < 4; ++i) {
        // Dividing by a zero length would give NaN, which equals nothing and so fails these
        // comparisons.
        EXPECT_EQ(m.normals[i].x, 0.0f);
        EXPECT_EQ(m.normals[i].y, 0.0f);
        EXPECT_EQ(m.normals[i].z, 0.0f);
    }
    qor::free_mesh(m);
}

TEST_F(AssetsTest, MalformedMeshesAreRefusedAndTheRecordIsKept) {
    struct Case {
        std::string text, says;
    } cases[] = {
        {"", "before the vertex count"},
        {"3 1  0 0 0  1 1 1", "before vertex 2 x"},
        {"1 0  0 zero 0", "'zero'"},
        {"1 0  0 1.5 0", "'1.5' where vertex 0 y"},
        {"-1 0", "negative vertex count"},
        {"1 -2 0 0 0", "negative face count"},
        {"2001 0", "2001 vertices"},
        {"3 2  0 0 0 1 0 0 0 1 0  0 1 2  0 1 3", "face 1 names vertex 3"},
        {"3 1  0 0 0 1 0 0 0 1 0  0 -1 2", "face 0 names vertex -1"},
        {"1 0  0 0 99999999999", "does not fit"},
    };
    // Counts 7 and 8 are marks that none of the texts would produce. The one record serves all the
    // cases, so a refused load that changed it shows up at once; its null pointers leave nothing
    // to free.
    qor::Mesh m{7, 8, nullptr, nullptr, nullptr};
    for (const Case& c : cases) {
        try {
            qor::load_mesh(&m, write("bad.qor", c.text).c_str(), 1.0f);
            ADD_FAILURE() << "no error for: " << c.text;
        } catch (const qor::DataError& e) {
            const std::string what = e.what();
            EXPECT_NE(what.find("bad.qor"), std::string::npos) << what;
            EXPECT_NE(what.find(c.says), std::string::npos) << what;
        }
        EXPECT_EQ(m.vertex_count, 7);
        EXPECT_EQ(m.face_count, 8);
    }
    EXPECT_THROW(qor::load_mesh(&m, (dir / "none.qor").c_str(), 1.0f), qor::DataError);
}

// The error a loader throws, or "" when it loads.
template <class F> std::string error_of(F load) {
    // Only qor::DataError becomes text. Another exception, such as std::bad_alloc, passes through
    // and fails the test.
    try {
        load();
    } catch (const qor::DataError& e) {
        return e.what();
    }
    return "";
}

// Runs a shell command that must succeed; its standard output.
std::string shell_output(const std::string& command) {
    int status = -1;
    std::string out = qor_test::run_command(command, &status);
    // EXPECT and not ASSERT, since ASSERT can only return from a void function; the output goes
    // back to the caller even after a failure.
    EXPECT_EQ(status, 0) << command;
    return out;
}

// Pictures written by ffmpeg's TGA encoder (top-left origin, a TGA 2.0
// footer) load as ffmpeg itself decodes them; the kinds the demo cannot use
// are refused with what they are and what is needed. Variants ffmpeg does not
// write (bottom-left 32-bit rows, an image ID) are made from its files.
TEST_F(AssetsTest, PicturesSavedByFfmpegReadAsFfmpegDecodesThem) {
    struct Case {
        const char* pix_fmt;
        int rle, size; // size 256: a texture map picture
        // Picks load_texture_tga, which needs 256x256, or load_tga, which needs 320x200. The last
        // two cases pair a loader with the other size on purpose.
        bool texture_loader;
        const char* variant; // "", "flip" (rows bottom first), "id" (7-byte image ID)
        const char* error;   // "" when it loads
    } cases[] = {
        {"bgr24", 0, 320, false, "", ""},
        {"bgra", 0, 320, false, "", ""},
        {"bgr24", 0, 256, true, "", ""},
        {"bgra", 0, 320, false, "flip", ""},
        {"bgr24", 0, 256, true, "id", ""},
        {"bgr24", 1, 320, false, "", "run-length compressed: save it uncompressed"},
        {"bgra", 1, 256, true, "", "run-length compressed: save it uncompressed"},
        {"pal8", 0, 320, false, "", "colour-mapped: save it as true colour"},
        {"gray", 0, 320, false, "", "uncompressed greyscale 320x200"},
        {"bgr24", 0, 256, false, "", "256x256, the demo needs 320x200"},
        {"bgr24", 0, 320, true, "", "320x200, the demo needs 256x256"},
    };
    for (const Case& c : cases) {
        const std::string size = c.size == 320 ? "320x200" : "256x256";
        const fs::path file = dir / "f.tga";
        shell_output(std::string(FFMPEG_EXE) + " -loglevel error -y -f lavfi -i testsrc2=size=" +
                     size + " -frames:v 1 -pix_fmt " + c.pix_fmt + " -rle " +
                     std::to_string(c.rle) + " " + file.string());
        const std::string label =
            std::string(c.pix_fmt) + " rle " + std::to_string(c.rle) + " " + size + " " + c.variant;
        // The reference is decoded before the bytes are altered. It stays valid for the variants,
        // because neither reversed rows with a matching origin flag nor an image ID changes the
        // picture.
        const std::string raw = shell_output(std::string(FFMPEG_EXE) + " -loglevel error -i " +
                                             file.string() + " -f rawvideo -pix_fmt rgb24 -");
        std::ifstream in(file, std::ios::binary);
        std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
        in.close();
        // Header byte 16 is the bits per pixel, so depth is in bytes: 24 gives 3 and 32 gives 4.
        const int w = c.size, h = c.size == 320 ? 200 : 256, depth = bytes[16] / 8;
        if (std::string(c.variant) == "flip") {
            // A copy of the pixels is needed because the loop overwrites bytes as it goes: row 0
            // takes old row 199, and row 199 must still find old row 0.
            std::string rows = bytes.substr(18, size_t(w * h * depth));
            for (int y = 0; y < h; ++y)
                bytes.replace(size_t(18 + y * w * depth), size_t(w * depth),
                              rows.substr(size_t((h - 1 - y) * w * depth), size_t(w * depth)));
            // Bit 0x20 of the descriptor says that the top row comes first; clearing it agrees
            // with the reversed rows.
            bytes[17] = char(bytes[17] & ~0x20);
        } else if (std::string(c.variant) == "id") {
            // Byte 0 is the length of the image ID that follows the header. The seven characters
            // move the pixels from offset 18 to 25, so a loader that ignores this length reads
            // shifted colours.
            bytes[0] = 7;
            bytes.insert(18, "ID text");
        }
        const std::string path = write("f.tga", bytes);
        std::vector<uint32_t> got(size_t(w * h), 0xDEADBEEF);
        const std::string error = error_of([&] {
            if (c.texture_loader)
                qor::load_texture_tga(got.data(), path.c_str());
            else
                qor::load_tga(got.data(), path.c_str());
        });
        // A case with an expected message ends here, since a refused picture leaves no pixels
        // worth comparing.
        if (*c.error) {
            EXPECT_NE(error.find(c.error), std::string::npos) << label << ": " << error;
            EXPECT_NE(error.find("f.tga: "), std::string::npos) << error;
            continue;
        }
        EXPECT_EQ(error, "") << label;
        // rgb24 has three bytes a pixel, 192000 for 320x200; the check keeps the loop below inside
        // raw.
        ASSERT_EQ(raw.size(), got.size() * 3) << label;
        // Counting mismatches gives one failure message instead of one for each wrong pixel.
        size_t wrong = 0;
        for (size_t i = 0; i < got.size(); ++i) {
            // The uint8_t casts stop a byte above 127 from being sign-extended over the other
            // channels.
            const uint32_t want = uint32_t(uint8_t(raw[3 * i])) << 16 |
                                  uint32_t(uint8_t(raw[3 * i + 1])) << 8 | uint8_t(raw[3 * i + 2]);
            wrong += got[i] != want;
        }
        EXPECT_EQ(wrong, 0u) << label;
    }
}

// A face count far beyond the file's length was allocated before the faces
// were read, and std::bad_alloc aborted the program.
TEST_F(AssetsTest, HugeFaceCountIsRefusedWithoutAllocating) {
    const struct Case {
        const char* text;
        const char* says;
    } cases[] = {
        {"0 2147483647", "ends after 2 numbers, before face 0 a"},
        {"12 444444444 " /* 12 vertices follow */, "before vertex 0 x"},
        {"3 444444444  0 0 0  1 0 0  0 1 0  0 1 2", "before face 1 a"},
    };
    for (const Case& c : cases) {
        // A fresh, zeroed record for each case.
        qor::Mesh m{};
        const std::string error =
            error_of([&] { qor::load_mesh(&m, write("huge.qor", c.text).c_str(), 1.0f); });
        // The messages name the first number missing from the text: the third case holds one whole
        // face, so face 1 is where it ends.
        EXPECT_NE(error.find(c.says), std::string::npos) << c.text << ": " << error;
    }
}

// A FIFO blocked the open forever and a link to /dev/zero was read until
// memory ran out: only regular files of a plausible size are read.
TEST_F(AssetsTest, DataFileThatIsNotARegularFileOrTooLargeIsRefused) {
    // Nothing ever opens the writing end, so a loader that simply opened this pipe for reading
    // would hang the test.
    ASSERT_EQ(mkfifo((dir / "fifo").c_str(), 0600), 0);
    // The expected "a character device" describes the target, so the loader has to look through
    // the link.
    fs::create_symlink("/dev/zero", dir / "zero");
    fs::create_directory(dir / "folder");
    // The text starts as a sound mesh of one vertex and no faces, which leaves the size as the
    // ground for refusal.
    std::ofstream(dir / "big.qor") << "1 0 0 0 0 ";
    fs::resize_file(dir / "big.qor", 17u << 20); // sparse: larger than any mesh
    std::ofstream(dir / "big.tga") << std::string(18, '\0');
    // 18 + 192000 + 1048576 = 1240594 bytes, 1 MiB more than an uncompressed 24-bit picture. A
    // zeroed header alone is no obstacle, as the first test shows.
    fs::resize_file(dir / "big.tga", 18 + 320 * 200 * 3 + (1u << 20));
    const struct Case {
        const char* name;
        bool mesh;
        const char* says;
    } cases[] = {
        {"fifo", true, "a named pipe, not a file the demo can read"},
        {"fifo", false, "a named pipe"},
        {"zero", true, "a character device"},
        {"zero", false, "a character device"},
        {"folder", false, "a folder"},
        {"big.qor", true, "17825792 bytes, larger than any file the demo reads there"},
        {"big.tga", false, "1240594 bytes, larger than any file the demo reads there"},
    };
    for (const Case& c : cases) {
        const std::string path = (dir / c.name).string();
        std::vector<uint32_t> pixels(64000);
        qor::Mesh m{};
        const std::string error = error_of([&] {
            if (c.mesh)
                qor::load_mesh(&m, path.c_str(), 1.0f);
            else
                qor::load_tga(pixels.data(), path.c_str());
        });
        // The full path must stand directly before the reason, so the user sees which file is
        // meant.
        EXPECT_NE(error.find(path + ": " + c.says), std::string::npos) << error;
    }
}

// A message quoted the whole token (10 MB for a 10-million-digit number),
// stopped at a NUL byte, and named the field after a token such as "0.5".
TEST_F(AssetsTest, MeshMessageQuotesABoundedEscapedTokenAndTheRightField) {
    const struct Case {
        // A std::string, because one text holds a NUL byte; its explicit length of 12 keeps the
        // characters after it.
        std::string text;
        std::string says;
    } cases[] = {
        {"1 0  0 0 " + std::string(10000000, '7'),
         "vertex 0 z ('77777777777777777777777777777777...') does not fit"},
        {"1 0  0 " + std::string(100, 'q'),
         "holds '" + std::string(32, 'q') + "...' where vertex 0 y"},
        {std::string("1 0  0 1\0x 2", 12), "holds '1\\x00x' where vertex 0 y should be"},
        {"1 0  0 1 \x1b[2J", "holds '\\x1b[2J' where vertex 0 z"},
        {"2 0  0 0 0  0 0.5 0", "holds '0.5' where vertex 1 y should be an integer"},
    };
    for (const Case& c : cases) {
        qor::Mesh m{};
        const std::string error =
            error_of([&] { qor::load_mesh(&m, write("q.qor", c.text).c_str(), 1.0f); });
        // Cut to 200 characters, so that an unbounded message does not flood the test's output.
        EXPECT_NE(error.find(c.says), std::string::npos) << error.substr(0, 200);
        // The message includes the file's path, so the folder's length is added to the bound. A
        // quoted token is cut to 32 characters and "...", whether it had 100 or ten million.
        EXPECT_LT(error.size(), 200u + dir.string().size());
    }
}

} // namespace
