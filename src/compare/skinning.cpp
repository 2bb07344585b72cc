// skinning: bind pose, linear blend and dual-quaternion placement.

// ---------------------------------------------------------------------------
// Includes
// ---------------------------------------------------------------------------

#include "compare/skinning.h"

#include <math.h>                           // sqrt

#define GLM_ENABLE_EXPERIMENTAL             // the dual quaternions live in GLM's extensions
#include <glm/gtc/quaternion.hpp>           // dquat, dot
#include <glm/gtx/dual_quaternion.hpp>      // ddualquat, normalize, dualquat * vec3

#include "compare/poses.h"                  // skin_point_of

// ---------------------------------------------------------------------------
// Constants
// ---------------------------------------------------------------------------

const char *const method_names[METHOD_COUNT] = {"demo", "lbs", "dqs"};

static const double NEIGHBOUR_SHARE_AT_JOINT = 0.5;  // the neighbour's weight at r = 0

// ---------------------------------------------------------------------------
// Functions
// ---------------------------------------------------------------------------

// Start joint and unit direction of a bone.
Frame frame_of(const Bone &bone)
{
    // sqrt alone, which every C library rounds alike: hypot, atan2, sin and
    // cos differ in their last bits between libraries (and with glibc between
    // machines with and without FMA), and so would every placed point.
    double length = sqrt((double)bone.dx * bone.dx + (double)bone.dy * bone.dy);
    return {bone.x, bone.y, bone.dx / length, bone.dy / length};
}

// now * inverse(bind): p -> R (p - bind origin) + now origin.
RigidMove move_between(const Frame &bind, const Frame &now)
{
    RigidMove move;
    move.c = bind.ux * now.ux + bind.uy * now.uy;
    move.s = bind.ux * now.uy - bind.uy * now.ux;
    move.tx = now.x - (move.c * bind.x - move.s * bind.y);
    move.ty = now.y - (move.s * bind.x + move.c * bind.y);
    return move;
}

// One rigid image of a point.
PlanePoint apply_move(const RigidMove &move, const PlanePoint &p)
{
    return PlanePoint(move.c * p.x() - move.s * p.y() + move.tx, move.s * p.x() + move.c * p.y() + move.ty);
}

// Sum of the weighted rigid images.
PlanePoint blend_linear(const PlanePoint &p, const Influence *influences, int count, const RigidMove *moves)
{
    double x = 0, y = 0;
    for (int i = 0; i < count; i++) {
        PlanePoint image = apply_move(moves[influences[i].bone], p);
        x += influences[i].weight * image.x();
        y += influences[i].weight * image.y();
    }
    return PlanePoint(x, y);
}

// A rigid move in the plane as a unit dual quaternion: a turn about z, then
// the move.
static glm::ddualquat dual_quaternion_of(const RigidMove &move)
{
    // The cosine and sine of half the turn, from its own by square roots
    // (see frame_of), each from the formula that keeps its precision: the
    // cosine's while the turn is under a quarter, the sine's beyond.
    double half_cos, half_sin;
    if (move.c >= 0) {
        half_cos = sqrt((1 + move.c) / 2);
        half_sin = move.s / (2 * half_cos);
    } else {
        half_sin = sqrt((1 - move.c) / 2);
        if (move.s < 0)
            half_sin = -half_sin;
        half_cos = move.s / (2 * half_sin);
    }
    glm::dquat turn(half_cos, 0, 0, half_sin);
    return glm::ddualquat(turn, glm::dvec3(move.tx, move.ty, 0));
}

// Blended dual quaternion applied to the point.
PlanePoint blend_dual_quaternion(const PlanePoint &p, const Influence *influences, int count,
                                 const RigidMove *moves)
{
    glm::ddualquat first = dual_quaternion_of(moves[influences[0].bone]);
    glm::ddualquat sum = first * influences[0].weight;
    for (int i = 1; i < count; i++) {
        glm::ddualquat q = dual_quaternion_of(moves[influences[i].bone]);
        // q and -q are the same move; blending across the sign would take the
        // long way round.
        double sign = glm::dot(q.real, first.real) < 0 ? -1 : 1;
        sum = sum + q * (sign * influences[i].weight);
    }
    glm::dvec3 placed = glm::normalize(sum) * glm::dvec3(p.x(), p.y(), 0);
    return PlanePoint(placed.x, placed.y);
}

// Adds the neighbour across one joint with its share at zone share r.
static void bind_neighbour(Binding *binding, int neighbour, double r)
{
    double weight = NEIGHBOUR_SHARE_AT_JOINT * (1 - r);
    binding->influences[0].weight -= weight;
    binding->influences[binding->count++] = {neighbour, weight};
}

// Bindings from the bind pose, with the demo's own zone test.
BindPose bind_skin(const Pose &bind)
{
    BindPose pose;
    for (int b = 0; b < BONE_COUNT; b++)
        pose.frames[b] = frame_of(bind.bones[b]);
    for (int i = 0; i < SKIN_COUNT; i++) {
        const SkinPoint &point = bind.skin[i];
        int b = i / SKIN_PER_BONE;
        const Bone &bone = bind.bones[b];
        Binding &binding = pose.points[i];
        binding.base = PlanePoint(point.base_x, point.base_y);
        binding.skin = skin_point_of(point);
        binding.count = 1;
        binding.influences[0] = {b, 1.0};
        // A zone at a free end has no neighbour to bind to.
        double r;
        if (b > 0 && zone_share(point.t, &bone, 0, &r))
            bind_neighbour(&binding, b - 1, r);
        if (b < BONE_COUNT - 1 && zone_share(point.t, &bone, 1, &r))
            bind_neighbour(&binding, b + 1, r);
    }
    return pose;
}

// One method's placement of a whole pose.
void place_pose(Method method, const Pose &pose, const BindPose &bind, PlacedPoint placed[SKIN_COUNT])
{
    if (method == METHOD_DEMO) {
        for (int i = 0; i < SKIN_COUNT; i++) {
            const SkinPoint &p = pose.skin[i];
            placed[i].base = PlanePoint(p.base_x, p.base_y);
            placed[i].skin = skin_point_of(p);
        }
        return;
    }
    RigidMove moves[BONE_COUNT];
    for (int b = 0; b < BONE_COUNT; b++)
        moves[b] = move_between(bind.frames[b], frame_of(pose.bones[b]));
    for (int i = 0; i < SKIN_COUNT; i++) {
        const Binding &b = bind.points[i];
        if (method == METHOD_LBS) {
            placed[i].base = blend_linear(b.base, b.influences, b.count, moves);
            placed[i].skin = blend_linear(b.skin, b.influences, b.count, moves);
        } else {
            placed[i].base = blend_dual_quaternion(b.base, b.influences, b.count, moves);
            placed[i].skin = blend_dual_quaternion(b.skin, b.influences, b.count, moves);
        }
    }
}

// Skin points around the ring.
Outline outline_of(const PlacedPoint placed[SKIN_COUNT], const std::vector<int> &order)
{
    Outline outline;
    outline.reserve(order.size());
    for (int entry : order)
        outline.push_back(placed[entry].skin);
    return outline;
}
