// rig_godot: a Godot 4 text scene (.tscn) read into a Rig: its Bone2D nodes
// as the skeleton and its skinned Polygon2D nodes as the meshes. There is no
// Debian library for the format, so a small tokenizer of its own reads the
// one thing it needs, `[section]` headers and `key = value` lines, with the
// values Godot writes: numbers, strings, arrays, constructors such as
// Vector2(x, y) and PackedFloat32Array(...), and dictionaries (skipped).

// ---------------------------------------------------------------------------
// Includes
// ---------------------------------------------------------------------------

#include "rig/rig.h"

#include <ctype.h>     // isalpha, isalnum
#include <math.h>      // cos, sin, hypot, floor
#include <stdio.h>     // fopen
#include <stdlib.h>    // strtod
#include <algorithm>   // std::max
#include <functional>  // std::function
#include <map>         // std::map
#include <set>         // std::set

#include "rig/triangulate.h"  // triangulate_face
#include "rig/sprite.h"       // png_size

// ---------------------------------------------------------------------------
// Records
// ---------------------------------------------------------------------------

namespace {

// One value as the scene writes it.
struct Value {
    enum Kind { NUMBER, STRING, NAME, CALL, ARRAY, DICT } kind = NUMBER;
    double number = 0;
    std::string text;          // a string's contents, a name, a constructor's name
    std::vector<Value> items;  // a constructor's arguments, an array's entries
};

// A [section] with its attributes and its key = value lines.
struct Section {
    std::string kind;  // "node", "ext_resource", ...
    std::map<std::string, std::string> attributes;
    std::map<std::string, Value> values;
    int line;
};

// Thrown with the line where the text went wrong.
struct SceneError {
    int line;
    std::string what;
};

// A reader over the scene's text that counts lines.
struct Cursor {
    const std::string &text;
    size_t at = 0;
    int line = 1;

    bool done() const
    {
        return at >= text.size();
    }
    char peek() const
    {
        return done() ? '\0' : text[at];
    }
    char next()
    {
        char c = text[at++];
        if (c == '\n')
            line++;
        return c;
    }
    void skip_blanks()
    {
        while (!done() && (peek() == ' ' || peek() == '\t' || peek() == '\r' || peek() == '\n'))
            next();
    }
};

}  // namespace

// ---------------------------------------------------------------------------
// Functions
// ---------------------------------------------------------------------------

// A quoted string, the opening quote next.
static std::string read_string(Cursor *cursor)
{
    int line = cursor->line;
    cursor->next();
    std::string out;
    while (!cursor->done() && cursor->peek() != '"') {
        char c = cursor->next();
        if (c == '\\' && !cursor->done())
            c = cursor->next();
        out += c;
    }
    if (cursor->done())
        throw SceneError{line, "a string that does not end"};
    cursor->next();
    return out;
}

static Value read_value(Cursor *cursor);

// Values up to the closing character, separated by commas.
static std::vector<Value> read_list(Cursor *cursor, char close)
{
    std::vector<Value> items;
    cursor->skip_blanks();
    if (cursor->peek() == close) {
        cursor->next();
        return items;
    }
    for (;;) {
        items.push_back(read_value(cursor));
        cursor->skip_blanks();
        char c = cursor->done() ? '\0' : cursor->next();
        if (c == close)
            return items;
        if (c != ',')
            throw SceneError{cursor->line, std::string("expected ',' or '") + close + "'"};
    }
}

// A dictionary, read past and dropped: the importer needs none.
static void skip_dictionary(Cursor *cursor)
{
    int depth = 0, line = cursor->line;
    do {
        if (cursor->done())
            throw SceneError{line, "a dictionary that does not end"};
        if (cursor->peek() == '"') {
            read_string(cursor);
            continue;
        }
        char c = cursor->next();
        depth += c == '{' ? 1 : c == '}' ? -1 : 0;
    } while (depth > 0);
}

// One value of any kind.
static Value read_value(Cursor *cursor)
{
    cursor->skip_blanks();
    Value value;
    char c = cursor->peek();
    if (c == '"') {
        value.kind = Value::STRING;
        value.text = read_string(cursor);
    } else if (c == '[') {
        cursor->next();
        value.kind = Value::ARRAY;
        value.items = read_list(cursor, ']');
    } else if (c == '{') {
        value.kind = Value::DICT;
        skip_dictionary(cursor);
    } else if (c == '-' || c == '+' || c == '.' || (c >= '0' && c <= '9')) {
        const char *start = cursor->text.c_str() + cursor->at;
        char *end;
        value.number = strtod(start, &end);
        if (end == start)
            throw SceneError{cursor->line, "not a number"};
        cursor->at += (size_t)(end - start);
    } else if (c == '&' || c == '^' || isalpha((unsigned char)c) || c == '_') {
        // A name (true, null, a constant), or a constructor with arguments;
        // &"..." and ^"..." are a StringName and a NodePath.
        if (c == '&' || c == '^') {
            cursor->next();
            value.kind = Value::STRING;
            value.text = read_string(cursor);
            return value;
        }
        while (!cursor->done() && (isalnum((unsigned char)cursor->peek()) || cursor->peek() == '_'))
            value.text += cursor->next();
        cursor->skip_blanks();
        if (cursor->peek() == '(') {
            cursor->next();
            value.kind = Value::CALL;
            value.items = read_list(cursor, ')');
        } else {
            value.kind = Value::NAME;
        }
    } else {
        throw SceneError{cursor->line, std::string("unexpected '") + c + "'"};
    }
    return value;
}

// The attributes of a [kind key=value ...] header.
static Section read_header(Cursor *cursor)
{
    Section section;
    section.line = cursor->line;
    cursor->next();  // '['
    while (!cursor->done() && cursor->peek() != ' ' && cursor->peek() != ']')
        section.kind += cursor->next();
    for (;;) {
        cursor->skip_blanks();
        if (cursor->done())
            throw SceneError{section.line, "a section header that does not end"};
        if (cursor->peek() == ']') {
            cursor->next();
            return section;
        }
        std::string key;
        while (!cursor->done() && cursor->peek() != '=' && cursor->peek() != ']' && cursor->peek() != ' ')
            key += cursor->next();
        if (cursor->peek() != '=')
            throw SceneError{cursor->line, "an attribute without a value"};
        cursor->next();
        Value value = read_value(cursor);
        section.attributes[key] = value.kind == Value::NUMBER ? std::to_string(value.number) : value.text;
    }
}

// Every section of the scene, in order.
static std::vector<Section> read_sections(const std::string &text)
{
    Cursor cursor{text};
    std::vector<Section> sections;
    for (;;) {
        cursor.skip_blanks();
        if (cursor.done())
            return sections;
        if (cursor.peek() == ';') {  // a comment line
            while (!cursor.done() && cursor.peek() != '\n')
                cursor.next();
            continue;
        }
        if (cursor.peek() == '[') {
            sections.push_back(read_header(&cursor));
            continue;
        }
        if (sections.empty())
            throw SceneError{cursor.line, "a value before the first section"};
        std::string key;
        while (!cursor.done() && cursor.peek() != '=' && cursor.peek() != '\n')
            key += cursor.next();
        while (!key.empty() && (key.back() == ' ' || key.back() == '\t'))
            key.pop_back();
        if (cursor.peek() != '=')
            throw SceneError{cursor.line, "a line without '='"};
        cursor.next();
        sections.back().values[key] = read_value(&cursor);
    }
}

// ---------------------------------------------------------------------------
// The scene's nodes
// ---------------------------------------------------------------------------

// The numbers of a constructor or array, with the count checked.
static std::vector<double> numbers_of(const Value &value, size_t count, int line, const std::string &what)
{
    std::vector<double> out;
    for (const Value &item : value.items) {
        if (item.kind != Value::NUMBER)
            throw SceneError{line, what + ": not a number"};
        out.push_back(item.number);
    }
    if (count && out.size() != count)
        throw SceneError{line,
                         what + ": " + std::to_string(out.size()) + " numbers, not " + std::to_string(count)};
    return out;
}

// A node's local transform from position, rotation and scale.
static Affine local_transform(const Section &node)
{
    double x = 0, y = 0, turn = 0, sx = 1, sy = 1;
    auto found = node.values.find("position");
    if (found != node.values.end()) {
        std::vector<double> p = numbers_of(found->second, 2, node.line, "position");
        x = p[0], y = p[1];
    }
    found = node.values.find("rotation");
    if (found != node.values.end())
        turn = found->second.number;
    found = node.values.find("scale");
    if (found != node.values.end()) {
        std::vector<double> s = numbers_of(found->second, 2, node.line, "scale");
        sx = s[0], sy = s[1];
    }
    Affine m;
    m.a = cos(turn) * sx, m.b = sin(turn) * sx;
    m.c = -sin(turn) * sy, m.d = cos(turn) * sy;
    m.tx = x, m.ty = y;
    return m;
}

// A Transform2D(xx, xy, yx, yy, ox, oy): columns x axis, y axis, origin.
static Affine transform_of(const Value &value, int line)
{
    std::vector<double> n = numbers_of(value, 6, line, "Transform2D");
    Affine m;
    m.a = n[0], m.b = n[1], m.c = n[2], m.d = n[3], m.tx = n[4], m.ty = n[5];
    return m;
}

// A node's path from the scene's root: "." for the root, else its parent's
// path and its name.
static std::string node_path(const Section &node)
{
    auto parent = node.attributes.find("parent");
    const std::string &name = node.attributes.at("name");
    if (parent == node.attributes.end())
        return ".";
    if (parent->second == ".")
        return name;
    return parent->second + "/" + name;
}

// A path joined to another relative one, with ".." taken back.
static std::string join_path(const std::string &base, const std::string &relative)
{
    std::vector<std::string> parts;
    auto push_parts = [&parts](const std::string &path) {
        size_t at = 0;
        while (at <= path.size()) {
            size_t slash = path.find('/', at);
            std::string part = path.substr(at, slash == std::string::npos ? std::string::npos : slash - at);
            if (part == "..") {
                if (!parts.empty())
                    parts.pop_back();
            } else if (!part.empty() && part != ".") {
                parts.push_back(part);
            }
            if (slash == std::string::npos)
                break;
            at = slash + 1;
        }
    };
    if (base != ".")
        push_parts(base);
    push_parts(relative);
    std::string out;
    for (const std::string &part : parts)
        out += (out.empty() ? "" : "/") + part;
    return out.empty() ? "." : out;
}

// The value of a key of a node, or null.
static const Value *value_of(const Section &node, const char *key)
{
    auto found = node.values.find(key);
    return found == node.values.end() ? nullptr : &found->second;
}

// The texture's file: res:// paths from the folder that holds project.godot
// (the scene's or one above it), else beside the scene.
static std::string texture_file(const std::string &scene_file, const std::string &res_path)
{
    std::string relative = res_path.compare(0, 6, "res://") == 0 ? res_path.substr(6) : res_path;
    std::string folder = folder_of(scene_file);
    for (std::string up = folder;; up = folder_of(up.substr(0, up.size() - 1))) {
        if (FILE *project = fopen((up + "project.godot").c_str(), "r")) {
            fclose(project);
            return up + relative;
        }
        if (up.empty() || up == "/")
            break;
    }
    size_t slash = relative.rfind('/');
    return folder + (slash == std::string::npos ? relative : relative.substr(slash + 1));
}

// The scene's Bone2D and skinned Polygon2D nodes into the rig.
static void read_nodes(const std::vector<Section> &sections, const std::string &file, Rig *rig)
{
    std::map<std::string, const Section *> by_path;
    std::map<std::string, std::string> textures;  // ext_resource id -> its path
    std::vector<const Section *> nodes;
    for (const Section &section : sections) {
        if (section.kind == "ext_resource" && section.attributes.count("id") && section.attributes.count("path"))
            textures[section.attributes.at("id")] = section.attributes.at("path");
        if (section.kind != "node")
            continue;
        if (!section.attributes.count("name"))
            throw SceneError{section.line, "a node without a name"};
        by_path[node_path(section)] = &section;
        nodes.push_back(&section);
    }
    // The global transform of a node: its parents' and its own, the scene's
    // root left out.
    std::map<std::string, Affine> globals;
    std::function<Affine(const std::string &)> global_of = [&](const std::string &path) -> Affine {
        auto known = globals.find(path);
        if (known != globals.end())
            return known->second;
        auto node = by_path.find(path);
        if (path == "." || node == by_path.end())
            return Affine();
        size_t slash = path.rfind('/');
        Affine parent = slash == std::string::npos ? Affine() : global_of(path.substr(0, slash));
        return globals[path] = compose(parent, local_transform(*node->second));
    };

    // The bones: each Bone2D's bind place is the product of the rests from
    // its skeleton down, so it is kept relative to the skeleton's node.
    std::map<std::string, int> bone_at;              // node path -> bone index
    std::map<std::string, std::string> skeleton_of;  // bone path -> its Skeleton2D's path
    for (const Section *node : nodes) {
        const std::string &type = node->attributes.count("type") ? node->attributes.at("type") : "";
        if (type != "Bone2D")
            continue;
        std::string path = node_path(*node);
        size_t slash = path.rfind('/');
        std::string parent = slash == std::string::npos ? "." : path.substr(0, slash);
        RigBone bone;
        bone.name = node->attributes.at("name");
        const Value *rest = value_of(*node, "rest");
        Affine local = rest ? transform_of(*rest, node->line) : local_transform(*node);
        auto parent_bone = bone_at.find(parent);
        if (parent_bone != bone_at.end()) {
            bone.parent = parent_bone->second;
            bone.world = compose(rig->bones[bone.parent].world, local);
            skeleton_of[path] = skeleton_of[parent];
        } else {
            bone.world = local;
            skeleton_of[path] = parent;
        }
        bone.start = {bone.world.tx, bone.world.ty};
        double sx = hypot(local.a, local.b), sy = hypot(local.c, local.d);
        double skew = local.a * local.c + local.b * local.d;
        if (fabs(sx - sy) > 1e-4 * std::max(sx, sy))
            bone.unsupported = "non-uniform scale";
        else if (fabs(skew) > 1e-4 * sx * sy)
            bone.unsupported = "shear";
        const Value *automatic = value_of(*node, "auto_calculate_length_and_angle");
        if (automatic && automatic->kind == Value::NAME && automatic->text == "false") {
            const Value *length = value_of(*node, "length");
            const Value *angle = value_of(*node, "bone_angle");
            double l = length ? length->number : 16, turn = (angle ? angle->number : 0) * M_PI / 180;
            // bone_angle turns from the bone's rest x axis.
            double ax = bone.world.a, ay = bone.world.b, norm = hypot(ax, ay);
            double ux = (ax * cos(turn) - ay * sin(turn)) / norm, uy = (ax * sin(turn) + ay * cos(turn)) / norm;
            bone.end = {bone.start.x + l * ux, bone.start.y + l * uy};
            bone.has_length = l > 0;
        }
        bone_at[path] = (int)rig->bones.size();
        rig->bones.push_back(bone);
    }
    // A bone whose length is worked out points at its first child bone.
    std::set<int> pointed;
    for (const Section *node : nodes) {
        std::string path = node_path(*node);
        auto child = bone_at.find(path);
        if (child == bone_at.end())
            continue;
        RigBone &bone = rig->bones[child->second];
        if (bone.parent < 0)
            continue;
        RigBone &parent = rig->bones[bone.parent];
        const Section *parent_node = nullptr;
        for (const auto &entry : bone_at)
            if (entry.second == bone.parent)
                parent_node = by_path[entry.first];
        const Value *automatic = parent_node ? value_of(*parent_node, "auto_calculate_length_and_angle") : nullptr;
        bool given = automatic && automatic->kind == Value::NAME && automatic->text == "false";
        if (!given && pointed.insert(bone.parent).second) {
            parent.end = bone.start;
            parent.has_length = hypot(bone.start.x - parent.start.x, bone.start.y - parent.start.y) > 0;
        }
    }

    // The meshes: each Polygon2D with bones.
    for (const Section *node : nodes) {
        const std::string &type = node->attributes.count("type") ? node->attributes.at("type") : "";
        const Value *bones = value_of(*node, "bones");
        const Value *skeleton = value_of(*node, "skeleton");
        if (type != "Polygon2D" || !bones || bones->items.empty() || !skeleton || skeleton->items.empty())
            continue;
        std::string path = node_path(*node);
        RigMesh mesh;
        mesh.name = node->attributes.at("name");
        // The polygon's transform relative to its skeleton.
        std::string skeleton_path = join_path(path, skeleton->items[0].text);
        Affine to_skeleton = compose(inverse(global_of(skeleton_path)), global_of(path));
        const Value *polygon = value_of(*node, "polygon");
        if (!polygon)
            throw SceneError{node->line, mesh.name + ": a polygon without vertices"};
        std::vector<double> xy = numbers_of(*polygon, 0, node->line, "polygon");
        size_t count = xy.size() / 2;
        std::vector<RigPoint> local(count);
        for (size_t i = 0; i < count; i++) {
            local[i] = {xy[2 * i], xy[2 * i + 1]};
            mesh.vertices.push_back(apply(to_skeleton, local[i]));
        }
        const Value *faces = value_of(*node, "polygons");
        std::vector<std::vector<int>> face_list;
        if (faces && !faces->items.empty()) {
            for (const Value &face : faces->items) {
                std::vector<int> indices;
                for (double index : numbers_of(face, 0, node->line, "polygons")) {
                    if (index < 0 || index >= count || index != floor(index))
                        throw SceneError{node->line, mesh.name + ": a face's vertex " + std::to_string(index) +
                                                         " is not one of its " + std::to_string(count)};
                    indices.push_back((int)index);
                }
                face_list.push_back(indices);
            }
        } else {
            std::vector<int> all(count);
            for (size_t i = 0; i < count; i++)
                all[i] = (int)i;
            face_list.push_back(all);
        }
        for (const std::vector<int> &face : face_list)
            if (!triangulate_face(local, face, &mesh.triangles))
                throw SceneError{node->line, mesh.name + ": a face that cannot be cut into triangles"};
        // Weights: "path", PackedFloat32Array(w per vertex), ...
        mesh.weights.assign(count, {});
        for (size_t i = 0; i + 1 < bones->items.size(); i += 2) {
            const Value &name = bones->items[i], &weights = bones->items[i + 1];
            std::string bone_path = join_path(skeleton_path, name.text);
            auto bone = bone_at.find(bone_path);
            if (bone == bone_at.end())
                continue;  // a path that names no bone: zeros only, in the editors' files
            std::vector<double> w = numbers_of(weights, 0, node->line, "bones");
            if (w.size() != count)
                throw SceneError{node->line, mesh.name + ": bone " + name.text + " has " +
                                                 std::to_string(w.size()) + " weights for " +
                                                 std::to_string(count) + " vertices"};
            for (size_t v = 0; v < count; v++)
                if (w[v] > 0)
                    mesh.weights[v].push_back({bone->second, w[v]});
        }
        // The sprite: uv in the texture's pixels.
        const Value *uv = value_of(*node, "uv");
        const Value *texture = value_of(*node, "texture");
        std::string resource = texture && !texture->items.empty() ? texture->items[0].text : "";
        auto image = textures.find(resource);
        if (!uv || image == textures.end()) {
            mesh.sprite_problem = "no texture";
        } else {
            std::string png = texture_file(file, image->second);
            int w, h;
            std::vector<double> pixels = numbers_of(*uv, 0, node->line, "uv");
            if (!png_size(png, &w, &h)) {
                mesh.sprite_problem = "no readable image at " + png;
            } else if (pixels.size() != 2 * count) {
                mesh.sprite_problem = "uv does not give every vertex";
            } else {
                mesh.texture = png;
                for (size_t v = 0; v < count; v++)
                    mesh.uv.push_back({pixels[2 * v] / w, pixels[2 * v + 1] / h});
            }
        }
        rig->meshes.push_back(mesh);
    }
}

// The whole scene.
bool read_godot_scene(const std::string &text, const std::string &file, Rig *rig, std::string *problem)
{
    try {
        *rig = Rig();
        rig->file = file;
        read_nodes(read_sections(text), file, rig);
        return true;
    } catch (const SceneError &error) {
        *problem = file + ":" + std::to_string(error.line) + ": " + error.what;
        return false;
    }
}
