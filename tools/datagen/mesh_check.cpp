// Checks on built meshes: closure and winding, size against the screen.
#include "datagen.h"

#include "core/numeric.h"

#include <algorithm>
#include <cmath>
#include <map>
#include <utility>

namespace datagen {

Vec3 normalized(Vec3 v) {
    return v * (1.0 / std::sqrt(dot(v, v)));
}

namespace {

Vec3 as_vec(IPoint p) {
    return {double(p.x), double(p.y), double(p.z)};
}

} // namespace

double signed_volume(const MeshData& m) {
    // Sum of the tetrahedra (origin, a, b, c): positive when every face's
    // (b - a) x (c - a) points out of the solid.
    double six_v = 0;
    for (const qor::Face& f : m.faces)
        six_v += dot(as_vec(m.vertices[size_t(f.a)]),
                     cross(as_vec(m.vertices[size_t(f.b)]), as_vec(m.vertices[size_t(f.c)])));
    return six_v / 6;
}

std::string check_closed_outward(const MeshData& m) {
    const int32_t n = int32_t(m.vertices.size());
    if (n > qor::MESH_MAX_VERTICES)
        return std::to_string(n) + " vertices, more than " + std::to_string(qor::MESH_MAX_VERTICES);
    std::map<std::pair<int32_t, int32_t>, int> directed;
    std::vector<bool> used(size_t(n), false);
    for (size_t i = 0; i < m.faces.size(); ++i) {
        const qor::Face& f = m.faces[i];
        const int32_t v[3] = {f.a, f.b, f.c};
        for (int32_t k : v)
            if (k < 0 || k >= n)
                return "face " + std::to_string(i) + " names vertex " + std::to_string(k) + " of " +
                       std::to_string(n);
        if (f.a == f.b || f.b == f.c || f.c == f.a)
            return "face " + std::to_string(i) + " repeats a vertex";
        for (int e = 0; e < 3; ++e) {
            ++directed[{v[e], v[(e + 1) % 3]}];
            used[size_t(v[e])] = true;
        }
    }
    for (int32_t k = 0; k < n; ++k)
        if (!used[size_t(k)]) return "vertex " + std::to_string(k) + " belongs to no face";
    for (const auto& [edge, count] : directed) {
        const std::string name = std::to_string(edge.first) + "->" + std::to_string(edge.second);
        if (count != 1)
            return "edge " + name + " runs the same way in " + std::to_string(count) +
                   " faces (inconsistent winding)";
        if (!directed.count({edge.second, edge.first}))
            return "edge " + name + " has a face on one side only (a hole)";
    }
    if (signed_volume(m) <= 0) return "faces wound inward (signed volume not positive)";
    return {};
}

double max_radius(const MeshData& m) {
    double r2 = 0;
    for (const IPoint& p : m.vertices) r2 = std::max(r2, dot(as_vec(p), as_vec(p)));
    return std::sqrt(r2);
}

double sphere_budget(const Placement& p) {
    // column = X*200/Z + 160 lies in [col0, col1] when col0 - 160 <= 200*X/Z
    // <= col1 - 160 (truncation toward zero only helps at both ends for
    // col0 >= 0), i.e. between the planes X = k*Z through the eye with
    // k = (col - 160)/200; the same for rows with Y and 100. A sphere stays
    // on the inner side of a plane when its centre is at least its radius
    // away; the distance is linear in the centre, so the nearest centre of
    // the placement box is one of its corners.
    struct Plane {
        double nx, ny, nz; // inner side: n . centre >= 0
    };
    auto k_col = [](int c) { return (c - 160) / 200.0; };
    auto k_row = [](int r) { return (r - 100) / 200.0; };
    const Plane planes[4] = {{1, 0, -k_col(p.col0)},
                             {-1, 0, k_col(p.col1)},
                             {0, 1, -k_row(p.row0)},
                             {0, -1, k_row(p.row1)}};
    double budget = 1e300;
    for (const Plane& pl : planes) {
        const double len = std::sqrt(pl.nx * pl.nx + pl.ny * pl.ny + pl.nz * pl.nz);
        for (double x : {p.x0, p.x1})
            for (double y : {p.y0, p.y1})
                for (double z : {p.z0, p.z1})
                    budget = std::min(budget, (pl.nx * x + pl.ny * y + pl.nz * z) / len);
    }
    return budget;
}

Vec3 pose_apply(const Pose& p, Vec3 v) {
    const double c1 = std::cos(p.angle_x), s1 = std::sin(p.angle_x);
    const double c2 = std::cos(p.angle_y), s2 = std::sin(p.angle_y);
    const double c3 = std::cos(p.angle_z), s3 = std::sin(p.angle_z);
    return {v.x * (c2 * c3) + v.y * (c1 * c2 * s3 - s1 * s2) + v.z * (s1 * c2 * s3 + c1 * s2) +
                p.pos_x,
            v.x * -s3 + v.y * (c1 * c3) + v.z * (s1 * c3) + p.pos_y,
            v.x * (-s2 * c3) + v.y * (-c1 * s2 * s3 - s1 * c2) + v.z * (c1 * c2 - s1 * s2 * s3) +
                p.pos_z};
}

void project(Vec3 c, int* col, int* row) {
    *col = qor::trunc_to_int32(c.x * 200 / c.z + 160);
    *row = qor::trunc_to_int32(c.y * 200 / c.z + 100);
}

} // namespace datagen
