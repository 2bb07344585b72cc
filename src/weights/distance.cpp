// distance: inverse-square distance weights.

// ---------------------------------------------------------------------------
// Includes
// ---------------------------------------------------------------------------

#include "weights/distance.h"

#include <algorithm>  // std::max

// ---------------------------------------------------------------------------
// Functions
// ---------------------------------------------------------------------------

// 1 / d^2 to every bone, or the bone the vertex lies on alone; then each
// row over its sum.
WeightTable distance_weights(const Mesh &mesh, const std::vector<BoneSegment> &bones)
{
    WeightTable weights = WeightTable::Zero(mesh.vertices.size(), bones.size());
    for (size_t i = 0; i < mesh.vertices.size(); i++) {
        const PlanePoint &v = mesh.vertices[i];
        int on = -1;
        for (size_t j = 0; j < bones.size(); j++) {
            PlanePoint near = nearest_on_bone(bones[j], v);
            double dx = near.x() - v.x(), dy = near.y() - v.y(), d2 = dx * dx + dy * dy;
            if (d2 <= MIN_BONE_DISTANCE * MIN_BONE_DISTANCE) {
                on = (int)j;
                break;
            }
            weights(i, j) = 1 / d2;
        }
        if (on >= 0) {
            weights.row(i).setZero();
            weights(i, on) = 1;
        } else {
            weights.row(i) /= weights.row(i).sum();
        }
    }
    return weights;
}
