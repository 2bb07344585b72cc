// sprite_dump: a figure file's sprite as the native programs make it (the
// library's PNG addon, then cut_sprite), as one line of JSON: the texture's
// size, its texels' palette entries row after row, and the sprite's colours
// in 8-bit levels as the palette shows them. The page's browser test
// compares the page's own sprite of the same figure with it.
//
//   sprite_dump FIGURE_FILE

// ---------------------------------------------------------------------------
// Includes
// ---------------------------------------------------------------------------

#include <errno.h>   // errno, for install_allegro
#include <stdio.h>   // printf, fprintf
#include <stdlib.h>  // atexit

#include <string>  // std::string

#include <allegro.h>  // install_allegro, set_color_depth

#include "figure/figure_file.h"  // load_figure, texture_path
#include "mesh/sprite.h"         // load_sprite

// ---------------------------------------------------------------------------
// Functions
// ---------------------------------------------------------------------------

int main(int argc, char **argv)
{
    if (argc != 2) {
        fprintf(stderr, "usage: sprite_dump FIGURE_FILE\n");
        return 2;
    }
    FigureData data;
    std::string problem;
    if (!load_figure(argv[1], &data, &problem)) {
        fprintf(stderr, "sprite_dump: %s\n", problem.c_str());
        return 2;
    }
    install_allegro(SYSTEM_NONE, &errno, atexit);
    set_color_depth(8);
    Sprite sprite;
    if (data.texture.empty() || !load_sprite(texture_path(data, argv[1]), data.uv, &sprite, &problem)) {
        fprintf(stderr, "sprite_dump: %s\n", data.texture.empty() ? "the figure has no sprite" : problem.c_str());
        return 2;
    }
    printf("{\"w\": %d, \"h\": %d, \"pixels\": [", sprite.texture->w, sprite.texture->h);
    for (int y = 0; y < sprite.texture->h; y++)
        for (int x = 0; x < sprite.texture->w; x++)
            printf("%s%d", x || y ? ", " : "", sprite.texture->line[y][x]);
    printf("], \"colours\": [");
    for (size_t k = 0; k < sprite.colours.size(); k++) {
        const RGB &c = sprite.colours[k];
        printf("%s[%d, %d, %d]", k ? ", " : "", c.r * 255 / 63, c.g * 255 / 63, c.b * 255 / 63);
    }
    printf("]}\n");
    free_sprite(&sprite);
    return 0;
}
