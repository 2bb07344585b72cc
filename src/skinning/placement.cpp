// placement: placing and measuring once, fitting a shared view, drawing a
// placement into one area.

// ---------------------------------------------------------------------------
// Includes
// ---------------------------------------------------------------------------

#include "skinning/placement.h"

#include <math.h>     // floor, ceil, fabs, hypot
#include <stdio.h>    // snprintf
#include <algorithm>  // std::min, std::max, std::nth_element
#include <cmath>      // std::isfinite, which the web build's <math.h> leaves out of std

#include "figure/pose.h"          // capture_pose, restore_pose
#include "draw/skin_draw.h"       // draw_skin, show_ribs
#include "draw/view.h"            // draw_bones, draw_model_line, draw_pixel_line, back_buffer, view_*, colours
#include "mesh/mesh_fill.h"       // mesh_fill, draw_mesh_fill, draw_flipped_fill, DISTORTION_SCALE
#include "platform/i_system.h"    // i_set_desktop_palette
#include "weights/weight_fill.h"  // weights_shown, draw_weight_fill, weight_scale_text, add_weight_colours

// The weight fill's scale text is written into a label line.
static_assert((int)WEIGHT_SCALE_SIZE == (int)CELL_LABEL_SIZE, "a weight scale text fills one label line");

// ---------------------------------------------------------------------------
// Functions
// ---------------------------------------------------------------------------

// One placement, and every measure read from it.
void place_and_measure(Method method, const Pose &pose, const BindPose &bind, Placement *placement,
                       MeshWork mesh_work)
{
    placement->method = method;
    placement->figure = bind.figure;
    placement->bones = pose.bones;
    placement->mesh_points.clear();
    // The ideal's skin and mesh come from one solve.
    bool ideal = method == METHOD_ARAP && mesh_work != MESH_SKIPPED;
    if (ideal)
        place_ideal(pose, bind, &placement->points, &placement->mesh_points);
    else
        place_pose(method, pose, bind, &placement->points);
    placement->outline = outline_of(placement->points);
    placement->crossings = find_crossings(placement->outline);
    placement->area_ratio = outline_area(placement->outline) / bind.start_area[method];
    placement->mesh = mesh_work == MESH_SKIPPED ? nullptr : &bind.mesh;
    placement->mesh_measures = MeshMeasures{};
    if (mesh_work != MESH_SKIPPED && !ideal)
        place_mesh(method, pose, bind, placement->points, &placement->mesh_points);
    if (mesh_work == MESH_MEASURED) {
        mesh_strains(bind.mesh, bind.mesh_bind, placement->mesh_points, &placement->strains);
        placement->mesh_measures = measure_strains(placement->strains);
    } else {
        placement->strains.clear();
    }
    placement->weights = &weight_table(bind, weights_of(method));
}

// Grows the box to take in a point.
static void take_in(ViewBox *box, double x, double y)
{
    box->min_x = std::min(box->min_x, x);
    box->min_y = std::min(box->min_y, y);
    box->max_x = std::max(box->max_x, x);
    box->max_y = std::max(box->max_y, y);
}

// Grows the box to take in the placement's bones, ends and all, and its
// skin with the axis points it hangs from.
void take_in_placement(ViewBox *box, const Placement &placement)
{
    for (const Bone &b : placement.bones) {
        take_in(box, b.x, b.y);
        take_in(box, (double)b.x + b.dx, (double)b.y + b.dy);
    }
    for (const PlacedPoint &p : placement.points) {
        take_in(box, p.base.x(), p.base.y());
        take_in(box, p.skin.x(), p.skin.y());
    }
    for (const PlanePoint &p : placement.mesh_points)
        take_in(box, p.x(), p.y());
}

// The box around all placements, then the view that centres it.
FigureView fit_view(const Placement *placements, int count, int w, int h)
{
    ViewBox box = EMPTY_VIEW_BOX;
    for (int k = 0; k < count; k++)
        take_in_placement(&box, placements[k]);
    return fit_view_to_box(box, w, h);
}

// The scale and origin that centre the box in the room.
FigureView fit_view_to_box(const ViewBox &box, int w, int h)
{
    double room_w = w - 2 * CELL_MARGIN, room_h = h - CELL_LABEL_H - 2 * CELL_MARGIN;
    double box_w = box.max_x - box.min_x, box_h = box.max_y - box.min_y;
    double scale = std::min(room_w / box_w, room_h / box_h);
    FigureView view;
    view.scale = (float)scale;
    view.x = (float)(CELL_MARGIN + (room_w - scale * box_w) / 2 - scale * box.min_x);
    view.y = (float)(CELL_LABEL_H + CELL_MARGIN + (room_h - scale * box_h) / 2 - scale * box.min_y);
    return view;
}

// Puts the placement into its figure's records, the skin as axis points and
// vectors, as draw_bones and draw_skin read them.
static void load_placement(const Placement &placement)
{
    Figure *figure = placement.figure;
    figure->bones = placement.bones;
    for (size_t i = 0; i < figure->skin.size(); i++) {
        SkinPoint &p = figure->skin[i];
        const PlacedPoint &placed = placement.points[i];
        p.base_x = (float)placed.base.x();
        p.base_y = (float)placed.base.y();
        p.off_x = (float)(placed.skin.x() - placed.base.x());
        p.off_y = (float)(placed.skin.y() - placed.base.y());
    }
}

// Name and extra, then the measures.
void label_placement(const Placement &placement, const char *extra, char lines[CELL_LABEL_LINES][CELL_LABEL_SIZE])
{
    const char *name = method_names[placement.method];
    if (extra)
        snprintf(lines[0], CELL_LABEL_SIZE, "%s   %s", name, extra);
    else
        snprintf(lines[0], CELL_LABEL_SIZE, "%s", name);
    snprintf(lines[1], CELL_LABEL_SIZE, "crossings %d   area %.3f", (int)placement.crossings.size(),
             placement.area_ratio);
    const MeshMeasures &m = placement.mesh_measures;
    if (weights_shown)
        weight_scale_text(selected_index, lines[2]);
    else if (mesh_fill == FILL_DISTORTION)
        snprintf(lines[2], CELL_LABEL_SIZE, "flipped %d   distortion %.2f, red %g", m.flipped, m.distortion_mean,
                 DISTORTION_SCALE);
    else if (mesh_fill == FILL_CHECKER || mesh_fill == FILL_SPRITE)
        snprintf(lines[2], CELL_LABEL_SIZE, "flipped %d   distortion %.2f", m.flipped, m.distortion_mean);
    else
        lines[2][0] = '\0';
}

// The label's lines that hold text.
static int label_lines_used(char lines[CELL_LABEL_LINES][CELL_LABEL_SIZE])
{
    int used = CELL_LABEL_LINES;
    while (used > 1 && lines[used - 1][0] == '\0')
        used--;
    return used;
}

// The view mapping of the crossing's point, truncated as the demo's is.
void mark_position(const Crossing &crossing, const FigureView &view, int *x, int *y)
{
    *x = (int)(view.x + view.scale * crossing.at.x());
    *y = (int)(view.y + view.scale * crossing.at.y());
}

// A point's pixel through the view, as mark_position's; false where it is
// past the int range or not a number.
static bool ideal_pixel(const PlanePoint &p, const FigureView &view, int *x, int *y)
{
    double px = view.x + view.scale * p.x(), py = view.y + view.scale * p.y();
    const double bound = 1073741824.0;  // 2^30: an edge's extent stays within int too
    if (!(fabs(px) < bound && fabs(py) < bound))
        return false;
    *x = (int)px;
    *y = (int)py;
    return true;
}

// Edge by edge round the ring, the ends as mark_position maps them.
void draw_ideal_outline(BITMAP *area, const Outline &outline, const FigureView &view)
{
    for (size_t i = 0; i < outline.size(); i++) {
        int x1, y1, x2, y2;
        if (ideal_pixel(outline[i], view, &x1, &y1) &&
            ideal_pixel(outline[(i + 1) % outline.size()], view, &x2, &y2))
            draw_pixel_line(area, x1, y1, x2, y2, COLOUR_IDEAL);
    }
}

// The median outline edge against the gap the ribs need.
int rib_stride(const Placement &placement, const FigureView &view)
{
    const Outline &outline = placement.outline;
    size_t count = outline.size();
    if (count < 2)
        return 1;
    std::vector<double> edges(count);
    for (size_t i = 0; i < count; i++) {
        const PlanePoint &a = outline[i], &b = outline[(i + 1) % count];
        edges[i] = hypot(b.x() - a.x(), b.y() - a.y());
    }
    std::nth_element(edges.begin(), edges.begin() + count / 2, edges.end());
    double median_px = edges[count / 2] * fabs(view.scale);
    if (!(median_px < RIB_GAP))
        return 1;  // also where the view or the outline is not finite
    if (median_px <= 0)
        return (int)count;
    return (int)std::min((double)count, ceil(RIB_GAP / median_px));
}

// The bones and the skin alone, with the drawing state kept.
void draw_placement_figure(BITMAP *area, const Placement &placement, const FigureView &view)
{
    Figure *figure = placement.figure;
    Pose saved = capture_pose(*figure, "saved", 0, -1, 0);
    BITMAP *saved_buffer = back_buffer;
    float saved_scale = view_scale, saved_x = view_x, saved_y = view_y;
    Bone *saved_first = first_bone;
    SkinPoint *saved_head = outline_head;

    load_placement(placement);
    first_bone = &figure->bones[0];
    outline_head = &figure->skin[0];
    back_buffer = area;
    view_scale = view.scale;
    view_x = view.x;
    view_y = view.y;
    if (placement.mesh && weights_shown && placement.weights)
        draw_weight_fill(area, *placement.mesh, placement.mesh_points, *placement.weights, selected_index, view);
    else if (placement.mesh)
        draw_mesh_fill(area, mesh_fill, *placement.mesh, placement.mesh_points, placement.strains, view);
    if (show_bones)
        draw_bones();
    int stride = show_ribs ? rib_stride(placement, view) : 1;
    if (stride == 1) {
        draw_skin();
    } else {
        // The chosen ribs first, then the outline over their outer ends.
        for (size_t i = 0; i < placement.points.size(); i += stride) {
            const PlacedPoint &p = placement.points[i];
            draw_model_line(p.base.x(), p.base.y(), p.skin.x(), p.skin.y(), COLOUR_BLUE);
        }
        show_ribs = 0;
        draw_skin();
        show_ribs = 1;
    }
    if (placement.mesh && !(weights_shown && placement.weights))
        draw_flipped_fill(area, mesh_fill, *placement.mesh, placement.mesh_points, placement.strains, view);

    restore_pose(figure, saved);
    first_bone = saved_first;
    outline_head = saved_head;
    back_buffer = saved_buffer;
    view_scale = saved_scale;
    view_x = saved_x;
    view_y = saved_y;
}

// Figure, crossing marks and label.
void draw_placement(BITMAP *area, const Placement &placement, const FigureView &view, const char *extra)
{
    draw_placement_figure(area, placement, view);

    for (const Crossing &c : placement.crossings) {
        int x, y;
        mark_position(c, view, &x, &y);
        circle(area, x, y, CELL_MARK_RADIUS, COLOUR_CROSSING);
        circle(area, x, y, CELL_MARK_RADIUS + 1, COLOUR_CROSSING);
    }

    char lines[CELL_LABEL_LINES][CELL_LABEL_SIZE];
    label_placement(placement, extra, lines);
    for (int i = 0; i < label_lines_used(lines); i++)
        textout_ex(area, font, lines[i], CELL_MARGIN, CELL_LABEL_TOP + i * CELL_LABEL_LINE, COLOUR_BLACK, -1);
}

// The pixel column or row of a model coordinate, as the view maps it, or
// the one beside it: truncation and flooring differ by one below 0.
static double view_pixel(double origin, double scale, double model)
{
    return floor(origin + scale * model);
}

// The bounds of what draw_placement draws, cut to the area.
void placement_extents(const Placement &placement, const FigureView &view, const char *extra, int w, int h,
                       PixelBox *label, PixelBox *figure)
{
    char lines[CELL_LABEL_LINES][CELL_LABEL_SIZE];
    label_placement(placement, extra, lines);
    int label_w = 0, used = label_lines_used(lines);
    for (int i = 0; i < used; i++)
        label_w = std::max(label_w, text_length(font, lines[i]));
    *label = {std::min(w, (int)CELL_MARGIN), std::min(h, (int)CELL_LABEL_TOP), std::min(w, CELL_MARGIN + label_w),
              std::min(h, CELL_LABEL_TOP + (used - 1) * CELL_LABEL_LINE + text_height(font))};

    ViewBox box = EMPTY_VIEW_BOX;
    take_in_placement(&box, placement);
    double xa = view_pixel(view.x, view.scale, box.min_x), xb = view_pixel(view.x, view.scale, box.max_x);
    double ya = view_pixel(view.y, view.scale, box.min_y), yb = view_pixel(view.y, view.scale, box.max_y);
    if (!(std::isfinite(xa) && std::isfinite(xb) && std::isfinite(ya) && std::isfinite(yb))) {
        *figure = {0, 0, w, h};
        return;
    }
    // One pixel for the mapping's rounding, and the marks' circles, which
    // reach their radius plus one around points on the outline.
    const double reach = CELL_MARK_RADIUS + 2;
    double left = std::max(0.0, std::min(xa, xb) - reach),
           right = std::min((double)w, std::max(xa, xb) + reach + 1);
    double top = std::max(0.0, std::min(ya, yb) - reach),
           bottom = std::min((double)h, std::max(ya, yb) + reach + 1);
    if (left >= right || top >= bottom)
        *figure = {0, 0, 0, 0};  // the figure lies outside the area
    else
        *figure = {(int)left, (int)top, (int)right, (int)bottom};
}

// The demo's palette plus the crossing marks' colour and the fills'.
void get_placement_palette(PALETTE palette)
{
    i_set_desktop_palette();
    get_palette(palette);
    palette[COLOUR_CROSSING] = CROSSING_RGB;
    add_fill_colours(palette);
    add_weight_colours(palette);
}
