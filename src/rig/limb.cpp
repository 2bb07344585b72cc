// limb: the chain, the folded weights and the figure of one mesh.

// ---------------------------------------------------------------------------
// Includes
// ---------------------------------------------------------------------------

#include "rig/limb.h"

#include <math.h>      // hypot
#include <stdio.h>     // snprintf
#include <stdlib.h>    // realpath, free
#include <algorithm>   // std::sort, std::reverse
#include <functional>  // std::function
#include <map>         // std::map
#include <set>         // std::set

#include "figure/pose.h"   // bind_where_placed, PLACED_MISS_SHARE
#include "model/rotate.h"  // JOINT_LIMIT

// ---------------------------------------------------------------------------
// Functions
// ---------------------------------------------------------------------------

// How far a bone is from its start to its end.
static double bone_length(const RigBone &bone)
{
    // A bone whose start and end coincide gives 0, and joins then accepts only a next bone that
    // starts exactly there.
    return hypot(bone.end.x - bone.start.x, bone.end.y - bone.start.y);
}

// Whether next starts where bone ends, within CHAIN_GAP of bone's length.
static bool joins(const RigBone &bone, const RigBone &next, double *gap)
{
    *gap = hypot(next.start.x - bone.end.x, next.start.y - bone.end.y);
    // The gap is written on failure too, because chain_by_names prints it. The allowance scales
    // with the earlier bone, and the test runs from its end to the other's start, so swapping the
    // two arguments asks a different question.
    return *gap <= CHAIN_GAP * bone_length(bone);
}

// Whether a is above b in the hierarchy (an ancestor of it).
static bool above(const Rig &rig, int a, int b)
{
    // The walk begins at b's parent, so a bone is not above itself. It stops at a negative parent
    // and needs parent links that never loop.
    for (int at = rig.bones[b].parent; at >= 0; at = rig.bones[at].parent)
        if (at == a)
            return true;
    return false;
}

// The longest path through the joins, from each bone in turn.
bool find_chain(const Rig &rig, const RigMesh &mesh, std::vector<int> *chain, std::string *problem)
{
    // Only bones that have a length and carry a positive weight somewhere in the mesh can be in
    // the chain. The set drops repeats and keeps the bones in index order, so the search runs the
    // same way each time.
    std::set<int> weighted;
    for (const auto &row : mesh.weights)
        for (const RigWeight &w : row)
            if (w.weight > 0 && rig.bones[w.bone].has_length)
                weighted.insert(w.bone);
    std::vector<int> bones(weighted.begin(), weighted.end());
    std::map<int, std::vector<int>> best;  // the longest run starting at a bone
    // A depth-first search with memory: the best run from b is b followed by the longest run among
    // the bones that join its end. The results live in a std::map, whose entries stay put as
    // others are added, so the references handed back remain valid through the recursion.
    std::function<const std::vector<int> &(int, std::set<int> &)> longest =
        [&](int b, std::set<int> &on_path) -> const std::vector<int> & {
        auto known = best.find(b);
        if (known != best.end())
            return known->second;
        // Marking b as on the path keeps bones whose ends meet in a ring from recursing forever.
        on_path.insert(b);
        std::vector<int> run;
        for (int next : bones) {
            double gap;
            if (next == b || on_path.count(next) || !joins(rig.bones[b], rig.bones[next], &gap))
                continue;
            const std::vector<int> &tail = longest(next, on_path);
            if (tail.size() > run.size())
                run = tail;
        }
        on_path.erase(b);
        run.insert(run.begin(), b);
        return best[b] = run;
    };
    std::vector<std::vector<int>> runs;
    for (int b : bones) {
        std::set<int> on_path;
        runs.push_back(longest(b, on_path));
    }
    // Runs that are the tail of another are not runs of their own.
    std::vector<int> winner, tie;
    // With three bones joined as A, B, C, the runs are A B C, B C and C. The last two match the
    // end of the first and are passed over, so they can neither win nor tie.
    for (const std::vector<int> &run : runs) {
        bool tail = false;
        for (const std::vector<int> &other : runs)
            tail |= other.size() > run.size() && std::equal(run.rbegin(), run.rend(), other.rbegin());
        if (tail || run.size() < winner.size())
            continue;
        // A run has at least one bone and winner starts empty, so the first run kept always takes
        // the other branch. A longer run later clears the tie, which therefore only ever concerns
        // the current longest length.
        if (run.size() == winner.size())
            tie = run;
        else
            winner = run, tie.clear();
    }
    // This also covers a mesh with no usable weights, where there are no runs and winner is still
    // empty.
    if (winner.size() < 2) {
        *problem = "its weights lie on no chain of two bones or more";
        return false;
    }
    if (!tie.empty()) {
        *problem = "two chains of " + std::to_string(winner.size()) + " bones, " + chain_text(rig, winner) +
                   " and " + chain_text(rig, tie) + ": choose one with --chain";
        return false;
    }
    *chain = winner;
    return true;
}

// By name, each checked.
bool chain_by_names(const Rig &rig, const std::vector<std::string> &names, std::vector<int> *chain,
                    std::string *problem)
{
    chain->clear();
    for (const std::string &name : names) {
        int found = -1;
        for (size_t b = 0; b < rig.bones.size(); b++)
            if (rig.bones[b].name == name)
                found = (int)b;
        if (found < 0) {
            *problem = "--chain: no bone " + name;
            return false;
        }
        if (!rig.bones[found].has_length) {
            *problem = "--chain: bone " + name + " has no length";
            return false;
        }
        double gap;
        // The first name has no predecessor to join. For the later ones joins sets gap before it
        // compares, so the message below has a value to print.
        if (!chain->empty() && !joins(rig.bones[chain->back()], rig.bones[found], &gap)) {
            char text[128];
            snprintf(text, sizeof text, " starts %.6g from the end of ", gap);
            *problem = "--chain: " + name + text + rig.bones[chain->back()].name + ", more than " +
                       std::to_string((int)(CHAIN_GAP * 100)) + "% of its length";
            return false;
        }
        chain->push_back(found);
    }
    if (chain->size() < 2) {
        *problem = "--chain: a chain needs two bones or more";
        return false;
    }
    return true;
}

// The first with its ancestors, then names.
std::string chain_text(const Rig &rig, const std::vector<int> &chain)
{
    // Needs a chain of at least one bone. Ancestors are put in front with slashes and the later
    // bones follow with arrows, as in root/hip/thigh > shin.
    std::string path = rig.bones[chain[0]].name;
    for (int at = rig.bones[chain[0]].parent; at >= 0; at = rig.bones[at].parent)
        path = rig.bones[at].name + "/" + path;
    for (size_t i = 1; i < chain.size(); i++)
        path += " > " + rig.bones[chain[i]].name;
    return path;
}

// The boundary's loops, each in order, from the edges one triangle uses.
static std::vector<std::vector<int>> boundary_loops(const std::vector<std::array<int, 3>> &triangles)
{
    // Keyed by the smaller vertex first, so an edge counts as the same one whichever way its
    // triangles run along it.
    std::map<std::pair<int, int>, int> uses;
    for (const auto &t : triangles)
        for (int k = 0; k < 3; k++) {
            int a = t[k], b = t[(k + 1) % 3];
            uses[{std::min(a, b), std::max(a, b)}]++;
        }
    // Directed as the triangles run, so that each loop runs one way.
    std::multimap<int, int> next;
    for (const auto &t : triangles)
        for (int k = 0; k < 3; k++) {
            // Triangles 0 1 2 and 0 2 3 share edge 0-2, which has two uses and is left out. What
            // remains is 0 to 1, 1 to 2, 2 to 3 and 3 to 0, giving the loop 0, 1, 2, 3. A multimap
            // is used because a vertex where the boundary touches itself has more than one edge
            // leaving it.
            int a = t[k], b = t[(k + 1) % 3];
            if (uses[{std::min(a, b), std::max(a, b)}] == 1)
                next.insert({a, b});
        }
    std::vector<std::vector<int>> loops;
    while (!next.empty()) {
        // Starting from a key that exists means each round erases at least one edge, so the outer
        // loop must end.
        int first = next.begin()->first, at = first;
        std::vector<int> loop;
        while (true) {
            auto edge = next.find(at);
            if (edge == next.end())
                break;
            loop.push_back(at);
            at = edge->second;
            next.erase(edge);
            if (at == first)
                break;
        }
        loops.push_back(loop);
    }
    return loops;
}

// Triangles that share an edge, counted as pieces.
static int pieces_of(const std::vector<std::array<int, 3>> &triangles, size_t vertices)
{
    std::vector<int> parent(vertices);
    for (size_t i = 0; i < vertices; i++)
        parent[i] = (int)i;
    // Union-find: root follows parents to the vertex that is its own parent and points every
    // vertex passed straight at it, which keeps later lookups short.
    std::function<int(int)> root = [&](int v) { return parent[v] == v ? v : parent[v] = root(parent[v]); };
    std::set<int> used;
    for (const auto &t : triangles)
        for (int k = 0; k < 3; k++) {
            used.insert(t[k]);
            // The joining is done on vertices, so one shared vertex is enough to put two triangles
            // in the same piece.
            parent[root(t[k])] = root(t[(k + 1) % 3]);
        }
    // Only vertices that some triangle uses are asked for their root; a loose vertex is its own
    // root and would otherwise count as a piece.
    std::set<int> roots;
    for (int v : used)
        roots.insert(root(v));
    return (int)roots.size();
}

// The path from one folder to a file, by their common start.
static std::string relative_to(const std::string &file, const std::string &from_file)
{
    auto absolute = [](const std::string &path) {
        // realpath returns null for a path it cannot resolve, such as one that does not exist; the
        // path is then used as given, and free accepts the null.
        char *real = realpath(path.c_str(), nullptr);
        std::string out = real ? real : path;
        free(real);
        return out;
    };
    std::string target = absolute(file);
    std::string folder = folder_of(from_file);
    std::string base = absolute(folder.empty() ? "." : folder);
    if (base.empty() || base.back() != '/')
        base += '/';
    // common moves only past a slash that both share, so folders that merely begin alike do not
    // match. For /a/b/skin.png seen from /a/c/ it stops at 3, after "/a/"; the one slash left in
    // "c/" gives one "../", and the result is ../b/skin.png.
    size_t common = 0;
    for (size_t i = 0; i < std::min(target.size(), base.size()); i++) {
        if (target[i] != base[i])
            break;
        if (target[i] == '/')
            common = i + 1;
    }
    std::string up;
    for (size_t i = common; i < base.size(); i++)
        if (base[i] == '/')
            up += "../";
    return up + target.substr(common);
}

// Folded weights, the boundary first, then the figure.
bool make_limb(const Rig &rig, const RigMesh &mesh, const std::vector<int> &chain, const std::string &out_file,
               FigureData *figure, std::string *problem)
{
    for (int b : chain)
        if (!rig.bones[b].unsupported.empty()) {
            *problem = "bone " + rig.bones[b].name + ": " + rig.bones[b].unsupported + " is not taken";
            return false;
        }
    size_t count = mesh.vertices.size();
    // Every triangle of positive area in the figure's y down, x right axes.
    std::vector<std::array<int, 3>> triangles;
    for (const auto &t : mesh.triangles) {
        RigPoint a = mesh.vertices[t[0]], b = mesh.vertices[t[1]], c = mesh.vertices[t[2]];
        // Twice the signed area, of which only the sign matters. Corners (0,0), (1,0), (0,1) give
        // 1 and are kept; the same corners with the last two exchanged give -1 and are turned
        // round below. boundary_loops relies on this common direction to follow edges head to
        // tail.
        double area = (b.x - a.x) * (c.y - a.y) - (b.y - a.y) * (c.x - a.x);
        if (area == 0) {
            *problem = "the triangle of vertices " + std::to_string(t[0] + 1) + ", " + std::to_string(t[1] + 1) +
                       " and " + std::to_string(t[2] + 1) + " has no area";
            return false;
        }
        triangles.push_back(area > 0 ? t : std::array<int, 3>{t[0], t[2], t[1]});
    }
    std::vector<std::vector<int>> loops = boundary_loops(triangles);
    int pieces = pieces_of(triangles, count);
    // Each piece has one outer loop, so loops beyond the number of pieces are holes: a ring-shaped
    // mesh is one piece with two loops, thus one hole.
    if (pieces != 1 || loops.size() != 1) {
        *problem = "the mesh is in " + std::to_string(pieces) + " pieces with " +
                   std::to_string((int)loops.size() - pieces) + " holes: a limb is one piece without holes";
        return false;
    }
    if (loops[0].size() > FIGURE_MAX_POINTS) {
        *problem = "its outline has " + std::to_string(loops[0].size()) + " points, more than " +
                   std::to_string((int)FIGURE_MAX_POINTS);
        return false;
    }
    // The outline's vertices first, in ring order, then the others the
    // triangles use, in the mesh's order.
    std::vector<int> order = loops[0], renumber(count, -1);
    std::set<int> on_outline(order.begin(), order.end()), used;
    for (const auto &t : triangles)
        used.insert(t.begin(), t.end());
    // Vertices that no triangle uses are dropped and keep -1 in renumber. Every corner of a
    // triangle gets a place in order, so the triangles written at the end never meet that -1.
    for (size_t v = 0; v < count; v++)
        if (used.count((int)v) && !on_outline.count((int)v))
            order.push_back((int)v);
    for (size_t i = 0; i < order.size(); i++)
        renumber[order[i]] = (int)i;

    // Weights folded onto the chain.
    auto chain_bone = [&](int bone) -> int {
        // A bone of the chain stands for itself. Any other goes to the deepest chain bone above
        // it: with the chain upper, lower, hand, a finger under hand folds onto hand, and a side
        // bone under upper alone folds onto upper.
        for (size_t k = 0; k < chain.size(); k++)
            if (chain[k] == bone)
                return (int)k;
        for (size_t k = 0; k < chain.size(); k++)
            if (above(rig, chain[k], bone) && (k + 1 == chain.size() || !above(rig, chain[k + 1], bone)))
                return (int)k;
        // Ancestors of the chain's start, and bones without length that hang elsewhere, count for
        // the first bone. Weights of the remaining bones are left out.
        if (above(rig, bone, chain[0]) || !rig.bones[bone].has_length)
            return 0;
        return -1;
    };
    // From here on the caller's figure is overwritten, so a later failure leaves it partly filled;
    // it is complete only when true is returned.
    figure->weights.clear();
    for (int v : order) {
        std::vector<double> row(chain.size(), 0.0);
        double sum = 0;
        for (const RigWeight &w : mesh.weights[v]) {
            int k = chain_bone(w.bone);
            if (k >= 0 && w.weight > 0)
                row[k] += w.weight, sum += w.weight;
        }
        // Guards the division below. The sum holds only the weight kept, so what remains is scaled
        // back to 1: 0.6 and 0.2 on the chain with 0.2 left out become 0.75 and 0.25.
        if (!(sum > 0)) {
            *problem = "vertex " + std::to_string(v + 1) + " has no weight on the chain " + chain_text(rig, chain);
            return false;
        }
        // Pairs of chain position and share, not of rig bone index. The stable sort leaves equal
        // shares in chain order.
        std::vector<std::pair<int, double>> out;
        for (size_t k = 0; k < chain.size(); k++)
            if (row[k] > 0)
                out.push_back({(int)k, row[k] / sum});
        // The heaviest first.
        std::stable_sort(out.begin(), out.end(), [](const auto &a, const auto &b) { return a.second > b.second; });
        figure->weights.push_back(out);
    }

    figure->name = mesh.name;
    figure->joints.clear();
    // One joint more than there are bones: each bone's start, then the last bone's end. A small
    // gap between two bones disappears here, as the earlier one now ends at the next one's start.
    for (int b : chain)
        figure->joints.push_back({rig.bones[b].start.x, rig.bones[b].start.y});
    figure->joints.push_back({rig.bones[chain.back()].end.x, rig.bones[chain.back()].end.y});
    figure->blend.clear();
    // One pair per bone, for its start and its end. Two bones get free and default, then default
    // and free, so only the chain's outer ends have the free blend.
    for (size_t k = 0; k < chain.size(); k++)
        figure->blend.push_back(
            {k == 0 ? FREE_END_BLEND : DEFAULT_BLEND, k + 1 == chain.size() ? FREE_END_BLEND : DEFAULT_BLEND});
    figure->limit = JOINT_LIMIT;  // the default
    figure->mesh_vertices.clear();
    for (int v : order)
        figure->mesh_vertices.push_back({mesh.vertices[v].x, mesh.vertices[v].y});
    // Each outline point bound where the demo's rule puts it back, so that
    // the figure's outline in its bind pose is the mesh's boundary.
    figure->outline.clear();
    Figure bones = build_figure(*figure);
    double length = 0;
    for (size_t b = 0; b + 1 < figure->joints.size(); b++)
        length += hypot(figure->joints[b + 1].x - figure->joints[b].x,
                        figure->joints[b + 1].y - figure->joints[b].y);
    for (size_t i = 0; i < loops[0].size(); i++) {
        const ChainJoint &p = figure->mesh_vertices[i];
        // The tolerance grows with the chain's length and the point's distance from the origin: a
        // length of 200 and a point at (30, -50) allow 280 times the share. Index i fits both
        // lists because mesh_vertices begins with the outline in ring order.
        double miss, tolerance = PLACED_MISS_SHARE * (length + fabs(p.x) + fabs(p.y));
        figure->outline.push_back(bind_where_placed(figure->joints, bones.bones, p.x, p.y, tolerance, &miss));
        if (miss > tolerance) {
            *problem = "the demo's rule cannot put vertex " + std::to_string(order[i] + 1) +
                       " back where it lies, in the fold of a bend of the chain " + chain_text(rig, chain);
            return false;
        }
    }
    figure->mesh_triangles.clear();
    for (const auto &t : triangles)
        figure->mesh_triangles.push_back({renumber[t[0]], renumber[t[1]], renumber[t[2]]});
    figure->uv.clear();
    figure->texture.clear();
    // Texture and coordinates are set together or both left empty; the coordinates count only when
    // there is one for each mesh vertex, since they are looked up by the mesh's own numbering.
    if (!mesh.texture.empty() && mesh.uv.size() == count) {
        for (int v : order)
            figure->uv.push_back({mesh.uv[v].x, mesh.uv[v].y});
        figure->texture = relative_to(mesh.texture, out_file);
    }
    return true;
}
