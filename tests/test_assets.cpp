#include "qor.h"

#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

namespace {

namespace fs = std::filesystem;

// A scratch folder per test; files are written into it and paths handed to
// the loaders with backslashes, as the demo names them.
struct AssetsTest : ::testing::Test {
    fs::path dir;
    void SetUp() override {
        dir = fs::temp_directory_path() /
              ("qor_assets_" + std::string(::testing::UnitTest::GetInstance()->current_test_info()->name()));
        fs::create_directories(dir);
    }
    void TearDown() override { fs::remove_all(dir); }
    std::string write(const std::string& name, const std::string& bytes) {
        std::ofstream(dir / name, std::ios::binary) << bytes;
        return (dir / name).string();
    }
};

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
            s += char(b), s += char(g), s += char(r);
        }
    return s;
}

TEST_F(AssetsTest, FirstFileRowIsTheBottomRowAndBytesAreUnsignedBGR) {
    const std::string px = tga_pixels(320, 200, [](int x, int fy) {
        if (fy == 0) return std::array<int, 3>{0, 0, 255};
        if (x == 7 && fy == 199) return std::array<int, 3>{0x10, 0x20, 0x30};
        return std::array<int, 3>{0xFF, 0x80, 0x01};
    });
    // An all-zero header reads the same as a proper one.
    for (const std::string& header : {tga_header(2, 320, 200, 24), std::string(18, '\0')}) {
        const std::string path = write("p.tga", header + px);
        std::vector<uint32_t> s(64000, 0xDEADBEEF);
        qor::load_tga(s.data(), path.c_str());
        EXPECT_EQ(s[199 * 320 + 5], 0x00FF0000u);
        EXPECT_EQ(s[7], 0x00302010u);
        EXPECT_EQ(s[100 * 320 + 9], 0x000180FFu);
    }
}

TEST_F(AssetsTest, TextureReaderUses256Rows) {
    const std::string px = tga_pixels(256, 256, [](int x, int fy) {
        return std::array<int, 3>{x, fy, 0};
    });
    const std::string path = write("t.tga", tga_header(2, 256, 256, 24) + px);
    std::vector<uint32_t> t(65536);
    qor::load_texture_tga(t.data(), path.c_str());
    EXPECT_EQ(t[0 * 256 + 3], 0x0000FF03u);   // top row is the file's last row
    EXPECT_EQ(t[255 * 256 + 200], 0x000000C8u);
}

TEST_F(AssetsTest, ShortPicturesAreRefusedWithWhatTheirHeaderDeclares) {
    struct Case {
        std::string bytes;
        std::vector<std::string> says;
    } cases[] = {
        {tga_header(10, 320, 200, 24) + std::string(5000, 'x'),
         {"expected 192018", "run-length compressed", "320x200"}},
        {tga_header(2, 320, 200, 32) + std::string(1000, 'x'), {"32 bits per pixel"}},
        {tga_header(2, 640, 480, 24) + std::string(10, 'x'), {"640x480"}},
        {"abc", {"3 bytes", "too short"}},
    };
    for (const Case& c : cases) {
        const std::string path = write("bad.tga", c.bytes);
        std::vector<uint32_t> s(64000);
        try {
            qor::load_tga(s.data(), path.c_str());
            ADD_FAILURE() << "no error for " << c.says[0];
        } catch (const qor::DataError& e) {
            const std::string what = e.what();
            EXPECT_NE(what.find("bad.tga"), std::string::npos) << what;
            for (const std::string& s : c.says) EXPECT_NE(what.find(s), std::string::npos) << what;
        }
    }
    std::vector<uint32_t> s(64000);
    EXPECT_THROW(qor::load_tga(s.data(), (dir / "missing.tga").c_str()), qor::DataError);
}

// A unit right-angled tetrahedron, outward wound, with extra numbers after
// the last face and free line layout.
const char* const TETRA = "4 4\n0 0 0   10 0 0\n0 10 0\t0 0 10\n"
                          "0 2 1  0 1 3  0 3 2  1 2 3\n99 99";

TEST_F(AssetsTest, MeshReadsScaledCoordinatesAndFaces) {
    const std::string path = write("m.qor", "2 1 3 -4 0  1 1 1\n0 1 1  7 7");
    qor::Mesh m{};
    qor::load_mesh(&m, path.c_str(), 0.5f);
    ASSERT_EQ(m.vertex_count, 2);
    ASSERT_EQ(m.face_count, 1);
    EXPECT_EQ(m.vertices[0].x, 1.5f);
    EXPECT_EQ(m.vertices[0].y, -2.0f);
    EXPECT_EQ(m.faces[0].a, 0);
    EXPECT_EQ(m.faces[0].c, 1);
    qor::free_mesh(m);
}

TEST_F(AssetsTest, LayoutOfNumbersMakesNoDifference) {
    std::string one_line = TETRA;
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
    const float k = float(1.0 / std::sqrt(3.0));
    // Vertex 0 touches the three axis faces, with normals -x, -y and -z.
    EXPECT_FLOAT_EQ(m.normals[0].x, -k);
    EXPECT_FLOAT_EQ(m.normals[0].y, -k);
    EXPECT_FLOAT_EQ(m.normals[0].z, -k);
    // Vertex 1 = (10,0,0): faces with normals -y, -z and the slanted (1,1,1)/sqrt3,
    // each weighing the same whatever its area.
    const double sx = k, sy = k - 1.0, sz = k - 1.0, len = std::sqrt(sx * sx + sy * sy + sz * sz);
    EXPECT_NEAR(m.normals[1].x, sx / len, 1e-6);
    EXPECT_NEAR(m.normals[1].y, sy / len, 1e-6);
    qor::free_mesh(m);
}

TEST_F(AssetsTest, VertexInNoFaceAndDegenerateFacesGiveZeroNormals) {
    qor::Mesh m{};
    qor::load_mesh(&m, write("d.qor", "4 2  0 0 0  1 0 0  2 0 0  5 5 5  0 1 2  0 0 1").c_str(), 1.0f);
    qor::compute_vertex_normals(m);
    for (int i = 0; i < 4; ++i) {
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
        {"1 0  0 1.5 0", "'.5'"},
        {"-1 0", "negative vertex count"},
        {"1 -2 0 0 0", "negative face count"},
        {"2001 0", "2001 vertices"},
        {"3 2  0 0 0 1 0 0 0 1 0  0 1 2  0 1 3", "face 1 names vertex 3"},
        {"3 1  0 0 0 1 0 0 0 1 0  0 -1 2", "face 0 names vertex -1"},
        {"1 0  0 0 99999999999", "does not fit"},
    };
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

} // namespace
