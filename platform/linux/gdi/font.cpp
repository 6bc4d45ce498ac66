#include "platform/linux/gdi/font.h"

#include "platform/linux/gdi/drawing_libraries.h"

#include <fontconfig/fontconfig.h>
#include <ft2build.h>
#include FT_FREETYPE_H

#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstdlib>
#include <optional>
#include <map>
#include <utility>
#include <vector>

#include "platform/linux/gdi/device_context.h"

namespace platform::gdi {
namespace {

// Caps every em size, so a huge logical height cannot ask FreeType for giant glyphs.
constexpr int max_pixel_size = 512;

FT_Library freetype() {
    // The handle is null when initialisation fails. choose_face then refuses every font.
    static FT_Library library = [] {
        FT_Library made = nullptr;
        if (drawing_libraries().FT_Init_FreeType(&made) != 0) return static_cast<FT_Library>(nullptr);
        return made;
    }();
    return library;
}

// Stops at the first NUL and turns any non-ASCII unit into '?', so such a name matches no table
// key. For example, u"Arial" becomes "arial".
std::string lower_ascii(std::u16string_view text) {
    std::string result;
    for (char16_t c : text) {
        if (c == 0) break;
        result.push_back(c < 128 ? static_cast<char>(std::tolower(c)) : '?');
    }
    return result;
}

// The DejaVu family standing in for a face name.
char const* stand_in_family(std::u16string_view face_name) {
    std::string const name = lower_ascii(face_name);
    static std::map<std::string, char const*> const families = {
        {"arial", "DejaVu Sans"},          {"helvetica", "DejaVu Sans"},
        {"verdana", "DejaVu Sans"},        {"segoe ui", "DejaVu Sans"},
        {"ms sans serif", "DejaVu Sans"},  {"sans", "DejaVu Sans"},
        {"dejavu sans", "DejaVu Sans"},    {"courier new", "DejaVu Sans Mono"},
        {"courier", "DejaVu Sans Mono"},   {"lucida console", "DejaVu Sans Mono"},
        {"monospace", "DejaVu Sans Mono"}, {"dejavu sans mono", "DejaVu Sans Mono"},
        {"times new roman", "DejaVu Serif"}, {"times", "DejaVu Serif"},
        {"georgia", "DejaVu Serif"},       {"serif", "DejaVu Serif"},
        {"dejavu serif", "DejaVu Serif"},
    };
    auto const found = families.find(name);
    // Names missing from the table, including any with non-ASCII letters, fall to the condensed
    // sans family.
    return found != families.end() ? found->second : "DejaVu Sans Condensed";
}

std::string style_key(std::string const& family, bool bold, bool italic) {
    // For example, ("X", true, false) gives "X/bold/roman".
    return family + (bold ? "/bold" : "/regular") + (italic ? "/italic" : "/roman");
}

bool has_family(FcPattern* pattern, char const* family) {
    FcChar8* value = nullptr;
    // fontconfig always returns some font. This checks that the match really carries the family
    // asked for, so a substituted family counts as not found.
    for (int i = 0; drawing_libraries().FcPatternGetString(pattern, FC_FAMILY, i, &value) == FcResultMatch; ++i) {
        if (drawing_libraries().FcStrCmpIgnoreCase(value, reinterpret_cast<FcChar8 const*>(family)) == 0) return true;
    }
    return false;
}

// fontconfig keeps memory that only FcFini gives back; it runs at exit.
bool start_fontconfig() {
    static bool const started = [] {
        if (drawing_libraries().FcInit() == FcFalse) return false;
        std::atexit([] { drawing_libraries().FcFini(); });
        return true;
    }();
    return started;
}

bool match_face_file(char const* family, bool bold, bool italic, FaceChoice* choice) {
    if (!start_fontconfig()) return false;
    FcPattern* pattern = drawing_libraries().FcPatternCreate();
    drawing_libraries().FcPatternAddString(pattern, FC_FAMILY, reinterpret_cast<FcChar8 const*>(family));
    drawing_libraries().FcPatternAddInteger(pattern, FC_WEIGHT, bold ? FC_WEIGHT_BOLD : FC_WEIGHT_REGULAR);
    drawing_libraries().FcPatternAddInteger(pattern, FC_SLANT, italic ? FC_SLANT_OBLIQUE : FC_SLANT_ROMAN);
    drawing_libraries().FcPatternAddBool(pattern, FC_SCALABLE, FcTrue);
    drawing_libraries().FcDefaultSubstitute(pattern);
    FcResult result = FcResultNoMatch;
    FcPattern* match = drawing_libraries().FcFontMatch(nullptr, pattern, &result);
    drawing_libraries().FcPatternDestroy(pattern);
    bool found = false;
    FcChar8* file = nullptr;
    if (match != nullptr && has_family(match, family) &&
        drawing_libraries().FcPatternGetString(match, FC_FILE, 0, &file) == FcResultMatch) {
        // The file string belongs to the match, so it is copied into choice before the match is
        // destroyed below.
        choice->file = reinterpret_cast<char const*>(file);
        int index = 0;
        // A missing index leaves 0.
        drawing_libraries().FcPatternGetInteger(match, FC_INDEX, 0, &index);
        choice->index = index;
        found = true;
    }
    if (match != nullptr) drawing_libraries().FcPatternDestroy(match);
    return found;
}

// Rounds 26.6 fixed point up to whole pixels. For example, 600 (9.375 px) becomes 663 >> 6 = 10.
int round_up_26_6(FT_Pos value) { return static_cast<int>((value + 63) >> 6); }

// Matches are kept: a family and style always stand for the same file.
bool find_face_file(char const* family, bool bold, bool italic, FaceChoice* choice) {
    // Failed matches are stored too, as empty optionals, so a missing family is not asked for
    // again.
    static std::map<std::string, std::optional<FaceChoice>> matches;
    std::string const key = style_key(family, bold, italic);
    auto found = matches.find(key);
    if (found == matches.end()) {
        FaceChoice matched;
        std::optional<FaceChoice> result;
        if (match_face_file(family, bold, italic, &matched)) result = matched;
        found = matches.emplace(key, result).first;
    }
    if (!found->second) return false;
    *choice = *found->second;
    return true;
}

// The em size for a logical height: negative = the em itself, positive = the cell.
int pixel_size_for(LONG logical_height, FaceChoice const& choice) {
    // The height is widened before negation so LONG_MIN cannot overflow. For example, -1000 gives
    // 512.
    if (logical_height < 0) return static_cast<int>(std::min<long long>(-static_cast<long long>(logical_height), max_pixel_size));
    if (logical_height == 0) return 12 * screen_metrics().dots_per_inch / 96;
    FT_Face face = nullptr;
    // A face that cannot be opened gives 0, which choose_face treats as failure.
    if (drawing_libraries().FT_New_Face(freetype(), choice.file.c_str(), choice.index, &face) != 0) return 0;
    long const cell = face->ascender - face->descender;
    // This is a first guess from the design units. For example, a height of 20 with 2048 units per
    // em and a cell of 2384 units gives 17. The loop below then shrinks it while the rounded
    // ascent and descent exceed 20.
    int size = cell > 0 ? static_cast<int>(std::lround(static_cast<double>(logical_height) * face->units_per_EM / cell))
                        : static_cast<int>(logical_height);
    size = std::clamp(size, 1, max_pixel_size);
    // The largest size whose rounded cell fits the height asked for.
    while (size > 1 && drawing_libraries().FT_Set_Pixel_Sizes(face, 0, static_cast<FT_UInt>(size)) == 0 &&
           round_up_26_6(face->size->metrics.ascender) + round_up_26_6(-face->size->metrics.descender) > logical_height) {
        --size;
    }
    drawing_libraries().FT_Done_Face(face);
    return size;
}

std::map<std::pair<std::string, int>, std::shared_ptr<Face>>& face_cache() {
    // Allocated and never deleted, so the map is not destroyed at exit and its faces are never
    // closed.
    static auto* cache = new std::map<std::pair<std::string, int>, std::shared_ptr<Face>>;
    return *cache;
}

// One face file that may lend glyphs, with the characters it has.
struct Lender {
    std::string file;
    int index = 0;
    // A copy of our own, kept for the program's life: a reference into fontconfig's cache
    // would keep that cache from being released at exit.
    FcCharSet* characters = nullptr;
};

// The scalable faces in fontconfig's order of preference for a family and style, those that
// add no characters to the ones before them left out.
std::vector<Lender> sorted_lenders(std::string const& family, bool bold, bool italic) {
    std::vector<Lender> lenders;
    if (!start_fontconfig()) return lenders;
    FcPattern* pattern = drawing_libraries().FcPatternCreate();
    drawing_libraries().FcPatternAddString(pattern, FC_FAMILY, reinterpret_cast<FcChar8 const*>(family.c_str()));
    drawing_libraries().FcPatternAddInteger(pattern, FC_WEIGHT, bold ? FC_WEIGHT_BOLD : FC_WEIGHT_REGULAR);
    drawing_libraries().FcPatternAddInteger(pattern, FC_SLANT, italic ? FC_SLANT_OBLIQUE : FC_SLANT_ROMAN);
    drawing_libraries().FcPatternAddBool(pattern, FC_SCALABLE, FcTrue);
    // Applies the configuration's substitutions before sorting. match_face_file skips this step.
    drawing_libraries().FcConfigSubstitute(nullptr, pattern, FcMatchPattern);
    drawing_libraries().FcDefaultSubstitute(pattern);
    FcResult result = FcResultNoMatch;
    FcFontSet* sorted = drawing_libraries().FcFontSort(nullptr, pattern, FcTrue, nullptr, &result);
    drawing_libraries().FcPatternDestroy(pattern);
    if (sorted == nullptr) return lenders;
    for (int i = 0; i < sorted->nfont; ++i) {
        FcPattern* font = sorted->fonts[i];
        FcChar8* file = nullptr;
        FcCharSet* characters = nullptr;
        FcBool scalable = FcFalse;
        if (drawing_libraries().FcPatternGetString(font, FC_FILE, 0, &file) != FcResultMatch ||
            drawing_libraries().FcPatternGetCharSet(font, FC_CHARSET, 0, &characters) != FcResultMatch ||
            drawing_libraries().FcPatternGetBool(font, FC_SCALABLE, 0, &scalable) != FcResultMatch || scalable == FcFalse) {
            continue;
        }
        // Each lender gets its own character set, created empty and filled by the merge below. A
        // face whose copy fails is skipped.
        Lender lender{reinterpret_cast<char const*>(file), 0, drawing_libraries().FcCharSetCreate()};
        if (lender.characters == nullptr) continue;
        if (drawing_libraries().FcCharSetMerge(lender.characters, characters, nullptr) == FcFalse) {
            drawing_libraries().FcCharSetDestroy(lender.characters);
            continue;
        }
        // A missing index leaves the 0 set above.
        drawing_libraries().FcPatternGetInteger(font, FC_INDEX, 0, &lender.index);
        lenders.push_back(std::move(lender));
    }
    drawing_libraries().FcFontSetDestroy(sorted);
    return lenders;
}

// The lenders sorted so far, by family and style. The copies of the character sets are given
// back at exit before fontconfig ends (registered after it, so run before it): leak checkers
// cannot follow the offsets that a set keeps its parts by.
std::map<std::string, std::vector<Lender>>& lenders_by_style() {
    static auto* sorted = [] {
        auto* made = new std::map<std::string, std::vector<Lender>>;
        if (start_fontconfig()) {
            std::atexit([] {
                // The lambda reaches the same map through lenders_by_style, which is already
                // initialised when it runs.
                for (auto& [key, lenders] : lenders_by_style()) {
                    for (Lender& lender : lenders) drawing_libraries().FcCharSetDestroy(lender.characters);
                    lenders.clear();
                }
            });
        }
        return made;
    }();
    return *sorted;
}

// Sorted once per family and style.
std::vector<Lender> const& lenders_for(FaceChoice const& choice) {
    auto& sorted = lenders_by_style();
    std::string const key = style_key(choice.family, choice.bold, choice.italic);
    auto found = sorted.find(key);
    // An empty result is stored too, so a failed sort is not repeated.
    if (found == sorted.end()) found = sorted.emplace(key, sorted_lenders(choice.family, choice.bold, choice.italic)).first;
    return found->second;
}

}  // namespace

// Owns the FT_Face and closes it when its Face is destroyed, including when open fails after
// loading.
struct Face::Native {
    FT_Face face = nullptr;
    ~Native() {
        if (face != nullptr) drawing_libraries().FT_Done_Face(face);
    }
};

// Light hinting snaps glyphs to the pixel grid only vertically. Below 20 pixels that blurs
// two dots a pixel or two apart into one grey bar ("Ü" reads "Ū"), so the sizes of a
// 96-dpi screen take the autohinter's full hinting, which snaps across too. From 20 pixels
// (the same texts on a 192-dpi screen) light hinting keeps the dots apart as well, and
// keeps the glyphs' own shapes and widths.
int glyph_load_flags(int pixel_size) {
    constexpr int smallest_lightly_hinted = 20;
    int const hinting = pixel_size < smallest_lightly_hinted ? FT_LOAD_TARGET_NORMAL | FT_LOAD_FORCE_AUTOHINT
                                                              : FT_LOAD_TARGET_LIGHT;
    return FT_LOAD_RENDER | FT_LOAD_NO_BITMAP | hinting;
}

bool choose_face(LOGFONTW const& description, FaceChoice* choice) {
    if (freetype() == nullptr) return false;
    std::u16string_view const name(description.lfFaceName,
                                   std::find(description.lfFaceName, description.lfFaceName + LF_FACESIZE, u'\0') -
                                       description.lfFaceName);
    // Weights of 600 and up count as bold.
    bool const bold = description.lfWeight >= 600;
    bool const italic = description.lfItalic != 0;
    char const* family = stand_in_family(name);
    if (!find_face_file(family, bold, italic, choice)) {
        family = "DejaVu Sans";
        if (!find_face_file(family, bold, italic, choice)) return false;
    }
    choice->family = family;
    choice->bold = bold;
    choice->italic = italic;
    // A size of 0, from a file that cannot be opened, makes choose_face fail.
    choice->pixel_size = pixel_size_for(description.lfHeight, *choice);
    return choice->pixel_size > 0;
}

std::shared_ptr<Face> Face::open(FaceChoice const& choice) {
    // The same file may stand for one family and lend glyphs to another: each keeps its order.
    auto const key = std::make_pair(
        choice.file + "#" + std::to_string(choice.index) + "#" + style_key(choice.family, choice.bold, choice.italic),
        choice.pixel_size);
    auto& cache = face_cache();
    auto const cached = cache.find(key);
    if (cached != cache.end()) return cached->second;
    std::shared_ptr<Face> face(new Face);
    face->native_ = std::make_unique<Native>();
    face->choice_ = choice;
    FT_Face& native = face->native_->face;
    if (drawing_libraries().FT_New_Face(freetype(), choice.file.c_str(), choice.index, &native) != 0 ||
        drawing_libraries().FT_Set_Pixel_Sizes(native, 0, static_cast<FT_UInt>(choice.pixel_size)) != 0) {
        // native_ already owns a face that opened but could not be sized, and closes it.
        return nullptr;
    }
    face->ascent_ = round_up_26_6(native->size->metrics.ascender);
    face->descent_ = round_up_26_6(-native->size->metrics.descender);
    // underline_position is in font units and negative below the baseline. FT_MulFix scales it to
    // 26.6 pixels and the shift truncates, so the negation gives a downward offset of at least 1.
    face->underline_offset_ =
        std::max(1, static_cast<int>(-drawing_libraries().FT_MulFix(native->underline_position, native->size->metrics.y_scale) >> 6));
    face->line_thickness_ =
        std::max(1, static_cast<int>(drawing_libraries().FT_MulFix(native->underline_thickness, native->size->metrics.y_scale) >> 6));
    cache.emplace(key, face);
    return face;
}

Face::~Face() = default;

Glyph const& Face::glyph(char32_t character) {
    auto const cached = glyphs_.find(character);
    if (cached != glyphs_.end()) return cached->second;
    Glyph glyph;
    // A glyph index of 0 means the face has no glyph for the character.
    bool const own = drawing_libraries().FT_Get_Char_Index(native_->face, character) != 0;
    std::shared_ptr<Face> const lender = own ? nullptr : fallback_for(character);
    // The lender renders its own glyph: it never looks further, so no chain of lenders loops.
    if (lender == nullptr || !lender->render(character, &glyph)) render(character, &glyph);
    // std::map nodes stay put on insertion, so the returned reference survives later glyphs.
    return glyphs_.emplace(character, std::move(glyph)).first->second;
}

std::shared_ptr<Face> Face::fallback_for(char32_t character) {
    // Control characters are never drawn from another face; a face without a family lends
    // glyphs and borrows none.
    if (character < 0x20 || choice_.family.empty()) return nullptr;
    for (Lender const& lender : lenders_for(choice_)) {
        if (drawing_libraries().FcCharSetHasChar(lender.characters, character) == FcFalse) continue;
        // The face's own file is skipped, since it has already been found to lack the character.
        if (lender.file == choice_.file && lender.index == choice_.index) continue;
        // lent keeps an empty family, so the face opened for it never borrows in turn.
        FaceChoice lent;
        lent.file = lender.file;
        lent.index = lender.index;
        lent.pixel_size = choice_.pixel_size;
        std::shared_ptr<Face> face = open(lent);
        // Its glyph index is checked again because the file's character set alone does not settle
        // whether FreeType maps the character.
        if (face != nullptr && drawing_libraries().FT_Get_Char_Index(face->native_->face, character) != 0) return face;
    }
    return nullptr;
}

bool Face::render(char32_t character, Glyph* rendered) {
    Glyph& glyph = *rendered;
    FT_Face face = native_->face;
    if (drawing_libraries().FT_Load_Char(face, character, glyph_load_flags(choice_.pixel_size)) != 0) return false;
    FT_GlyphSlot slot = face->glyph;
    // Rounds the 26.6 advance to the nearest pixel. For example, 455 (7.11 px) becomes 487 >> 6 =
    // 7.
    glyph.advance = static_cast<int>((slot->advance.x + 32) >> 6);
    FT_Bitmap const& bitmap = slot->bitmap;
    // A glyph rendered in any other mode keeps its advance with empty coverage.
    if (bitmap.pixel_mode != FT_PIXEL_MODE_GRAY) return true;
    glyph.left = slot->bitmap_left;
    glyph.top = slot->bitmap_top;
    glyph.width = static_cast<int>(bitmap.width);
    glyph.height = static_cast<int>(bitmap.rows);
    glyph.coverage.resize(static_cast<std::size_t>(glyph.width) * glyph.height);
    for (int row = 0; row < glyph.height; ++row) {
        // The pitch may exceed the width, so rows are copied one by one into a packed buffer.
        std::copy_n(bitmap.buffer + static_cast<std::ptrdiff_t>(row) * bitmap.pitch, glyph.width,
                    glyph.coverage.begin() + static_cast<std::ptrdiff_t>(row) * glyph.width);
    }
    return true;
}

Font::Font(LOGFONTW const& description, std::shared_ptr<Face> face)
    : Object(Kind::font), description_(description), face_(std::move(face)) {}

Font* Font::create(LOGFONTW const& description) {
    FaceChoice choice;
    // Returns nullptr when no face is chosen or it cannot be opened. The stock fonts are then null
    // too.
    if (!choose_face(description, &choice)) return nullptr;
    std::shared_ptr<Face> face = Face::open(choice);
    if (!face) return nullptr;
    return new Font(description, std::move(face));
}

std::u32string decode_utf16(std::u16string_view text) {
    std::u32string result;
    result.reserve(text.size());
    for (std::size_t i = 0; i < text.size(); ++i) {
        char16_t const unit = text[i];
        // A high surrogate followed by a low one makes one code point. For example, D83D DE00
        // gives 0x10000 + (0x3D << 10) + 0x200 = 0x1F600.
        if (unit >= 0xD800 && unit < 0xDC00 && i + 1 < text.size() && text[i + 1] >= 0xDC00 && text[i + 1] < 0xE000) {
            result.push_back(0x10000 + ((static_cast<char32_t>(unit) - 0xD800) << 10) + (text[i + 1] - 0xDC00));
            ++i;
        } else if (unit >= 0xD800 && unit < 0xE000) {
            // A surrogate without its partner becomes U+FFFD.
            result.push_back(0xFFFD);
        } else {
            result.push_back(unit);
        }
    }
    return result;
}

}  // namespace platform::gdi
