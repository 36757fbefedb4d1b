#include "render3d/vecmath.h"

#include <cmath>

namespace qor {

void vec_normalize(Point3* v) {
    const float length =
        float(std::sqrt(double(v->x) * v->x + double(v->y) * v->y + double(v->z) * v->z));
    // Zero-area faces, vertices in no face and cancelling normals give a zero
    // vector; it stays zero rather than turning into NaNs.
    if (length == 0.0f) {
        *v = {0.0f, 0.0f, 0.0f};
        return;
    }
    v->x = float(double(v->x) / length);
    v->y = float(double(v->y) / length);
    v->z = float(double(v->z) / length);
}

Point3 vec_cross_unit(Point3 a, Point3 b) {
    Point3 c = {float(double(a.y) * b.z - double(a.z) * b.y),
                float(double(a.z) * b.x - double(a.x) * b.z),
                float(double(a.x) * b.y - double(a.y) * b.x)};
    vec_normalize(&c);
    return c;
}

double vec_dot(Point3 a, Point3 b) {
    return double(a.x) * b.x + double(a.y) * b.y + double(a.z) * b.z;
}

} // namespace qor
