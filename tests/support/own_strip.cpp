/*
 * Fills in a small figure's data by hand. The joints come first because each outline point is
 * bound against them, and the weights and sprite places follow once the vertex list is complete.
 */
#include "support/own_strip.h"

FigureData own_strip_data(const char *texture)
{
    FigureData data;
    data.name = "strip";
    data.joints = {{0, 0}, {2, 0}, {4, 0}};
    data.blend = {{0.01f, 0.35f}, {0.35f, 0.01f}};
    data.limit = 40;
    const double points[6][2] = {{0, -1}, {0, 1}, {2, 1}, {4, 1}, {4, -1}, {2, -1}};
    for (const auto &p : points) {
        data.outline.push_back(bind_to_chain(data.joints, p[0], p[1]));
        data.mesh_vertices.push_back({p[0], p[1]});
    }
    data.mesh_vertices.push_back({2.25, 0.25});
    // The triangles fan out around vertex 6, the inner point, one for each outline edge.
    data.mesh_triangles = {{0, 6, 1}, {1, 6, 2}, {2, 6, 3}, {3, 6, 4}, {4, 6, 5}, {5, 6, 0}};
    data.weights.assign(data.mesh_vertices.size(), {{1, 1.0}});
    for (const ChainJoint &v : data.mesh_vertices)
        data.uv.push_back({v.x / 4, (v.y + 1) / 2});
    if (texture)
        data.texture = texture;
    return data;
}
