// rig_json: DragonBones 5 and Spine 4 (and 3.8) skeleton files, both JSON,
// read with nlohmann-json into a Rig.
//
//   DragonBones  bones relative to their parents in degrees, y down; a
//                mesh's bonePose holds its bones' bind world matrices and
//                its slotPose takes its vertices to the world
//   Spine        bones relative to their parents in degrees counter-
//                clockwise, y up, flipped here into y down; a weighted
//                mesh's vertices are each bone's bind-space offsets

// ---------------------------------------------------------------------------
// Includes
// ---------------------------------------------------------------------------

#include "rig/rig.h"

#include <math.h>  // cos, sin, fabs
#include <map>     // std::map

#include <nlohmann/json.hpp>  // nlohmann::json

#include "rig/sprite.h"  // dragonbones_region, spine_region

using json = nlohmann::json;

// ---------------------------------------------------------------------------
// Records
// ---------------------------------------------------------------------------

namespace {

// Thrown with the JSON pointer of the value that went wrong.
struct JsonError {
    // A JSON pointer such as /armature/0/bone/3/transform/skX, built up by the readers as they
    // descend. read_json_rig puts the file's name before it and the text of what after it, so
    // neither string should name the file itself.
    std::string at;
    std::string what;
};

}  // namespace

// ---------------------------------------------------------------------------
// Functions
// ---------------------------------------------------------------------------

static const double DEGREE = M_PI / 180;

// A number at a key, or the default.
static double number(const json &object, const char *key, double otherwise, const std::string &at)
{
    // A missing key gives the default, but a key that is present with another type, null included,
    // throws. A bone that leaves out scX therefore gets 1, while "scX": "1" stops the whole read.
    auto found = object.find(key);
    if (found == object.end())
        return otherwise;
    if (!found->is_number())
        throw JsonError{at + "/" + key, "not a number"};
    return found->get<double>();
}

// An array of numbers at a key.
static std::vector<double> numbers(const json &object, const char *key, const std::string &at)
{
    std::vector<double> out;
    auto found = object.find(key);
    // A missing array comes back empty rather than as an error, and callers rely on it: a
    // DragonBones mesh without weights is taken as unweighted, and one without a slotPose is
    // placed by its bone.
    if (found == object.end())
        return out;
    if (!found->is_array())
        throw JsonError{at + "/" + key, "not an array of numbers"};
    for (size_t i = 0; i < found->size(); i++) {
        if (!(*found)[i].is_number())
            throw JsonError{at + "/" + key + "/" + std::to_string(i), "not a number"};
        out.push_back((*found)[i].get<double>());
    }
    return out;
}

// Triangles from flat index triples, each index checked.
static void read_triangles(const std::vector<double> &flat, size_t vertices, const std::string &at, RigMesh *mesh)
{
    if (flat.size() % 3)
        throw JsonError{at, "not whole triangles"};
    for (size_t i = 0; i < flat.size(); i += 3) {
        std::array<int, 3> t;
        for (int k = 0; k < 3; k++) {
            double index = flat[i + k];
            // The indices arrive as doubles, so fractions are refused along with values out of
            // range before the cast to int. With 4 vertices, 0,1,2,2,3,0 gives two triangles,
            // while a 4 or a 1.5 throws with its position in the flat array.
            if (index < 0 || index >= vertices || index != floor(index))
                throw JsonError{at + "/" + std::to_string(i + k),
                                "not one of the " + std::to_string(vertices) + " vertices"};
            t[k] = (int)index;
        }
        mesh->triangles.push_back(t);
    }
}

// The region's place on its page applied to coordinates within the region.
static void map_uvs(const std::vector<double> &uvs, const AtlasRegion &region, RigMesh *mesh)
{
    // Coordinates run from 0 to 1 across the region and come out as 0 to 1 across the page. With x
    // 100, w 50 and a page 200 wide, u = 0.5 becomes (100 + 25) / 200 = 0.625. The page's size
    // must be known and nonzero, which holds once dragonbones_region or spine_region has returned
    // true.
    for (size_t i = 0; i + 1 < uvs.size(); i += 2)
        mesh->uv.push_back(
            {(region.x + uvs[i] * region.w) / region.page_w, (region.y + uvs[i + 1] * region.h) / region.page_h});
    mesh->texture = region.page;
}

// Where the bone ends: its length along its world x axis.
static void set_ends(RigBone *bone, double length)
{
    // Dividing by the norm leaves only the axis's direction, so the bone's scale does not stretch
    // the length. With a = 0, b = 2, a start at (5, 5) and a length of 10, the norm is 2 and the
    // end is (5, 15).
    double norm = hypot(bone->world.a, bone->world.b);
    bone->start = {bone->world.tx, bone->world.ty};
    // A zero norm means the x axis has collapsed and has no direction, and testing it here also
    // keeps the division below from being by zero. Such a bone, like one without a positive
    // length, ends where it starts.
    bone->has_length = length > 0 && norm > 0;
    if (bone->has_length)
        bone->end = {bone->start.x + length * bone->world.a / norm, bone->start.y + length * bone->world.b / norm};
    else
        bone->end = bone->start;
}

// A bone's name, and its parent among the bones before it: both formats
// list a parent before its children.
static RigBone named_bone(const json &b, const std::string &at, const std::map<std::string, int> &index)
{
    // is_object has to come first, because value() throws a type error on anything else. A missing
    // name reads as null and so fails is_string as well.
    if (!b.is_object() || !b.value("name", json()).is_string())
        throw JsonError{at, "a bone without a name"};
    RigBone bone;
    bone.name = b["name"];
    // Without a parent key the bone keeps RigBone's own default for parent, and the readers take a
    // negative parent as a root.
    if (b.contains("parent")) {
        auto parent = index.find(b.value("parent", ""));
        // The caller adds a bone to the index only after this returns, so a bone that names itself
        // or a later bone is refused here. That keeps each parent's number below its child's,
        // which lets world transforms be built in a single pass.
        if (parent == index.end())
            throw JsonError{at + "/parent", "names no bone before it"};
        bone.parent = parent->second;
    }
    return bone;
}

// ---------------------------------------------------------------------------
// DragonBones
// ---------------------------------------------------------------------------

// The first armature's bones and meshes.
static void read_armature(const json &document, const std::string &file, Rig *rig)
{
    const json &armatures = document["armature"];
    if (!armatures.is_array() || armatures.empty() || !armatures[0].is_object())
        throw JsonError{"/armature", "not an array of armatures"};
    const json &armature = armatures[0];
    const json bones = armature.value("bone", json::array());
    std::map<std::string, int> index;
    std::vector<double> lengths;
    for (size_t i = 0; i < bones.size(); i++) {
        std::string at = "/armature/0/bone/" + std::to_string(i);
        const json &b = bones[i];
        RigBone bone = named_bone(b, at, index);
        json t = b.value("transform", json::object());
        double sk_x = number(t, "skX", 0, at + "/transform") * DEGREE,
               sk_y = number(t, "skY", 0, at + "/transform") * DEGREE;
        double sc_x = number(t, "scX", 1, at + "/transform"), sc_y = number(t, "scY", 1, at + "/transform");
        Affine local;
        // (a, b) is where the x axis goes and (c, d) where the y axis goes; skY turns the first
        // and skX the second. With both at 90 degrees and a scale of 1 this gives a = 0, b = 1, c
        // = -1, d = 0, a plain quarter turn that points the x axis down the figure.
        local.a = sc_x * cos(sk_y), local.b = sc_x * sin(sk_y);
        local.c = -sc_y * sin(sk_x), local.d = sc_y * cos(sk_x);
        local.tx = number(t, "x", 0, at + "/transform"), local.ty = number(t, "y", 0, at + "/transform");
        // Equal skews are a plain rotation; unequal ones leave the axes no longer at right angles.
        // The tolerance absorbs rounding in the file's numbers. The bone is still read and placed,
        // with unsupported carrying the reason.
        if (fabs(sk_x - sk_y) > 1e-9)
            bone.unsupported = "shear";
        else if (fabs(sc_x - sc_y) > 1e-9)
            bone.unsupported = "non-uniform scale";
        // There is room for one reason, so an inherit flag set to false replaces a shear or scale
        // noted above, and the last such flag wins. The world transform below is composed in full
        // whatever the flags say.
        for (const char *flag : {"inheritTranslation", "inheritRotation", "inheritScale", "inheritReflection"})
            if (b.contains(flag) && b[flag] == false)
                bone.unsupported = std::string("the inherit mode ") + flag + " false";
        // The parent's world is already final for this pass, since parents come earlier in
        // rig->bones. The local transform is applied first and the parent's after it.
        bone.world = bone.parent < 0 ? local : compose(rig->bones[bone.parent].world, local);
        lengths.push_back(number(b, "length", 0, at));
        // The number is taken before the push, so it is the position this bone is about to have.
        // If two bones share a name, later lookups find the second.
        index[bone.name] = (int)rig->bones.size();
        rig->bones.push_back(bone);
    }
    std::map<std::string, int> slot_bone;
    const json slots = armature.value("slot", json::array());
    // A slot whose parent is not a known bone is left out without an error. That matters only to
    // an unweighted mesh in that slot, which throws further down when it finds no bone. Testing
    // count first also keeps the index[] lookup from adding an entry.
    for (const json &slot : slots)
        if (slot.is_object() && index.count(slot.value("parent", "")))
            slot_bone[slot.value("name", "")] = index[slot.value("parent", "")];

    const json skins = armature.value("skin", json::array());
    for (size_t s = 0; s < skins.size(); s++) {
        const json skin_slots = skins[s].value("slot", json::array());
        for (size_t k = 0; k < skin_slots.size(); k++) {
            const json &slot = skin_slots[k];
            const json displays = slot.value("display", json::array());
            for (size_t d = 0; d < displays.size(); d++) {
                const json &display = displays[d];
                if (!display.is_object() || display.value("type", "") != "mesh")
                    continue;
                std::string at = "/armature/0/skin/" + std::to_string(s) + "/slot/" + std::to_string(k) +
                                 "/display/" + std::to_string(d);
                RigMesh mesh;
                mesh.name = display.value("name", slot.value("name", ""));
                std::vector<double> xy = numbers(display, "vertices", at), uvs = numbers(display, "uvs", at);
                size_t count = xy.size() / 2;
                std::vector<double> pose = numbers(display, "slotPose", at);
                Affine slot_pose;
                if (pose.size() == 6)
                    slot_pose = {pose[0], pose[1], pose[2], pose[3], pose[4], pose[5]};
                std::vector<double> weights = numbers(display, "weights", at);
                if (weights.empty()) {
                    // Unweighted: the slot's bone carries it all, in its space.
                    auto bone = slot_bone.find(slot.value("name", ""));
                    if (bone == slot_bone.end())
                        throw JsonError{at, "a mesh whose slot names no bone"};
                    // Without a slotPose the vertices are taken to lie in the bone's own space, so
                    // the bone's world transform carries them. A slotPose of six numbers takes
                    // precedence over it.
                    if (pose.size() != 6)
                        slot_pose = rig->bones[bone->second].world;
                    mesh.weights.assign(count, {{bone->second, 1.0}});
                } else {
                    mesh.weights.assign(count, {});
                    size_t w = 0;
                    for (size_t v = 0; v < count; v++) {
                        if (w >= weights.size())
                            throw JsonError{at + "/weights", "ends before vertex " + std::to_string(v + 1)};
                        // Weights are packed per vertex as a count followed by that many pairs of
                        // bone and weight. For 2, 0, 0.75, 3, 0.25 the count is 2, the vertex gets
                        // bone 0 at 0.75 and bone 3 at 0.25, and w moves from 0 to 1, 3 and then
                        // 5, where the next vertex's count stands.
                        int n = (int)weights[w++];
                        for (int i = 0; i < n; i++, w += 2) {
                            // The length test comes first so that weights[w] is not read past the
                            // end when a count promises more pairs than there are. Bone numbers
                            // index rig->bones directly, in the order of the bone array.
                            if (w + 1 >= weights.size() || weights[w] < 0 || weights[w] >= rig->bones.size())
                                throw JsonError{at + "/weights/" + std::to_string(w), "not a bone and a weight"};
                            mesh.weights[v].push_back({(int)weights[w], weights[w + 1]});
                        }
                    }
                    // The bind world matrices of the mesh's bones are the joints.
                    std::vector<double> bone_pose = numbers(display, "bonePose", at);
                    // Each record is seven numbers, a bone and its six matrix values, and a
                    // trailing partial record is ignored. The matrix replaces the world composed
                    // from the bone's transform, but worlds already composed for its children are
                    // not recomputed. When several meshes pose the same bone, the last one read
                    // stays.
                    for (size_t i = 0; i + 7 <= bone_pose.size(); i += 7) {
                        int b = (int)bone_pose[i];
                        if (b < 0 || b >= (int)rig->bones.size())
                            throw JsonError{at + "/bonePose/" + std::to_string(i), "not a bone"};
                        rig->bones[b].world = {bone_pose[i + 1], bone_pose[i + 2], bone_pose[i + 3],
                                               bone_pose[i + 4], bone_pose[i + 5], bone_pose[i + 6]};
                    }
                }
                for (size_t v = 0; v < count; v++)
                    mesh.vertices.push_back(apply(slot_pose, {xy[2 * v], xy[2 * v + 1]}));
                read_triangles(numbers(display, "triangles", at), count, at + "/triangles", &mesh);
                // A mismatch costs the mesh its sprite but not its place in the rig: the vertices,
                // weights and triangles are kept, and sprite_problem says why there is no texture.
                // A failed atlas lookup is handled the same way.
                if (uvs.size() != 2 * count) {
                    mesh.sprite_problem = "uvs do not give every vertex";
                } else {
                    AtlasRegion region;
                    std::string name = display.value("path", mesh.name);
                    if (dragonbones_region(file, name, &region, &mesh.sprite_problem))
                        map_uvs(uvs, region, &mesh);
                }
                rig->meshes.push_back(mesh);
            }
        }
    }
    // The ends wait until the skins have been read because a bonePose may have replaced a bone's
    // world since the first loop. lengths has one entry per bone in the same order, so both are
    // indexed by i.
    for (size_t i = 0; i < rig->bones.size(); i++)
        set_ends(&rig->bones[i], lengths[i]);
}

// One JSON file read by one of the formats' readers, its problems as one
// line naming the file and the place.
static bool read_json_rig(const std::string &text, const std::string &file, Rig *rig, std::string *problem,
                          void (*read)(const json &, const std::string &, Rig *))
{
    // The rig is cleared before reading, so nothing survives from an earlier file. When this
    // returns false the rig may hold whatever was read before the error. Malformed JSON and wrong
    // types met by value() arrive as json::exception, and the readers' own checks as JsonError.
    try {
        *rig = Rig();
        rig->file = file;
        read(json::parse(text), file, rig);
        return true;
    } catch (const JsonError &error) {
        *problem = file + ": " + error.at + ": " + error.what;
    } catch (const json::exception &error) {
        *problem = file + ": " + error.what();
    }
    return false;
}

// A DragonBones file.
bool read_dragonbones(const std::string &text, const std::string &file, Rig *rig, std::string *problem)
{
    return read_json_rig(text, file, rig, problem, read_armature);
}

// ---------------------------------------------------------------------------
// Spine
// ---------------------------------------------------------------------------

// A Spine point in y up as the figure's y down.
static RigPoint flipped(RigPoint p)
{
    return {p.x, -p.y};
}

// The skins, as an array of {name, attachments} or (older files) an object
// of skin name to attachments.
static std::vector<std::pair<std::string, json>> skins_of(const json &document)
{
    std::vector<std::pair<std::string, json>> out;
    const json skins = document.value("skins", json::array());
    if (skins.is_array()) {
        // Each attachments object is paired with the pointer that leads to it, so read_skeleton
        // can report the right place for either layout without knowing which one it was. A skin
        // without attachments gives an empty object and no meshes.
        for (size_t i = 0; i < skins.size(); i++)
            out.push_back(
                {"/skins/" + std::to_string(i) + "/attachments", skins[i].value("attachments", json::object())});
    } else if (skins.is_object()) {
        for (auto skin = skins.begin(); skin != skins.end(); ++skin)
            out.push_back({"/skins/" + skin.key(), skin.value()});
    }
    return out;
}

// The skeleton's bones and its mesh attachments.
static void read_skeleton(const json &document, const std::string &file, Rig *rig)
{
    const json &bones = document["bones"];
    if (!bones.is_array())
        throw JsonError{"/bones", "not an array of bones"};
    std::map<std::string, int> index;
    std::vector<double> lengths;
    // Kept beside rig->bones with the same numbering. Children are composed and vertices placed
    // with these, because the file's offsets are in y up too; rig->bones holds the flipped
    // versions, and mixing the two would mirror the result.
    std::vector<Affine> up;  // world transforms in y up
    for (size_t i = 0; i < bones.size(); i++) {
        std::string at = "/bones/" + std::to_string(i);
        const json &b = bones[i];
        RigBone bone = named_bone(b, at, index);
        double turn = number(b, "rotation", 0, at) * DEGREE;
        double shear_x = number(b, "shearX", 0, at) * DEGREE, shear_y = number(b, "shearY", 0, at) * DEGREE;
        double sx = number(b, "scaleX", 1, at), sy = number(b, "scaleY", 1, at);
        Affine local;
        local.a = cos(turn + shear_x) * sx, local.b = sin(turn + shear_x) * sx;
        // The y axis starts a quarter turn ahead of the x axis, hence the added M_PI / 2. With no
        // turn or shear, c comes out as about 0 and d as sy.
        local.c = cos(turn + M_PI / 2 + shear_y) * sy, local.d = sin(turn + M_PI / 2 + shear_y) * sy;
        local.tx = number(b, "x", 0, at), local.ty = number(b, "y", 0, at);
        if (shear_x != 0 || shear_y != 0)
            bone.unsupported = "shear";
        else if (fabs(sx - sy) > 1e-9)
            bone.unsupported = "non-uniform scale";
        // The mode is looked for under both keys, and a missing one counts as normal. As with
        // DragonBones, it replaces a shear or scale reason and does not change how the world
        // transform is composed.
        for (const char *key : {"inherit", "transform"})
            if (b.contains(key) && b.value(key, "normal") != "normal")
                bone.unsupported = "the inherit mode " + b.value(key, std::string());
        up.push_back(bone.parent < 0 ? local : compose(up[bone.parent], local));
        // The same map seen with y flipped: F up F, F = diag(1, -1).
        const Affine &u = up.back();
        // A quarter turn counterclockwise has a = 0, b = 1, c = -1, d = 0 in y up and becomes 0,
        // -1, 1, 0, so the x axis still points up the figure, where y is now negative. Flipping on
        // both sides keeps a rotation a rotation instead of turning it into a mirror image.
        bone.world = {u.a, -u.b, -u.c, u.d, u.tx, -u.ty};
        lengths.push_back(number(b, "length", 0, at));
        index[bone.name] = (int)rig->bones.size();
        rig->bones.push_back(bone);
    }
    std::map<std::string, int> slot_bone;
    for (const json &slot : document.value("slots", json::array()))
        if (slot.is_object() && index.count(slot.value("bone", "")))
            slot_bone[slot.value("name", "")] = index[slot.value("bone", "")];

    for (const auto &skin : skins_of(document)) {
        for (auto slot = skin.second.begin(); slot != skin.second.end(); ++slot) {
            if (!slot->is_object())
                continue;
            for (auto attachment = slot->begin(); attachment != slot->end(); ++attachment) {
                const json &a = attachment.value();
                // Attachments of other types, and those without a type, are passed over, so only
                // meshes reach the rig.
                if (!a.is_object() || a.value("type", "") != "mesh")
                    continue;
                std::string at = skin.first + "/" + slot.key() + "/" + attachment.key();
                RigMesh mesh;
                mesh.name = a.value("name", attachment.key());
                std::vector<double> uvs = numbers(a, "uvs", at), vertices = numbers(a, "vertices", at);
                size_t count = uvs.size() / 2;
                // Nothing in the attachment says whether it is weighted; the lengths do. An
                // unweighted vertex takes two numbers, as its uv does, while a weighted one takes
                // a count and then four numbers per bone, five for a single bone.
                if (vertices.size() == uvs.size()) {
                    auto bone = slot_bone.find(slot.key());
                    if (bone == slot_bone.end())
                        throw JsonError{at, "a mesh whose slot names no bone"};
                    for (size_t v = 0; v < count; v++)
                        mesh.vertices.push_back(
                            flipped(apply(up[bone->second], {vertices[2 * v], vertices[2 * v + 1]})));
                    mesh.weights.assign(count, {{bone->second, 1.0}});
                } else {
                    size_t w = 0;
                    mesh.weights.assign(count, {});
                    for (size_t v = 0; v < count; v++) {
                        if (w >= vertices.size())
                            throw JsonError{at + "/vertices", "ends before vertex " + std::to_string(v + 1)};
                        // After the count come groups of bone, x, y and weight. Take 2, 0, 10, 0,
                        // 0.5, 1, 0, 4, 0.5 with bone 0 at the origin and bone 1 moved by (6, 0),
                        // neither turned nor scaled. The points are (10, 0) and (6, 4), their
                        // weighted sum is (8, 2), and the vertex is stored as (8, -2).
                        int n = (int)vertices[w++];
                        RigPoint place{0, 0};
                        for (int i = 0; i < n; i++, w += 4) {
                            if (w + 3 >= vertices.size() || vertices[w] < 0 || vertices[w] >= rig->bones.size())
                                throw JsonError{at + "/vertices/" + std::to_string(w),
                                                "not a bone, a place and a weight"};
                            int bone = (int)vertices[w];
                            double weight = vertices[w + 3];
                            RigPoint p = apply(up[bone], {vertices[w + 1], vertices[w + 2]});
                            // The weights are used as given and are not normalized, so a vertex
                            // whose weights do not add up to 1 is pulled toward the origin or
                            // pushed away from it.
                            place.x += weight * p.x, place.y += weight * p.y;
                            mesh.weights[v].push_back({bone, weight});
                        }
                        // The sum is built in y up and flipped once at the end. A vertex with a
                        // count of 0 lands on the origin with no weights.
                        mesh.vertices.push_back(flipped(place));
                    }
                }
                read_triangles(numbers(a, "triangles", at), count, at + "/triangles", &mesh);
                AtlasRegion region;
                // A missing atlas or region leaves its reason in sprite_problem and the mesh
                // without uvs or a texture, and the mesh is still added.
                if (spine_region(file, a.value("path", attachment.key()), &region, &mesh.sprite_problem))
                    map_uvs(uvs, region, &mesh);
                rig->meshes.push_back(mesh);
            }
        }
    }
    // bone.world is already flipped, so the ends come out in y down like the vertices.
    for (size_t i = 0; i < rig->bones.size(); i++)
        set_ends(&rig->bones[i], lengths[i]);
}

// A Spine file.
bool read_spine(const std::string &text, const std::string &file, Rig *rig, std::string *problem)
{
    return read_json_rig(text, file, rig, problem, read_skeleton);
}
