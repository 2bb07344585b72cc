// The sprite: its colours cut from its own texels, its texture cut to the
// mesh's places and transparent where it is, and its fill, which draws
// nothing outside the figure's triangles and no transparent texel.

#include <gtest/gtest.h>

#include <allegro.h>
#include <loadpng.h>
#include <math.h>

#include <random>
#include <string>
#include <vector>

#include "mesh/mesh_fill.h"
#include "mesh/sprite.h"
#include "support/demo_state.h"

namespace {

// 6-bit levels of an 8-bit colour, as the cut gives a box of one colour.
RGB six_bit(const std::array<uint8_t, 3> &c)
{
    auto level = [](int v) { return (unsigned char)floor(v * 63 / 255.0 + 0.5); };
    return {level(c[0]), level(c[1]), level(c[2]), 0};
}

TEST(Sprite, MedianCutKeepsFewColoursAsTheyAreAndCutsManyToTheCount)
{
    // Three colours, many times over: three entries, each colour's own.
    std::vector<std::array<uint8_t, 3>> few;
    few.reserve(90);
    const std::array<uint8_t, 3> three[3] = {{250, 10, 10}, {10, 250, 10}, {10, 10, 250}};
    for (int i = 0; i < 90; i++)
        few.push_back(three[(i * 7) % 3]);
    std::vector<int> index;
    std::vector<RGB> palette;
    quantise_colours(few, COLOUR_SPRITE_COUNT, &index, &palette);
    ASSERT_EQ(palette.size(), 3u);
    for (size_t i = 0; i < few.size(); i++) {
        RGB want = six_bit(few[i]), got = palette[index[i]];
        EXPECT_EQ((std::vector<int>{got.r, got.g, got.b}), (std::vector<int>{want.r, want.g, want.b})) << i;
    }

    // Thousands of colours: the count, every colour near its box's mean,
    // and the same cut again.
    std::mt19937 random(20270103);
    std::uniform_int_distribution<int> level(0, 255);
    std::vector<std::array<uint8_t, 3>> many(5000);
    for (std::array<uint8_t, 3> &c : many)
        c = {(uint8_t)level(random), (uint8_t)level(random), (uint8_t)level(random)};
    quantise_colours(many, COLOUR_SPRITE_COUNT, &index, &palette);
    ASSERT_EQ(palette.size(), (size_t)COLOUR_SPRITE_COUNT);
    for (size_t i = 0; i < many.size(); i++) {
        const RGB &box = palette[index[i]];
        for (int c = 0; c < 3; c++)
            ASSERT_LT(fabs(many[i][c] * 63 / 255.0 - (&box.r)[c]), 32) << i;  // within half the range
    }
    std::vector<int> again_index;
    std::vector<RGB> again;
    quantise_colours(many, COLOUR_SPRITE_COUNT, &again_index, &again);
    EXPECT_EQ(again_index, index);

    quantise_colours({}, COLOUR_SPRITE_COUNT, &index, &palette);
    EXPECT_TRUE(palette.empty());
}

// The Godot fixture's sprite, 16 by 32, opaque but for its rounded
// corners and a texel's border, cut to the box of three places from its
// second column and first row:
// the texture a power of two each way, each texel transparent exactly
// where the PNG's alpha is below one half, else one of the sprite's
// entries, and each vertex's place the texel of its uv.
TEST(Sprite, TheTextureIsThePartTheMeshCoversTransparentWhereThePngIs)
{
    init_library_for_tests();
    std::string png = std::string(RIG_FIXTURES) + "godot/arm.png";
    std::vector<std::array<double, 2>> uv = {{1 / 16.0, 0}, {9 / 16.0, 0}, {5 / 16.0, 0.75}};
    Sprite sprite;
    std::string problem;
    ASSERT_TRUE(load_sprite(png, uv, &sprite, &problem)) << problem;
    ASSERT_NE(sprite.texture, nullptr);
    EXPECT_EQ(sprite.texture->w & (sprite.texture->w - 1), 0);
    EXPECT_EQ(sprite.texture->h & (sprite.texture->h - 1), 0);
    ASSERT_EQ(sprite.texels.size(), uv.size());
    EXPECT_EQ(sprite.texels[0][0], 0);  // the box starts at the first place's texel
    EXPECT_EQ(sprite.texels[0][1], 0);
    EXPECT_EQ(sprite.texels[1][0], 8);  // 0.5 of 16 texels on
    EXPECT_EQ(sprite.texels[2][0], 4);
    EXPECT_EQ(sprite.texels[2][1], 24);  // 0.75 of 32
    ASSERT_FALSE(sprite.colours.empty());

    int conversion = get_color_conversion();
    set_color_conversion(COLORCONV_NONE);
    BITMAP *image = load_png(png.c_str(), nullptr);
    set_color_conversion(conversion);
    ASSERT_NE(image, nullptr);
    ASSERT_EQ(bitmap_color_depth(image), 32);
    int clear = 0, opaque = 0;
    for (int y = 0; y <= 24; y++)
        for (int x = 0; x <= 8; x++) {
            int texel = sprite.texture->line[y][x];
            if (geta32(getpixel(image, 1 + x, y)) < SPRITE_OPAQUE_ALPHA) {
                EXPECT_EQ(texel, COLOUR_SPRITE_CLEAR) << x << "," << y;
                clear++;
            } else {
                EXPECT_GE(texel, COLOUR_SPRITE_FIRST) << x << "," << y;
                EXPECT_LT(texel, COLOUR_SPRITE_FIRST + (int)sprite.colours.size()) << x << "," << y;
                opaque++;
            }
        }
    EXPECT_GT(clear, 0);
    EXPECT_GT(opaque, 0);
    destroy_bitmap(image);
    free_sprite(&sprite);
    EXPECT_EQ(sprite.texture, nullptr);

    EXPECT_FALSE(load_sprite("/nonexistent/sprite.png", uv, &sprite, &problem));
    EXPECT_EQ(problem, "/nonexistent/sprite.png: cannot read the sprite");
}

// Entries from COLOUR_SPRITE_FIRST to the end are the sprite's; the rest
// stay as they were.
TEST(Sprite, ItsColoursTakeOnlyTheirOwnEntries)
{
    RGB palette[256];
    for (int i = 0; i < 256; i++)
        palette[i] = {(unsigned char)(i % 64), 1, 2, 0};
    Sprite sprite;
    sprite.colours.assign(COLOUR_SPRITE_COUNT, RGB{9, 9, 9, 0});
    add_sprite_colours(palette, sprite);
    for (int i = 0; i < 256; i++)
        EXPECT_EQ(palette[i].r, i >= COLOUR_SPRITE_FIRST ? 9 : i % 64) << i;
    EXPECT_EQ(COLOUR_SPRITE_FIRST + COLOUR_SPRITE_COUNT, 256);
}

// A 16 by 16 sprite of 4 by 4 blocks, every other one transparent, laid on
// the unit square (texels 0.5 to 15.5), the square turned by 30 degrees,
// scaled by 1.3 and moved. Every pixel drawn lies in a placed triangle and
// has the colour of its block, which is never a transparent one; every
// pixel well inside over an opaque block is drawn.
TEST(Sprite, TheFillDrawsNothingOutsideTheTrianglesAndNoTransparentTexel)
{
    init_library_for_tests();
    const int BACKGROUND = 7, SIZE = 16, BLOCK = 4;
    Sprite sprite;
    sprite.texture = create_bitmap_ex(8, SIZE, SIZE);
    auto block_colour = [&](int bx, int by) {
        return (bx + by) % 2 == 0 ? (int)COLOUR_SPRITE_CLEAR : COLOUR_SPRITE_FIRST + by * 4 + bx;
    };
    for (int y = 0; y < SIZE; y++)
        for (int x = 0; x < SIZE; x++)
            sprite.texture->line[y][x] = (unsigned char)block_colour(x / BLOCK, y / BLOCK);
    Mesh pair;
    pair.vertices = {{0, 0}, {1, 0}, {0, 1}, {1, 1}};
    pair.outline_count = 4;
    pair.triangles = {{0, 1, 2}, {1, 3, 2}};
    for (const PlanePoint &p : pair.vertices)
        sprite.texels.push_back({(float)(0.5 + 15 * p.x()), (float)(0.5 + 15 * p.y())});
    const double angle = 30 * 3.14159265358979323846 / 180, scale = 1.3, tx = 0.8, ty = 0.1;
    const double a = scale * cos(angle), b = -scale * sin(angle), c = scale * sin(angle), d = scale * cos(angle);
    std::vector<PlanePoint> placed;
    for (const PlanePoint &p : pair.vertices)
        placed.push_back({a * p.x() + b * p.y() + tx, c * p.x() + d * p.y() + ty});
    std::vector<TriangleStrain> strains = mesh_strains(pair, placed);
    const FigureView view = {100, 20, 20};

    BITMAP *area = create_bitmap_ex(8, 300, 260);
    clear_to_color(area, BACKGROUND);
    fill_sprite = nullptr;
    draw_mesh_fill(area, FILL_SPRITE, pair, placed, strains, view);  // no sprite: nothing
    fill_sprite = &sprite;
    draw_mesh_fill(area, FILL_SPRITE, pair, placed, strains, view);
    draw_flipped_fill(area, FILL_SPRITE, pair, placed, strains, view);
    fill_sprite = nullptr;

    const double det = a * d - b * c;
    int drawn = 0, checked = 0;
    for (int y = 0; y < area->h; y++)
        for (int x = 0; x < area->w; x++) {
            // The pixel's centre back on the bind square, and on the texture.
            double px = (x - view.x) / view.scale - tx, py = (y - view.y) / view.scale - ty;
            double u = (d * px - b * py) / det, v = (-c * px + a * py) / det;
            double inside = fmin(fmin(u, v), fmin(1 - u, 1 - v));  // in the square: both triangles
            double su = 0.5 + 15 * u, sv = 0.5 + 15 * v;
            double to_block = fmin(fabs(su / BLOCK - floor(su / BLOCK + 0.5)),
                                   fabs(sv / BLOCK - floor(sv / BLOCK + 0.5)));
            int pixel = area->line[y][x];
            bool clear_of_edges = to_block * BLOCK > 0.25;
            int want = clear_of_edges && inside > -0.005
                           ? block_colour((int)floor(su / BLOCK), (int)floor(sv / BLOCK))
                           : -1;
            if (pixel != BACKGROUND) {
                drawn++;
                EXPECT_GT(inside, -0.005) << "outside the triangles at " << x << "," << y;
                EXPECT_NE(pixel, COLOUR_SPRITE_CLEAR) << "a transparent texel at " << x << "," << y;
                if (want >= 0)
                    EXPECT_EQ(pixel, want) << x << "," << y;
            } else if (inside > 0.01 && want > 0) {
                ADD_FAILURE() << "an opaque texel not drawn at " << x << "," << y;
            }
            checked += want >= 0;
        }
    EXPECT_GT(drawn, 5000);  // about half of the square's 1.69 x 10,000 pixels
    EXPECT_GT(checked, 10000);
    destroy_bitmap(area);
    free_sprite(&sprite);
}

}  // namespace
