// weights_cost: what bone heat and Direct Delta Mush cost on the figure's
// mesh, and the sweep of DDM's smoothing that its defaults come from.
//
// The costs, each the median of RUNS runs on the start figure's mesh:
//   heat_weights   the bone-heat weights of every vertex: the visibility
//                  tests, one factorisation and one solve per bone
//   bbw_weights    the bounded biharmonic weights of every vertex: the bbw
//                  mesh, one active-set solve per bone, the interpolation
//                  onto the figure's mesh (at most 0.5 s on one core)
//   ddm_bind       the Omegas at DDM_DEFAULTS: one factorisation and m
//                  solves of 6 columns per bone
//   lbs_place      one pose, every vertex by linear blending with the heat
//                  weights (the comparison's blend_linear)
//   ddm_place      the same pose by Direct Delta Mush; its ratio to
//                  lbs_place is measured side by side in this run
//   arap_place     the same pose's ideal (place_ideal: lbs's placement,
//                  then the as-rigid-as-possible iterations), with the
//                  iterations it took
//
// The sweep: for each lambda and m, the bind's time and, at the sheet's
// bends of the joint between bones 1 and 2 against its start bend (90, the
// limit and 150), the flipped triangles and the smallest det J (area_min)
// of ddm with the heat weights, beside lbs with the same weights. Printed as
// Markdown tables, docs/compare.md's among them. Then, for each figure file on
// the command line (make bench gives the shipped ones), the heat weights'
// the bbw weights' (at most 5 s on one core for the eel) and the DDM bind's
// time on its mesh.
//
//   weights_cost [FIGURE.json ...]

#include <stdio.h>  // printf
#include <time.h>   // clock_gettime

#include <algorithm>  // std::sort
#include <string>
#include <vector>

#include "compare/poses.h"        // build_pose_sets, start_figure
#include "figure/figure_file.h"   // load_figure
#include "compare/sheet.h"        // pick_sheet_poses, sheet_label
#include "skinning/skinning.h"    // bind_skin, move_between, blend_linear, Influence
#include "mesh/mesh.h"            // mesh_strains, measure_strains
#include "support/demo_figure.h"  // start_demo_figure
#include "support/demo_state.h"   // reset_demo_state
#include "weights/bbw.h"          // bbw_weights
#include "weights/ddm.h"          // bind_ddm, place_ddm, DDM_DEFAULTS
#include "weights/heat.h"         // bone_heat_weights, bone_segments_of

namespace {

const int RUNS = 21;
const double LAMBDAS[] = {0.1, 0.5, 1, 2};
const int STEPS[] = {1, 4, 8, 20};
const int FIRST_SWEPT_ROW = 2;  // the sheet's rows from the 90-degree bend on

double cpu_seconds(void)
{
    timespec ts;
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &ts);
    return ts.tv_sec + ts.tv_nsec * 1e-9;
}

// The median CPU time of RUNS calls, in microseconds.
template <typename Work> double median_us(Work work)
{
    std::vector<double> times;
    for (int r = 0; r < RUNS; r++) {
        double start = cpu_seconds();
        work();
        times.push_back((cpu_seconds() - start) * 1e6);
    }
    std::sort(times.begin(), times.end());
    return times[RUNS / 2];
}

// Every vertex by linear blending with its nonzero weights.
void place_linear(const Mesh &mesh, const WeightTable &weights, const RigidMove *moves,
                  std::vector<PlanePoint> *placed)
{
    placed->resize(mesh.vertices.size());
    std::vector<Influence> influences;
    for (size_t i = 0; i < mesh.vertices.size(); i++) {
        influences.clear();
        for (int j = 0; j < weights.cols(); j++)
            if (weights(i, j) > 0)
                influences.push_back({j, weights(i, j)});
        (*placed)[i] = blend_linear(mesh.vertices[i], influences.data(), (int)influences.size(), moves);
    }
}

// The rest of a sweep table's header after its "| lambda |": one column
// for each m, then the rule.
void print_steps_header(void)
{
    for (int m : STEPS)
        printf(" m %d |", m);
    printf("\n|---|");
    for (size_t k = 0; k < sizeof STEPS / sizeof *STEPS; k++)
        printf("---|");
    printf("\n");
}

struct PoseMoves {
    std::string label;
    std::vector<RigidMove> rigid;
    std::vector<Homogeneous> homogeneous;
};

}  // namespace

// For each figure file, its mesh's size and the two costs that come once
// per figure, the heat weights and the DDM bind.
void time_figure_files(int count, char **files)
{
    if (count == 0)
        return;
    printf(
        "\nEach figure file's mesh, median CPU time of %d runs:\n\n"
        "| figure | vertices | triangles | bones | heat_weights | bbw_weights (bbw mesh, solves) | ddm_bind |\n"
        "|---|---|---|---|---|---|---|\n",
        RUNS);
    for (int f = 0; f < count; f++) {
        FigureData data;
        std::string problem;
        if (!load_figure(files[f], &data, &problem)) {
            fprintf(stderr, "weights_cost: %s\n", problem.c_str());
            continue;
        }
        reset_demo_state();
        static Figure figure;  // the model's globals point into it while it is started
        figure = build_figure(data);
        start_figure(&figure);
        BindPose bind = bind_skin(&figure, start_pose());
        std::vector<BoneSegment> bones = bone_segments_of(start_pose());
        WeightTable weights;
        DdmBind ddm;
        std::string error;
        double heat_us = median_us([&] { bone_heat_weights(bind.mesh, bones, &weights, &error); });
        BbwWeights bbw;
        double bbw_us = median_us([&] { bbw_weights(bind.mesh, bones, &bbw, &error); });
        std::string bbw_error;
        if (!bbw_weights(bind.mesh, bones, &bbw, &bbw_error))
            fprintf(stderr, "weights_cost: %s: bbw: %s\n", figure.name.c_str(), bbw_error.c_str());
        double bind_us = median_us([&] { bind_ddm(bind.mesh, weights, DDM_DEFAULTS, &ddm, &error); });
        printf("| %s | %zu | %zu | %zu | %.1f ms | %.1f ms (%zu vertices, %d) | %.1f ms |\n", figure.name.c_str(),
               bind.mesh.vertices.size(), bind.mesh.triangles.size(), bones.size(), heat_us / 1000, bbw_us / 1000,
               bbw.mesh.vertices.size(), bbw.iterations, bind_us / 1000);
    }
}

int main(int argc, char **argv)
{
    reset_demo_state();
    Figure *figure = start_demo_figure();
    BindPose bind = bind_skin(figure, start_pose());
    const Mesh &mesh = bind.mesh;  // the comparison's, its interior where the bind pose places it
    std::vector<BoneSegment> bones = bone_segments_of(start_pose());
    WeightTable weights;
    std::string error;
    if (!bone_heat_weights(mesh, bones, &weights, &error)) {
        fprintf(stderr, "weights_cost: %s\n", error.c_str());
        return 1;
    }
    std::vector<Pose> poses = build_pose_sets(figure);
    std::vector<PoseMoves> rows;
    int joint = default_sheet_joint(*figure);
    std::vector<const Pose *> sheet = pick_sheet_poses(poses, joint, figure->limit);
    for (size_t r = FIRST_SWEPT_ROW; r < sheet.size(); r++) {
        PoseMoves row;
        char label[CELL_LABEL_SIZE];
        sheet_label(*sheet[r], joint, label, sizeof label);
        row.label = label;
        for (size_t b = 0; b < bones.size(); b++) {
            row.rigid.push_back(move_between(bind.frames[b], frame_of(sheet[r]->bones[b])));
            row.homogeneous.push_back(homogeneous_of(row.rigid.back()));
        }
        rows.push_back(row);
    }

    printf("The start figure's mesh: %zu vertices, %zu triangles, %d bones; median CPU time of %d runs\n",
           mesh.vertices.size(), mesh.triangles.size(), (int)bones.size(), RUNS);
    DdmBind ddm;
    std::vector<PlanePoint> placed;
    double heat_us = median_us([&] { bone_heat_weights(mesh, bones, &weights, &error); });
    BbwWeights bbw;
    double bbw_us = median_us([&] { bbw_weights(mesh, bones, &bbw, &error); });
    double bind_us = median_us([&] { bind_ddm(mesh, weights, DDM_DEFAULTS, &ddm, &error); });
    const PoseMoves &limit = rows[1];
    double lbs_us = median_us([&] { place_linear(mesh, weights, limit.rigid.data(), &placed); });
    double ddm_us = median_us([&] { place_ddm(ddm, limit.homogeneous.data(), &placed); });
    printf("| case | CPU time |\n|---|---|\n");
    printf("| heat_weights | %.0f us |\n", heat_us);
    printf("| bbw_weights (%zu bbw vertices, %d solves) | %.0f us |\n", bbw.mesh.vertices.size(), bbw.iterations,
           bbw_us);
    printf("| ddm_bind (lambda %g, m %d) | %.0f us |\n", DDM_DEFAULTS.lambda, DDM_DEFAULTS.steps, bind_us);
    printf("| lbs_place, one pose | %.1f us |\n", lbs_us);
    printf("| ddm_place, one pose | %.1f us (%.2f x lbs_place) |\n", ddm_us, ddm_us / lbs_us);
    std::vector<PlacedPoint> ideal_points;
    ArapRun run;
    double arap_us = median_us(
        [&] { place_ideal(*sheet[FIRST_SWEPT_ROW + 1], bind, &ideal_points, &placed, &run); });
    printf("| arap_place, one pose (%d iterations) | %.1f us (%.2f x lbs_place) |\n", run.iterations, arap_us,
           arap_us / lbs_us);

    printf("\nddm_bind's time against lambda and m:\n\n| lambda |");
    print_steps_header();
    for (double lambda : LAMBDAS) {
        printf("| %g |", lambda);
        for (int m : STEPS)
            printf(" %.0f us |", median_us([&] { bind_ddm(mesh, weights, {lambda, m}, &ddm, &error); }));
        printf("\n");
    }

    for (const PoseMoves &row : rows) {
        place_linear(mesh, weights, row.rigid.data(), &placed);
        MeshMeasures lbs = measure_strains(mesh_strains(mesh, placed));
        printf("\n%s: ddm-heat's flipped triangles and area_min (lbs-heat: %d, %.2f)\n\n| lambda |",
               row.label.c_str(), lbs.flipped, lbs.area_min);
        print_steps_header();
        for (double lambda : LAMBDAS) {
            printf("| %g |", lambda);
            for (int m : STEPS) {
                bind_ddm(mesh, weights, {lambda, m}, &ddm, &error);
                place_ddm(ddm, row.homogeneous.data(), &placed);
                MeshMeasures measures = measure_strains(mesh_strains(mesh, placed));
                printf(" %d, %.2f |", measures.flipped, measures.area_min);
            }
            printf("\n");
        }
    }
    time_figure_files(argc - 1, argv + 1);
    return 0;
}
