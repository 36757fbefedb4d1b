// Vector maths on Point3 (three floats).
//
// Camera space: eye at the origin looking along +z; +x right, +y down the
// screen, +z into the screen. Every formula runs in double and is rounded to
// float where it is stored.
#pragma once

#include "core/types.h"

namespace qor {

// Scales v in place to unit length; a zero-length vector stays (0, 0, 0).
void vec_normalize(Point3* v);
// a x b scaled to unit length.
Point3 vec_cross_unit(Point3 a, Point3 b);
// a . b in double, not rounded to float.
double vec_dot(Point3 a, Point3 b);

// a - b per component, each rounded to float.
inline Point3 vec_sub(Point3 a, Point3 b) {
    return {float(double(a.x) - b.x), float(double(a.y) - b.y), float(double(a.z) - b.z)};
}

} // namespace qor
