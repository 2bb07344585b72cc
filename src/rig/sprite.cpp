// sprite: PNG sizes and the two atlas formats.

// ---------------------------------------------------------------------------
// Includes
// ---------------------------------------------------------------------------

#include "rig/sprite.h"

#include <stdio.h>   // fopen, fread
#include <stdlib.h>  // atoi
#include <string.h>  // memcmp
#include <fstream>   // std::ifstream
#include <sstream>   // std::stringstream

#include <nlohmann/json.hpp>  // nlohmann::json

#include "rig/rig.h"  // folder_of

// ---------------------------------------------------------------------------
// Functions
// ---------------------------------------------------------------------------

// The IHDR chunk's first two fields, big-endian.
bool png_size(const std::string &file, int *w, int *h)
{
    FILE *f = fopen(file.c_str(), "rb");
    if (!f)
        return false;
    // Enough for the 8-byte signature, the chunk's 4-byte length, its 4-byte type at offset 12,
    // and the width and height at 16 and 20. A shorter file fails the read and is refused.
    unsigned char head[24];
    bool ok = fread(head, 1, sizeof head, f) == sizeof head && memcmp(head, "\x89PNG\r\n\x1a\n", 8) == 0 &&
              memcmp(head + 12, "IHDR", 4) == 0;
    fclose(f);
    if (!ok)
        return false;
    *w = (int)((unsigned)head[16] << 24 | (unsigned)head[17] << 16 | (unsigned)head[18] << 8 | head[19]);
    *h = (int)((unsigned)head[20] << 24 | (unsigned)head[21] << 16 | (unsigned)head[22] << 8 | head[23]);
    // A zero size is refused because map_uvs divides by it. A value with its top bit set turns
    // negative as an int and is refused too. The outputs have been written by then, so they mean
    // something only when this returns true.
    return *w > 0 && *h > 0;
}

// A whole file, or false.
static bool read_text(const std::string &file, std::string *text)
{
    // Binary mode keeps the bytes as they are, so a \r at a line's end survives and has to be
    // stripped by trimmed.
    std::ifstream in(file, std::ios::binary);
    if (!in)
        return false;
    std::stringstream buffer;
    buffer << in.rdbuf();
    *text = buffer.str();
    return true;
}

// The file's name without its folder and its last extension.
static std::string stem_of(const std::string &file)
{
    // This relies on folder_of giving the part of the path up to and including the last separator;
    // the callers also join names straight onto its result. Only the last dot counts, so a.b.json
    // gives a.b.
    std::string name = file.substr(folder_of(file).size());
    size_t dot = name.rfind('.');
    return dot == std::string::npos ? name : name.substr(0, dot);
}

// Fills in the page's size, or says why not.
static bool page_size(AtlasRegion *region, std::string *problem)
{
    // region->page and region->rotated must be set before this call. A rotated region is refused
    // because map_uvs lays uvs along the region's upright width and height. The region has been
    // filled in even when this returns false.
    if (!png_size(region->page, &region->page_w, &region->page_h)) {
        *problem = "no readable image at " + region->page;
        return false;
    }
    if (region->rotated) {
        *problem = "its atlas region is rotated";
        return false;
    }
    return true;
}

// NAME_tex.json beside NAME_ske.json.
bool dragonbones_region(const std::string &skeleton_file, const std::string &name, AtlasRegion *region,
                        std::string *problem)
{
    std::string stem = stem_of(skeleton_file);
    // hero_ske.json leads to hero_tex.json, and so does hero.json, since a stem without the suffix
    // is used whole. A stem that is nothing but _ske is kept as it is.
    if (stem.size() > 4 && stem.compare(stem.size() - 4, 4, "_ske") == 0)
        stem.resize(stem.size() - 4);
    std::string atlas_file = folder_of(skeleton_file) + stem + "_tex.json", text;
    if (!read_text(atlas_file, &text)) {
        *problem = "no atlas beside it (" + atlas_file + ")";
        return false;
    }
    // With exceptions turned off, malformed text comes back as a discarded value. It becomes a
    // problem with this mesh's sprite instead of an exception that would end the read of the whole
    // rig.
    nlohmann::json atlas = nlohmann::json::parse(text, nullptr, false);
    if (atlas.is_discarded() || !atlas.is_object() || !atlas.contains("SubTexture") ||
        !atlas["SubTexture"].is_array() || !atlas.value("imagePath", nlohmann::json()).is_string()) {
        *problem = "its atlas " + atlas_file + " is not a DragonBones atlas";
        return false;
    }
    for (const nlohmann::json &sub : atlas["SubTexture"]) {
        if (!sub.is_object() || sub.value("name", "") != name)
            continue;
        // The first entry with exactly this name is used. The image's path is taken relative to
        // the atlas's folder, and missing numbers read as 0.
        region->page = folder_of(atlas_file) + atlas["imagePath"].get<std::string>();
        region->x = sub.value("x", 0), region->y = sub.value("y", 0);
        region->w = sub.value("width", 0), region->h = sub.value("height", 0);
        region->rotated = sub.value("rotated", false);
        return page_size(region, problem);
    }
    *problem = "no region " + name + " in its atlas";
    return false;
}

// Trims spaces from both ends.
static std::string trimmed(const std::string &text)
{
    // Text of nothing but blanks gives npos for a, which has to be tested before the subtraction.
    // The \r is in the set for lines that end in \r\n.
    size_t a = text.find_first_not_of(" \t\r"), b = text.find_last_not_of(" \t\r");
    return a == std::string::npos ? "" : text.substr(a, b - a + 1);
}

// The numbers of "a, b, c, d".
static std::vector<int> integers(const std::string &text)
{
    std::vector<int> out;
    std::stringstream in(text);
    std::string part;
    // "2, 4, 30, 40" gives four numbers and empty text gives none. A part that is not a number
    // becomes 0 through atoi, so callers check the key and the count before using the result.
    while (std::getline(in, part, ','))
        out.push_back(atoi(trimmed(part).c_str()));
    return out;
}

// NAME.atlas beside NAME.json: pages, each a PNG line and its fields, then
// regions, each a name line and indented (or key: value) fields.
bool spine_region(const std::string &skeleton_file, const std::string &name, AtlasRegion *region,
                  std::string *problem)
{
    std::string atlas_file = folder_of(skeleton_file) + stem_of(skeleton_file) + ".atlas", text;
    if (!read_text(atlas_file, &text)) {
        *problem = "no atlas beside it (" + atlas_file + ")";
        return false;
    }
    std::stringstream in(text);
    std::string line, page, current;
    // Starting as if after a blank line makes the first name line a page even when the atlas does
    // not begin with one.
    bool blank_before = true, found = false;
    AtlasRegion r{};
    while (std::getline(in, line)) {
        std::string content = trimmed(line);
        if (content.empty()) {
            blank_before = true;
            continue;
        }
        size_t colon = content.find(':');
        if (colon == std::string::npos) {
            // A page after a blank line (or first), else a region's name.
            if (blank_before || page.empty())
                page = content;
            else
                current = content;
            blank_before = false;
            // The next name line after the match, whether a region or a new page, ends the fields,
            // so r is complete here and nothing later can change it.
            if (found)
                break;
            if (current == name && !page.empty() && content == name) {
                found = true;
                r = AtlasRegion{};
                r.page = folder_of(atlas_file) + page;
            }
            continue;
        }
        blank_before = false;
        // Lines with a colon before the match belong to the page or to other regions. Skipping
        // them keeps a page's own size line from being read as the region's.
        if (!found || current != name)
            continue;
        std::string key = trimmed(content.substr(0, colon)), value = trimmed(content.substr(colon + 1));
        std::vector<int> n = integers(value);
        // A region's place comes either as one bounds line or as separate xy and size lines.
        // "bounds: 2, 4, 30, 40" gives x 2, y 4, w 30 and h 40. A line with the wrong count of
        // numbers is ignored, which leaves those fields at zero.
        if (key == "bounds" && n.size() == 4)
            r.x = n[0], r.y = n[1], r.w = n[2], r.h = n[3];
        else if (key == "xy" && n.size() == 2)
            r.x = n[0], r.y = n[1];
        else if (key == "size" && n.size() == 2)
            r.w = n[0], r.h = n[1];
        else if (key == "rotate")
            r.rotated = value == "true" || value == "90";
    }
    // The caller's region is left untouched unless the name was found; until then everything is
    // gathered in r. Running out of lines right after the region's fields counts as found.
    if (!found) {
        *problem = "no region " + name + " in its atlas";
        return false;
    }
    *region = r;
    return page_size(region, problem);
}
