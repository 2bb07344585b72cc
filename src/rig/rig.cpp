// rig: which reader a file needs, and the plane's affine maps.

// ---------------------------------------------------------------------------
// Includes
// ---------------------------------------------------------------------------

#include "rig/rig.h"

#include <errno.h>   // errno
#include <string.h>  // strerror
#include <fstream>   // std::ifstream
#include <sstream>   // std::stringstream

#include <nlohmann/json.hpp>  // nlohmann::json

// ---------------------------------------------------------------------------
// Functions
// ---------------------------------------------------------------------------

// Whether the name ends so.
static bool ends_with(const std::string &text, const std::string &tail)
{
    return text.size() >= tail.size() && text.compare(text.size() - tail.size(), tail.size(), tail) == 0;
}

// By name for a scene, by the top-level fields for JSON.
bool read_rig(const std::string &file, Rig *rig, std::string *problem)
{
    std::ifstream in(file, std::ios::binary);
    if (!in) {
        *problem = file + ": cannot read: " + strerror(errno);
        return false;
    }
    std::stringstream buffer;
    buffer << in.rdbuf();
    std::string text = buffer.str();
    if (ends_with(file, ".tscn"))
        return read_godot_scene(text, file, rig, problem);
    nlohmann::json document = nlohmann::json::parse(text, nullptr, false);
    if (!document.is_discarded() && document.is_object()) {
        if (document.contains("armature"))
            return read_dragonbones(text, file, rig, problem);
        if (document.contains("skeleton") && document.contains("bones"))
            return read_spine(text, file, rig, problem);
    }
    *problem = file +
               ": not a Godot scene (.tscn), a DragonBones file (\"armature\") or a Spine file "
               "(\"skeleton\" and \"bones\")";
    return false;
}

// outer(inner(p)).
Affine compose(const Affine &outer, const Affine &inner)
{
    Affine m;
    m.a = outer.a * inner.a + outer.c * inner.b;
    m.b = outer.b * inner.a + outer.d * inner.b;
    m.c = outer.a * inner.c + outer.c * inner.d;
    m.d = outer.b * inner.c + outer.d * inner.d;
    m.tx = outer.a * inner.tx + outer.c * inner.ty + outer.tx;
    m.ty = outer.b * inner.tx + outer.d * inner.ty + outer.ty;
    return m;
}

// The 2x2 part inverted, and the move taken back through it.
Affine inverse(const Affine &m)
{
    double det = m.a * m.d - m.b * m.c;
    Affine r;
    r.a = m.d / det, r.b = -m.b / det;
    r.c = -m.c / det, r.d = m.a / det;
    r.tx = -(r.a * m.tx + r.c * m.ty);
    r.ty = -(r.b * m.tx + r.d * m.ty);
    return r;
}

// a x + c y + tx, b x + d y + ty.
RigPoint apply(const Affine &m, RigPoint p)
{
    return {m.a * p.x + m.c * p.y + m.tx, m.b * p.x + m.d * p.y + m.ty};
}

// Up to and with the last '/'.
std::string folder_of(const std::string &file)
{
    size_t slash = file.rfind('/');
    return slash == std::string::npos ? "" : file.substr(0, slash + 1);
}
