// distance: inverse-square distance weights, what many editors and cut-out
// tools give by default, for the comparison's lbs-dist, dqs-dist, cor-dist
// and ddm-dist.
//
// Vertex i's weight for bone j is proportional to 1 / d_ij^2, d_ij its
// distance to bone j's segment in the bind pose, taken as at least
// MIN_BONE_DISTANCE; the row is divided by its sum. A vertex on a bone (d_ij
// at most MIN_BONE_DISTANCE) takes that bone alone, the lower index of two.
// There is no visibility test: a bone across a gap in the outline pulls the
// skin on the other side as much as one beside it, the bleeding the users
// of such tools report.
#ifndef DISTANCE_H
#define DISTANCE_H

#include <vector>  // std::vector

#include "mesh/mesh.h"     // Mesh
#include "weights/heat.h"  // BoneSegment, WeightTable, MIN_BONE_DISTANCE

// ---------------------------------------------------------------------------
// Functions
// ---------------------------------------------------------------------------

WeightTable distance_weights(const Mesh &mesh, const std::vector<BoneSegment> &bones);
// The distance weights of every vertex of the mesh, one column per bone;
// every row sums to 1. bones must not be empty.

#endif
