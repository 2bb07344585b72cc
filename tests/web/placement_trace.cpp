// placement_trace: a fixed script of turns (with the joint limit on and
// off), automatic steps, selections and resets of the live viewer's figure
// (the demo's, or one read from a figure file), after each of which every
// pane's method places it once, the panes' weight set, ddm and the fills
// switched by turns so that every method and every way of placing the mesh
// takes its share; prints one line per step and
// pane with a hash of every bit of the placed points and the measures,
// and every IDEAL_EVERY steps one of the ideal's outline (I),
// after a first line with a hash of the start figure's mesh.
// Built natively (tests/web/CMakeLists.txt, against the
// library Debian ships) and as WebAssembly (src/web/CMakeLists.txt, against
// the library's source); test_bit_identity.py compares the two outputs.
//
//   placement_trace [STEPS [FIGURE_FILE]]

// ---------------------------------------------------------------------------
// Includes
// ---------------------------------------------------------------------------

#include <stdint.h>  // uint64_t, uint32_t
#include <stdio.h>   // printf, fprintf
#include <stdlib.h>  // atoi, srandom
#include <string.h>  // memcpy

#include <string>  // std::string
#include <vector>  // std::vector

#include "control/autopilot.h"    // auto_step_chain
#include "control/keyboard.h"     // init_display_flags
#include "figure/figure_file.h"   // load_figure
#include "live/live_state.h"      // init_live_state, reset_viewer, place_live_frame, live_placements
#include "live/options.h"         // LIVE_DEFAULT_W, LIVE_DEFAULT_H
#include "mesh/mesh.h"            // build_mesh
#include "mesh/mesh_fill.h"       // mesh_fill
#include "weights/weight_fill.h"  // weights_shown
#include "model/bones.h"          // init_bones, selection, bone_at
#include "model/rotate.h"         // rotate_bone, joint_limit_on
#include "model/skin.h"           // init_skin

// ---------------------------------------------------------------------------
// Constants
// ---------------------------------------------------------------------------

enum {
    DEFAULT_STEPS = 10000,
    TRACE_SEED = 1,    // the automatic control's seed
    RUN_LIMIT = 200,   // updates a turn key is held for, at most
    IDEAL_EVERY = 50,  // steps from one placement of the ideal to the next
};

// The keyboard's four step sizes (library units), both ways.
static const float TURN_STEPS[] = {0.05f, 0.1f, 0.5f, 1.0f, -0.05f, -0.1f, -0.5f, -1.0f};

// ---------------------------------------------------------------------------
// Functions
// ---------------------------------------------------------------------------

// The script's own generator (xorshift), the same in both builds.
static uint32_t next_choice(void)
{
    static uint32_t x = 2463534242u;
    x ^= x << 13;
    x ^= x >> 17;
    x ^= x << 5;
    return x;
}

// FNV-1a over a value's bytes.
static void hash_bytes(uint64_t *h, const void *data, size_t size)
{
    const unsigned char *bytes = (const unsigned char *)data;
    for (size_t i = 0; i < size; i++) {
        *h ^= bytes[i];
        *h *= 1099511628211ull;
    }
}

// One line per pane: the step, the pane's method, the hash of its placed
// points, crossings, placed mesh vertices and mesh measures, the crossing
// count and the area ratio's bits.
static void print_frames(int step)
{
    for (int m = 0; m < LIVE_PANES; m++) {
        const Placement &frame = live_placements[m];
        uint64_t h = 14695981039346656037ull;
        for (const PlacedPoint &p : frame.points) {
            double v[4] = {p.base.x(), p.base.y(), p.skin.x(), p.skin.y()};
            hash_bytes(&h, v, sizeof v);
        }
        for (const Crossing &c : frame.crossings) {
            double v[2] = {c.at.x(), c.at.y()};
            hash_bytes(&h, v, sizeof v);
        }
        for (const PlanePoint &p : frame.mesh_points) {
            double v[2] = {p.x(), p.y()};
            hash_bytes(&h, v, sizeof v);
        }
        const MeshMeasures &mesh = frame.mesh_measures;
        double measures[4] = {mesh.distortion_mean, mesh.distortion_max, mesh.conformal_max, mesh.area_min};
        hash_bytes(&h, &mesh.flipped, sizeof mesh.flipped);
        hash_bytes(&h, measures, sizeof measures);
        uint64_t area;
        memcpy(&area, &frame.area_ratio, sizeof area);
        printf("%d %s %016llx %d %016llx\n", step, method_names[frame.method], (unsigned long long)h,
               (int)frame.crossings.size(), (unsigned long long)area);
    }
}

// The ideal's outline: the step, "ideal" and a hash of its points' bits.
static void print_ideal(int step)
{
    uint64_t h = 14695981039346656037ull;
    for (const PlanePoint &p : live_ideal) {
        double v[2] = {p.x(), p.y()};
        hash_bytes(&h, v, sizeof v);
    }
    printf("%d ideal %016llx %d\n", step, (unsigned long long)h, (int)live_ideal.size());
}

// The mesh of an outline: its vertex and triangle counts and a hash of
// every vertex's bits and every triangle's indices.
static void print_mesh(const Outline &outline)
{
    Mesh mesh = build_mesh(outline);
    uint64_t h = 14695981039346656037ull;
    for (const PlanePoint &v : mesh.vertices) {
        double xy[2] = {v.x(), v.y()};
        hash_bytes(&h, xy, sizeof xy);
    }
    for (const std::array<int, 3> &t : mesh.triangles)
        hash_bytes(&h, t.data(), sizeof(int) * 3);
    printf("mesh %d %d %016llx\n", (int)mesh.vertices.size(), (int)mesh.triangles.size(), (unsigned long long)h);
}

int main(int argc, char **argv)
{
    int steps = argc > 1 ? atoi(argv[1]) : DEFAULT_STEPS;
    init_bones();
    init_skin();
    init_display_flags();
    FigureData data;
    std::string problem;
    if (argc <= 2) {
        data = demo_figure_data();
    } else if (!load_figure(argv[2], &data, &problem)) {
        fprintf(stderr, "%s\n", problem.c_str());
        return 2;
    }
    init_live_state(data, LIVE_DEFAULT_W, LIVE_DEFAULT_H);
    int bones = (int)live_figure.bones.size();
    int kinds = weight_kind_available(WEIGHTS_FILE, live_bind()) ? WEIGHT_KIND_COUNT : WEIGHTS_FILE;
    std::vector<float> speeds(bones, 0.0f);
    srandom(TRACE_SEED);
    mesh_fill = FILL_DISTORTION;
    place_live_frame();
    print_mesh(live_placements[METHOD_DEMO].outline);
    print_frames(0);
    // A turn goes on with the same step for a run of updates, as a held key
    // does, so that joints reach the limit and, with it off, fold on past it.
    float turn = 0;
    int run = 0;
    for (int step = 1; step <= steps; step++) {
        uint32_t choice = next_choice() % 1000;
        if (run > 0) {
            rotate_bone(turn);
            run--;
        } else if (choice < 300) {
            turn = TURN_STEPS[next_choice() % 8];
            run = (int)(next_choice() % RUN_LIMIT);
        } else if (choice < 800) {
            auto_step_chain(speeds.data(), bones);
        } else if (choice < 900) {
            selected_index = (int)(next_choice() % bones);
            selected_bone = bone_at(selected_index);
        } else if (choice < 960) {
            joint_side = 1 - joint_side;
        } else if (choice < 990) {
            joint_limit_on = !joint_limit_on;
        } else {
            reset_viewer();
        }
        // The panes' kinds of weights and ddm by turns (W and D), so that
        // every method is placed every few steps.
        live_weight_kind = (WeightKind)(step % kinds);
        live_ddm_pane = (step / kinds) & 1;
        // The mesh measured under a fill, placed alone under the weight
        // fill and left out without one, by turns: each way of placing it.
        mesh_fill = (step >> 2) & 1 ? FILL_NONE : FILL_DISTORTION;
        weights_shown = ((step >> 3) & 3) == 3;
        // The ideal now and then: its iterations cost a hundred placements.
        live_ideal_shown = step % IDEAL_EVERY == 0;
        place_live_frame();
        print_frames(step);
        if (live_ideal_shown)
            print_ideal(step);
    }
    return 0;
}
