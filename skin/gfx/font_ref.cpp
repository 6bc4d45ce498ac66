/*
 * Builds platform fonts from skin descriptions and hands them out through counted references into
 * the shared font cache. A FontRef is a cache user for its whole life and holds one entry
 * position. That position is empty until set_description parses text and takes the entry for its
 * normalised spelling and scale; copies share the entry and add a use. Drawing selects the entry's
 * font into the canvas context and restores every setting it changed. The ellipsis variants first
 * cut the text using widths measured on one memory context.
 */
#include "skin/gfx/font_ref.h"

#include <algorithm>

#include "foundation/log.h"
#include "skin/gfx/text_fit.h"

namespace skinner {

namespace {

UINT alignment_flags(int horizontal, int vertical) {
    UINT flags = DT_SINGLELINE | DT_NOPREFIX;
    // Alignment codes other than 1 and 2 fall back to left and top.
    flags |= horizontal == 1 ? DT_CENTER : horizontal == 2 ? DT_RIGHT : DT_LEFT;
    flags |= vertical == 1 ? DT_VCENTER : vertical == 2 ? DT_BOTTOM : DT_TOP;
    return flags;
}

// The width of texts in a font, measured on a screen context.
class TextMeasure {
public:
    explicit TextMeasure(HFONT font) : dc_(CreateCompatibleDC(nullptr)), previous_(SelectObject(dc_, font)) {}
    ~TextMeasure() {
        SelectObject(dc_, previous_);
        DeleteDC(dc_);
    }
    TextMeasure(const TextMeasure&) = delete;
    TextMeasure& operator=(const TextMeasure&) = delete;

    SIZE measure(const std::u16string& text) const {
        RECT rect{0, 0, 1, 1};
        int height = DrawTextW(dc_, text.c_str(), int(text.size()), &rect, DT_CALCRECT | DT_NOPREFIX | DT_VCENTER);
        // DT_CALCRECT makes DrawTextW size the rectangle to the text instead of drawing. An empty
        // text is reported as width 0 whatever the rectangle holds.
        return {text.empty() ? 0 : rect.right, height};
    }

private:
    HDC dc_;
    HGDIOBJ previous_;
};

}  // namespace

FontRep::FontRep(const FontDescription& description, int scale)
    : description_(description), scale_(scale), logical_height_(description.logical_height(scale)) {
    os::get_log() << u"Creating font: {" << description.normalised() << u"}\n";
    os::get_log() << u"height=" << description.size << u" name.scale=" << scale << u"}\n";
    HDC screen = CreateCompatibleDC(nullptr);
    // The screen's vertical dots per inch is only logged; the height itself uses the fixed 96 of
    // FontDescription::logical_height.
    os::get_log() << u"dpiy=" << GetDeviceCaps(screen, LOGPIXELSY) << u" log_font.lfHeight=" << logical_height_ << u"}\n";
    DeleteDC(screen);
    LOGFONTW font{};
    font.lfHeight = logical_height_;
    font.lfWeight = get_weight();
    font.lfItalic = description.italic;
    font.lfUnderline = description.underline;
    // The zero-initialised LOGFONTW keeps a terminating zero because at most LF_FACESIZE - 1
    // characters are copied.
    std::copy_n(description.face.begin(), std::min<std::size_t>(description.face.size(), LF_FACESIZE - 1),
                font.lfFaceName);
    handle_ = CreateFontIndirectW(&font);
    if (handle_ == nullptr) os::get_log() << u"ERROR: FontRep::FontRep() Failed to create font\n";
}

FontRep::~FontRep() {
    if (handle_ != nullptr) DeleteObject(handle_);
}

FontRef::FontRef(int scale) : scale_(scale) {
    FontCache::add_user();
    entry_ = FontCache::end();
}

FontRef::FontRef(const FontRef& other) : scale_(other.scale_) {
    FontCache::add_user();
    entry_ = other.entry_;
    FontCache::add_use(entry_);
}

FontRef& FontRef::operator=(const FontRef& other) {
    // Assigning a reference that is already on the same entry changes no counts. Otherwise the
    // other entry gains a use before this one's is released.
    if (entry_ != other.entry_) {
        FontCache::add_use(other.entry_);
        release();
        entry_ = other.entry_;
    }
    scale_ = other.scale_;
    return *this;
}

FontRef::~FontRef() {
    release();
    FontCache::drop_user();
}

bool FontRef::set_description(const std::u16string& text) {
    auto description = FontDescription::parse(text);
    if (!description) return false;
    // Spellings that normalise alike share one entry: "14 2 0 0  Tahoma " and "14 1 0 0 Tahoma"
    // both key as "14 1 0 0 Tahoma" at this scale. The new entry is taken before the old one is
    // released.
    auto taken = FontCache::take({description->normalised(), scale_},
                                 [&] { return std::make_unique<FontRep>(*description, scale_); });
    release();
    entry_ = taken;
    return true;
}

void FontRef::release() {
    FontCache::release(entry_);
    entry_ = FontCache::end();
}

const FontRep* FontRef::get_font() const { return is_empty() ? nullptr : entry_->second.object.get(); }

}  // namespace skinner

namespace skinner {

SIZE FontRef::measure_text(const std::u16string& text) const {
    if (get_handle() == nullptr) return {0, 0};
    return TextMeasure(get_handle()).measure(text);
}

void FontRef::draw_text(Canvas& canvas, COLORREF colour, const std::u16string& text, POINT position, POINT size,
                        int horizontal, int vertical) const {
    HFONT font = get_handle();
    if (font == nullptr) return;
    HDC dc = canvas.get_dc();
    // Font, text colour and background mode are restored in reverse order, so the canvas's context
    // is left as it was found.
    HGDIOBJ previous_font = SelectObject(dc, font);
    COLORREF previous_colour = SetTextColor(dc, colour);
    int previous_mode = SetBkMode(dc, TRANSPARENT);
    RECT box{position.x, position.y, position.x + size.x, position.y + size.y};
    DrawTextW(dc, text.c_str(), int(text.size()), &box, alignment_flags(horizontal, vertical));
    SetBkMode(dc, previous_mode);
    SetTextColor(dc, previous_colour);
    SelectObject(dc, previous_font);
}

void FontRef::draw_text_ellipsis(Canvas& canvas, COLORREF colour, const std::u16string& text, POINT position,
                                 POINT size, int horizontal, int vertical) const {
    if (get_handle() == nullptr) return;
    // One measuring context serves every width the fitting asks for, instead of one context per
    // measurement.
    TextMeasure measure(get_handle());
    auto width = [&](const std::u16string& part) { return int(measure.measure(part).cx); };
    draw_text(canvas, colour, fit_with_ellipsis(text, size.x, width), position, size, horizontal, vertical);
}

void FontRef::draw_text_left_ellipsis(Canvas& canvas, COLORREF colour, const std::u16string& text, POINT position,
                                      POINT size, int horizontal, int vertical) const {
    if (get_handle() == nullptr) return;
    TextMeasure measure(get_handle());
    auto width = [&](const std::u16string& part) { return int(measure.measure(part).cx); };
    draw_text(canvas, colour, fit_with_left_ellipsis(text, size.x, width), position, size, horizontal, vertical);
}

}  // namespace skinner
