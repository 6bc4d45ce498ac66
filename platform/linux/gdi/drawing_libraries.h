// pixman, FreeType and fontconfig, opened the first time a process keeps an area, draws or
// makes a font, so that a process that never does (a player, a converter, a tool) does not
// load them and what they load in turn (inside the Linux back end only).
#pragma once

#include <fontconfig/fontconfig.h>
#include <ft2build.h>
#include FT_FREETYPE_H
#include <pixman.h>

// Every function of the three libraries that the drawing layer and the screen call.
#define SONBRIX_PIXMAN_FUNCTIONS(X)                                                                          \
    X(pixman_fill) X(pixman_image_composite32) X(pixman_image_create_bits) X(pixman_image_fill_rectangles) \
    X(pixman_image_set_clip_region32) X(pixman_image_set_filter) X(pixman_image_set_transform)              \
    X(pixman_image_unref) X(pixman_region32_clear) X(pixman_region32_contains_point) X(pixman_region32_copy) \
    X(pixman_region32_equal) X(pixman_region32_extents) X(pixman_region32_fini) X(pixman_region32_init)     \
    X(pixman_region32_init_rect) X(pixman_region32_intersect) X(pixman_region32_intersect_rect)             \
    X(pixman_region32_n_rects) X(pixman_region32_not_empty) X(pixman_region32_rectangles)                   \
    X(pixman_region32_subtract) X(pixman_region32_translate) X(pixman_region32_union)                       \
    X(pixman_region32_union_rect) X(pixman_transform_init_scale)
#define SONBRIX_FREETYPE_FUNCTIONS(X)                                                                  \
    X(FT_Done_Face) X(FT_Done_FreeType) X(FT_Get_Char_Index) X(FT_Init_FreeType) X(FT_Load_Char) X(FT_MulFix) X(FT_New_Face) \
    X(FT_Set_Pixel_Sizes)
#define SONBRIX_FONTCONFIG_FUNCTIONS(X)                                                                   \
    X(FcCharSetCreate) X(FcCharSetDestroy) X(FcCharSetHasChar) X(FcCharSetMerge) X(FcConfigSubstitute)  \
    X(FcDefaultSubstitute) X(FcFini) X(FcFontMatch) X(FcFontSetDestroy) X(FcFontSort) X(FcInit)         \
    X(FcPatternAddBool) X(FcPatternAddInteger) X(FcPatternAddString) X(FcPatternCreate)                 \
    X(FcPatternDestroy) X(FcPatternGetBool) X(FcPatternGetCharSet) X(FcPatternGetInteger)               \
    X(FcPatternGetString) X(FcStrCmpIgnoreCase)

namespace platform::gdi {

struct DrawingLibraries {
#define SONBRIX_DRAWING_ENTRY(name) decltype(&::name) name;
    SONBRIX_PIXMAN_FUNCTIONS(SONBRIX_DRAWING_ENTRY)
    SONBRIX_FREETYPE_FUNCTIONS(SONBRIX_DRAWING_ENTRY)
    SONBRIX_FONTCONFIG_FUNCTIONS(SONBRIX_DRAWING_ENTRY)
#undef SONBRIX_DRAWING_ENTRY
};

// The libraries' functions, opened at the first call (once a process, never closed). A
// process that cannot open them ends with a message: it cannot keep a window's area.
const DrawingLibraries& drawing_libraries();

}  // namespace platform::gdi
