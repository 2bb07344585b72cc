// figure_file: checking the text, parsing, checking the fields and the bind
// pose, and writing figure files.

// ---------------------------------------------------------------------------
// Includes
// ---------------------------------------------------------------------------

#include "figure/figure_file.h"

#include <errno.h>    // errno
#include <math.h>     // floor, fabs, hypot
#include <stdio.h>    // snprintf
#include <stdlib.h>   // strtof, strtod
#include <string.h>   // strerror, memcmp
#include <algorithm>  // std::max, std::min
#include <cmath>      // std::isfinite
#include <fstream>    // std::ifstream
#include <map>        // std::map
#include <sstream>    // std::ostringstream
#include <vector>     // std::vector

#include <boost/geometry.hpp>                              // relate, difference, correct: bones against the skin
#include <boost/geometry/geometries/linestring.hpp>        // linestring
#include <boost/geometry/geometries/multi_linestring.hpp>  // multi_linestring
#include <boost/geometry/geometries/polygon.hpp>           // polygon
#include <nlohmann/json.hpp>                               // json, json_pointer, parse_error

#include "geometry/measures.h"  // outline_is_simple, find_crossings, PlanePoint
#include "figure/pose.h"        // current_outline, bind_where_placed
#include "model/rotate.h"       // JOINT_LIMIT

// ---------------------------------------------------------------------------
// Constants
// ---------------------------------------------------------------------------

const char FIGURE_FORMAT[] = "velloran-figure 1";
const char FIGURE_FORMAT_2[] = "velloran-figure 2";

static const char *const FIELDS[] = {"format", "name", "joints", "blend", "limit", "outline"};
// What format 2 adds.
static const char *const FIELDS_2[] = {"mesh", "weights", "uv", "texture"};
static const char *const MESH_FIELDS[] = {"vertices", "triangles"};
static const char *const BINDING_FIELDS[] = {"bone", "t", "offset"};


// The parser's words for a token that starts a value, where it wanted a
// comma or the end of an array or object.
static const char *const VALUE_TOKENS[] = {"'['",          "'{'",           "string literal", "number literal",
                                           "true literal", "false literal", "null literal"};

// ---------------------------------------------------------------------------
// Records
// ---------------------------------------------------------------------------

using json = nlohmann::json;
using Pointer = json::json_pointer;
namespace bg = boost::geometry;
typedef bg::model::polygon<PlanePoint> SkinPolygon;
typedef bg::model::linestring<PlanePoint> BoneLine;
typedef bg::model::multi_linestring<BoneLine> BoneLines;

// A problem with the file's meaning, where it lies.
struct Bad {
    Pointer at;
    std::string problem;
};

// ---------------------------------------------------------------------------
// Functions
// ---------------------------------------------------------------------------

// The length of the UTF-8 sequence that starts at text[i], or 0 where none
// well-formed does (RFC 3629: no overlong forms, surrogates or code points
// past U+10FFFF).
static size_t utf8_length(const std::string &text, size_t i, unsigned *code)
{
    unsigned char c = (unsigned char)text[i];
    size_t length = c < 0x80                 ? 1
                    : c >= 0xc2 && c <= 0xdf ? 2
                    : c >= 0xe0 && c <= 0xef ? 3
                    : c >= 0xf0 && c <= 0xf4 ? 4
                                             : 0;
    if (length == 0 || i + length > text.size())
        return 0;
    unsigned value = length == 1 ? c : c & (0xff >> (length + 1));
    for (size_t k = 1; k < length; k++) {
        unsigned char next = (unsigned char)text[i + k];
        if ((next & 0xc0) != 0x80)
            return 0;
        value = value << 6 | (next & 0x3f);
    }
    static const unsigned LEAST[] = {0, 0, 0x80, 0x800, 0x10000};
    if (value < LEAST[length] || value > 0x10ffff || (value >= 0xd800 && value <= 0xdfff))
        return 0;
    *code = value;
    return length;
}

// Control characters escaped, bytes that are not UTF-8 shown as such, cut.
std::string shown_text(const std::string &text, size_t most)
{
    std::string shown;
    size_t characters = 0;
    for (size_t i = 0; i < text.size(); characters++) {
        if (characters == most)
            return shown + "\u2026";
        unsigned code = 0;
        size_t length = utf8_length(text, i, &code);
        char escape[12];
        if (length == 0) {
            snprintf(escape, sizeof escape, "\\x%02x", (unsigned char)text[i]);
            shown += escape;
            i++;
            continue;
        }
        if (code == '\n' || code == '\t' || code == '\r')
            shown += code == '\n' ? "\\n" : code == '\t' ? "\\t" : "\\r";
        else if (code < 0x20 || (code >= 0x7f && code <= 0x9f)) {
            snprintf(escape, sizeof escape, "\\u%04x", code);
            shown += escape;
        } else {
            shown.append(text, i, length);
        }
        i += length;
    }
    return shown;
}

// The pointer as the line shows it, each of its parts shown_text: the whole
// file is "/".
static std::string pointer_text(Pointer at)
{
    std::vector<std::string> parts;
    for (; !at.empty(); at.pop_back())
        parts.push_back(at.back());
    if (parts.empty())
        return "/";
    std::string text;
    for (size_t k = parts.size(); k-- > 0;) {
        // RFC 6901's escapes, as json_pointer writes them.
        std::string part;
        for (char c : parts[k])
            part += c == '~' ? "~0" : c == '/' ? "~1" : std::string(1, c);
        text += "/" + shown_text(part);
    }
    return text;
}

// A number as an integer where it is one, so that the file reads "3".
static json coordinate(double value)
{
    if (value == floor(value) && fabs(value) < 1e15)
        return (long long)value;
    return value;
}

// A number as the line shows it, "3" for 3.0.
static std::string number_text(double value)
{
    if (!std::isfinite(value))
        return value > 0 ? "infinity" : value < 0 ? "-infinity" : "not a number";
    return json(coordinate(value)).dump();
}

// A finite number, or a problem there.
static double number_at(const json &value, const Pointer &at)
{
    if (!value.is_number())
        throw Bad{at, "not a number"};
    double number = value.get<double>();
    if (!std::isfinite(number))
        throw Bad{at, "not a finite number"};
    return number;
}

// A whole number from low to high, or a problem there.
static long whole_at(const json &value, const Pointer &at, long low, long high, const std::string &what)
{
    double number = number_at(value, at);
    if (number != floor(number) || number < low || number > high)
        throw Bad{at, "not " + what};
    return (long)number;
}

// An array of count_low to count_high entries, or a problem there.
static const json &array_at(const json &value, const Pointer &at, size_t low, size_t high, const std::string &what)
{
    if (!value.is_array())
        throw Bad{at, "not an array of " + what};
    if (value.size() < low || value.size() > high)
        throw Bad{at, std::to_string(value.size()) + " " + what + ", not " + std::to_string(low) + " to " +
                          std::to_string(high)};
    return value;
}

// A pair [a, b] of finite numbers.
static ChainJoint pair_at(const json &value, const Pointer &at, const char *what)
{
    if (!value.is_array() || value.size() != 2)
        throw Bad{at, std::string("not ") + what};
    return {number_at(value[0], at / 0), number_at(value[1], at / 1)};
}

// A coordinate within the figure's range, or a problem there: the line
// starts with what leads to the value.
static void check_coordinate(double value, const Pointer &at, const std::string &what)
{
    if (!(fabs(value) <= FIGURE_MAX_COORDINATE))
        throw Bad{at, what + number_text(value) + (what.empty() ? " is" : ",") +
                          " out of range: coordinates lie from -" + number_text(FIGURE_MAX_COORDINATE) + " to " +
                          number_text(FIGURE_MAX_COORDINATE)};
}

// A point [x, y] within the figure's range.
static ChainJoint point_at(const json &value, const Pointer &at)
{
    ChainJoint point = pair_at(value, at, "a point [x, y]");
    check_coordinate(point.x, at / 0, "");
    check_coordinate(point.y, at / 1, "");
    return point;
}

// Only the fields named (a field given twice is refused as the text is
// parsed, note_parse_event).
static void known_fields(const json &object, const Pointer &at, const char *const *names, size_t count)
{
    for (auto item = object.begin(); item != object.end(); ++item) {
        bool known = false;
        for (size_t i = 0; i < count; i++)
            known |= item.key() == names[i];
        if (!known)
            throw Bad{at / item.key(), "unknown field"};
    }
}

// A field that must be there.
static const json &required(const json &object, const Pointer &at, const char *name)
{
    auto found = object.find(name);
    if (found == object.end())
        throw Bad{at / name, "missing"};
    return *found;
}

// A binding's place, as place_skin_point first puts it (before any bend),
// within the figure's range: its point on the bone (t), then the point
// beside it (offset).
static void check_binding_place(const std::vector<ChainJoint> &joints, const ChainBinding &binding,
                                const Pointer &at)
{
    const ChainJoint &a = joints[binding.bone], &b = joints[binding.bone + 1];
    double dx = (float)(b.x - a.x), dy = (float)(b.y - a.y), length = hypot(dx, dy);
    double base_x = a.x + dx * binding.t, base_y = a.y + dy * binding.t;
    double x = base_x + dy / length * binding.offset, y = base_y - dx / length * binding.offset;
    const std::string puts = "puts the point at ";
    check_coordinate(base_x, at / "t", puts);
    check_coordinate(base_y, at / "t", puts);
    check_coordinate(x, at / "offset", puts);
    check_coordinate(y, at / "offset", puts);
}

// An [x, y] point bound where the demo's rule puts it back, or a problem
// there: a point it cannot reach, in the fold of a sharp bend, names that
// joint.
static ChainBinding drawn_point(const ChainJoint &p, const Pointer &at, const std::vector<ChainJoint> &joints,
                                const Figure &chain, double length)
{
    double miss;
    // A miss of float's rounding at the point's size and the figure's.
    double tolerance = PLACED_MISS_SHARE * (length + fabs(p.x) + fabs(p.y));
    ChainBinding binding = bind_where_placed(joints, chain.bones, p.x, p.y, tolerance, &miss);
    if (!(miss > tolerance))
        return binding;
    const Bone &bone = chain.bones[binding.bone];
    int joint = binding.t < bone.blend_start     ? binding.bone
                : binding.t > 1 - bone.blend_end ? binding.bone + 1
                : binding.t < 0.5                ? binding.bone
                                                 : binding.bone + 1;
    char by[32];
    snprintf(by, sizeof by, "%.3g", miss);
    throw Bad{at, "the demo's rule cannot put this point where it is drawn (it misses by " + std::string(by) +
                      "): it lies in the fold of the bend at " + pointer_text(Pointer("/joints") / (size_t)joint) +
                      "; draw it further from that joint, or the chain less bent there"};
}

// One outline point: [x, y] bound where it is drawn, on the chain the
// joints give, built, and its length; or its binding.
static ChainBinding outline_point(const json &value, const Pointer &at, const std::vector<ChainJoint> &joints,
                                  const Figure &chain, double length)
{
    int bones = (int)joints.size() - 1;
    if (value.is_array())
        return drawn_point(point_at(value, at), at, joints, chain, length);
    if (!value.is_object())
        throw Bad{at, "not a point [x, y] or {\"bone\", \"t\", \"offset\"}"};
    known_fields(value, at, BINDING_FIELDS, sizeof BINDING_FIELDS / sizeof BINDING_FIELDS[0]);
    ChainBinding binding;
    const json &bone = required(value, at, "bone");
    double index = number_at(bone, at / "bone");
    if (index != floor(index))
        throw Bad{at / "bone", "not a bone's index (a whole number)"};
    if (index < 0 || index > bones - 1)
        throw Bad{at / "bone", number_text(index) + " is no bone of the chain: \"bone\" counts from 0, so its " +
                                   std::to_string(bones) + " bones are 0 to " + std::to_string(bones - 1)};
    binding.bone = (int)index;
    binding.t = number_at(required(value, at, "t"), at / "t");
    binding.offset = number_at(required(value, at, "offset"), at / "offset");
    check_binding_place(joints, binding, at);
    return binding;
}

// Format 2's fields, as given; check_own_mesh checks them against the
// outline once the figure can be built.
static void read_mesh_fields(const json &document, FigureData *data)
{
    Pointer root;
    data->mesh_vertices.clear();
    data->mesh_triangles.clear();
    data->weights.clear();
    data->uv.clear();
    data->texture.clear();
    auto mesh = document.find("mesh");
    if (mesh == document.end()) {
        for (const char *field : {"weights", "uv", "texture"})
            if (document.contains(field))
                throw Bad{root / field, "given without a mesh to hold it"};
        return;
    }
    Pointer at = root / "mesh";
    if (!mesh->is_object())
        throw Bad{at, "not a mesh {\"vertices\", \"triangles\"}"};
    known_fields(*mesh, at, MESH_FIELDS, sizeof MESH_FIELDS / sizeof MESH_FIELDS[0]);
    const json &vertices = array_at(required(*mesh, at, "vertices"), at / "vertices", data->outline.size(),
                                    FIGURE_MAX_MESH_VERTICES, "vertices");
    for (size_t i = 0; i < vertices.size(); i++)
        data->mesh_vertices.push_back(point_at(vertices[i], at / "vertices" / i));
    const json &triangles = array_at(required(*mesh, at, "triangles"), at / "triangles", 1,
                                     2 * FIGURE_MAX_MESH_VERTICES, "triangles");
    for (size_t t = 0; t < triangles.size(); t++) {
        Pointer place = at / "triangles" / t;
        if (!triangles[t].is_array() || triangles[t].size() != 3)
            throw Bad{place, "not a triangle [a, b, c]"};
        std::array<int, 3> corners;
        for (int k = 0; k < 3; k++)
            corners[k] = (int)whole_at(triangles[t][k], place / (size_t)k, 0, (long)vertices.size() - 1,
                                       "a vertex, 0 to " + std::to_string(vertices.size() - 1));
        data->mesh_triangles.push_back(corners);
    }

    size_t bones = data->joints.size() - 1;
    auto weights = document.find("weights");
    if (weights != document.end()) {
        Pointer wat = root / "weights";
        array_at(*weights, wat, vertices.size(), vertices.size(), "rows, one per mesh vertex,");
        for (size_t v = 0; v < vertices.size(); v++) {
            const json &row = array_at((*weights)[v], wat / v, 1, bones, "weights [bone, w]");
            std::vector<std::pair<int, double>> out;
            double sum = 0;
            for (size_t k = 0; k < row.size(); k++) {
                Pointer place = wat / v / k;
                if (!row[k].is_array() || row[k].size() != 2)
                    throw Bad{place, "not a weight [bone, w]"};
                int bone = (int)whole_at(row[k][0], place / 0, 0, (long)bones - 1,
                                         "a bone, 0 to " + std::to_string(bones - 1));
                double w = number_at(row[k][1], place / 1);
                if (!(w >= 0 && w <= 1))
                    throw Bad{place / 1, "not a weight from 0 to 1"};
                for (const auto &seen : out)
                    if (seen.first == bone)
                        throw Bad{place / 0, "bone " + std::to_string(bone) + " given twice"};
                out.push_back({bone, w});
                sum += w;
            }
            if (fabs(sum - 1) > 1e-4)
                throw Bad{wat / v, "weights that add up to " + std::to_string(sum) + ", not 1"};
            data->weights.push_back(out);
        }
    }
    auto uv = document.find("uv");
    if (uv != document.end()) {
        Pointer uat = root / "uv";
        array_at(*uv, uat, vertices.size(), vertices.size(), "places, one per mesh vertex,");
        for (size_t v = 0; v < vertices.size(); v++) {
            ChainJoint p = point_at((*uv)[v], uat / v);
            if (!(p.x >= 0 && p.x <= 1 && p.y >= 0 && p.y <= 1))
                throw Bad{uat / v, "not a place [u, v] from 0 to 1"};
            data->uv.push_back({p.x, p.y});
        }
    }
    auto texture = document.find("texture");
    if (texture != document.end()) {
        if (!texture->is_string() || texture->get<std::string>().empty())
            throw Bad{root / "texture", "not a file name (a string, not empty)"};
        if (uv == document.end())
            throw Bad{root / "texture", "given without uv to place it"};
        data->texture = texture->get<std::string>();
    }
}

// Every field of the document, into data.
static void read_document(const json &document, FigureData *data)
{
    Pointer root;
    if (!document.is_object())
        throw Bad{root, "not a JSON object"};
    const json &format = required(document, root, "format");
    bool format_2 = format.is_string() && format.get<std::string>() == FIGURE_FORMAT_2;
    if (!format.is_string() || (format.get<std::string>() != FIGURE_FORMAT && !format_2))
        throw Bad{root / "format", std::string("not \"") + FIGURE_FORMAT + "\" or \"" + FIGURE_FORMAT_2 + "\""};
    std::vector<const char *> fields(FIELDS, FIELDS + sizeof FIELDS / sizeof FIELDS[0]);
    if (format_2)
        fields.insert(fields.end(), FIELDS_2, FIELDS_2 + sizeof FIELDS_2 / sizeof FIELDS_2[0]);
    known_fields(document, root, fields.data(), fields.size());
    const json &name = required(document, root, "name");
    bool named = name.is_string() && !name.get<std::string>().empty();
    for (unsigned char c : named ? name.get<std::string>() : std::string())
        named &= c >= 0x20 && c != 0x7f;
    if (!named)
        throw Bad{root / "name", "not a name (a string, not empty, with no control characters)"};
    data->name = name.get<std::string>();

    const json &joints = array_at(required(document, root, "joints"), root / "joints", FIGURE_MIN_BONES + 1,
                                  FIGURE_MAX_BONES + 1, "joints");
    data->joints.clear();
    for (size_t i = 0; i < joints.size(); i++) {
        Pointer at = root / "joints" / i;
        ChainJoint joint = point_at(joints[i], at);
        if (i > 0) {
            const ChainJoint &start = data->joints.back();
            // No length in the vector as build_figure makes it, in float;
            // too short as given.
            bool none = (float)(joint.x - start.x) == 0 && (float)(joint.y - start.y) == 0;
            double length = hypot(joint.x - start.x, joint.y - start.y);
            std::string bone = "bone " + std::to_string(i) + " (counted from 1)";
            std::string before = pointer_text(root / "joints" / (i - 1));
            if (none)
                throw Bad{at, "the same point as " + before + ", so " + bone + " has no length"};
            if (length < FIGURE_MIN_BONE_LENGTH) {
                char apart[32];
                snprintf(apart, sizeof apart, "%.3g", length);
                throw Bad{at, std::string(apart) + " from " + before + ", so " + bone +
                                  " is shorter than a bone may be, " + number_text(FIGURE_MIN_BONE_LENGTH)};
            }
        }
        data->joints.push_back(joint);
    }
    size_t bones = joints.size() - 1;

    data->blend.assign(bones, {DEFAULT_BLEND, DEFAULT_BLEND});
    data->blend.front().start = FREE_END_BLEND;
    data->blend.back().end = FREE_END_BLEND;
    auto blend = document.find("blend");
    if (blend != document.end()) {
        Pointer at = root / "blend";
        if (!blend->is_array())
            throw Bad{at, "not an array of pairs [start, end], one per bone"};
        if (blend->size() != bones)
            throw Bad{at, std::to_string(blend->size()) + (blend->size() == 1 ? " pair" : " pairs") +
                              " of shares for " + std::to_string(bones) +
                              " bones: give one [start, end] per bone"};
        for (size_t i = 0; i < bones; i++) {
            ChainJoint shares = pair_at((*blend)[i], at / i, "a pair of shares [start, end]");
            double pair[2] = {shares.x, shares.y};
            for (int side = 0; side < 2; side++)
                if (!(pair[side] > 0 && pair[side] <= 1))
                    throw Bad{at / i / side, "not a share of the bone, over 0 and at most 1"};
            data->blend[i] = {(float)shares.x, (float)shares.y};
        }
    }

    data->limit = JOINT_LIMIT;
    auto limit = document.find("limit");
    if (limit != document.end())
        data->limit = (int)whole_at(*limit, root / "limit", 0, FIGURE_MAX_LIMIT,
                                    "whole degrees from 0 to " + std::to_string(FIGURE_MAX_LIMIT));

    const json &outline = array_at(required(document, root, "outline"), root / "outline", FIGURE_MIN_POINTS,
                                   FIGURE_MAX_POINTS, "points");
    data->outline.clear();
    Figure chain = build_figure(*data);  // the bones alone, for binding [x, y] points
    double length = 0;
    for (size_t i = 0; i < bones; i++)
        length += hypot(data->joints[i + 1].x - data->joints[i].x, data->joints[i + 1].y - data->joints[i].y);
    for (size_t k = 0; k < outline.size(); k++)
        data->outline.push_back(outline_point(outline[k], root / "outline" / k, data->joints, chain, length));
    read_mesh_fields(document, data);
}

// Twice the signed area of a triangle of mesh vertices, x right and y down.
static double mesh_area(const std::vector<ChainJoint> &v, const std::array<int, 3> &t)
{
    const ChainJoint &a = v[t[0]], &b = v[t[1]], &c = v[t[2]];
    return (b.x - a.x) * (c.y - a.y) - (b.y - a.y) * (c.x - a.x);
}

// A mesh of the figure's own holds its outline's points first, where the
// demo's rule places them in the bind pose to a float's rounding (so where
// they were drawn: drawn_point), has no triangle turned
// over or of no area, and its boundary is the outline, each edge of the
// ring used by one triangle and every other edge by two.
static void check_own_mesh(const FigureData &data)
{
    if (data.mesh_vertices.empty())
        return;
    Pointer at = Pointer("/mesh");
    Outline placed = current_outline(build_figure(data));
    double length = 0;
    for (size_t b = 0; b + 1 < data.joints.size(); b++)
        length += hypot(data.joints[b + 1].x - data.joints[b].x, data.joints[b + 1].y - data.joints[b].y);
    for (size_t i = 0; i < data.outline.size(); i++) {
        const ChainJoint &v = data.mesh_vertices[i];
        const PlanePoint &p = placed[i];
        // As far as binding may miss, and the binding's floats again.
        double near = 2 * PLACED_MISS_SHARE * (length + fabs(v.x) + fabs(v.y));
        if (!(hypot(v.x - p.x(), v.y - p.y()) <= near))
            throw Bad{at / "vertices" / i, "not where " + pointer_text(Pointer("/outline") / i) + " lies, (" +
                                               number_text(p.x()) + ", " + number_text(p.y()) + ")"};
    }
    std::map<std::pair<int, int>, int> uses;
    for (size_t t = 0; t < data.mesh_triangles.size(); t++) {
        const std::array<int, 3> &tri = data.mesh_triangles[t];
        double area = mesh_area(data.mesh_vertices, tri);
        if (area == 0)
            throw Bad{at / "triangles" / t, "a triangle of no area"};
        if (area < 0)
            throw Bad{at / "triangles" / t, "turned over: its corners run the other way from the others'"};
        for (int k = 0; k < 3; k++) {
            int a = tri[k], b = tri[(k + 1) % 3];
            uses[{std::min(a, b), std::max(a, b)}]++;
        }
    }
    size_t n = data.outline.size();
    for (size_t i = 0; i < n; i++) {
        int a = (int)i, b = (int)((i + 1) % n);
        auto edge = uses.find({std::min(a, b), std::max(a, b)});
        if (edge == uses.end() || edge->second != 1)
            throw Bad{at / "triangles", "the outline's edge from point " + std::to_string(a + 1) + " to point " +
                                            std::to_string(b + 1) + " is not on the mesh's boundary"};
        uses.erase(edge);
    }
    for (const auto &edge : uses)
        if (edge.second != 2)
            throw Bad{at / "triangles",
                      "the edge from vertex " + std::to_string(edge.first.first + 1) + " to vertex " +
                          std::to_string(edge.first.second + 1) +
                          (edge.second == 1 ? " is on the boundary but not on the outline"
                                            : " is shared by " + std::to_string(edge.second) + " triangles")};
}

// The texture, beside the figure file, must be a PNG that can be read.
static void check_texture(const FigureData &data, const std::string &file)
{
    if (data.texture.empty())
        return;
    std::string path = texture_path(data, file);
    std::ifstream in(path, std::ios::binary);
    char head[8] = {0};
    if (!in)
        throw Bad{Pointer("/texture"), "cannot read " + path + ": " + strerror(errno)};
    in.read(head, sizeof head);
    if (!in || memcmp(head, "\x89PNG\r\n\x1a\n", 8) != 0)
        throw Bad{Pointer("/texture"), path + " is not a PNG"};
}

// The texture's name, from the figure file's folder.
std::string texture_path(const FigureData &data, const std::string &file)
{
    if (data.texture.empty() || data.texture[0] == '/')
        return data.texture;
    size_t slash = file.rfind('/');
    return slash == std::string::npos ? data.texture : file.substr(0, slash + 1) + data.texture;
}

// The outline as a polygon that Boost.Geometry takes, whichever way it runs.
static SkinPolygon skin_polygon(const Outline &outline)
{
    SkinPolygon polygon;
    polygon.outer().assign(outline.begin(), outline.end());
    bg::correct(polygon);
    return polygon;
}

// A bone's segment as the model holds it.
static BoneLine bone_line(const Bone &bone)
{
    BoneLine line;
    line.push_back(PlanePoint(bone.x, bone.y));
    line.push_back(PlanePoint((double)bone.x + bone.dx, (double)bone.y + bone.dy));
    return line;
}

// Whether some part of the bone runs inside the skin.
static bool bone_inside(const BoneLine &bone, const SkinPolygon &skin)
{
    return bg::relate(bone, skin, bg::de9im::mask("T********"));
}

// Whether some part of the bone lies outside the skin, other than a stretch
// from a free end of the chain (start or end given) that stays on this bone.
static bool bone_sticks_out(const BoneLine &bone, const SkinPolygon &skin, bool free_start, bool free_end)
{
    BoneLines outside;
    bg::difference(bone, skin, outside);
    for (const BoneLine &piece : outside) {
        auto at = [&piece](const PlanePoint &p) {
            return bg::equals(piece.front(), p) || bg::equals(piece.back(), p);
        };
        bool from_start = free_start && at(bone.front()), from_end = free_end && at(bone.back());
        bool to_inner = (!free_start && at(bone.front())) || (!free_end && at(bone.back()));
        if (!(from_start || from_end) || to_inner)
            return true;
    }
    return false;
}

// The bind pose's outline must be simple, its last point not a repeat of
// the first (dropped if it is), and it must have a bone inside.
static void check_bind_pose(FigureData *data)
{
    Pointer at = Pointer("/outline");
    Figure figure = build_figure(*data);
    Outline outline = current_outline(figure);
    size_t n = outline.size();
    if (bg::equals(outline.front(), outline.back())) {
        if (n - 1 < FIGURE_MIN_POINTS)
            throw Bad{at / (n - 1), "repeats the first point, which leaves " + std::to_string(n - 1) +
                                        " points: a ring needs at least " + std::to_string(FIGURE_MIN_POINTS)};
        data->outline.pop_back();
        figure = build_figure(*data);
        outline.pop_back();
        n--;
    }
    if (!outline_is_simple(outline)) {
        std::vector<Crossing> crossings = find_crossings(outline);
        if (crossings.empty())
            throw Bad{at, "meets itself in the bind pose (a point repeated, or an edge folded back)"};
        const Crossing &c = crossings.front();
        throw Bad{at / c.edge_a, "the edge from here to " + pointer_text(at / ((c.edge_a + 1) % n)) +
                                     " crosses the edge from " + pointer_text(at / c.edge_b) + " to " +
                                     pointer_text(at / ((c.edge_b + 1) % n)) + " in the bind pose"};
    }
    SkinPolygon skin = skin_polygon(outline);
    for (const Bone &bone : figure.bones)
        if (bone_inside(bone_line(bone), skin))
            return;
    throw Bad{at, "encloses no bone in the bind pose: every bone lies outside it"};
}

// The bones part of which lies outside the skin, as one line.
std::string figure_warning(const FigureData &data, const std::string &file)
{
    Figure figure = build_figure(data);
    SkinPolygon skin = skin_polygon(current_outline(figure));
    std::vector<size_t> out;
    size_t count = figure.bones.size();
    for (size_t i = 0; i < count; i++)
        if (bone_sticks_out(bone_line(figure.bones[i]), skin, i == 0, i + 1 == count))
            out.push_back(i + 1);
    if (out.empty())
        return "";
    std::string list;
    for (size_t k = 0; k < out.size(); k++)
        list += (k == 0 ? "" : k + 1 == out.size() ? " and " : ", ") + std::to_string(out[k]);
    return shown_text(file, std::string::npos) + ": warning: " + (out.size() == 1 ? "bone " : "bones ") + list +
           " (counted from 1) " + (out.size() == 1 ? "sticks" : "stick") + " out of the skin in the bind pose";
}

// Line and column, from 1, of the character at a byte offset.
static void line_and_column(const std::string &text, size_t offset, size_t *line, size_t *column)
{
    *line = 1;
    size_t line_start = 0;
    for (size_t i = 0; i < offset && i < text.size(); i++)
        if (text[i] == '\n') {
            ++*line;
            line_start = i + 1;
        }
    *column = offset - line_start + 1;
}

// The first byte the text may not have, at *offset with the problem: a NUL,
// or an array or object FIGURE_MAX_DEPTH deep inside others. Strings are
// skipped as JSON writes them; a text the parser will refuse anyway may be
// counted loosely.
static bool check_text(const std::string &text, size_t *offset, std::string *problem)
{
    int depth = 0;
    bool in_string = false, escaped = false;
    for (size_t i = 0; i < text.size(); i++) {
        char c = text[i];
        *offset = i;
        if (c == '\0') {
            *problem = "a NUL byte: a figure file is text";
            return false;
        }
        if (in_string) {
            escaped = !escaped && c == '\\';
            in_string = escaped || c != '"';
        } else if (c == '"') {
            in_string = true;
        } else if (c == '[' || c == '{') {
            if (++depth > FIGURE_MAX_DEPTH) {
                *problem = "arrays and objects nested more than " + std::to_string(FIGURE_MAX_DEPTH) + " deep";
                return false;
            }
        } else if (c == ']' || c == '}') {
            depth--;
        }
    }
    return true;
}

// The parser's words without its own prefix and place, the token they
// repeat shown_text, and a word on a missing comma where the parser stopped
// between two values.
static std::string parse_problem(const json::exception &error)
{
    std::string what = error.what();
    // "[json.exception.parse_error.101] parse error at line 1, column 2: syntax error ..."
    // "[json.exception.out_of_range.406] number overflow parsing '1e999'"
    size_t place = what.find(": ");
    if (place == std::string::npos)
        place = what.find("] ");
    std::string words = place == std::string::npos ? what : what.substr(place + 2);
    // "...; last read: 'TOKEN'", perhaps "; expected ...' after it, and
    // "parsing 'NUMBER'": what was read, which may be long.
    for (const char *marker : {"; last read: '", " parsing '"}) {
        size_t from = words.find(marker);
        if (from == std::string::npos)
            continue;
        from += strlen(marker);
        size_t to = words.rfind("'; expected ");
        if (to == std::string::npos || to < from)
            to = words.rfind('\'');
        if (to != std::string::npos && to >= from)
            words = words.substr(0, from) + shown_text(words.substr(from, to - from)) + words.substr(to);
        break;
    }
    words = shown_text(words, std::string::npos);
    for (const char *token : VALUE_TOKENS)
        for (const char *end : {"; expected ']'", "; expected '}'"})
            if (words.find(std::string("unexpected ") + token + end) != std::string::npos)
                return words + " (a missing comma?)";
    return words;
}

// Where the parser is, one level per object or array it is inside: the
// keys met so far and the last, or the index of the last element.
struct ParseLevel {
    bool object;
    std::vector<std::string> keys;
    long index;
};

// The parser's callback: its place kept as a pointer, and a key given twice
// in one object refused there, which the parser would take silently, the
// last one holding.
static bool note_parse_event(std::vector<ParseLevel> *levels, json::parse_event_t event, const json &parsed)
{
    using event_t = json::parse_event_t;
    bool starts_value = event == event_t::object_start || event == event_t::array_start || event == event_t::value;
    if (starts_value && !levels->empty() && !levels->back().object)
        levels->back().index++;
    if (event == event_t::key) {
        ParseLevel &level = levels->back();
        const std::string &key = parsed.get_ref<const std::string &>();
        for (const std::string &seen : level.keys)
            if (seen == key) {
                // The levels around this object, each at its key or index.
                Pointer at;
                for (size_t l = 0; l + 1 < levels->size(); l++) {
                    const ParseLevel &outer = (*levels)[l];
                    at = outer.object ? at / outer.keys.back() : at / (size_t)outer.index;
                }
                throw Bad{at / key, "given twice"};
            }
        level.keys.push_back(key);
    } else if (event == event_t::object_start || event == event_t::array_start) {
        levels->push_back({event == event_t::object_start, {}, -1});
    } else if (event == event_t::object_end || event == event_t::array_end) {
        levels->pop_back();
    }
    return true;
}

// The line for a file past FIGURE_MAX_BYTES.
std::string figure_size_problem(const std::string &file)
{
    return shown_text(file, std::string::npos) + ": larger than a figure file may be, " +
           std::to_string(FIGURE_MAX_BYTES >> 20) + " MiB (" + std::to_string(FIGURE_MAX_BYTES) + " bytes)";
}

// Checks the text, parses it, reads every field, checks the bind pose.
bool parse_figure(const std::string &text, const std::string &file, FigureData *data, std::string *problem)
{
    std::string named = shown_text(file, std::string::npos);
    if (text.size() > FIGURE_MAX_BYTES) {
        *problem = figure_size_problem(file);
        return false;
    }
    json document;
    size_t line, column, offset;
    std::string words;
    if (!check_text(text, &offset, &words)) {
        line_and_column(text, offset, &line, &column);
        *problem = named + ":" + std::to_string(line) + ":" + std::to_string(column) + ": " + words;
        return false;
    }
    try {
        std::vector<ParseLevel> levels;
        document = json::parse(text, [&levels](int, json::parse_event_t event, json &parsed) {
            return note_parse_event(&levels, event, parsed);
        });
    } catch (const Bad &bad) {
        *problem = named + ": " + pointer_text(bad.at) + ": " + bad.problem;
        return false;
    } catch (const json::parse_error &error) {
        // byte counts the characters read, the offending one last.
        line_and_column(text, error.byte > 0 ? error.byte - 1 : 0, &line, &column);
        *problem = named + ":" + std::to_string(line) + ":" + std::to_string(column) + ": " + parse_problem(error);
        return false;
    } catch (const json::out_of_range &error) {
        // A number beyond a double's range, which the parser names but does
        // not place: its first appearance in the text is where it stopped.
        std::string what = error.what();
        size_t quote = what.find('\'');
        std::string number = quote == std::string::npos ? "" : what.substr(quote + 1, what.size() - quote - 2);
        size_t at = number.empty() ? std::string::npos : text.find(number);
        line_and_column(text, at == std::string::npos ? 0 : at, &line, &column);
        *problem = named + ":" + std::to_string(line) + ":" + std::to_string(column) + ": " + parse_problem(error);
        return false;
    }
    try {
        read_document(document, data);
        check_bind_pose(data);
        check_own_mesh(*data);
        check_texture(*data, file);
    } catch (const Bad &bad) {
        *problem = named + ": " + pointer_text(bad.at) + ": " + bad.problem;
        return false;
    }
    return true;
}

// At most one byte more than a figure file may hold, then parse_figure.
bool load_figure(const std::string &file, FigureData *data, std::string *problem)
{
    std::ifstream in(file, std::ios::binary);
    std::string text;
    char block[1 << 16];
    while (in && text.size() <= FIGURE_MAX_BYTES) {
        in.read(block, sizeof block);
        text.append(block, (size_t)in.gcount());
    }
    if (!in.is_open() || in.bad()) {
        *problem = shown_text(file, std::string::npos) + ": cannot read: " + strerror(errno);
        return false;
    }
    return parse_figure(text, file, data, problem);
}

// A float as the shortest decimal that reads back to it, as a double.
static double shortest_float(float value)
{
    char digits[32];
    for (int precision = 1; precision <= 9; precision++) {
        snprintf(digits, sizeof digits, "%.*g", precision, (double)value);
        if (strtof(digits, nullptr) == value)
            break;
    }
    return strtod(digits, nullptr);
}

// Format 2's fields, a line per vertex, triangle, weight row and texture
// place, in model units as the joints (shortest doubles), the weights and
// places as shortest floats.
static std::string mesh_text(const FigureData &data)
{
    std::string text = "  \"mesh\": {\n    \"vertices\": [\n";
    for (size_t i = 0; i < data.mesh_vertices.size(); i++)
        text += "      " +
                json::array({coordinate(data.mesh_vertices[i].x), coordinate(data.mesh_vertices[i].y)}).dump() +
                (i + 1 < data.mesh_vertices.size() ? ",\n" : "\n");
    text += "    ],\n    \"triangles\": [\n";
    for (size_t i = 0; i < data.mesh_triangles.size(); i++)
        text += "      " + json(data.mesh_triangles[i]).dump() +
                (i + 1 < data.mesh_triangles.size() ? ",\n" : "\n");
    text += "    ]\n  }";
    if (!data.weights.empty()) {
        text += ",\n  \"weights\": [\n";
        for (size_t i = 0; i < data.weights.size(); i++) {
            json row = json::array();
            for (const auto &w : data.weights[i])
                row.push_back(json::array({w.first, shortest_float((float)w.second)}));
            text += "    " + row.dump() + (i + 1 < data.weights.size() ? ",\n" : "\n");
        }
        text += "  ]";
    }
    if (!data.uv.empty()) {
        text += ",\n  \"uv\": [\n";
        for (size_t i = 0; i < data.uv.size(); i++)
            text +=
                "    " +
                json::array({shortest_float((float)data.uv[i][0]), shortest_float((float)data.uv[i][1])}).dump() +
                (i + 1 < data.uv.size() ? ",\n" : "\n");
        text += "  ]";
    }
    if (!data.texture.empty())
        text += ",\n  \"texture\": " + json(data.texture).dump();
    return text + "\n";
}

// One line per joint, blend pair and outline point; nlohmann-json writes
// every value.
std::string figure_text(const FigureData &data)
{
    std::string text = "{\n";
    bool own_mesh = !data.mesh_vertices.empty();
    text += "  \"format\": " + json(own_mesh ? FIGURE_FORMAT_2 : FIGURE_FORMAT).dump() + ",\n";
    text += "  \"name\": " + json(data.name).dump() + ",\n";
    text += "  \"joints\": [\n";
    for (size_t i = 0; i < data.joints.size(); i++)
        text += "    " + json::array({coordinate(data.joints[i].x), coordinate(data.joints[i].y)}).dump() +
                (i + 1 < data.joints.size() ? ",\n" : "\n");
    text += "  ],\n  \"blend\": [\n";
    for (size_t i = 0; i < data.blend.size(); i++)
        text += "    " +
                json::array({shortest_float(data.blend[i].start), shortest_float(data.blend[i].end)}).dump() +
                (i + 1 < data.blend.size() ? ",\n" : "\n");
    text += "  ],\n  \"limit\": " + json(data.limit).dump() + ",\n";
    text += "  \"outline\": [\n";
    for (size_t k = 0; k < data.outline.size(); k++) {
        const ChainBinding &b = data.outline[k];
        // Keys in the order the format lists them, which json's own map would sort.
        text += "    {\"bone\": " + json(b.bone).dump() + ", \"t\": " + json(shortest_float((float)b.t)).dump() +
                ", \"offset\": " + json(shortest_float((float)b.offset)).dump() + "}" +
                (k + 1 < data.outline.size() ? ",\n" : "\n");
    }
    text += own_mesh ? "  ],\n" : "  ]\n";
    if (own_mesh)
        text += mesh_text(data);
    text += "}\n";
    return text;
}
