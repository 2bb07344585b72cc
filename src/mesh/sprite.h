// sprite: a figure's sprite made ready for the sprite fill (mesh_fill.h):
// its PNG read with the library's PNG addon (sprite.cpp), cut to the part
// the mesh's places on it cover, and its colours put into the palette
// entries the demo leaves free (sprite_cut.cpp). The comparison and the
// viewer load it; the web page, which has no PNG addon, cuts the pixels the
// browser decoded; the fill draws it.
//
// The colours are the sprite's own, by median cut (Heckbert, "Color image
// quantization for frame buffer display", 1982): the opaque texels' colours
// in one box, the box with the widest spread in any of red, green and blue
// cut at its median along that one, until there are COLOUR_SPRITE_COUNT
// boxes or none can be cut; each box's colour is its texels' mean. A texel
// whose alpha is below one half is transparent, COLOUR_SPRITE_CLEAR, and is
// not drawn.
#ifndef SPRITE_H
#define SPRITE_H

#include <allegro.h>  // RGB
#include <stdint.h>   // uint8_t
#include <array>      // std::array
#include <string>     // std::string
#include <vector>     // std::vector

#include "mesh/mesh_fill.h"  // Sprite

// ---------------------------------------------------------------------------
// Constants
// ---------------------------------------------------------------------------

enum {
    SPRITE_OPAQUE_ALPHA = 128,  // the least alpha, of 255, of a texel that is drawn
};

// ---------------------------------------------------------------------------
// Records
// ---------------------------------------------------------------------------

// A whole image as 8-bit red, green, blue and alpha, row after row.
struct SpriteImage {
    int w = 0, h = 0;
    std::vector<unsigned char> pixels;  // 4 * w * h
};

// The sprite's texture as palette entries, row after row, before it is a
// bitmap.
struct SpriteTexture {
    int w = 0, h = 0;  // powers of two
    std::vector<unsigned char> pixels;
};

// ---------------------------------------------------------------------------
// Functions
// ---------------------------------------------------------------------------

void quantise_colours(const std::vector<std::array<uint8_t, 3>> &colours, int count, std::vector<int> *index,
                      std::vector<RGB> *palette);
// The median cut of the colours (8-bit levels) into at most count boxes,
// as the header describes: palette gets each box's mean colour in 6-bit
// levels, index for each colour the place of its box in palette. The same
// colours give the same result.

void cut_sprite(const SpriteImage &image, const std::vector<std::array<double, 2>> &uv, SpriteTexture *texture,
                Sprite *sprite);
// The sprite of a mesh whose vertices lie at uv (0 to 1 of the image, v
// down): into texture the part of the image that the uv's box covers,
// widened to powers of two with transparent texels, each texel its colour's
// entry or COLOUR_SPRITE_CLEAR; into sprite its colours and each vertex's
// place on the texture (its texture itself left as it is).

bool load_sprite(const std::string &png, const std::vector<std::array<double, 2>> &uv, Sprite *sprite,
                 std::string *problem);
// Reads the PNG and makes the sprite of a mesh whose vertices lie at uv by
// cut_sprite, its texture an 8-bit bitmap of the library's. A paletted PNG
// without transparency reads in the addon's 6-bit levels, scaled to 8. On a
// PNG that cannot be read sets problem to "PNG: cannot read the sprite" and
// returns false, the sprite left empty. Needs the library
// installed (install_allegro); the colour depth and conversion are put back
// as they were.

void free_sprite(Sprite *sprite);
// Destroys the sprite's texture and empties it.

#endif
