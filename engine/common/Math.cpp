/*
 * Defines the shared up vectors; w = 0 keeps translations from changing worldUpVector4.
 */
#include "engine/common/Math.h"

namespace emberlume {

const glm::dvec2 worldUpVector2(0.0, 1.0);
const glm::dvec3 worldUpVector3(0.0, 1.0, 0.0);
const glm::dvec4 worldUpVector4(0.0, 1.0, 0.0, 0.0);

}
