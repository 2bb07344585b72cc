// figure: binding points to a chain, building a figure as init_bones and
// init_skin build the tables, the demo's figure as figure data, and selecting a
// figure for the model's functions.

// ---------------------------------------------------------------------------
// Includes
// ---------------------------------------------------------------------------

#include "figure/figure.h"

#include <math.h>     // sqrt, HUGE_VAL
#include <allegro.h>  // vector_length_f, as init_bones takes lengths

#include "model/rotate.h"  // joint_limit, JOINT_LIMIT

// ---------------------------------------------------------------------------
// Functions
// ---------------------------------------------------------------------------

// The nearest bone's segment, then the point's t and offset on that bone.
ChainBinding bind_to_chain(const std::vector<ChainJoint> &joints, double x, double y)
{
    ChainBinding best = {0, 0, 0};
    double best_distance = HUGE_VAL;
    for (size_t i = 0; i + 1 < joints.size(); i++) {
        const ChainJoint &a = joints[i], &b = joints[i + 1];
        double dx = b.x - a.x, dy = b.y - a.y;
        double length2 = dx * dx + dy * dy;
        double along = ((x - a.x) * dx + (y - a.y) * dy) / length2;
        double clamped = along < 0 ? 0 : along > 1 ? 1 : along;
        double gap_x = a.x + clamped * dx - x, gap_y = a.y + clamped * dy - y;
        double distance = gap_x * gap_x + gap_y * gap_y;
        if (distance < best_distance) {  // strictly nearer: a tie keeps the lower index
            best_distance = distance;
            best = {(int)i, along, ((x - a.x) * dy - (y - a.y) * dx) / sqrt(length2)};
        }
    }
    return best;
}

// Bones, links and angles as init_bones makes them, then the skin lists,
// the ring and the first placement as init_skin does.
Figure build_figure(const FigureData &data)
{
    Figure figure;
    figure.name = data.name;
    figure.limit = data.limit;
    int count = (int)data.joints.size() - 1;
    figure.bones.resize(count);
    for (int i = 0; i < count; i++) {
        Bone &bone = figure.bones[i];
        const ChainJoint &start = data.joints[i], &end = data.joints[i + 1];
        bone = Bone();
        bone.x = (float)start.x;
        bone.y = (float)start.y;
        bone.dx = (float)(end.x - start.x);
        bone.dy = (float)(end.y - start.y);
        bone.blend_start = data.blend[i].start;
        bone.blend_end = data.blend[i].end;
    }
    link_bones(figure.bones.data(), count);

    size_t points = data.outline.size();
    figure.skin.resize(points);
    std::vector<SkinPoint *> tails(count, nullptr);  // each bone's list so far
    for (size_t k = 0; k < points; k++) {
        SkinPoint *point = &figure.skin[k];
        const ChainBinding &binding = data.outline[k];
        *point = SkinPoint();
        point->t = (float)binding.t;
        point->offset = (float)binding.offset;
        point->bone = &figure.bones[binding.bone];
        point->outline_next = &figure.skin[(k + 1) % points];
        if (tails[binding.bone])
            tails[binding.bone]->next = point;
        else
            figure.bones[binding.bone].skin = point;
        tails[binding.bone] = point;
    }
    for (SkinPoint &point : figure.skin)
        place_skin_point(&point);
    figure.mesh_vertices = data.mesh_vertices;
    figure.mesh_triangles = data.mesh_triangles;
    figure.weights = data.weights;
    figure.uv = data.uv;
    return figure;
}

// The tables' chain and blend shares, and their skin around init_skin's ring.
FigureData demo_figure_data(void)
{
    init_bones();
    init_skin();
    FigureData data;
    data.name = "demo";
    data.limit = JOINT_LIMIT;
    for (const Bone &bone : bone_table) {
        data.joints.push_back({bone.x, bone.y});
        data.blend.push_back({bone.blend_start, bone.blend_end});
    }
    const Bone &last = bone_table[BONE_COUNT - 1];
    data.joints.push_back({(double)last.x + last.dx, (double)last.y + last.dy});
    const SkinPoint *point = outline_head;
    do {
        data.outline.push_back({(int)(point->bone - bone_table), point->t, point->offset});
        point = point->outline_next;
    } while (point != outline_head);
    return data;
}

// The model's globals pointed at the figure, as at the demo's start.
void select_figure(Figure *figure)
{
    first_bone = &figure->bones[0];
    outline_head = &figure->skin[0];
    joint_limit = figure->limit;
    selected_bone = first_bone;
    selected_index = 0;
    joint_side = 1;
}

// The bone's offset in the figure's vector.
int bone_index(const Figure &figure, const Bone *bone)
{
    return (int)(bone - figure.bones.data());
}
