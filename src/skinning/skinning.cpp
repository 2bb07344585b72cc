// skinning: bind pose, centres of rotation, and the linear blend,
// dual-quaternion and centre-of-rotation placements.

// ---------------------------------------------------------------------------
// Includes
// ---------------------------------------------------------------------------

#include "skinning/skinning.h"

#include <math.h>     // sqrt, floor, ldexp
#include <algorithm>  // std::fill, std::stable_sort, std::sort

#define GLM_ENABLE_EXPERIMENTAL         // the dual quaternions live in GLM's extensions
#include <glm/gtc/quaternion.hpp>       // dquat, dot, normalize, dquat * dvec3
#include <glm/gtx/dual_quaternion.hpp>  // ddualquat, normalize, dualquat * vec3

#include "geometry/measures.h"  // outline_area
#include "figure/pose.h"        // posed_skin_point, place_binding, correct_binding
#include "figure/figure.h"      // bone_index
#include "mesh/mesh.h"          // Lanes
#include "weights/ddm.h"        // bind_ddm, ddm_move, homogeneous_of
#include "weights/bbw.h"        // bbw_weights
#include "weights/distance.h"   // distance_weights
#include "weights/heat.h"       // bone_heat_weights, bone_segments_of

// ---------------------------------------------------------------------------
// Constants
// ---------------------------------------------------------------------------

const char *const method_names[METHOD_COUNT] = {
    "demo",     "lbs",     "dqs",      "cor",      "lbs-heat", "dqs-heat", "cor-heat", "ddm-heat",
    "ddm",      "lbs-bbw", "dqs-bbw",  "cor-bbw",  "ddm-bbw",  "lbs-dist", "dqs-dist", "cor-dist",
    "ddm-dist", "arap",    "lbs-file", "dqs-file", "cor-file", "ddm-file"};

const char *const weight_kind_names[WEIGHT_KIND_COUNT] = {"zones", "heat", "bbw", "dist", "file"};

static const double NEIGHBOUR_SHARE_AT_JOINT = 0.5;  // the neighbour's weight at r = 0

// Binding a point inside the figure (bind_inside): how near the demo's rule
// must put it back, in model units.
static const double BIND_INSIDE_TOLERANCE = 1e-6;

// ---------------------------------------------------------------------------
// Records
// ---------------------------------------------------------------------------

// Every bone's move of one pose in the forms the method's blend takes, each
// made once for the pose rather than once per point and influence.
struct BoneMoves {
    const RigidMove *moves;
    std::vector<glm::ddualquat> duals;  // dqs: each move as a unit dual quaternion
    std::vector<glm::dquat> turns;      // cor: each move's turn as a unit quaternion
    std::vector<Homogeneous> matrices;  // ddm: each move as a homogeneous matrix
};

// ---------------------------------------------------------------------------
// Functions
// ---------------------------------------------------------------------------

bool heat_weighted(Method method)
{
    return method >= METHOD_LBS_HEAT && method <= METHOD_DDM_HEAT;
}

bool file_weighted(Method method)
{
    return method >= METHOD_LBS_FILE && method <= METHOD_DDM_FILE;
}

bool weight_kind_available(WeightKind kind, const BindPose &bind)
{
    return kind != WEIGHTS_FILE || bind.has_file_weights;
}

bool method_available(Method method, const BindPose &bind)
{
    return weight_kind_available(weights_of(method), bind);
}

Method blend_of(Method method)
{
    switch (method) {
    case METHOD_LBS_FILE:
        return METHOD_LBS;
    case METHOD_DQS_FILE:
        return METHOD_DQS;
    case METHOD_COR_FILE:
        return METHOD_COR;
    case METHOD_DDM_FILE:
        return METHOD_DDM;
    case METHOD_LBS_HEAT:
        return METHOD_LBS;
    case METHOD_DQS_HEAT:
        return METHOD_DQS;
    case METHOD_COR_HEAT:
        return METHOD_COR;
    case METHOD_DDM_HEAT:
        return METHOD_DDM;
    case METHOD_LBS_BBW:
    case METHOD_LBS_DIST:
        return METHOD_LBS;
    case METHOD_DQS_BBW:
    case METHOD_DQS_DIST:
        return METHOD_DQS;
    case METHOD_COR_BBW:
    case METHOD_COR_DIST:
        return METHOD_COR;
    case METHOD_DDM_BBW:
    case METHOD_DDM_DIST:
        return METHOD_DDM;
    default:
        return method;
    }
}

WeightKind weights_of(Method method)
{
    if (heat_weighted(method))
        return WEIGHTS_HEAT;
    if (method >= METHOD_LBS_BBW && method <= METHOD_DDM_BBW)
        return WEIGHTS_BBW;
    if (method >= METHOD_LBS_DIST && method <= METHOD_DDM_DIST)
        return WEIGHTS_DIST;
    if (file_weighted(method))
        return WEIGHTS_FILE;
    return WEIGHTS_ZONES;
}

const WeightTable &weight_table(const BindPose &bind, WeightKind kind)
{
    switch (kind) {
    case WEIGHTS_HEAT:
        return bind.heat_weights;
    case WEIGHTS_BBW:
        return bind.bbw_weights;
    case WEIGHTS_DIST:
        return bind.dist_weights;
    case WEIGHTS_FILE:
        return bind.file_weights;
    default:
        return bind.zone_weights;
    }
}

// The skin points' bindings by the kind of weights.
static const std::vector<Binding> &outline_bindings(const BindPose &bind, WeightKind kind)
{
    switch (kind) {
    case WEIGHTS_HEAT:
        return bind.heat_points;
    case WEIGHTS_BBW:
        return bind.bbw_points;
    case WEIGHTS_DIST:
        return bind.dist_points;
    case WEIGHTS_FILE:
        return bind.file_points;
    default:
        return bind.points;
    }
}

// The interior vertices' bindings by the kind of weights.
static const std::vector<Binding> &interior_bindings(const BindPose &bind, WeightKind kind)
{
    switch (kind) {
    case WEIGHTS_HEAT:
        return bind.heat_interior_points;
    case WEIGHTS_BBW:
        return bind.bbw_interior_points;
    case WEIGHTS_DIST:
        return bind.dist_interior_points;
    case WEIGHTS_FILE:
        return bind.file_interior_points;
    default:
        return bind.interior_points;
    }
}

// Direct Delta Mush's Omegas by the kind of weights.
static const DdmBind &ddm_bind_of(const BindPose &bind, WeightKind kind)
{
    switch (kind) {
    case WEIGHTS_HEAT:
        return bind.ddm_heat;
    case WEIGHTS_BBW:
        return bind.ddm_bbw;
    case WEIGHTS_DIST:
        return bind.ddm_dist;
    case WEIGHTS_FILE:
        return bind.ddm_file;
    default:
        return bind.ddm_zone;
    }
}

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

// blend_linear of two points side by side, a lane each: the same sums in one
// pass over the influences.
static void blend_linear_pair(const PlanePoint &p, const PlanePoint &q, const Influence *influences, int count,
                              const RigidMove *moves, PlanePoint *moved_p, PlanePoint *moved_q)
{
    Lanes px = {p.x(), q.x()}, py = {p.y(), q.y()}, x = {0, 0}, y = {0, 0};
    for (int i = 0; i < count; i++) {
        const RigidMove &m = moves[influences[i].bone];
        x += influences[i].weight * (m.c * px - m.s * py + m.tx);
        y += influences[i].weight * (m.s * px + m.c * py + m.ty);
    }
    *moved_p = PlanePoint(x[0], y[0]);
    *moved_q = PlanePoint(x[1], y[1]);
}

// A rigid move's turn as a unit quaternion about z.
static glm::dquat turn_of(const RigidMove &move)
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
    return glm::dquat(half_cos, 0, 0, half_sin);
}

// A rigid move in the plane as a unit dual quaternion: a turn about z, then
// the move.
static glm::ddualquat dual_quaternion_of(const RigidMove &move)
{
    return glm::ddualquat(turn_of(move), glm::dvec3(move.tx, move.ty, 0));
}

// The influences' dual quaternions, signs aligned to the first's, summed by
// weight and normalised; dual_of(bone) gives a bone's.
template <typename DualOf>
static glm::ddualquat blend_duals(const Influence *influences, int count, DualOf dual_of)
{
    glm::ddualquat first = dual_of(influences[0].bone);
    glm::ddualquat sum = first * influences[0].weight;
    for (int i = 1; i < count; i++) {
        glm::ddualquat q = dual_of(influences[i].bone);
        // q and -q are the same move; blending across the sign would take the
        // long way round.
        double sign = glm::dot(q.real, first.real) < 0 ? -1 : 1;
        sum = sum + q * (sign * influences[i].weight);
    }
    return glm::normalize(sum);
}

// The same with each influence's dual quaternion made from its move.
static glm::ddualquat blended_dual_quaternion(const Influence *influences, int count, const RigidMove *moves)
{
    return blend_duals(influences, count, [moves](int bone) { return dual_quaternion_of(moves[bone]); });
}

// A unit dual quaternion's move of a point in the plane.
static PlanePoint apply_dual_quaternion(const glm::ddualquat &move, const PlanePoint &p)
{
    glm::dvec3 placed = move * glm::dvec3(p.x(), p.y(), 0);
    return PlanePoint(placed.x, placed.y);
}

// Blended dual quaternion applied to the point.
PlanePoint blend_dual_quaternion(const PlanePoint &p, const Influence *influences, int count,
                                 const RigidMove *moves)
{
    return apply_dual_quaternion(blended_dual_quaternion(influences, count, moves), p);
}

// The influences' turns, signs aligned to the first's, summed by weight and
// normalised; turn_of_bone(bone) gives a bone's.
template <typename TurnOf>
static glm::dquat blend_turns(const Influence *influences, int count, TurnOf turn_of_bone)
{
    glm::dquat first = turn_of_bone(influences[0].bone);
    glm::dquat sum = first * influences[0].weight;
    for (int i = 1; i < count; i++) {
        glm::dquat q = turn_of_bone(influences[i].bone);
        // As for the dual quaternions: q and -q are the same turn.
        double sign = glm::dot(q, first) < 0 ? -1 : 1;
        sum = sum + q * (sign * influences[i].weight);
    }
    return glm::normalize(sum);
}

// The same with each influence's turn made from its move.
static glm::dquat blended_turn(const Influence *influences, int count, const RigidMove *moves)
{
    return blend_turns(influences, count, [moves](int bone) { return turn_of(moves[bone]); });
}

// The point turned about the centre, which has moved to moved_centre.
static PlanePoint turn_about(const glm::dquat &turn, const PlanePoint &p, const PlanePoint &centre,
                             const PlanePoint &moved_centre)
{
    glm::dvec3 offset = turn * glm::dvec3(p.x() - centre.x(), p.y() - centre.y(), 0);
    return PlanePoint(moved_centre.x() + offset.x, moved_centre.y() + offset.y);
}

// The blended turn applied about the centre, which goes where lbs takes it.
PlanePoint blend_about_centre(const PlanePoint &p, const PlanePoint &centre, const Influence *influences,
                              int count, const RigidMove *moves)
{
    return turn_about(blended_turn(influences, count, moves), p, centre,
                      blend_linear(centre, influences, count, moves));
}

// e^x for x <= 0 from +, -, *, / and ldexp alone, which IEEE 754 rounds
// alike everywhere: the C libraries' exp differ in their last bits (glibc's
// between machines with and without FMA), and so would every centre of
// rotation. x = k ln 2 + r with |r| <= ln 2 / 2, e^r by its Taylor series to
// the 13th power (the rest is below 2^-56 there), then times 2^k. Two at a
// time, side by side (Lanes, mesh.h): each lane the same operations, and
// the Taylor series' chain of divisions runs for both at once.
static Lanes portable_exp_lanes(Lanes x)
{
    static const double INV_LN2 = 1.44269504088896338700e+00;
    static const double LN2_HI = 6.93147180369123816490e-01;  // ln 2's first 32 bits: k * LN2_HI is exact
    static const double LN2_LO = 1.90821492927058770002e-10;  // the rest of ln 2
    static const int TERMS = 13;
    Lanes scaled = x * INV_LN2 + 0.5;
    Lanes k = {floor(scaled[0]), floor(scaled[1])};
    Lanes r = (x - k * LN2_HI) - k * LN2_LO;
    Lanes sum = {1, 1}, term = {1, 1};
    for (int n = 1; n <= TERMS; n++) {
        term = term * r / (double)n;
        sum += term;
    }
    // 0 below the smallest subnormal.
    return Lanes{x[0] < -746 ? 0 : ldexp(sum[0], (int)k[0]), x[1] < -746 ? 0 : ldexp(sum[1], (int)k[1])};
}

// e^x for x <= 0, one at a time.
static double portable_exp(double x)
{
    return portable_exp_lanes(Lanes{x, x})[0];
}

// The similarity of two weight vectors, term by term: a term with a bone
// that either vector leaves out is 0, and adds nothing to the sum. Up to
// SHARED_CACHED bones with weight in both, the bones are listed first and
// each unordered pair's exponential is found once for both its orders
// (a_j b_k - a_k b_j is minus a_k b_j - a_j b_k, exactly, so its square is
// the same number); the sum keeps its order.
double weight_similarity(const double *a, const double *b, int count)
{
    enum { SHARED_CACHED = 8 };
    int shared[SHARED_CACHED], found = 0;
    for (int j = 0; j < count && found <= SHARED_CACHED; j++)
        if (a[j] * b[j] != 0) {
            if (found < SHARED_CACHED)
                shared[found] = j;
            found++;
        }
    double sum = 0;
    if (found <= SHARED_CACHED) {
        // Each unordered pair's exponent, then their exponentials two at a
        // time, then the sum.
        double likeness[SHARED_CACHED][SHARED_CACHED], exponents[SHARED_CACHED * SHARED_CACHED / 2],
            exponentials[SHARED_CACHED * SHARED_CACHED / 2];
        int pairs = 0;
        for (int m = 0; m < found; m++)
            for (int n = m + 1; n < found; n++) {
                int j = shared[m], k = shared[n];
                double cross = (a[j] * b[k] - a[k] * b[j]) / SIMILARITY_SIGMA;
                exponents[pairs++] = -cross * cross;
            }
        int p = 0;
        for (; p + 1 < pairs; p += 2) {
            Lanes e = portable_exp_lanes(Lanes{exponents[p], exponents[p + 1]});
            exponentials[p] = e[0];
            exponentials[p + 1] = e[1];
        }
        if (p < pairs)
            exponentials[p] = portable_exp(exponents[p]);
        pairs = 0;
        for (int m = 0; m < found; m++)
            for (int n = m + 1; n < found; n++, pairs++)
                likeness[m][n] = likeness[n][m] = exponentials[pairs];
        for (int m = 0; m < found; m++)
            for (int n = 0; n < found; n++) {
                if (m == n)
                    continue;
                int j = shared[m], k = shared[n];
                sum += a[j] * a[k] * b[j] * b[k] * likeness[m][n];
            }
        return sum;
    }
    for (int j = 0; j < count; j++) {
        if (a[j] * b[j] == 0)
            continue;
        for (int k = 0; k < count; k++) {
            if (j == k || a[k] * b[k] == 0)
                continue;
            double cross = (a[j] * b[k] - a[k] * b[j]) / SIMILARITY_SIGMA;
            sum += a[j] * a[k] * b[j] * b[k] * portable_exp(-cross * cross);
        }
    }
    return sum;
}

// A binding's weights as one entry per bone.
static void weight_vector(const Binding &binding, std::vector<double> *weights)
{
    std::fill(weights->begin(), weights->end(), 0.0);
    for (const Influence &influence : binding.influences)
        (*weights)[influence.bone] += influence.weight;
}

// Every point's centre: the mean of the bind outline's edge midpoints,
// weighted by length and by likeness of weights; the outline's own points
// first, then the mesh's interior ones, all bound by one weight set. An edge
// is alike to a point only through two bones that both weigh (see
// weight_similarity), so each point is compared with the edges that share
// at least two of its bones, found from each bone's list of edges, in edge
// order: the rest would add exact zeros to the sums, which leaves them as
// they are.
static void find_centres(std::vector<Binding> *outline, std::vector<Binding> *interior, int bones)
{
    size_t n = outline->size();
    std::vector<PlanePoint> midpoints(n);
    std::vector<double> lengths(n);
    std::vector<double> edge_weights(n * bones);         // edge e's weights from entry e * bones
    std::vector<std::vector<size_t>> bone_edges(bones);  // the edges that weigh on each bone, in order
    std::vector<double> wa(bones), wb(bones);
    for (size_t e = 0; e < n; e++) {
        const Binding &a = (*outline)[e], &b = (*outline)[(e + 1) % n];
        midpoints[e] = PlanePoint((a.skin.x() + b.skin.x()) / 2, (a.skin.y() + b.skin.y()) / 2);
        double dx = b.skin.x() - a.skin.x(), dy = b.skin.y() - a.skin.y();
        lengths[e] = sqrt(dx * dx + dy * dy);  // as in frame_of
        weight_vector(a, &wa);
        weight_vector(b, &wb);
        for (int j = 0; j < bones; j++) {
            edge_weights[e * bones + j] = (wa[j] + wb[j]) / 2;
            if (edge_weights[e * bones + j] != 0)
                bone_edges[j].push_back(e);
        }
    }
    std::vector<double> weights(bones);
    std::vector<int> shared(n, 0);  // bones a point and each edge both weigh on, counted up and back to 0
    std::vector<size_t> alike;
    for (std::vector<Binding> *list : {outline, interior})
        for (Binding &point : *list) {
            weight_vector(point, &weights);
            alike.clear();
            for (int j = 0; j < bones; j++)
                if (weights[j] != 0)
                    for (size_t e : bone_edges[j])
                        if (++shared[e] == 2)
                            alike.push_back(e);
            for (int j = 0; j < bones; j++)
                if (weights[j] != 0)
                    for (size_t e : bone_edges[j])
                        shared[e] = 0;
            std::sort(alike.begin(), alike.end());
            double total = 0, x = 0, y = 0;
            for (size_t e : alike) {
                double share = weight_similarity(weights.data(), &edge_weights[e * bones], bones) * lengths[e];
                total += share;
                x += share * midpoints[e].x();
                y += share * midpoints[e].y();
            }
            point.has_centre = total > 0;
            point.centre = point.has_centre ? PlanePoint(x / total, y / total) : point.base;
        }
}

// find_centres from each point's bones of weight at least
// CENTRE_MIN_WEIGHT alone, the centres then given to the full bindings:
// for weights that reach every bone, whose likeness costs the square of the
// bones a point has.
static void find_pruned_centres(std::vector<Binding> *outline, std::vector<Binding> *interior, int bones)
{
    std::vector<Binding> pruned[2] = {*outline, *interior};
    for (std::vector<Binding> &list : pruned)
        for (Binding &point : list) {
            std::vector<Influence> kept;
            for (const Influence &influence : point.influences)
                if (influence.weight >= CENTRE_MIN_WEIGHT)
                    kept.push_back(influence);
            point.influences = kept;
        }
    find_centres(&pruned[0], &pruned[1], bones);
    std::vector<Binding> *full[2] = {outline, interior};
    for (int l = 0; l < 2; l++)
        for (size_t i = 0; i < full[l]->size(); i++) {
            (*full[l])[i].has_centre = pruned[l][i].has_centre;
            (*full[l])[i].centre = pruned[l][i].centre;
        }
}

// Adds the neighbour across one joint with its share at zone share r.
static void bind_neighbour(Binding *binding, int neighbour, double r)
{
    double weight = NEIGHBOUR_SHARE_AT_JOINT * (1 - r);
    binding->influences[0].weight -= weight;
    binding->influences.push_back({neighbour, weight});
}

// A point at t on bone b, its axis and skin point as the bind pose places
// them, bound to b and to the neighbours whose zones it lies in.
static Binding bind_point(const std::vector<Bone> &bones, int b, float t, const PosedPoint &posed)
{
    const Bone &bone = bones[b];
    Binding binding;
    binding.base = PlanePoint(posed.base_x, posed.base_y);
    binding.skin = posed_skin_point(posed);
    binding.influences = {{b, 1.0}};
    // A zone at a free end has no neighbour to bind to.
    double r;
    if (b > 0 && zone_share(t, &bone, 0, &r))
        bind_neighbour(&binding, b - 1, r);
    if (b < (int)bones.size() - 1 && zone_share(t, &bone, 1, &r))
        bind_neighbour(&binding, b + 1, r);
    return binding;
}

// The binding of a point inside the figure: bind_to_chain's nearest bone,
// corrected (correct_binding) until the demo's rule places the point back
// within BIND_INSIDE_TOLERANCE of where it lies in the bind pose. Near a
// bent joint the rule turns a point of a zone (by up to half the bend);
// bound straight from where it lies, it would be turned a second time, out
// of its triangles.
static ChainBinding bind_inside(const std::vector<ChainJoint> &joints, const std::vector<Bone> &bones,
                                const PlanePoint &q)
{
    ChainBinding c = bind_to_chain(joints, q.x(), q.y());
    correct_binding(bones, q.x(), q.y(), BIND_INSIDE_TOLERANCE, &c);
    return c;
}

// The figure's own mesh: the bind outline's points, then its other
// vertices, and its triangles, as they are.
static Mesh own_mesh(const Figure &figure, const Outline &outline)
{
    Mesh mesh;
    mesh.vertices = outline;
    for (size_t v = outline.size(); v < figure.mesh_vertices.size(); v++)
        mesh.vertices.push_back(PlanePoint(figure.mesh_vertices[v].x, figure.mesh_vertices[v].y));
    mesh.triangles = figure.mesh_triangles;
    mesh.outline_count = outline.size();
    return mesh;
}

// The bind outline's mesh (the figure's own, or build_mesh's), every added
// vertex bound to the chain (bind_inside) and put where the demo's rule
// places it in the bind pose.
static void bind_mesh(const Pose &bind, BindPose *pose)
{
    Outline outline;
    for (const Binding &point : pose->points)
        outline.push_back(point.skin);
    const Figure &figure = *pose->figure;
    pose->mesh = figure.mesh_triangles.empty() ? build_mesh(outline) : own_mesh(figure, outline);
    std::vector<ChainJoint> joints;
    for (const Bone &bone : bind.bones)
        joints.push_back({bone.x, bone.y});
    const Bone &last = bind.bones.back();
    joints.push_back({(double)last.x + last.dx, (double)last.y + last.dy});
    for (size_t v = pose->mesh.outline_count; v < pose->mesh.vertices.size(); v++) {
        ChainBinding c = bind_inside(joints, bind.bones, pose->mesh.vertices[v]);
        PosedPoint posed = place_binding(c, bind.bones);
        pose->interior.push_back(c);
        pose->interior_points.push_back(bind_point(bind.bones, c.bone, (float)c.t, posed));
        pose->mesh.vertices[v] = pose->interior_points.back().skin;
    }
    pose->mesh_bind = bind_triangles(pose->mesh);
    index_mesh_edges(&pose->mesh);
}

// One mesh vertex's row of a weight table, as a binding's influences: every
// bone above 0, the heaviest first (the lower index of equals).
static std::vector<Influence> influences_of(const WeightTable &weights, size_t vertex)
{
    std::vector<Influence> influences;
    for (int j = 0; j < weights.cols(); j++)
        if (weights(vertex, j) > 0)
            influences.push_back({j, weights(vertex, j)});
    std::stable_sort(influences.begin(), influences.end(),
                     [](const Influence &a, const Influence &b) { return a.weight > b.weight; });
    return influences;
}

// The zone bindings with each vertex's influences taken from a table of
// weights instead.
static void bind_weight_kind(const BindPose &pose, const WeightTable &weights, std::vector<Binding> *points,
                             std::vector<Binding> *interior)
{
    size_t outline = pose.mesh.outline_count;
    *points = pose.points;
    *interior = pose.interior_points;
    for (size_t v = 0; v < pose.mesh.vertices.size(); v++) {
        Binding &b = v < outline ? (*points)[v] : (*interior)[v - outline];
        b.influences = influences_of(weights, v);
    }
}

// Every kind of weights as tables over the mesh's vertices, the kinds but
// the zones as bindings too, Direct Delta Mush's Omegas with each, and the
// ideal's system.
static void bind_weight_sets(const Pose &bind, BindPose *pose)
{
    const Mesh &mesh = pose->mesh;
    int bones = (int)pose->frames.size();
    pose->zone_weights = WeightTable::Zero(mesh.vertices.size(), bones);
    for (size_t v = 0; v < mesh.vertices.size(); v++) {
        const Binding &b = v < mesh.outline_count ? pose->points[v]
                                                  : pose->interior_points[v - mesh.outline_count];
        for (const Influence &influence : b.influences)
            pose->zone_weights(v, influence.bone) += influence.weight;
    }
    pose->heat_error.clear();
    if (!bone_heat_weights(mesh, bone_segments_of(bind), &pose->heat_weights, &pose->heat_error))
        pose->heat_weights = pose->zone_weights;
    pose->bbw_error.clear();
    std::vector<BoneSegment> segments = bone_segments_of(bind);
    if (bbw_weights(mesh, segments, &pose->bbw, &pose->bbw_error))
        pose->bbw_weights = pose->bbw.weights;
    else
        pose->bbw_weights = pose->zone_weights;
    pose->dist_weights = distance_weights(mesh, segments);
    const Figure &figure = *pose->figure;
    pose->has_file_weights = !figure.weights.empty() && figure.weights.size() == mesh.vertices.size();
    pose->file_weights = pose->zone_weights;
    if (pose->has_file_weights) {
        pose->file_weights.setZero();
        for (size_t v = 0; v < mesh.vertices.size(); v++)
            for (const std::pair<int, double> &w : figure.weights[v])
                pose->file_weights(v, w.first) += w.second;
    }
    bind_weight_kind(*pose, pose->heat_weights, &pose->heat_points, &pose->heat_interior_points);
    bind_weight_kind(*pose, pose->bbw_weights, &pose->bbw_points, &pose->bbw_interior_points);
    bind_weight_kind(*pose, pose->dist_weights, &pose->dist_points, &pose->dist_interior_points);
    bind_weight_kind(*pose, pose->file_weights, &pose->file_points, &pose->file_interior_points);
    std::string error;  // the defaults and the tables' sizes are right by construction
    bind_ddm(mesh, pose->zone_weights, DDM_DEFAULTS, &pose->ddm_zone, &error);
    bind_ddm(mesh, pose->heat_weights, DDM_DEFAULTS, &pose->ddm_heat, &error);
    bind_ddm(mesh, pose->bbw_weights, DDM_DEFAULTS, &pose->ddm_bbw, &error);
    bind_ddm(mesh, pose->dist_weights, DDM_DEFAULTS, &pose->ddm_dist, &error);
    if (pose->has_file_weights)
        bind_ddm(mesh, pose->file_weights, DDM_DEFAULTS, &pose->ddm_file, &error);
    else
        pose->ddm_file = pose->ddm_zone;
    pose->arap_error.clear();
    bind_arap(mesh, pose->zone_weights, &pose->arap, &pose->arap_error);
}

// Bindings from the bind pose, with the demo's own zone test.
BindPose bind_skin(Figure *figure, const Pose &bind)
{
    BindPose pose;
    pose.figure = figure;
    for (const Bone &bone : bind.bones)
        pose.frames.push_back(frame_of(bone));
    for (size_t i = 0; i < bind.skin.size(); i++) {
        const SkinPoint &point = figure->skin[i];
        pose.points.push_back(bind_point(bind.bones, bone_index(*figure, point.bone), point.t, bind.skin[i]));
    }
    bind_mesh(bind, &pose);
    bind_weight_sets(bind, &pose);
    find_centres(&pose.points, &pose.interior_points, (int)pose.frames.size());
    find_centres(&pose.heat_points, &pose.heat_interior_points, (int)pose.frames.size());
    find_centres(&pose.bbw_points, &pose.bbw_interior_points, (int)pose.frames.size());
    find_pruned_centres(&pose.dist_points, &pose.dist_interior_points, (int)pose.frames.size());
    if (pose.has_file_weights) {
        find_centres(&pose.file_points, &pose.file_interior_points, (int)pose.frames.size());
    } else {
        pose.file_points = pose.points;  // the zones' own, centres and all: no method uses them
        pose.file_interior_points = pose.interior_points;
    }
    std::vector<PlacedPoint> placed;
    for (int m = 0; m < METHOD_COUNT; m++) {
        place_pose((Method)m, bind, pose, &placed);
        pose.start_area[m] = outline_area(outline_of(placed));
    }
    return pose;
}

// One method's placement of a whole pose.
void place_pose(Method method, const Pose &pose, const BindPose &bind, std::vector<PlacedPoint> *placed)
{
    placed->resize(pose.skin.size());
    if (method == METHOD_ARAP) {
        std::vector<PlanePoint> vertices;
        place_ideal(pose, bind, placed, &vertices);
        return;
    }
    if (method == METHOD_DEMO) {
        for (size_t i = 0; i < pose.skin.size(); i++) {
            const PosedPoint &p = pose.skin[i];
            (*placed)[i].base = PlanePoint(p.base_x, p.base_y);
            (*placed)[i].skin = posed_skin_point(p);
        }
        return;
    }
    std::vector<RigidMove> moves(pose.bones.size());
    for (size_t b = 0; b < pose.bones.size(); b++)
        moves[b] = move_between(bind.frames[b], frame_of(pose.bones[b]));
    place_by_moves(method, moves, bind, placed);
}

// The moves, and what the method's blend makes of them.
static BoneMoves bone_moves(Method method, const std::vector<RigidMove> &moves)
{
    BoneMoves made;
    made.moves = moves.data();
    Method blend = blend_of(method);
    for (const RigidMove &move : moves) {
        if (blend == METHOD_DQS)
            made.duals.push_back(dual_quaternion_of(move));
        else if (blend == METHOD_COR)
            made.turns.push_back(turn_of(move));
        else if (blend == METHOD_DDM)
            made.matrices.push_back(homogeneous_of(move));
    }
    return made;
}

// One bound point by lbs, dqs or cor: the blend made once for its axis and
// skin points both; the skin point alone, the axis point left at (0, 0),
// without `with_base`.
static PlacedPoint place_binding(Method blend, const Binding &b, const BoneMoves &bones, bool with_base = true)
{
    PlacedPoint p;
    if (!with_base)
        p.base = PlanePoint(0, 0);
    const Influence *influences = b.influences.data();
    int count = (int)b.influences.size();
    const RigidMove *moves = bones.moves;
    if (blend == METHOD_LBS) {
        if (with_base)
            blend_linear_pair(b.base, b.skin, influences, count, moves, &p.base, &p.skin);
        else
            p.skin = blend_linear(b.skin, influences, count, moves);
    } else if (blend == METHOD_DQS) {
        const glm::ddualquat *duals = bones.duals.data();
        glm::ddualquat move = blend_duals(influences, count, [duals](int bone) { return duals[bone]; });
        if (with_base)
            p.base = apply_dual_quaternion(move, b.base);
        p.skin = apply_dual_quaternion(move, b.skin);
    } else if (b.has_centre) {
        const glm::dquat *turns = bones.turns.data();
        glm::dquat turn = blend_turns(influences, count, [turns](int bone) { return turns[bone]; });
        PlanePoint moved_centre = blend_linear(b.centre, influences, count, moves);
        if (with_base)
            p.base = turn_about(turn, b.base, b.centre, moved_centre);
        p.skin = turn_about(turn, b.skin, b.centre, moved_centre);
    } else {
        if (with_base)
            p.base = apply_move(moves[influences[0].bone], b.base);
        p.skin = apply_move(moves[influences[0].bone], b.skin);
    }
    return p;
}

// Mesh vertex v, bound as b, by the method: its axis and skin point both
// (the skin point alone without `with_base`) by Direct Delta Mush's move
// for the vertex, or by the blend.
static PlacedPoint place_vertex(Method method, const BindPose &bind, size_t v, const Binding &b,
                                const BoneMoves &bones, bool with_base = true)
{
    if (blend_of(method) != METHOD_DDM)
        return place_binding(blend_of(method), b, bones, with_base);
    RigidMove move = ddm_move(ddm_bind_of(bind, weights_of(method)), v, bones.matrices.data());
    PlacedPoint p;
    p.base = with_base ? apply_move(move, b.base) : PlanePoint(0, 0);
    p.skin = apply_move(move, b.skin);
    return p;
}

// Each bound point by the method, with its weight set.
void place_by_moves(Method method, const std::vector<RigidMove> &move_list, const BindPose &bind,
                    std::vector<PlacedPoint> *placed)
{
    const std::vector<Binding> &points = outline_bindings(bind, weights_of(method));
    BoneMoves bones = bone_moves(method, move_list);
    placed->resize(points.size());
    for (size_t i = 0; i < points.size(); i++)
        (*placed)[i] = place_vertex(method, bind, i, points[i], bones);
}

// The outline's vertices from the skin, the interior ones by the method.
void place_mesh(Method method, const Pose &pose, const BindPose &bind, const std::vector<PlacedPoint> &placed,
                std::vector<PlanePoint> *vertices)
{
    const Mesh &mesh = bind.mesh;
    if (method == METHOD_ARAP) {
        std::vector<PlacedPoint> own;
        place_ideal(pose, bind, &own, vertices);
        return;
    }
    vertices->resize(mesh.vertices.size());
    for (size_t i = 0; i < mesh.outline_count; i++)
        (*vertices)[i] = placed[i].skin;
    std::vector<RigidMove> moves;
    if (method != METHOD_DEMO)
        for (size_t b = 0; b < pose.bones.size(); b++)
            moves.push_back(move_between(bind.frames[b], frame_of(pose.bones[b])));
    BoneMoves bones = bone_moves(method, moves);
    const std::vector<Binding> &points = interior_bindings(bind, weights_of(method));
    for (size_t k = 0; k < bind.interior.size(); k++) {
        PlanePoint &v = (*vertices)[mesh.outline_count + k];
        if (method == METHOD_DEMO)
            v = posed_skin_point(place_binding(bind.interior[k], pose.bones));
        else
            v = place_vertex(method, bind, mesh.outline_count + k, points[k], bones, false).skin;  // no axis point
    }
}

// lbs's placement of the skin and the mesh, then the iterations from it.
void place_ideal(const Pose &pose, const BindPose &bind, std::vector<PlacedPoint> *placed,
                 std::vector<PlanePoint> *vertices, ArapRun *run)
{
    place_pose(METHOD_LBS, pose, bind, placed);
    std::vector<PlanePoint> start;
    place_mesh(METHOD_LBS, pose, bind, *placed, &start);
    if (!bind.arap_error.empty()) {
        *vertices = start;
        return;
    }
    std::vector<RigidMove> moves;
    for (size_t b = 0; b < pose.bones.size(); b++)
        moves.push_back(move_between(bind.frames[b], frame_of(pose.bones[b])));
    place_arap(bind.arap, bind.mesh, moves.data(), start, vertices, run);
    for (size_t i = 0; i < placed->size(); i++)
        (*placed)[i].skin = (*vertices)[i];
}

// Skin points around the ring.
Outline outline_of(const std::vector<PlacedPoint> &placed)
{
    Outline outline;
    outline.reserve(placed.size());
    for (const PlacedPoint &p : placed)
        outline.push_back(p.skin);
    return outline;
}
