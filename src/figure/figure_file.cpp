// figure_file: parsing, checking and writing figure files.

// ---------------------------------------------------------------------------
// Includes
// ---------------------------------------------------------------------------

#include "figure/figure_file.h"

#include <errno.h>                  // errno
#include <math.h>                   // floor, fabs, hypot
#include <stdio.h>                  // snprintf
#include <stdlib.h>                 // strtof, strtod
#include <string.h>                 // strerror, memcmp
#include <algorithm>                // std::max, std::min
#include <cmath>                    // std::isfinite
#include <fstream>                  // std::ifstream
#include <map>                      // std::map
#include <sstream>                  // std::ostringstream
#include <vector>                   // std::vector

#include <nlohmann/json.hpp>        // json, json_pointer, parse_error

#include "geometry/measures.h"       // outline_is_simple, find_crossings
#include "figure/pose.h"            // current_outline
#include "model/rotate.h"           // JOINT_LIMIT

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

// ---------------------------------------------------------------------------
// Records
// ---------------------------------------------------------------------------

using json = nlohmann::json;
using Pointer = json::json_pointer;

// A problem with the file's meaning, where it lies.
struct Bad {
    Pointer at;
    std::string problem;
};

// ---------------------------------------------------------------------------
// Functions
// ---------------------------------------------------------------------------

// The pointer as the line shows it: the whole file is "/".
static std::string pointer_text(const Pointer &at)
{
    std::string text = at.to_string();
    return text.empty() ? "/" : text;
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

// [x, y] with finite numbers.
static ChainJoint point_at(const json &value, const Pointer &at)
{
    if (!value.is_array() || value.size() != 2)
        throw Bad{at, "not a point [x, y]"};
    return {number_at(value[0], at / 0), number_at(value[1], at / 1)};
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

// A number as an integer where it is one, so that the file reads "3".
static json coordinate(double value)
{
    if (value == floor(value) && fabs(value) < 1e15)
        return (long long)value;
    return value;
}

// One outline point: [x, y] bound to the nearest bone, or its binding.
static ChainBinding outline_point(const json &value, const Pointer &at, const std::vector<ChainJoint> &joints)
{
    int bones = (int)joints.size() - 1;
    if (value.is_array()) {
        ChainJoint p = point_at(value, at);
        return bind_to_chain(joints, p.x, p.y);
    }
    if (!value.is_object())
        throw Bad{at, "not a point [x, y] or {\"bone\", \"t\", \"offset\"}"};
    known_fields(value, at, BINDING_FIELDS, sizeof BINDING_FIELDS / sizeof BINDING_FIELDS[0]);
    ChainBinding binding;
    const json &bone = required(value, at, "bone");
    double index = number_at(bone, at / "bone");
    if (index != floor(index))
        throw Bad{at / "bone", "not a bone's index (a whole number)"};
    if (index < 0 || index > bones - 1)
        throw Bad{at / "bone", "no bone " + json(coordinate(index)).dump() + ": the chain's " +
                                   std::to_string(bones) + " bones are 0 to " + std::to_string(bones - 1)};
    binding.bone = (int)index;
    binding.t = number_at(required(value, at, "t"), at / "t");
    binding.offset = number_at(required(value, at, "offset"), at / "offset");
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
    if (!name.is_string() || name.get<std::string>().empty())
        throw Bad{root / "name", "not a name (a string, not empty)"};
    data->name = name.get<std::string>();

    const json &joints = array_at(required(document, root, "joints"), root / "joints", FIGURE_MIN_BONES + 1,
                                  FIGURE_MAX_BONES + 1, "joints");
    data->joints.clear();
    for (size_t i = 0; i < joints.size(); i++) {
        ChainJoint joint = point_at(joints[i], root / "joints" / i);
        if (i > 0) {
            const ChainJoint &start = data->joints.back();
            // As build_figure makes the bone's vector.
            if ((float)(joint.x - start.x) == 0 && (float)(joint.y - start.y) == 0)
                throw Bad{root / "joints" / i, "at joint " + std::to_string(i - 1) + ": bone " +
                                                   std::to_string(i - 1) + " has no length"};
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
        array_at(*blend, at, bones, bones, "bones' shares [start, end]");
        for (size_t i = 0; i < bones; i++) {
            ChainJoint shares = point_at((*blend)[i], at / i);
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
    for (size_t k = 0; k < outline.size(); k++)
        data->outline.push_back(outline_point(outline[k], root / "outline" / k, data->joints));
    read_mesh_fields(document, data);
}

// Twice the signed area of a triangle of mesh vertices, x right and y down.
static double mesh_area(const std::vector<ChainJoint> &v, const std::array<int, 3> &t)
{
    const ChainJoint &a = v[t[0]], &b = v[t[1]], &c = v[t[2]];
    return (b.x - a.x) * (c.y - a.y) - (b.y - a.y) * (c.x - a.x);
}

// A mesh of the figure's own holds its outline's points first, where their
// bindings say they were drawn to a float's rounding, has no triangle turned
// over or of no area, and its boundary is the outline, each edge of the
// ring used by one triangle and every other edge by two.
static void check_own_mesh(const FigureData &data)
{
    if (data.mesh_vertices.empty())
        return;
    Pointer at = Pointer("/mesh");
    double size = 0;
    for (const ChainJoint &v : data.mesh_vertices)
        size = std::max(size, std::max(fabs(v.x), fabs(v.y)));
    double near = OWN_MESH_PLACE_SHARE * std::max(size, 1.0);
    for (size_t i = 0; i < data.outline.size(); i++) {
        const ChainJoint &v = data.mesh_vertices[i];
        ChainJoint drawn = binding_point(data.joints, data.outline[i]);
        if (!(hypot(v.x - drawn.x, v.y - drawn.y) <= near))
            throw Bad{at / "vertices" / i, "not where outline point " + std::to_string(i + 1) + " lies, (" +
                                               std::to_string(drawn.x) + ", " + std::to_string(drawn.y) + ")"};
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
            throw Bad{at / "triangles", "the edge from vertex " + std::to_string(edge.first.first + 1) + " to vertex " +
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

// The outline of the figure as the demo's rule places it must be simple.
static void check_bind_outline(const FigureData &data)
{
    Figure figure = build_figure(data);
    Outline outline = current_outline(figure);
    if (outline_is_simple(outline))
        return;
    Pointer at = Pointer("/outline");
    std::vector<Crossing> crossings = find_crossings(outline);
    size_t n = outline.size();
    if (crossings.empty())
        throw Bad{at, "meets itself in the bind pose (a point repeated, or an edge folded back)"};
    const Crossing &c = crossings.front();
    throw Bad{at / c.edge_a, "the edge from here to point " + std::to_string((c.edge_a + 1) % n) +
                                 " crosses the edge from point " + std::to_string(c.edge_b) + " to point " +
                                 std::to_string((c.edge_b + 1) % n) + " in the bind pose"};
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

// The parser's words without its own prefix and place.
static std::string parse_problem(const json::exception &error)
{
    std::string what = error.what();
    // "[json.exception.parse_error.101] parse error at line 1, column 2: syntax error ..."
    // "[json.exception.out_of_range.406] number overflow parsing '1e999'"
    size_t place = what.find(": ");
    if (place == std::string::npos)
        place = what.find("] ");
    return place == std::string::npos ? what : what.substr(place + 2);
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

// Parses, reads every field, checks the outline.
bool parse_figure(const std::string &text, const std::string &file, FigureData *data, std::string *problem)
{
    json document;
    size_t line, column;
    try {
        std::vector<ParseLevel> levels;
        document = json::parse(text, [&levels](int, json::parse_event_t event, json &parsed) {
            return note_parse_event(&levels, event, parsed);
        });
    } catch (const Bad &bad) {
        *problem = file + ": " + pointer_text(bad.at) + ": " + bad.problem;
        return false;
    } catch (const json::parse_error &error) {
        // byte counts the characters read, the offending one last.
        line_and_column(text, error.byte > 0 ? error.byte - 1 : 0, &line, &column);
        *problem = file + ":" + std::to_string(line) + ":" + std::to_string(column) + ": " + parse_problem(error);
        return false;
    } catch (const json::out_of_range &error) {
        // A number beyond a double's range, which the parser names but does
        // not place: its first appearance in the text is where it stopped.
        std::string words = parse_problem(error);
        size_t quote = words.find('\'');
        std::string number = quote == std::string::npos ? "" : words.substr(quote + 1, words.size() - quote - 2);
        size_t at = number.empty() ? std::string::npos : text.find(number);
        line_and_column(text, at == std::string::npos ? 0 : at, &line, &column);
        *problem = file + ":" + std::to_string(line) + ":" + std::to_string(column) + ": " + words;
        return false;
    }
    try {
        read_document(document, data);
        check_bind_outline(*data);
        check_own_mesh(*data);
        check_texture(*data, file);
    } catch (const Bad &bad) {
        *problem = file + ": " + pointer_text(bad.at) + ": " + bad.problem;
        return false;
    }
    return true;
}

// The file's bytes, then parse_figure.
bool load_figure(const std::string &file, FigureData *data, std::string *problem)
{
    std::ifstream in(file, std::ios::binary);
    std::ostringstream text;
    if (in)
        text << in.rdbuf();
    if (!in || in.bad()) {
        *problem = file + ": cannot read: " + strerror(errno);
        return false;
    }
    return parse_figure(text.str(), file, data, problem);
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
        text += "      " + json::array({coordinate(data.mesh_vertices[i].x), coordinate(data.mesh_vertices[i].y)}).dump() +
                (i + 1 < data.mesh_vertices.size() ? ",\n" : "\n");
    text += "    ],\n    \"triangles\": [\n";
    for (size_t i = 0; i < data.mesh_triangles.size(); i++)
        text += "      " + json(data.mesh_triangles[i]).dump() + (i + 1 < data.mesh_triangles.size() ? ",\n" : "\n");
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
            text += "    " + json::array({shortest_float((float)data.uv[i][0]), shortest_float((float)data.uv[i][1])}).dump() +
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
