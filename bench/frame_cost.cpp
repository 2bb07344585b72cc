// frame_cost: CPU time of one update and one drawn frame, without a display.
//
// A pass is what the main loop does between two retraces when one update is
// due: clear the back buffer, turn the chain at the selected joint, draw the
// bones, the skin and the status lines. The turn alternates +1 and -1 so the
// joint never reaches its limit and every step does the full work. Each part
// is also timed alone. Sizes: 320x200, 640x480, 1920x1080 (the view scales
// with the width, so lines get longer with the mode).
//
// "live_pass" is a pass of velloran-live: clear, the same turn, then the
// viewer's frame, which places and measures the figure once per method and
// draws the status line and every pane; "live_place" is the placing and
// measuring alone. They run from 640x480, the viewer's smallest window.
// "live_pass_eel" is the viewer's pass on figures/eel.json (16 bones, over
// 1,000 outline points) at 1920x1080; the line below the table gives it as
// a share of the tick, which should be at most 10%.
//
// "live_pass_checker" and "live_pass_distortion" are the viewer's pass with
// that fill under every figure; "live_pass_eel_heat_ddm" the eel's with
// the heat weights in the lbs, dqs and cor panes and ddm in the cor pane's
// place (W and D), and "live_pass_eel_heat_ddm_weights" the same with the
// selected bone's weights shown over the mesh (H); each of the eel's passes is given below the table as
// a share of the tick, at most 10%, and at most 8% with the checker fill
// or the weights shown. "live_fills_eel_checker" and
// "live_fills_eel_weights" are those two fills alone, drawn into the four
// panes from placements made once: the library's polygon filler on the
// eel's 3,900 triangles a pane, the floor under any pass with that fill.
// "triangles_eel_checker" and "triangles_eel_weights" are the triangles of
// those fills alone, the same corners given to our filler as the fills give
// them (set_up_mesh_edges, each edge set up once for the two triangles
// beside it, then fill_mesh_triangle) and, in the "_library" cases, to the library's polygon3d_f; the lines
// below the table give each pair's ratio, measured in this one run.
// "mesh_build/NAME" is the building of a
// shipped figure's triangle mesh from its bind outline (CGAL's constrained
// Delaunay triangulation and its refinement), which the comparison, the
// viewer and the page do once per figure.
//
// "pass_zoomed" is the same pass with the view zoomed to 30000 pixels a unit
// about the pivot joint, so that most of every line lies far off the bitmap;
// the lines below the table give its cost as a multiple of a normal pass,
// each pair measured in this one run. The aim is at most 20.
//
// Built on Google Benchmark when CMake finds it, else on a plain timing loop
// with the same cases. "tick%" is the share of one 1/70 s update tick.

#include <stdio.h>   // printf, the table
#include <stdlib.h>  // exit
#include <time.h>    // clock_gettime, for the plain timing loop

#include <string>
#include <vector>

#include <allegro.h>  // BITMAP, clear_bitmap

#include "app/demo.h"             // draw_frame, a pass's drawing
#include "draw/skin_draw.h"       // draw_skin, timed alone
#include "draw/status.h"          // draw_status, timed alone
#include "draw/view.h"            // back_buffer, draw_bones, the view
#include "live/live_state.h"      // live_weight_kind, live_ddm_pane
#include "live/options.h"         // LIVE_MIN_W
#include "figure/figure_file.h"   // load_figure, of the eel and the shipped figures' meshes
#include "live/viewer.h"          // init_viewer, draw_live_frame, live_pane_bitmap
#include "figure/pose.h"          // current_outline
#include "mesh/mesh.h"            // build_mesh
#include "mesh/mesh_fill.h"       // mesh_fill, draw_mesh_fill, fill_pixel, the checker's texture
#include "mesh/triangle_fill.h"   // fill_mesh_triangle, against the library's polygon3d_f
#include "weights/weight_fill.h"  // weights_shown, draw_weight_fill
#include "model/bones.h"          // selected_bone, joint_side
#include "model/rotate.h"         // rotate_bone
#include "platform/i_system.h"    // I_TICKS_PER_SECOND
#include "support/demo_state.h"   // reset_demo_state

#ifdef HAVE_GOOGLE_BENCHMARK
#include <benchmark/benchmark.h>
#endif

namespace {

const double TICK_US = 1e6 / I_TICKS_PER_SECOND;
const float ZOOM_SCALE = 30000;         // pixels per model unit in the zoomed case
const double ZOOM_COST_LIMIT = 20;      // most a zoomed pass may cost, in normal passes
const double EEL_SHARE_LIMIT = 10;      // most the eel's viewer pass may take, in % of the tick
const double EEL_FILL_SHARE_LIMIT = 8;  // the same with the checker fill, or with the weights shown

struct Size {
    int w, h;
};
const Size sizes[] = {{320, 200}, {640, 480}, {1920, 1080}};

// A shipped figure's data; the process ends if the file is bad.
FigureData shipped_figure(const char *name)
{
    FigureData data;
    std::string problem;
    if (!load_figure(std::string(FIGURES_DIR) + "/" + name + ".json", &data, &problem)) {
        fprintf(stderr, "%s\n", problem.c_str());
        exit(2);
    }
    return data;
}

// The start-up figure (the viewer's on `figure`, the demo's if null) and
// view for this size, zoomed about the pivot joint when `zoomed`, a cleared
// back buffer and a second memory bitmap standing in for the screen.
BITMAP *prepare(int w, int h, bool zoomed, bool live, const char *figure)
{
    reset_demo_state(w, h);
    if (live)
        init_viewer(figure ? shipped_figure(figure) : demo_figure_data());
    if (zoomed) {
        const Bone *bone = selected_bone;
        double jx = bone->x, jy = bone->y;
        if (joint_side == 1) {
            jx += bone->dx;
            jy += bone->dy;
        }
        view_scale = ZOOM_SCALE;
        view_x = (float)(w / 2 - ZOOM_SCALE * jx);
        view_y = (float)(h / 2 - ZOOM_SCALE * jy);
    }
    static BITMAP *target = nullptr;
    if (target && (target->w != w || target->h != h)) {
        destroy_bitmap(target);
        target = nullptr;
    }
    if (!target)
        target = create_bitmap(w, h);
    return target;
}

// One turn at the pivot; false if the joint limit refused it, which would
// make the case cheaper than the real thing.
bool turn(long i)
{
    return rotate_bone((i & 1) ? -1.0f : 1.0f) == 1;
}

// The cases. Each runs one unit of work; i counts the iterations.
bool run_pass(long i, BITMAP *)
{
    clear_bitmap(back_buffer);
    if (!turn(i))
        return false;
    draw_frame(1);  // the bones are shown after start-up
    return true;
}

// The viewer's pass: its frame places and measures every method first.
bool run_live_pass(long i, BITMAP *)
{
    clear_bitmap(back_buffer);
    if (!turn(i))
        return false;
    draw_live_frame();
    return true;
}

// The viewer's pass with a fill under every figure.
bool run_live_pass_fill(long i, BITMAP *target, MeshFill fill)
{
    MeshFill saved = mesh_fill;
    mesh_fill = fill;
    bool done = run_live_pass(i, target);
    mesh_fill = saved;
    return done;
}

bool run_live_pass_checker(long i, BITMAP *target)
{
    return run_live_pass_fill(i, target, FILL_CHECKER);
}

bool run_live_pass_distortion(long i, BITMAP *target)
{
    return run_live_pass_fill(i, target, FILL_DISTORTION);
}

// The viewer's pass with the heat weights (W) and ddm in the cor pane (D),
// and with the selected bone's weights shown too (H) when `weights`.
bool run_live_pass_heat_ddm_with(long i, BITMAP *target, bool weights)
{
    WeightKind saved_kind = live_weight_kind;
    int saved[2] = {live_ddm_pane, weights_shown};
    live_weight_kind = WEIGHTS_HEAT;
    live_ddm_pane = 1;
    weights_shown = weights;
    bool done = run_live_pass(i, target);
    live_weight_kind = saved_kind;
    live_ddm_pane = saved[0];
    weights_shown = saved[1];
    return done;
}

bool run_live_pass_heat_ddm(long i, BITMAP *target)
{
    return run_live_pass_heat_ddm_with(i, target, false);
}

bool run_live_pass_heat_ddm_weights(long i, BITMAP *target)
{
    return run_live_pass_heat_ddm_with(i, target, true);
}

// The fill alone, drawn into every pane from placements made at the first
// iteration: the library's polygon filler on the mesh's triangles, which no
// pass with that fill can take less than.
bool run_fills_only(long i, bool weights)
{
    MeshFill saved_fill = mesh_fill;
    int saved_weights = weights_shown;
    mesh_fill = weights ? FILL_NONE : FILL_CHECKER;
    weights_shown = weights;
    if (i == 0) {
        WeightKind saved_kind = live_weight_kind;
        live_weight_kind = weights ? WEIGHTS_HEAT : WEIGHTS_ZONES;
        place_live_frame();
        live_weight_kind = saved_kind;
    }
    FigureView view = {view_scale, view_x, view_y};
    for (int p = 0; p < LIVE_PANES; p++) {
        const Placement &placement = live_placements[p];
        BITMAP *pane = live_pane_bitmap(p);
        if (weights)
            draw_weight_fill(pane, *placement.mesh, placement.mesh_points, *placement.weights, selected_index,
                             view);
        else
            draw_mesh_fill(pane, FILL_CHECKER, *placement.mesh, placement.mesh_points, placement.strains, view);
    }
    mesh_fill = saved_fill;
    weights_shown = saved_weights;
    return true;
}

bool run_fills_checker(long i, BITMAP *)
{
    return run_fills_only(i, false);
}

bool run_fills_weights(long i, BITMAP *)
{
    return run_fills_only(i, true);
}

// The triangles of the checker fill (or the weights' fill) of every pane,
// their corners as the fills work them out, drawn by our filler or by the
// library's; the placements made at the first iteration.
bool run_triangles(long i, bool weights, bool library)
{
    if (i == 0) {
        // Placed as with the fill on, which gives the mesh's points.
        MeshFill saved_fill = mesh_fill;
        int saved_weights = weights_shown;
        WeightKind saved_kind = live_weight_kind;
        mesh_fill = weights ? FILL_NONE : FILL_CHECKER;
        weights_shown = weights;
        live_weight_kind = weights ? WEIGHTS_HEAT : WEIGHTS_ZONES;
        place_live_frame();
        mesh_fill = saved_fill;
        weights_shown = saved_weights;
        live_weight_kind = saved_kind;
    }
    FigureView view = {view_scale, view_x, view_y};
    BITMAP *texture = weights ? nullptr : get_checker_texture();
    int type = weights ? POLYTYPE_GCOL : POLYTYPE_ATEX;
    static std::vector<V3D_f> corners;
    static std::vector<char> drawable;
    static MeshFillEdges scratch;
    for (int p = 0; p < LIVE_PANES; p++) {
        const Placement &placement = live_placements[p];
        const Mesh &mesh = *placement.mesh;
        BITMAP *pane = live_pane_bitmap(p);
        corners.resize(mesh.vertices.size());
        drawable.resize(mesh.vertices.size());
        for (size_t v = 0; v < mesh.vertices.size(); v++) {
            V3D_f &c = corners[v];
            drawable[v] = fill_pixel(placement.mesh_points[v], view, pane, &c.x, &c.y);
            c.u = (float)(mesh.vertices[v].x() * (CHECKER_TEXELS / CHECKER_SQUARE));
            c.v = (float)(mesh.vertices[v].y() * (CHECKER_TEXELS / CHECKER_SQUARE));
            c.c = weights ? weight_colour((*placement.weights)((Eigen::Index)v, selected_index)) : 0;
        }
        if (!library)
            set_up_mesh_edges(&scratch, pane, type, mesh, corners, drawable);
        for (size_t k = 0; k < mesh.triangles.size(); k++) {
            const std::array<int, 3> &t = mesh.triangles[k];
            if (!(drawable[t[0]] && drawable[t[1]] && drawable[t[2]]))
                continue;
            if (library) {
                V3D_f a = corners[t[0]], b = corners[t[1]], c = corners[t[2]];
                V3D_f *ring[3] = {&a, &b, &c};
                polygon3d_f(pane, type, texture, 3, ring);
            } else {
                fill_mesh_triangle(pane, type, texture, mesh, k, corners[t[0]].c, scratch);
            }
        }
    }
    return true;
}

bool run_triangles_checker(long i, BITMAP *)
{
    return run_triangles(i, false, false);
}

bool run_triangles_checker_library(long i, BITMAP *)
{
    return run_triangles(i, false, true);
}

bool run_triangles_weights(long i, BITMAP *)
{
    return run_triangles(i, true, false);
}

bool run_triangles_weights_library(long i, BITMAP *)
{
    return run_triangles(i, true, true);
}

// The figure placed and measured once per method, as a live frame starts.
bool run_live_place(long i, BITMAP *)
{
    if (!turn(i))
        return false;
    place_live_frame();
    return true;
}

bool run_clear(long, BITMAP *)
{
    clear_bitmap(back_buffer);
    return true;
}

bool run_rotate(long i, BITMAP *)
{
    return turn(i);
}

bool run_bones(long, BITMAP *)
{
    draw_bones();
    return true;
}

bool run_skin(long, BITMAP *)
{
    draw_skin();
    return true;
}

bool run_status(long, BITMAP *)
{
    draw_status(1);
    return true;
}

// The program's own share of the copy to the screen: a whole-bitmap blit
// between two 8-bit memory bitmaps (the window's colour conversion and the
// X server's work come on top; pacing.py measures those).
bool run_copy(long, BITMAP *target)
{
    blit(back_buffer, target, 0, 0, 0, 0, back_buffer->w, back_buffer->h);
    return true;
}

struct Case {
    const char *name;
    bool (*run)(long, BITMAP *);
    bool zoomed;         // the view at ZOOM_SCALE about the pivot joint
    bool live;           // the viewer's start-up first (init_viewer); sizes from LIVE_MIN_W
    const char *figure;  // the viewer's shipped figure, at the largest size only; null: the demo's
};
const Case cases[] = {
    {"pass", run_pass, false, false},  // clear + update + bones + skin + status
    {"pass_zoomed", run_pass, true, false},
    {"clear", run_clear, false, false},
    {"rotate_bone", run_rotate, false, false},
    {"draw_bones", run_bones, false, false},
    {"draw_skin", run_skin, false, false},
    {"draw_status", run_status, false, false},
    {"copy_8bit", run_copy, false, false},
    {"live_pass", run_live_pass, false, true},  // clear + update + four placements + panes
    {"live_place", run_live_place, false, true},
    {"live_pass_checker", run_live_pass_checker, false, true, nullptr},  // live_pass with the checker fill
    {"live_pass_distortion", run_live_pass_distortion, false, true, nullptr},
    {"live_pass_eel", run_live_pass, false, true, "eel"},
    {"live_pass_eel_checker", run_live_pass_checker, false, true, "eel"},
    {"live_pass_eel_heat_ddm", run_live_pass_heat_ddm, false, true, "eel"},                  // W and D on
    {"live_pass_eel_heat_ddm_weights", run_live_pass_heat_ddm_weights, false, true, "eel"},  // W, D and H
    {"live_fills_eel_checker", run_fills_checker, false, true, "eel"},     // the checker fill alone
    {"live_fills_eel_weights", run_fills_weights, false, true, "eel"},     // the heat weights' fill alone
    {"triangles_eel_checker", run_triangles_checker, false, true, "eel"},  // its triangles by our filler
    {"triangles_eel_checker_library", run_triangles_checker_library, false, true, "eel"},  // by the library's
    {"triangles_eel_weights", run_triangles_weights, false, true, "eel"},
    {"triangles_eel_weights_library", run_triangles_weights_library, false, true, "eel"},
};

// Whether a case runs at a size: the viewer opens no window below LIVE_MIN_W,
// and a shipped figure runs at the largest size alone.
bool runs_at(const Case &c, const Size &size)
{
    if (c.figure)
        return &size == &sizes[2];
    return !c.live || size.w >= LIVE_MIN_W;
}

// The shipped figures whose meshes are built, by the name of their file.
const char *const shipped_figures[] = {"demo", "arm", "tail", "finger", "eel"};

// A shipped figure's bind outline, as the comparison meshes it: the figure
// as its file builds it, in its start pose.
Outline shipped_outline(const char *name)
{
    FigureData data;
    std::string problem;
    if (!load_figure(std::string(FIGURES_DIR) + "/" + name + ".json", &data, &problem)) {
        fprintf(stderr, "%s\n", problem.c_str());
        exit(1);
    }
    Figure figure = build_figure(data);
    return current_outline(figure);
}

// CPU microseconds of a pass at each size, normal and zoomed; 0 until known.
double pass_cpu[3][2];
// The eel's cases at the largest size, in the table's order: what each is,
// whether it is a whole pass (held to EEL_SHARE_LIMIT) or a fill alone, and
// its CPU time, 0 until known.
struct EelFigure {
    const char *case_name, *what;
    double limit;  // most a whole pass may take, in % of the tick; 0 for a fill alone
    double cpu_us;
};
EelFigure eel_figures[] = {
    {"live_pass_eel", "a viewer pass", EEL_SHARE_LIMIT, 0},
    {"live_pass_eel_checker", "a viewer pass with the checker fill", EEL_FILL_SHARE_LIMIT, 0},
    {"live_pass_eel_heat_ddm", "a viewer pass with the heat weights and ddm", EEL_SHARE_LIMIT, 0},
    {"live_pass_eel_heat_ddm_weights", "the same with the weights shown", EEL_FILL_SHARE_LIMIT, 0},
    {"live_fills_eel_checker", "the checker fill alone", 0, 0},
    {"live_fills_eel_weights", "the weight fill alone", 0, 0},
    {"triangles_eel_checker", "the checker fill's triangles by our filler", 0, 0},
    {"triangles_eel_checker_library", "the same by the library's polygon3d_f", 0, 0},
    {"triangles_eel_weights", "the weight fill's triangles by our filler", 0, 0},
    {"triangles_eel_weights_library", "the same by the library's polygon3d_f", 0, 0},
};

// Notes a pass's CPU time for the zoom figure and the eel's shares.
void note_pass(const std::string &case_name, int size_index, double cpu_us)
{
    if (case_name == "pass" || case_name == "pass_zoomed")
        pass_cpu[size_index][case_name == "pass_zoomed"] = cpu_us;
    for (EelFigure &figure : eel_figures)
        if (case_name == figure.case_name && size_index == 2)
            figure.cpu_us = cpu_us;
}

// The eel's passes and fills as shares of the tick.
void print_eel_figure()
{
    for (const EelFigure &figure : eel_figures) {
        if (!(figure.cpu_us > 0))
            continue;
        double share = 100.0 * figure.cpu_us / TICK_US;
        if (figure.limit > 0)
            printf("eel, %dx%d: %s takes %.1f%% of the %.1f ms tick (at most %g%%): %s\n", sizes[2].w, sizes[2].h,
                   figure.what, share, TICK_US / 1000, figure.limit, share <= figure.limit ? "ok" : "TOO SLOW");
        else
            printf("eel, %dx%d: %s takes %.1f%% of the tick\n", sizes[2].w, sizes[2].h, figure.what, share);
    }
    // Each filler case and the library's case after it.
    for (size_t k = 0; k + 1 < sizeof eel_figures / sizeof eel_figures[0]; k++) {
        const EelFigure &ours = eel_figures[k], &library = eel_figures[k + 1];
        std::string name = ours.case_name;
        if (name.compare(0, 10, "triangles_") == 0 && ours.cpu_us > 0 && library.cpu_us > 0 &&
            std::string(library.case_name) == name + "_library")
            printf("eel, %dx%d: %s, over the library's: %.2f\n", sizes[2].w, sizes[2].h, ours.what,
                   ours.cpu_us / library.cpu_us);
    }
}

// The zoomed pass as a multiple of a normal one, for each size measured.
void print_zoom_figure()
{
    for (int i = 0; i < 3; i++) {
        if (!(pass_cpu[i][0] > 0 && pass_cpu[i][1] > 0))
            continue;
        double ratio = pass_cpu[i][1] / pass_cpu[i][0];
        printf("zoom %g, %dx%d: a zoomed pass costs %.2f normal passes (at most %g): %s\n", (double)ZOOM_SCALE,
               sizes[i].w, sizes[i].h, ratio, ZOOM_COST_LIMIT, ratio <= ZOOM_COST_LIMIT ? "ok" : "TOO SLOW");
    }
}

}  // namespace

#ifdef HAVE_GOOGLE_BENCHMARK

static void bench_case(benchmark::State &state, const Case *c, Size size)
{
    BITMAP *target = prepare(size.w, size.h, c->zoomed, c->live, c->figure);
    long i = 0;
    for (auto _ : state) {  // NOLINT(clang-analyzer-deadcode.DeadStores): the benchmark loop's own idiom
        if (!c->run(i++, target)) {
            state.SkipWithError("rotate_bone refused a step");
            break;
        }
        benchmark::ClobberMemory();
    }
}

// A plain table: time per iteration and its share of one tick.
class TickShareReporter : public benchmark::BenchmarkReporter {
  public:
    bool ReportContext(const Context &context) override
    {
        PrintBasicContext(&GetErrorStream(), context);
        printf("%-28s %12s %12s %12s %10s\n", "case", "wall us", "CPU us", "iterations", "tick%");
        return true;
    }

    void ReportRuns(const std::vector<Run> &runs) override
    {
        for (const Run &run : runs) {
            std::string name = run.benchmark_name();
            if (run.error_occurred) {
                printf("%-28s ERROR: %s\n", name.c_str(), run.error_message.c_str());
                continue;
            }
            if (run.aggregate_unit == benchmark::kPercentage) {  // _cv: spread, not a time
                printf("%-28s %11.2f%% %11.2f%%\n", name.c_str(), 100.0 * run.real_accumulated_time,
                       100.0 * run.cpu_accumulated_time);
                continue;
            }
            double to_us = 1e6 / benchmark::GetTimeUnitMultiplier(run.time_unit);
            double wall = run.GetAdjustedRealTime() * to_us;
            double cpu = run.GetAdjustedCPUTime() * to_us;
            printf("%-28s %12.2f %12.2f %12lld %9.3f%%\n", name.c_str(), wall, cpu, (long long)run.iterations,
                   100.0 * cpu / TICK_US);
            note_run(name, cpu);
        }
        fflush(stdout);
    }

    void Finalize() override
    {
        print_zoom_figure();
        print_eel_figure();
        fflush(stdout);
    }

  private:
    // A plain run ("pass/320x200") or the median of repetitions counts.
    static void note_run(const std::string &name, double cpu)
    {
        size_t slash = name.find('/');
        std::string size_name = name.substr(slash + 1);
        const std::string median = "_median";
        bool aggregate = size_name.find('_') != std::string::npos;
        if (aggregate && size_name.size() > median.size() &&
            size_name.compare(size_name.size() - median.size(), median.size(), median) == 0)
            size_name.resize(size_name.size() - median.size());
        else if (aggregate)
            return;
        for (int i = 0; i < 3; i++)
            if (size_name == std::to_string(sizes[i].w) + "x" + std::to_string(sizes[i].h))
                note_pass(name.substr(0, slash), i, cpu);
    }
};

int main(int argc, char **argv)
{
    init_library_for_tests();
    for (const Size &size : sizes)
        for (const Case &c : cases) {
            if (!runs_at(c, size))
                continue;
            char name[64];
            snprintf(name, sizeof name, "%s/%dx%d", c.name, size.w, size.h);
            benchmark::RegisterBenchmark(name, bench_case, &c, size)->Unit(benchmark::kMicrosecond);
        }
    for (const char *name : shipped_figures) {
        Outline outline = shipped_outline(name);
        benchmark::RegisterBenchmark((std::string("mesh_build/") + name).c_str(), [outline](
                                                                                      benchmark::State &state) {
            for (auto _ : state) {
                Mesh mesh = build_mesh(outline);
                benchmark::DoNotOptimize(mesh.triangles.data());
            }
        })->Unit(benchmark::kMicrosecond);
    }
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv))
        return 1;
    TickShareReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    benchmark::Shutdown();
    return 0;
}

#else

static double seconds_of(clockid_t clock)
{
    timespec ts;
    clock_gettime(clock, &ts);
    return ts.tv_sec + ts.tv_nsec * 1e-9;
}

int main()
{
    init_library_for_tests();
    printf("%-28s %12s %12s %12s %10s\n", "case", "wall us", "CPU us", "iterations", "tick%");
    for (int size_index = 0; size_index < 3; size_index++)
        for (const Case &c : cases) {
            const Size &size = sizes[size_index];
            if (!runs_at(c, size))
                continue;
            BITMAP *target = prepare(size.w, size.h, c.zoomed, c.live, c.figure);
            long i = 0, n = 64;
            double wall = 0, cpu = 0;
            // Grow the batch until it runs long enough to time.
            for (;;) {
                double wall0 = seconds_of(CLOCK_MONOTONIC);
                double cpu0 = seconds_of(CLOCK_PROCESS_CPUTIME_ID);
                for (long k = 0; k < n; k++)
                    if (!c.run(i++, target)) {
                        fprintf(stderr, "%s: rotate_bone refused a step\n", c.name);
                        return 1;
                    }
                wall = seconds_of(CLOCK_MONOTONIC) - wall0;
                cpu = seconds_of(CLOCK_PROCESS_CPUTIME_ID) - cpu0;
                if (wall > 0.2)
                    break;
                n *= 4;
            }
            char name[64];
            snprintf(name, sizeof name, "%s/%dx%d", c.name, size.w, size.h);
            printf("%-28s %12.2f %12.2f %12ld %9.3f%%\n", name, wall * 1e6 / n, cpu * 1e6 / n, n,
                   100.0 * cpu * 1e6 / n / TICK_US);
            note_pass(c.name, size_index, cpu * 1e6 / n);
        }
    for (const char *name : shipped_figures) {
        Outline outline = shipped_outline(name);
        long n = 1;
        double wall = 0, cpu = 0;
        for (;;) {
            double wall0 = seconds_of(CLOCK_MONOTONIC), cpu0 = seconds_of(CLOCK_PROCESS_CPUTIME_ID);
            for (long k = 0; k < n; k++)
                build_mesh(outline);
            wall = seconds_of(CLOCK_MONOTONIC) - wall0;
            cpu = seconds_of(CLOCK_PROCESS_CPUTIME_ID) - cpu0;
            if (wall > 0.2)
                break;
            n *= 4;
        }
        printf("mesh_build/%-17s %12.2f %12.2f %12ld %9.3f%%\n", name, wall * 1e6 / n, cpu * 1e6 / n, n,
               100.0 * cpu * 1e6 / n / TICK_US);
    }
    print_zoom_figure();
    print_eel_figure();
    return 0;
}

#endif
