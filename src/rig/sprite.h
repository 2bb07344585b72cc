// sprite: where a rig's mesh finds its image. The Godot scene names a PNG;
// DragonBones and Spine name a region of an atlas beside the file, a
// rectangle of a PNG page, whose place turns the mesh's region coordinates
// into the page's.
#ifndef RIG_SPRITE_H  // mesh/sprite.h is SPRITE_H
#define RIG_SPRITE_H

#include <string>  // std::string

// ---------------------------------------------------------------------------
// Records
// ---------------------------------------------------------------------------

// A named rectangle of an atlas page, in pixels.
struct AtlasRegion {
    std::string page;  // the page's PNG, a path
    int x, y, w, h;
    bool rotated;        // stored turned a quarter: not taken
    int page_w, page_h;  // the page's size
};

// ---------------------------------------------------------------------------
// Functions
// ---------------------------------------------------------------------------

bool png_size(const std::string &file, int *w, int *h);
// The width and height of a PNG from its header; false when the file cannot
// be read or is no PNG.

bool dragonbones_region(const std::string &skeleton_file, const std::string &name, AtlasRegion *region,
                        std::string *problem);
// The SubTexture of that name in the DragonBones atlas beside the skeleton
// file (NAME_tex.json for NAME_ske.json or NAME.json), with its page, the
// atlas's imagePath. On a problem sets it (why there is no sprite, a few
// words) and returns false.

bool spine_region(const std::string &skeleton_file, const std::string &name, AtlasRegion *region,
                  std::string *problem);
// The region of that name in the Spine atlas beside the skeleton file
// (NAME.atlas), its bounds (or xy and size) on its page. As above.

#endif
