// skinning: the ways a figure's skin is placed in a pose, and the binding
// they share. The comparison (src/compare), the viewer (src/live) and the
// page (src/web) all place through here.
//
//   demo  the demo's own placement, as the model left it in the pose
//   lbs   linear blend skinning: sum of w_i T_i p over the point's bones
//   dqs   dual-quaternion skinning: the blend of the bones' rigid moves as
//         unit dual quaternions, applied to p
//   cor   optimized centres of rotation (Le and Hodgins 2016): the blend of
//         the bones' turns as unit quaternions, about a centre found once per
//         point at bind, which goes where lbs takes it
//   ddm   Direct Delta Mush (Le and Lewis 2019, src/weights/ddm.h): each
//         point turned rigidly by the polar rotation of its smoothed,
//         weighted bones' moves, at DDM_DEFAULTS
//   arap  the ideal the others are measured against: the as-rigid-as-
//         possible placement of the whole mesh (src/weights/arap.h), every
//         vertex of one bone alone (zone weight 1) held by its bone, from
//         lbs's placement; a skin point is its mesh vertex, its axis point
//         lbs's
//
// Four kinds of weights: the demo's zones (below) for lbs, dqs, cor and ddm;
// bone heat (src/weights/heat.h) on the bind mesh for lbs-heat, dqs-heat,
// cor-heat and ddm-heat; bounded biharmonic weights (src/weights/bbw.h)
// for lbs-bbw, dqs-bbw, cor-bbw and ddm-bbw; and inverse-square distance
// weights (src/weights/distance.h) for lbs-dist, dqs-dist, cor-dist and
// ddm-dist. A point may follow any number of bones with the heat, bbw and
// dist weights; each skin point takes the weights of its mesh vertex (the
// outline's vertices are the skin points, in the figure's order), and so
// does each interior vertex. Where bone heat cannot be solved (a mesh
// without triangles), the heat methods take the zone weights and heat_error
// says why; the bbw methods likewise, with bbw_error. A figure with weights
// of its own (a rig's, format 2) has one more kind, file, for lbs-file,
// dqs-file, cor-file and ddm-file; a figure without them has no such methods
// (method_available).
//
// lbs, dqs and cor bind to the start pose with the skin as the demo places it
// there, so all four agree in that pose. A point in one of its bone's blend
// zones is bound to the neighbour across that joint with weight
// 0.5 x (1 - r), r as the demo's zone uses it (0 at the joint, 1 at the
// zone's inner edge); its own bone takes the rest. A zone at a free end binds
// nothing, and a point in both zones of its bone is bound to both
// neighbours.
//
// A point's centre of rotation is the mean of the bind outline's edge
// midpoints, each weighted by its length and by how alike its weights are to
// the point's (weight_similarity); the edge's weights are the mean of its
// two ends', of the same weight set. A point of one bone alone is alike to nothing and has no centre:
// it moves rigidly with its bone. With the distance weights, which give
// every point every bone, the likeness counts only the bones of weight
// CENTRE_MIN_WEIGHT or more.
//
// The figure's inside is meshed once, at bind (build_mesh of the bind
// outline), unless the figure has a mesh of its own, which is taken as it
// is: its outline vertices are the skin points, its others the added ones. Every vertex the mesher adds, inside or
// on an outline edge it cuts, is bound to the chain as an [x, y] point of a figure file is (bind_to_chain: the
// nearest bone, its t and offset), and every method places it as it places a skin point: the demo by its rule from
// that binding, the others from the binding the demo's zones give it, with its own centre. Its place in the bind
// pose is where the demo's rule puts it there, a little turned near a bent joint, so that all four agree in the
// bind pose inside as well as on the outline.
#ifndef SKINNING_H
#define SKINNING_H

#include <string>  // std::string
#include <vector>  // std::vector

#include "geometry/measures.h"    // PlanePoint, Outline
#include "figure/pose.h"          // Pose
#include "geometry/rigid_move.h"  // RigidMove
#include "figure/figure.h"        // Figure, ChainBinding
#include "mesh/mesh.h"            // Mesh
#include "weights/arap.h"         // ArapBind, ArapRun
#include "weights/bbw.h"          // BbwWeights
#include "weights/ddm.h"          // DdmBind
#include "weights/heat.h"         // WeightTable
#include "model/bones.h"          // Bone
#include "model/skin.h"           // zone_share

// ---------------------------------------------------------------------------
// Constants
// ---------------------------------------------------------------------------

// The first four with the demo's zone weights, as the comparison has always
// had them; then the blends with the bone-heat weights, and Direct Delta
// Mush with each set.
enum Method {
    METHOD_DEMO,
    METHOD_LBS,
    METHOD_DQS,
    METHOD_COR,
    METHOD_LBS_HEAT,
    METHOD_DQS_HEAT,
    METHOD_COR_HEAT,
    METHOD_DDM_HEAT,
    METHOD_DDM,
    METHOD_LBS_BBW,
    METHOD_DQS_BBW,
    METHOD_COR_BBW,
    METHOD_DDM_BBW,
    METHOD_LBS_DIST,
    METHOD_DQS_DIST,
    METHOD_COR_DIST,
    METHOD_DDM_DIST,
    METHOD_ARAP,
    METHOD_LBS_FILE,
    METHOD_DQS_FILE,
    METHOD_COR_FILE,
    METHOD_DDM_FILE,
    METHOD_COUNT,
};

// "demo", "lbs", "dqs", "cor", "lbs-heat", "dqs-heat", "cor-heat", "ddm-heat", "ddm",
// "lbs-bbw", "dqs-bbw", "cor-bbw", "ddm-bbw", "lbs-dist", "dqs-dist", "cor-dist", "ddm-dist", "arap",
// "lbs-file", "dqs-file", "cor-file", "ddm-file"
extern const char *const method_names[METHOD_COUNT];

// The kinds of weights a method takes.
enum WeightKind {
    WEIGHTS_ZONES,
    WEIGHTS_HEAT,
    WEIGHTS_BBW,
    WEIGHTS_DIST,
    WEIGHTS_FILE,
    WEIGHT_KIND_COUNT,
};

// "zones", "heat", "bbw", "dist", "file"
extern const char *const weight_kind_names[WEIGHT_KIND_COUNT];

static const double SIMILARITY_SIGMA = 0.1;  // how alike two weight vectors must be to share a centre
// The distance weights' centres are found from each point's bones of at
// least this weight: every one of its weights is above 0, and a point's
// likeness to an edge costs the square of its bones.
static const double CENTRE_MIN_WEIGHT = 0.01;

// ---------------------------------------------------------------------------
// Records
// ---------------------------------------------------------------------------

// Where a bone stands: its start joint and the unit vector along it.
struct Frame {
    double x, y;
    double ux, uy;
};

// One bone's share of a point.
struct Influence {
    int bone;  // index into the move table
    double weight;
};

// A skin point as it was bound: its axis point and skin point in the bind
// pose, the bones it follows, and its centre of rotation. With the zone
// weights its own bone comes first; with the heat weights the heaviest
// (the lower index of equals), and every bone whose weight is above 0.
struct Binding {
    PlanePoint base, skin;
    std::vector<Influence> influences;
    bool has_centre = false;  // false: no edge is alike to it, it follows its own bone alone
    PlanePoint centre;        // in the bind pose; meaningful only with has_centre
};

// The bind pose of one figure: the start frames of its bones, every skin
// point's binding, in the figure's order, and what every method's area is
// measured against.
struct BindPose {
    Figure *figure;  // the figure bound, which drawing a placement borrows
    std::vector<Frame> frames;
    std::vector<Binding> points;
    double start_area[METHOD_COUNT];       // each method's outline area in the bind pose, by Method
    Mesh mesh;                             // the inside, its vertices where the bind pose places them
    std::vector<BindTriangle> mesh_bind;   // bind_triangles(mesh): each triangle's shape, for its strains
    std::vector<ChainBinding> interior;    // mesh vertex outline_count + k bound to the chain
    std::vector<Binding> interior_points;  // the same as lbs, dqs and cor bind it
    WeightTable zone_weights;              // every mesh vertex's zone weights, one column per bone
    WeightTable heat_weights;          // the same by bone heat; the zone weights where they could not be solved
    std::string heat_error;            // why bone heat could not be solved; empty when it was
    std::vector<Binding> heat_points;  // the skin points bound by the heat weights, with their centres
    std::vector<Binding> heat_interior_points;  // the interior vertices likewise
    DdmBind ddm_zone, ddm_heat;                 // Direct Delta Mush's Omegas with each weight set, at DDM_DEFAULTS
    BbwWeights bbw;                             // the bounded biharmonic weights, their mesh and its weights
    std::string bbw_error;                      // why they could not be solved; empty when they were
    WeightTable bbw_weights;                    // bbw.weights; the zone weights where they could not be solved
    WeightTable dist_weights;                   // the distance weights
    std::vector<Binding> bbw_points, bbw_interior_points;    // as heat_points and heat_interior_points
    std::vector<Binding> dist_points, dist_interior_points;  // likewise
    DdmBind ddm_bbw, ddm_dist;                               // Direct Delta Mush's Omegas with those
    ArapBind arap;                                           // the ideal's held vertices and factored system
    std::string arap_error;         // why the ideal cannot be placed; empty when it can (it is lbs's then)
    bool has_file_weights = false;  // whether the figure has weights of its own
    WeightTable file_weights;       // those, one row per mesh vertex; the zone weights where it has none
    std::vector<Binding> file_points, file_interior_points;  // as heat_points and heat_interior_points; the
                                                             // zones' bindings where the figure has no weights
    DdmBind ddm_file;                                        // Direct Delta Mush's Omegas with the file's weights
};

// A skin point as one method places it: its axis point and its skin point.
struct PlacedPoint {
    PlanePoint base, skin;
};

// ---------------------------------------------------------------------------
// Functions
// ---------------------------------------------------------------------------

bool heat_weighted(Method method);
// Whether the method takes the bone-heat weights: lbs-heat, dqs-heat,
// cor-heat and ddm-heat.

bool file_weighted(Method method);
// Whether the method takes the figure's own weights: lbs-file, dqs-file,
// cor-file and ddm-file.

bool weight_kind_available(WeightKind kind, const BindPose &bind);
// Whether the bound figure has that kind of weights: every kind but file,
// and file where the figure has weights of its own.

bool method_available(Method method, const BindPose &bind);
// Whether the bound figure has the kind of weights the method takes
// (weight_kind_available of weights_of).

Method blend_of(Method method);
// How the method blends the bones' moves: demo, lbs, dqs, cor, ddm
// (METHOD_DDM) for every Direct Delta Mush, or arap.

WeightKind weights_of(Method method);
// The kind of weights the method takes: zones for demo, lbs, dqs, cor, ddm
// and arap (whose held vertices they choose), and the kind its name ends in
// for the others.

const WeightTable &weight_table(const BindPose &bind, WeightKind kind);
// The bind's table of that kind, one row per mesh vertex.

Frame frame_of(const Bone &bone);
// The bone's start joint and direction, from its float fields in double.

RigidMove move_between(const Frame &bind, const Frame &now);
// The rigid move taking a bone from where it stood in the bind pose to where
// it stands now: the current frame times the inverse of the bind frame.

PlanePoint blend_linear(const PlanePoint &p, const Influence *influences, int count, const RigidMove *moves);
// Linear blend skinning: the weighted sum of the point's rigid images.

PlanePoint blend_dual_quaternion(const PlanePoint &p, const Influence *influences, int count,
                                 const RigidMove *moves);
// Dual-quaternion skinning: each move as a unit dual quaternion (GLM), signs
// aligned to the first influence's, weighted sum normalised, then applied.

PlanePoint blend_about_centre(const PlanePoint &p, const PlanePoint &centre, const Influence *influences,
                              int count, const RigidMove *moves);
// Skinning about a centre of rotation: the point turns by the blend of its
// bones' turns as unit quaternions (GLM), signs aligned to the first
// influence's, normalised, and moves so that the centre lands where
// blend_linear takes it: R p + blend_linear(centre) - R centre.

double weight_similarity(const double *a, const double *b, int count);
// How alike two weight vectors of count bones are: the sum over every
// ordered pair of bones j != k of a_j a_k b_j b_k exp(-(a_j b_k - a_k b_j)^2
// / SIMILARITY_SIGMA^2). 0 when either has fewer than two bones with weight.
// Only bones with weight in both count, so a long chain costs no more than a
// short one.

BindPose bind_skin(Figure *figure, const Pose &bind);
// Frames and bindings of the figure from the bind pose, one of its poses,
// with the demo's zones and r, every point's centre of rotation from the bind
// outline, then each method's outline area in that pose; and the mesh of the
// bind outline with its interior vertices bound and placed as the header
// describes, every kind of weights and the ideal's system.

void place_pose(Method method, const Pose &pose, const BindPose &bind, std::vector<PlacedPoint> *placed);
// Every skin point of the pose as the method places it, in the figure's
// order. For demo the pose's own base and base + off; for the others
// place_by_moves with each bone's move from the bind pose to the pose.

void place_by_moves(Method method, const std::vector<RigidMove> &moves, const BindPose &bind,
                    std::vector<PlacedPoint> *placed);
// Every bound point's axis and skin point as lbs, dqs or cor places them
// when bone b makes moves[b] from the bind pose. Not for demo.

void place_mesh(Method method, const Pose &pose, const BindPose &bind, const std::vector<PlacedPoint> &placed,
                std::vector<PlanePoint> *vertices);
// Every vertex of bind.mesh as the method places it in the pose, in mesh
// order: the outline's are the skin points of placed (place_pose's), the
// interior ones placed as the method places a skin point, the demo's by
// place_skin_point from the pose's bones.

void place_ideal(const Pose &pose, const BindPose &bind, std::vector<PlacedPoint> *placed,
                 std::vector<PlanePoint> *vertices, ArapRun *run = nullptr);
// arap's placement of the pose, solved once for both: every skin point (its
// axis point lbs's, its skin point its mesh vertex) and every mesh vertex,
// and, if run is not null, how the iterations went. Where bind.arap_error
// is set, lbs's placement.

Outline outline_of(const std::vector<PlacedPoint> &placed);
// The placed skin points in ring order, which is the figure's order.

#endif
