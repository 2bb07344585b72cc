// sprite: reading the PNG with the library's addon into the sprite's texture.

// ---------------------------------------------------------------------------
// Includes
// ---------------------------------------------------------------------------

#include "mesh/sprite.h"

#include <string.h>   // memcpy
#include <loadpng.h>  // load_png, the library's PNG addon

// ---------------------------------------------------------------------------
// Functions
// ---------------------------------------------------------------------------

// One pixel of a bitmap the PNG addon read, as 8-bit red, green, blue and
// alpha.
static void read_pixel(BITMAP *image, const PALETTE palette, int x, int y, unsigned char rgba[4])
{
    int depth = bitmap_color_depth(image), c = getpixel(image, x, y);
    if (depth == 8) {
        rgba[0] = (unsigned char)(palette[c].r * 255 / 63), rgba[1] = (unsigned char)(palette[c].g * 255 / 63);
        rgba[2] = (unsigned char)(palette[c].b * 255 / 63), rgba[3] = 255;
        return;
    }
    rgba[0] = (unsigned char)getr_depth(depth, c), rgba[1] = (unsigned char)getg_depth(depth, c);
    rgba[2] = (unsigned char)getb_depth(depth, c), rgba[3] = (unsigned char)(depth == 32 ? geta32(c) : 255);
}

// The PNG through the addon, its pixels cut by cut_sprite into a bitmap.
bool load_sprite(const std::string &png, const std::vector<std::array<double, 2>> &uv, Sprite *sprite,
                 std::string *problem)
{
    free_sprite(sprite);
    // The image as it is, alpha and all, whatever depth the library is set to.
    int conversion = get_color_conversion();
    set_color_conversion(COLORCONV_NONE);
    PALETTE palette;
    BITMAP *image = load_png(png.c_str(), palette);
    set_color_conversion(conversion);
    if (!image) {
        *problem = png + ": cannot read the sprite";
        return false;
    }
    SpriteImage rgba;
    rgba.w = image->w, rgba.h = image->h;
    rgba.pixels.resize((size_t)4 * image->w * image->h);
    for (int y = 0; y < image->h; y++)
        for (int x = 0; x < image->w; x++)
            read_pixel(image, palette, x, y, &rgba.pixels[4 * ((size_t)y * image->w + x)]);
    destroy_bitmap(image);
    SpriteTexture cut;
    cut_sprite(rgba, uv, &cut, sprite);
    sprite->texture = create_bitmap_ex(8, cut.w, cut.h);
    if (!sprite->texture) {
        free_sprite(sprite);
        *problem = png + ": cannot make the sprite's texture";
        return false;
    }
    for (int y = 0; y < cut.h; y++)
        memcpy(sprite->texture->line[y], &cut.pixels[(size_t)y * cut.w], (size_t)cut.w);
    return true;
}

// The texture gone, the rest emptied.
void free_sprite(Sprite *sprite)
{
    if (sprite->texture)
        destroy_bitmap(sprite->texture);
    sprite->texture = nullptr;
    sprite->texels.clear();
    sprite->colours.clear();
}
