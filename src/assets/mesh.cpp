// Mesh loader (.qor text meshes) and vertex normals.
//
// The whole file is parsed and checked before the record is written, so a
// malformed file throws DataError with the record untouched and nothing leaked;
// no array is larger than the file can fill.
#include "assets/assets.h"
#include "core/data_file.h"
#include "render3d/vecmath.h"

#include <cctype>
#include <memory>
#include <string>
#include <vector>

namespace qor {

namespace {

// Largest mesh file read: far above any real mesh of at most
// MESH_MAX_VERTICES vertices, and what keeps the face arrays bounded.
constexpr size_t MESH_MAX_FILE_BYTES = size_t(16) << 20;
// Characters of an offending token quoted in a message.
constexpr size_t QUOTE_CHARS = 32;

bool is_space(char c) {
    return std::isspace(static_cast<unsigned char>(c)) != 0;
}

// A token for a message: at most QUOTE_CHARS characters, what does not
// print as \xNN, "..." when cut.
std::string quote(const std::string& text, size_t start, size_t end) {
    std::string q = "'";
    for (size_t i = start; i < end && i < start + QUOTE_CHARS; ++i) {
        const unsigned char c = static_cast<unsigned char>(text[i]);
        if (std::isprint(c) && c != '\\') {
            q += char(c);
        } else {
            static const char hex[] = "0123456789abcdef";
            q += "\\x";
            q += hex[c >> 4];
            q += hex[c & 15];
        }
    }
    if (end - start > QUOTE_CHARS) q += "...";
    return q + "'";
}

// Reads whitespace-separated decimal integers, each with an optional sign; a
// token that is not a whole integer (such as "0.5") is refused whole.
class IntReader {
  public:
    IntReader(std::string text, std::string path)
        : text_(std::move(text)), path_(std::move(path)) {}

    int32_t next(const std::string& what) {
        while (pos_ < text_.size() && is_space(text_[pos_])) ++pos_;
        if (pos_ == text_.size())
            fail("ends after " + std::to_string(count_) + " numbers, before " + what);
        const size_t start = pos_;
        size_t end = start;
        while (end < text_.size() && !is_space(text_[end])) ++end;
        if (text_[pos_] == '+' || text_[pos_] == '-') ++pos_;
        const size_t digits = pos_;
        int64_t value = 0;
        while (pos_ < end && std::isdigit(static_cast<unsigned char>(text_[pos_]))) {
            value = value * 10 + (text_[pos_] - '0');
            if (value > 2147483648LL) value = 2147483648LL + 1; // saturate: reported below
            ++pos_;
        }
        if (pos_ == digits || pos_ != end)
            fail("holds " + quote(text_, start, end) + " where " + what + " should be an integer");
        if (text_[start] == '-') value = -value;
        if (value > INT32_MAX || value < INT32_MIN)
            fail(what + " (" + quote(text_, start, end) + ") does not fit a 32-bit integer");
        ++count_;
        return int32_t(value);
    }

    // Bytes not read yet: each further number takes at least a digit and a
    // separator (the last one no separator).
    bool room_for(int64_t numbers) const {
        return numbers <= 0 || numbers * 2 - 1 <= int64_t(text_.size() - pos_);
    }

    [[noreturn]] void fail(const std::string& why) const { throw DataError(path_ + ": " + why); }

  private:
    std::string text_;
    std::string path_;
    size_t pos_ = 0;
    int32_t count_ = 0;
};

std::string read_text(const char* path) {
    DataFile f = open_data_file(path, "r", MESH_MAX_FILE_BYTES);
    std::string text;
    char buf[4096];
    size_t n;
    while ((n = std::fread(buf, 1, sizeof buf, f.get())) > 0) {
        text.append(buf, n);
        if (text.size() > MESH_MAX_FILE_BYTES) // grew since it was opened
            throw DataError(native_path(path) + ": larger than any mesh the demo reads (at most " +
                            std::to_string(MESH_MAX_FILE_BYTES) + " bytes)");
    }
    if (std::ferror(f.get())) throw DataError(native_path(path) + ": read error");
    return text;
}

const char* const AXIS[3] = {"x", "y", "z"};
const char* const CORNER[3] = {"a", "b", "c"};

} // namespace

void load_mesh(Mesh* mesh, const char* path, float scale) {
    IntReader in(read_text(path), native_path(path));
    const int32_t vertex_count = in.next("the vertex count");
    const int32_t face_count = in.next("the face count");
    if (vertex_count < 0)
        in.fail("has a negative vertex count (" + std::to_string(vertex_count) + ")");
    if (face_count < 0) in.fail("has a negative face count (" + std::to_string(face_count) + ")");
    if (vertex_count > MESH_MAX_VERTICES)
        in.fail("has " + std::to_string(vertex_count) + " vertices, more than the " +
                std::to_string(MESH_MAX_VERTICES) + " the renderer holds");
    std::unique_ptr<Point3[]> vertices(new Point3[size_t(vertex_count)]);
    std::unique_ptr<Point3[]> normals(new Point3[size_t(vertex_count)]());
    for (int32_t i = 0; i < vertex_count; ++i) {
        float* p = &vertices[i].x;
        for (int k = 0; k < 3; ++k) {
            const int32_t v = in.next("vertex " + std::to_string(i) + " " + AXIS[k]);
            p[k] = float(double(v) * double(scale));
        }
    }
    const auto read_face = [&](int32_t i, Face* face) {
        int32_t* corner = &face->a;
        for (int k = 0; k < 3; ++k) {
            const int32_t v = in.next("face " + std::to_string(i) + " " + CORNER[k]);
            if (v < 0 || v >= vertex_count)
                in.fail("face " + std::to_string(i) + " names vertex " + std::to_string(v) +
                        "; the mesh has " + std::to_string(vertex_count) + " vertices");
            corner[k] = v;
        }
    };
    // The face array is allocated only when the rest of the file can hold
    // that many faces: a count such as 2147483647 would otherwise ask for
    // gigabytes. When it cannot, reading on tells where the file falls short.
    if (!in.room_for(3 * int64_t(face_count))) {
        Face scratch;
        for (int32_t i = 0; i < face_count; ++i) read_face(i, &scratch);
        in.fail("declares " + std::to_string(face_count) + " faces, more than the file can hold");
    }
    std::unique_ptr<Face[]> faces(new Face[size_t(face_count)]);
    for (int32_t i = 0; i < face_count; ++i) read_face(i, &faces[i]);
    mesh->vertex_count = vertex_count;
    mesh->face_count = face_count;
    mesh->vertices = vertices.release();
    mesh->faces = faces.release();
    mesh->normals = normals.release();
}

void compute_vertex_normals(Mesh mesh) {
    // One pass over the faces in file order, each face normal added to the sum
    // of each of its distinct vertices: every vertex receives its face normals
    // in ascending face order, as a scan of all faces per vertex would.
    // The sums are Point3s, so they are rounded to float at every addition.
    Point3* sum = mesh.normals;
    for (int32_t i = 0; i < mesh.vertex_count; ++i) sum[i] = {0.0f, 0.0f, 0.0f};
    for (int32_t f = 0; f < mesh.face_count; ++f) {
        const Face face = mesh.faces[f];
        const Point3 pa = mesh.vertices[face.a], pb = mesh.vertices[face.b],
                     pc = mesh.vertices[face.c];
        const Point3 n = vec_cross_unit(vec_sub(pa, pb), vec_sub(pa, pc));
        const int32_t corner[3] = {face.a, face.b, face.c};
        for (int k = 0; k < 3; ++k) {
            if ((k >= 1 && corner[k] == corner[0]) || (k == 2 && corner[2] == corner[1])) continue;
            Point3& s = sum[corner[k]];
            s.x = float(double(s.x) + n.x);
            s.y = float(double(s.y) + n.y);
            s.z = float(double(s.z) + n.z);
        }
    }
    for (int32_t i = 0; i < mesh.vertex_count; ++i) vec_normalize(&sum[i]);
}

void free_mesh(Mesh mesh) {
    delete[] mesh.normals;
    delete[] mesh.faces;
    delete[] mesh.vertices;
}

} // namespace qor
