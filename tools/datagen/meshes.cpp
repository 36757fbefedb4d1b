// The demo's 3D objects: built from sweeps and lathes in double precision,
// rounded to integer file units, and checked for closure, winding, vertex
// count and the size budget of every scene that draws them.
//
// File units times the load scale are camera units. Camera +y points down
// the screen and +z into it; a face is wound so that (P[b] - P[a]) x
// (P[c] - P[a]) points out of the solid.
#include "datagen.h"

#include <algorithm>
#include <cmath>
#include <map>
#include <stdexcept>
#include <utility>

namespace datagen {

namespace {

constexpr double PI = 3.14159265358979323846;

// A solid under construction, in double precision.
struct Solid {
    std::vector<Vec3> points;
    std::vector<qor::Face> faces;
    int32_t add(Vec3 p) {
        points.push_back(p);
        return int32_t(points.size() - 1);
    }
    void tri(int32_t a, int32_t b, int32_t c) { faces.push_back({a, b, c}); }
};

double volume(const Solid& s) {
    double v = 0;
    for (const qor::Face& f : s.faces)
        v += dot(s.points[size_t(f.a)], cross(s.points[size_t(f.b)], s.points[size_t(f.c)]));
    return v;
}

// The builders below wind every part consistently; which of the two
// consistent windings faces out is settled here, by the sign of the volume.
void orient_outward(Solid& s) {
    if (volume(s) < 0)
        for (qor::Face& f : s.faces) std::swap(f.b, f.c);
}

// Adds a closed part (oriented on its own) to a solid of several parts.
void append(Solid& into, Solid part) {
    orient_outward(part);
    const int32_t base = int32_t(into.points.size());
    into.points.insert(into.points.end(), part.points.begin(), part.points.end());
    for (const qor::Face& f : part.faces) into.tri(f.a + base, f.b + base, f.c + base);
}

// --- rings stacked into a closed surface

// A ring is a loop of points; a ring of one point is a pole (first or last
// only). phase 1 marks a ring turned by half a step against its neighbours:
// the band between two rings of different phase is a zigzag of triangles.
struct Ring {
    std::vector<int32_t> ids;
    int phase;
};

// Joins consecutive rings. Within each band the lower ring's edges run
// k -> k+1 and the upper ring's k+1 -> k, so neighbouring bands share each
// ring edge in opposite directions.
Solid stack(const std::vector<std::vector<Vec3>>& rings, const std::vector<int>& phases) {
    Solid s;
    std::vector<Ring> rs;
    for (size_t j = 0; j < rings.size(); ++j) {
        Ring r{{}, phases[j]};
        for (const Vec3& p : rings[j]) r.ids.push_back(s.add(p));
        rs.push_back(r);
    }
    for (size_t j = 0; j + 1 < rs.size(); ++j) {
        const Ring& lo = rs[j];
        const Ring& up = rs[j + 1];
        const size_t n = std::max(lo.ids.size(), up.ids.size());
        auto L = [&](size_t k) { return lo.ids[k % lo.ids.size()]; };
        auto U = [&](size_t k) { return up.ids[k % up.ids.size()]; };
        for (size_t k = 0; k < n; ++k) {
            if (lo.ids.size() == 1) {
                s.tri(L(0), U(k + 1), U(k));
            } else if (up.ids.size() == 1) {
                s.tri(L(k), L(k + 1), U(0));
            } else if (lo.phase == up.phase) {
                s.tri(L(k), L(k + 1), U(k + 1));
                s.tri(L(k), U(k + 1), U(k));
            } else if (up.phase > lo.phase) { // U(k) lies between L(k) and L(k+1)
                s.tri(L(k), L(k + 1), U(k));
                s.tri(U(k), L(k + 1), U(k + 1));
            } else { // L(k) lies between U(k) and U(k+1)
                s.tri(L(k), L(k + 1), U(k + 1));
                s.tri(L(k), U(k + 1), U(k));
            }
        }
    }
    orient_outward(s);
    return s;
}

// Surface of revolution about the y axis through rings (radius, y) from one
// pole to the other (radius 0 at both ends). With stagger every other ring is
// turned by half a step, which cuts the bands into triangular facets.
Solid lathe(const std::vector<std::pair<double, double>>& profile, int sides, bool stagger) {
    std::vector<std::vector<Vec3>> rings;
    std::vector<int> phases;
    for (size_t j = 0; j < profile.size(); ++j) {
        const auto [r, y] = profile[j];
        const int phase = stagger ? int(j % 2) : 0;
        std::vector<Vec3> ring;
        if (r == 0) {
            ring.push_back({0, y, 0});
        } else {
            for (int k = 0; k < sides; ++k) {
                const double a = 2 * PI * (k + 0.5 * phase) / sides;
                ring.push_back({r * std::cos(a), y, r * std::sin(a)});
            }
        }
        rings.push_back(ring);
        phases.push_back(phase);
    }
    return stack(rings, phases);
}

// --- tubes swept along paths

// Cross-section: (side, up) offsets in the frame of a path point, in order
// around the section; centred on the path.
using Profile = std::vector<std::pair<double, double>>;

Profile circle_profile(int n, double r) {
    Profile p;
    for (int k = 0; k < n; ++k)
        p.push_back({r * std::cos(2 * PI * k / n), r * std::sin(2 * PI * k / n)});
    return p;
}

// 2w wide (side) by 2d deep (up), corners rounded with radius c by `steps`
// points each: a bevelled letter stroke.
Profile stroke_profile(double w, double d, double c, int steps) {
    Profile p;
    const double cx[4] = {w - c, -(w - c), -(w - c), w - c};
    const double cy[4] = {d - c, d - c, -(d - c), -(d - c)};
    for (int q = 0; q < 4; ++q)
        for (int i = 0; i < steps; ++i) {
            const double a = PI / 2 * (q + (i + 0.5) / steps);
            p.push_back({cx[q] + c * std::cos(a), cy[q] + c * std::sin(a)});
        }
    return p;
}

struct Frame {
    Vec3 origin, side, up;
};

// Rings of the profile at each frame, joined by quads; a closed path joins
// its last ring to its first, an open one gets a fan cap at each end.
Solid sweep(const std::vector<Frame>& path, const Profile& prof, bool closed) {
    std::vector<std::vector<Vec3>> rings;
    std::vector<int> phases;
    auto ring_at = [&](const Frame& f) {
        std::vector<Vec3> ring;
        for (const auto& [s, u] : prof) ring.push_back(f.origin + f.side * s + f.up * u);
        return ring;
    };
    if (!closed) rings.push_back({path.front().origin});
    for (const Frame& f : path) rings.push_back(ring_at(f));
    if (closed) rings.push_back(rings.front());
    if (!closed) rings.push_back({path.back().origin});
    phases.assign(rings.size(), 0);
    Solid s = stack(rings, phases);
    if (closed) { // the repeated first ring: weld it back onto the first
        const int32_t n = int32_t(prof.size());
        const int32_t last = int32_t(s.points.size()) - n;
        for (qor::Face& f : s.faces)
            for (int32_t* v : {&f.a, &f.b, &f.c})
                if (*v >= last) *v -= last;
        s.points.resize(size_t(last));
    }
    return s;
}

// Frames of a path in the z = 0 plane: side is the in-plane normal, made
// longer at corners (mitre) so the stroke keeps its width; up is +z.
std::vector<Frame> planar_frames(const std::vector<Vec3>& pts, bool closed) {
    const size_t n = pts.size();
    auto seg_normal = [&](size_t i) { // normal of segment i -> i+1
        const Vec3 t = normalized(pts[(i + 1) % n] - pts[i]);
        return Vec3{-t.y, t.x, 0};
    };
    std::vector<Frame> frames;
    for (size_t i = 0; i < n; ++i) {
        Vec3 side;
        if (!closed && i == 0) {
            side = seg_normal(0);
        } else if (!closed && i == n - 1) {
            side = seg_normal(n - 2);
        } else {
            const Vec3 a = seg_normal((i + n - 1) % n), b = seg_normal(i);
            const Vec3 mid = normalized(a + b);
            side = mid * (1 / dot(mid, b));
        }
        frames.push_back({pts[i], side, {0, 0, 1}});
    }
    return frames;
}

Vec3 turn_about(Vec3 v, Vec3 axis, double angle) { // v perpendicular to the unit axis
    return v * std::cos(angle) + cross(axis, v) * std::sin(angle);
}

// Frames carried along a smooth space curve without twisting; on a closed
// curve the twist left over after one lap is spread evenly along it.
std::vector<Frame> transported_frames(const std::vector<Vec3>& pts, bool closed) {
    const size_t n = pts.size();
    std::vector<Vec3> t(n);
    for (size_t i = 0; i < n; ++i) {
        const size_t prev = closed ? (i + n - 1) % n : (i == 0 ? 0 : i - 1);
        const size_t next = closed ? (i + 1) % n : std::min(i + 1, n - 1);
        t[i] = normalized(pts[next] - pts[prev]);
    }
    const Vec3 helper = std::fabs(t[0].z) < 0.9 ? Vec3{0, 0, 1} : Vec3{1, 0, 0};
    std::vector<Vec3> side(n);
    side[0] = normalized(cross(t[0], helper));
    auto carry = [&](Vec3 s, Vec3 to) { return normalized(s - to * dot(s, to)); };
    for (size_t i = 1; i < n; ++i) side[i] = carry(side[i - 1], t[i]);
    if (closed) {
        const Vec3 back = carry(side[n - 1], t[0]);
        const double twist = std::atan2(dot(cross(back, side[0]), t[0]), dot(back, side[0]));
        for (size_t i = 0; i < n; ++i) side[i] = turn_about(side[i], t[i], twist * double(i) / n);
    }
    std::vector<Frame> frames;
    for (size_t i = 0; i < n; ++i) frames.push_back({pts[i], side[i], cross(t[i], side[i])});
    return frames;
}

// Every edge cut into n pieces and every face fanned from its centre: the
// same flat facets, with vertices along the facet edges.
Solid subdivide_edges(const Solid& s, int n) {
    Solid out;
    out.points = s.points;
    std::map<std::pair<int32_t, int32_t>, std::vector<int32_t>> cuts; // from lower index up
    auto edge = [&](int32_t a, int32_t b) {
        const std::pair<int32_t, int32_t> key{std::min(a, b), std::max(a, b)};
        auto it = cuts.find(key);
        if (it == cuts.end()) {
            std::vector<int32_t> ids;
            const Vec3 p = out.points[size_t(key.first)], q = out.points[size_t(key.second)];
            for (int i = 1; i < n; ++i) ids.push_back(out.add(p + (q - p) * (double(i) / n)));
            it = cuts.emplace(key, ids).first;
        }
        std::vector<int32_t> ids = it->second;
        if (a > b) std::reverse(ids.begin(), ids.end());
        return ids;
    };
    for (const qor::Face& f : s.faces) {
        std::vector<int32_t> loop;
        const int32_t v[3] = {f.a, f.b, f.c};
        for (int e = 0; e < 3; ++e) {
            loop.push_back(v[e]);
            for (int32_t id : edge(v[e], v[(e + 1) % 3])) loop.push_back(id);
        }
        const Vec3 centre =
            (s.points[size_t(f.a)] + s.points[size_t(f.b)] + s.points[size_t(f.c)]) * (1.0 / 3);
        const int32_t g = out.add(centre);
        for (size_t i = 0; i < loop.size(); ++i) out.tri(g, loop[i], loop[(i + 1) % loop.size()]);
    }
    return out;
}

// Moves a solid so that its bounding box is centred on the origin: the
// smallest bounding sphere about the origin for a given shape.
void centre(Solid& s) {
    Vec3 lo = s.points[0], hi = s.points[0];
    for (const Vec3& p : s.points) {
        lo = {std::min(lo.x, p.x), std::min(lo.y, p.y), std::min(lo.z, p.z)};
        hi = {std::max(hi.x, p.x), std::max(hi.y, p.y), std::max(hi.z, p.z)};
    }
    const Vec3 mid = (lo + hi) * 0.5;
    for (Vec3& p : s.points) p = p - mid;
}

MeshData finish(const Solid& s) {
    MeshData m;
    for (const Vec3& p : s.points)
        m.vertices.push_back(
            {int32_t(std::lround(p.x)), int32_t(std::lround(p.y)), int32_t(std::lround(p.z))});
    m.faces = s.faces;
    return m;
}

std::vector<Vec3> circle_path(double r, int n) {
    std::vector<Vec3> pts;
    for (int k = 0; k < n; ++k)
        pts.push_back({r * std::cos(2 * PI * k / n), r * std::sin(2 * PI * k / n), 0});
    return pts;
}

Solid torus(double ring_radius, double tube_radius, int around, int tube_sides) {
    return sweep(planar_frames(circle_path(ring_radius, around), true),
                 circle_profile(tube_sides, tube_radius), true);
}

// --- size budgets

// Entries 8 and 9 mark every vertex of tore02 (scale 1.4) with an unclipped
// dot. The origin moves over (sin b * 1000, cos b * cos c * 700,
// cos a * 1000 + 6000) with the phases running freely, so it can be anywhere
// in x -1000..1000, y -700..700, z 5000..7000, at any orientation. The
// nearest plane is the bottom row's, 199 = 100 + 200 * Y / Z at the nearest
// centre (|y| = 700, z = 5000): (0.495 * 5000 - 700) / |(1, 0.495)| = 1590
// camera units, 1136 file units at scale 1.4.
} // namespace

const Placement TRAIL_DOTS{-1000, 1000, -700, 700, 5000, 7000, 0, 319, 0, 199};

// The parade (entries 20-34) draws a 16x16 sprite centred on every vertex
// with the origin fixed at (2700, 1300, 8000) and the object tumbling; the
// sprites stay on screen while the projected vertices stay within columns
// 8-312 and rows 8-192. The origin projects to (227, 132), so the bottom
// limit is nearest: (0.46 * 8000 - 1300) / |(1, 0.46)| = 2162 camera units,
// 1663 file units at scale 1.3 (pabo, tore, capsule3) and 540 at scale 4.0
// (gemme). That is a sprite cloud about 108 pixels across.
const Placement PARADE_SPRITES{2700, 2700, 1300, 1300, 8000, 8000, 8, 312, 8, 192};

void require_budget(const std::string& name, const MeshData& m, const Placement& where,
                    double scale, const char* scene) {
    const double budget = sphere_budget(where) / scale;
    const double r = max_radius(m);
    if (r > budget)
        throw std::runtime_error(name + ": radius " + std::to_string(r) + " file units exceeds " +
                                 std::to_string(budget) + ", the budget of " + scene);
}

namespace {

// --- the objects

// tore02: the torus of the trails (white dots, entries 8-9, scale 1.4) and of
// the duet (environment-mapped, about 80 pixels across at depth 8000).
// Budget: TRAIL_DOTS, 1136 file units; 760 + 320 = 1080 leaves room for the
// float rounding of the renderer. 40 x 16 = 640 vertices: a dense ring of
// dots, smooth under the environment map.
MeshData build_tore02() {
    MeshData m = finish(torus(760, 320, 40, 16));
    require_budget("tore02", m, TRAIL_DOTS, 1.4, "the trail dots (entries 8-9)");
    return m;
}

// tore: the parade's torus (sprites, scale 1.3), fatter than tore02 so the
// hole still reads when it tumbles edge-on. Budget: PARADE_SPRITES, 1663
// file units; 1060 + 480 = 1540. 32 x 12 = 384 sprites.
MeshData build_tore() {
    MeshData m = finish(torus(1060, 480, 32, 12));
    require_budget("tore", m, PARADE_SPRITES, 1.3, "the parade sprites (entries 22, 30)");
    return m;
}

// m_01: a trefoil knot, the intricate partner of the torus in the duet,
// environment-mapped with the chrome map at scale 0.5 and depth about 8000;
// no point marks, so no screen budget: 3400 file units is about 42 pixels of
// radius there. 150 x 10 = 1500 vertices.
MeshData build_m01() {
    std::vector<Vec3> pts;
    const int n = 150;
    for (int i = 0; i < n; ++i) {
        const double t = 2 * PI * i / n;
        pts.push_back(Vec3{std::sin(t) + 2 * std::sin(2 * t), std::cos(t) - 2 * std::cos(2 * t),
                           -std::sin(3 * t)} *
                      1000.0);
    }
    Solid s = sweep(transported_frames(pts, true), circle_profile(10, 430), true);
    centre(s);
    return finish(s);
}

// capsule3: a pill for the parade (sprites, scale 1.3): hemispheres of 5
// rings and a body of 5 rings, 16 around. Budget: PARADE_SPRITES, 1663 file
// units; 820 + 560 = 1380. 242 sprites.
MeshData build_capsule3() {
    const double r = 560, half_body = 820;
    std::vector<std::pair<double, double>> prof{{0, -half_body - r}};
    for (int i = 1; i <= 5; ++i) {
        const double a = PI / 2 * i / 6;
        prof.push_back({r * std::sin(a), -half_body - r * std::cos(a)});
    }
    for (int i = 0; i < 5; ++i) prof.push_back({r, -half_body + 2 * half_body * i / 4});
    for (int i = 5; i >= 1; --i) {
        const double a = PI / 2 * i / 6;
        prof.push_back({r * std::sin(a), half_body + r * std::cos(a)});
    }
    prof.push_back({0, half_body + r});
    MeshData m = finish(lathe(prof, 16, false));
    require_budget("capsule3", m, PARADE_SPRITES, 1.3, "the parade sprites (entries 24, 32, 34)");
    return m;
}

// gemme: a cut stone for the parade, loaded at scale 4.0. Eight-sided with
// staggered rings (culet, pavilion, girdle, crown, table), so the facets are
// triangles; every facet edge then cut in three and every facet fanned from
// its centre, so the sprites trace the facet edges. Budget: PARADE_SPRITES
// at 4.0, 540 file units; the girdle corner is at |(480, 30)| = 481.
MeshData build_gemme() {
    const double r = 480;
    Solid s = lathe({{0, 440},
                     {0.62 * r, 230},
                     {r, 30},
                     {r, -30},
                     {0.8 * r, -150},
                     {0.56 * r, -210},
                     {0, -210}},
                    8, true);
    MeshData m = finish(subdivide_edges(s, 3));
    require_budget("gemme", m, PARADE_SPRITES, 4.0, "the parade sprites (entry 26)");
    return m;
}

// etoile2: a five-pointed star with a bevelled rim and a point of depth on
// each side, for the star flight (scale 0.5, angle_x = angle_y = 0, so its
// -z side faces the viewer). No point marks: the stars fly past the eye by
// design. 1400 file units is 7 pixels of radius at the start depth 20000
// and 70 at depth 2000. Two cores, the same star at 0.85 and 0.7 of the
// size, lie inside: where the scan conversion leaves a pixel open between
// two faces, a core shows in the same colours instead of the night behind
// (rendered as entry 17 flies them, the stars without a core had such a
// pixel in hundreds of frames, with one core in 9, with two in none).
MeshData build_etoile2() {
    auto outline = [](double scale, double z) {
        std::vector<Vec3> ring;
        for (int k = 0; k < 10; ++k) {
            const double a = -PI / 2 + PI * k / 5, r = (k % 2 ? 0.45 : 1.0) * 1400 * scale;
            ring.push_back({r * std::cos(a), r * std::sin(a), z});
        }
        return ring;
    };
    auto star = [&](double s) {
        const std::vector<std::vector<Vec3>> rings{
            {{0, 0, 360 * s}},    outline(0.5 * s, 220 * s),  outline(s, 110 * s),
            outline(s, -110 * s), outline(0.5 * s, -220 * s), {{0, 0, -360 * s}}};
        return stack(rings, std::vector<int>(rings.size(), 0));
    };
    Solid s;
    append(s, star(1));
    append(s, star(0.85));
    append(s, star(0.7));
    return finish(s);
}

// pabo: a spiral sea shell for the parade (sprites, scale 1.3): a tube whose
// radius grows along a conical spiral from the apex to the mouth. Rings are
// spaced evenly along the tube, so the small whorls do not bunch up into one
// bright spot. Budget: PARADE_SPRITES, 1663 file units.
MeshData build_pabo() {
    const int rings = 46;
    const double turns = 2.6, g0 = 0.07;
    const double k = std::log(1 / g0) / (2 * PI * turns);
    std::vector<Vec3> pts;
    for (int i = 0; i < rings; ++i) {
        const double g = g0 + (1 - g0) * i / (rings - 1); // size grows linearly with arc length
        const double theta = std::log(g) / k;
        pts.push_back({1050 * g * std::cos(theta), 1500 * (1 - g), 1050 * g * std::sin(theta)});
    }
    std::vector<Frame> frames = transported_frames(pts, false);
    std::vector<std::vector<Vec3>> tube{{pts.front()}};
    for (int i = 0; i < rings; ++i) {
        const double g = g0 + (1 - g0) * i / (rings - 1);
        std::vector<Vec3> ring;
        for (const auto& [s, u] : circle_profile(8, 520 * g))
            ring.push_back(frames[size_t(i)].origin + frames[size_t(i)].side * s +
                           frames[size_t(i)].up * u);
        tube.push_back(ring);
    }
    tube.push_back({pts.back()});
    Solid s = stack(tube, std::vector<int>(tube.size(), 0));
    centre(s);
    MeshData m = finish(s);
    require_budget("pabo", m, PARADE_SPRITES, 1.3, "the parade sprites (entries 20, 28)");
    return m;
}

// logo4: the letters QOR as bevelled strokes, flown in by entry 5 at scale
// 1.3 with angle_x near pi, which maps file (x, y, z) to camera (x, -y, -z):
// so the letters are modelled with +y up and read left to right after that
// turn. Each stroke is a closed tube of the bevelled profile; strokes of a
// letter overlap where they join.
Solid logo_solid() {
    const double h = 290, w = 56; // half the cap height, half the stroke width
    const double ring_a = 264;    // half width of Q and O
    const double gap = 70, r_width = 440;
    const Profile prof = stroke_profile(w, 64, 30, 3);
    auto ring = [&](double cx) { // superellipse centre line of O and Q
        std::vector<Vec3> pts;
        const int n = 44;
        for (int i = 0; i < n; ++i) {
            const double t = 2 * PI * i / n, c = std::cos(t), s = std::sin(t);
            const double e = 2 / 2.8;
            pts.push_back({cx + (ring_a - w) * std::copysign(std::pow(std::fabs(c), e), c),
                           (h - w) * std::copysign(std::pow(std::fabs(s), e), s), 0});
        }
        return sweep(planar_frames(pts, true), prof, true);
    };
    auto stroke = [&](std::vector<Vec3> pts) {
        return sweep(planar_frames(pts, false), prof, false);
    };

    const double total = 4 * ring_a + 2 * gap + r_width;
    const double q = -total / 2 + ring_a, o = q + 2 * ring_a + gap;
    const double r0 = o + ring_a + gap; // left edge of R
    Solid s;
    append(s, ring(q));
    // The tail starts halfway between the Q's centre line and its outer edge,
    // 50 degrees below its middle, so its flat end lies inside the ring's
    // stroke and nothing of it shows in the counter.
    const double tail_t = -0.87, e = 2 / 2.8;
    const Vec3 tail_start{q + (ring_a - w / 2) * std::pow(std::cos(tail_t), e),
                          -(h - w / 2) * std::pow(-std::sin(tail_t), e), 0};
    append(s, stroke({tail_start, {q + 1.08 * ring_a, -1.2 * h, 0}}));
    append(s, ring(o));
    const double stem = r0 + w, top = h - w, mid = -0.02 * h;
    append(s, stroke({{stem, -h, 0}, {stem, h, 0}}));
    const double rb = (top - mid) / 2, cx = r0 + r_width - w - rb, cy = (top + mid) / 2;
    std::vector<Vec3> bowl{{stem, top, 0}};
    for (int i = 0; i <= 12; ++i) {
        const double a = PI / 2 - PI * i / 12;
        bowl.push_back({cx + rb * std::cos(a), cy + rb * std::sin(a), 0});
    }
    bowl.push_back({stem, mid, 0});
    append(s, stroke(bowl));
    append(s, stroke({{cx - 0.15 * rb, mid, 0}, {r0 + r_width - 1.1 * w, -h + 0.6 * w, 0}}));
    return s;
}

// Entry 5 once the logo has flown in (drift >= 10, after 300 frames): the
// origin is at (sin b cos a * 500 - 3800 / drift, -sin b sin c * 500 -
// 2000 / drift, 3000 - drift), so within x -880..500, y -700..500, and z
// 2900..2990 for drift up to 100; angle_x = pi + cos a / 1.5, angle_y =
// cos b / 2, angle_z = 0. A sphere is a poor bound for a wide, flat word
// whose turn is limited, so the budget is checked on the vertices
// themselves: every vertex must project on screen for every such pose.
void require_logo_fits(const MeshData& m) {
    const double scale = 1.3;
    const Placement at{-880, 500, -700, 500, 2900, 2990, 0, 319, 0, 199};
    for (int i = 0; i <= 16; ++i)
        for (int j = 0; j <= 16; ++j) {
            const Pose turn{0, 0, 0, 3.141592 + (i / 8.0 - 1) / 1.5, (j / 8.0 - 1) / 2, 0};
            for (const IPoint& v : m.vertices) {
                const Vec3 c =
                    pose_apply(turn, Vec3{double(v.x), double(v.y), double(v.z)} * scale);
                for (double x : {at.x0, at.x1})
                    for (double y : {at.y0, at.y1})
                        for (double z : {at.z0, at.z1}) {
                            int col, row;
                            project(c + Vec3{x, y, z}, &col, &row);
                            if (col < at.col0 || col > at.col1 || row < at.row0 || row > at.row1)
                                throw std::runtime_error(
                                    "logo4: a vertex leaves the screen once the logo has flown "
                                    "in (column " +
                                    std::to_string(col) + ", row " + std::to_string(row) + ")");
                        }
            }
        }
}

MeshData build_logo4() {
    MeshData m = finish(logo_solid());
    require_logo_fits(m);
    return m;
}

} // namespace

std::string encode_mesh(const MeshData& m) {
    std::string s = std::to_string(m.vertices.size()) + " " + std::to_string(m.faces.size()) + "\n";
    for (const IPoint& p : m.vertices)
        s += std::to_string(p.x) + " " + std::to_string(p.y) + " " + std::to_string(p.z) + "\n";
    for (const qor::Face& f : m.faces)
        s += std::to_string(f.a) + " " + std::to_string(f.b) + " " + std::to_string(f.c) + "\n";
    return s;
}

std::vector<NamedMesh> build_meshes() {
    std::vector<NamedMesh> all{
        {"obj3d/tore02.qor", build_tore02()},     {"obj3d/m_01.qor", build_m01()},
        {"obj3d/logo4.qor", build_logo4()},       {"obj3d/etoile2.qor", build_etoile2()},
        {"obj3d/pabo.qor", build_pabo()},         {"obj3d/tore.qor", build_tore()},
        {"obj3d/capsule3.qor", build_capsule3()}, {"obj3d/gemme.qor", build_gemme()}};
    for (const NamedMesh& n : all)
        if (const std::string fault = check_closed_outward(n.mesh); !fault.empty())
            throw std::runtime_error(n.path + ": " + fault);
    return all;
}

} // namespace datagen
