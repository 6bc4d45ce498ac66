/*
 * Shows one help page in a full-screen window and scrolls it. read_page_file reads a bounded file
 * and parses it. When there is no path, no readable file or no text, it returns a short message
 * page instead. The window procedure reaches the single HelpWindow through the_window. open loads
 * the page and creates the window. lay_out remakes the fonts when the screen scale changes and
 * lays the page out again when the width changes. Painting draws the rules, the visible lines and
 * a scroll thumb, all shifted up by top_.
 */
#include "tools/help_viewer/help_window.h"

#include <algorithm>
#include <cstdint>
#include <string>

#include "native/drawing_kit.h"
#include "platform/dialogs.h"
#include "platform/files.h"
#include "platform/handles.h"
#include "platform/messages.h"
#include "platform/shell_ui.h"

namespace help_viewer {
namespace {

constexpr COLORREF page_colour = RGB(0xFF, 0xFF, 0xFF);
constexpr COLORREF text_colour = RGB(0x22, 0x22, 0x22);
constexpr COLORREF heading_colour = RGB(0x1F, 0x4E, 0x79);
constexpr COLORREF rule_colour = RGB(0xC5, 0xD3, 0xE2);
constexpr COLORREF thumb_colour = RGB(0xA9, 0xB3, 0xBE);
constexpr char16_t default_title[] = u"Help";
constexpr int lines_per_notch = 3;
// The largest path another viewer passes on (WM_COPYDATA), in characters.
constexpr DWORD max_path_characters = 1024;

HelpWindow* the_window = nullptr;

struct FontSpec {
    int pixels;  // character height at scale 1
    bool bold;
};
// One entry per FontKind in the order used to index fonts_ and heights_; sizes are pixels at scale
// 1.
constexpr FontSpec font_specs[] = {{12, false}, {12, true}, {17, true}, {14, true}, {12, true}};

bool is_heading(FontKind font) { return font == FontKind::heading1 || font == FontKind::heading2 || font == FontKind::heading3; }

HelpPage message_page(const std::u16string& text) {
    HelpPage page;
    page.blocks.push_back(Block{BlockKind::heading, 1, 0, {}, {{default_title, false}}});
    page.blocks.push_back(Block{BlockKind::paragraph, 0, 0, {}, {{text, false}}});
    return page;
}

// Reads at most one byte more than a page may have, so a larger file is seen as such.
bool read_bounded(const std::u16string& device_path, std::string& bytes) {
    HANDLE const file = CreateFileW(device_path.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING, 0, nullptr);
    if (file == INVALID_HANDLE_VALUE) return false;
    bytes.clear();
    char buffer[64 * 1024];
    DWORD read = 0;
    bool ok = true;
    // The loop stops once the bytes pass max_page_bytes, and each append stops one byte over the
    // limit. The string therefore holds at most max_page_bytes + 1 bytes, which parse_help_page
    // sees as too long and cuts.
    while (bytes.size() <= max_page_bytes) {
        if (!ReadFile(file, buffer, sizeof buffer, &read, nullptr)) {
            ok = false;
            break;
        }
        if (read == 0) break;
        bytes.append(buffer, std::min<std::size_t>(read, max_page_bytes + 1 - bytes.size()));
    }
    CloseHandle(file);
    return ok;
}

}  // namespace

HelpPage read_page_file(const std::u16string& device_path) {
    std::string bytes;
    if (device_path.empty()) return message_page(u"No help page was given.");
    if (!read_bounded(device_path, bytes)) return message_page(u"The help page cannot be read: " + device_path);
    HelpPage page = parse_help_page(bytes);
    // A page that yields no blocks keeps its title but shows a message in place of its text.
    if (page.blocks.empty()) page.blocks = message_page(u"The help page has no text.").blocks;
    return page;
}

HelpWindow::HelpWindow() {
    // The window procedure finds this object through the_window, so only one HelpWindow receives
    // messages at a time.
    the_window = this;
    measure_dc_ = CreateCompatibleDC(nullptr);
}

HelpWindow::~HelpWindow() {
    if (window_ && IsWindow(window_)) DestroyWindow(window_);
    if (measure_dc_) DeleteDC(measure_dc_);
    for (HFONT const font : fonts_) {
        if (font) DeleteObject(font);
    }
    if (the_window == this) the_window = nullptr;
}

void HelpWindow::make_fonts() {
    for (HFONT& font : fonts_) {
        if (font) DeleteObject(font);
        font = nullptr;
    }
    for (std::size_t index = 0; index < fonts_.size(); ++index) {
        LOGFONTW font{};
        // A negative height asks for the character height rather than the cell height; at scale 2
        // the body font asks for 24 pixels.
        font.lfHeight = -font_specs[index].pixels * scale_;
        font.lfWeight = font_specs[index].bold ? FW_BOLD : FW_NORMAL;
        font.lfQuality = ANTIALIASED_QUALITY;
        std::u16string const face = u"Tahoma";
        std::copy(face.begin(), face.end(), font.lfFaceName);
        fonts_[index] = CreateFontIndirectW(&font);
        TEXTMETRICW metrics{};
        if (fonts_[index] && measure_dc_) {
            SelectObject(measure_dc_, fonts_[index]);
            GetTextMetricsW(measure_dc_, &metrics);
        }
        // A line is as tall as the larger of the measured and the asked height, plus one scaled
        // pixel. For example, a 14-pixel font measured at 17 at scale 1 gives 18.
        heights_[index] = std::max<int>(metrics.tmHeight, font_specs[index].pixels * scale_) + scale_;
    }
}

int HelpWindow::width(FontKind font, std::u16string_view text) {
    HFONT const handle = fonts_[static_cast<std::size_t>(font)];
    if (!handle || !measure_dc_ || text.empty()) return 0;
    SelectObject(measure_dc_, handle);
    SIZE size{};
    GetTextExtentPoint32W(measure_dc_, text.data(), static_cast<int>(text.size()), &size);
    return size.cx;
}

int HelpWindow::line_height(FontKind font) { return heights_[static_cast<std::size_t>(font)]; }

bool HelpWindow::open(const std::u16string& device_path) {
    WNDCLASSW window_class{};
    window_class.lpfnWndProc = &HelpWindow::procedure;
    window_class.lpszClassName = window_class_name;
    // Registration fails when the class already exists, and open then returns false before any
    // page is read.
    if (!RegisterClassW(&window_class)) return false;
    page_ = read_page_file(device_path);
    std::u16string const title = page_.title.empty() ? default_title : page_.title;
    window_ = CreateWindowExW(0, window_class_name, title.c_str(), WS_VISIBLE, CW_USEDEFAULT, CW_USEDEFAULT,
                              CW_USEDEFAULT, CW_USEDEFAULT, nullptr, nullptr, nullptr, nullptr);
    if (!window_) return false;
    // The done button sends IDOK, which WM_COMMAND turns into closing the window.
    SHDoneButton(window_, SHDB_SHOW);
    SetForegroundWindow(window_);
    lay_out();
    return true;
}

void HelpWindow::show_page(HelpPage page) {
    page_ = std::move(page);
    SetWindowTextW(window_, (page_.title.empty() ? default_title : page_.title.c_str()));
    // A width of -1 makes lay_out lay out the new page even when the width is unchanged.
    laid_out_width_ = -1;
    top_ = 0;
    lay_out();
    InvalidateRect(window_, nullptr, FALSE);
}

// The screen's scale is known once the window is on the screen, and changes with its size.
void HelpWindow::lay_out() {
    // Fonts are made on the first call and again whenever the scale changes; either forces a new
    // layout.
    if (int const scale = native::screen_scale(); scale != scale_ || !fonts_[0]) {
        scale_ = scale;
        make_fonts();
        laid_out_width_ = -1;
    }
    RECT client{};
    GetClientRect(window_, &client);
    int const page_width = client.right - client.left;
    // The page is laid out again only when the width changes. scroll_to then holds top_ within the
    // new height.
    if (page_width == laid_out_width_) return;
    laid_out_width_ = page_width;
    layout_ = lay_out_page(page_, page_width, LayoutMetrics{}.scaled(scale_), *this);
    scroll_to(top_);
}

void HelpWindow::place_on_work_area() {
    RECT area{};
    if (!SystemParametersInfoW(SPI_GETWORKAREA, 0, &area, 0)) return;
    RECT now{};
    GetWindowRect(window_, &now);
    // Moves only when the rectangle differs; lay_out still runs, so a changed scale takes effect.
    if (area.left != now.left || area.top != now.top || area.right != now.right || area.bottom != now.bottom) {
        MoveWindow(window_, area.left, area.top, area.right - area.left, area.bottom - area.top, TRUE);
    }
    lay_out();
    InvalidateRect(window_, nullptr, FALSE);
}

int HelpWindow::view_height() const {
    RECT client{};
    GetClientRect(window_, &client);
    return client.bottom - client.top;
}

void HelpWindow::scroll_to(int top) {
    // The top is held between 0 and the height beyond the view: a height of 1000 with a view of
    // 300 allows 0 to 700, and a page shorter than the view stays at 0.
    int const limit = std::max(0, layout_.height - view_height());
    int const clamped = std::clamp(top, 0, limit);
    if (clamped == top_) return;
    top_ = clamped;
    InvalidateRect(window_, nullptr, FALSE);
}

LRESULT HelpWindow::procedure(HWND window, UINT message, WPARAM wparam, LPARAM lparam) {
    HelpWindow* const self = the_window;
    if (!self) return DefWindowProcW(window, message, wparam, lparam);
    // Messages sent during CreateWindowExW arrive before window_ is set, so the first window seen
    // is taken as this one.
    if (!self->window_) self->window_ = window;  // the messages of its creation
    if (window != self->window_) return DefWindowProcW(window, message, wparam, lparam);
    return self->on_message(message, wparam, lparam);
}

LRESULT HelpWindow::on_message(UINT message, WPARAM wparam, LPARAM lparam) {
    // The y coordinate is the high word read as signed, so a drag above the window gives negative
    // values.
    auto const y_of = [](LPARAM value) { return static_cast<int>(static_cast<std::int16_t>((value >> 16) & 0xFFFF)); };
    switch (message) {
    case WM_ERASEBKGND:
        return 1;  // the paint fills the page
    case WM_PAINT:
        paint();
        return 0;
    case WM_SIZE:
        lay_out();
        scroll_to(top_);
        InvalidateRect(window_, nullptr, FALSE);
        return 0;
    case WM_KEYDOWN:
        on_key(wparam);
        return 0;
    case WM_MOUSEWHEEL:
        on_wheel(static_cast<std::int16_t>((wparam >> 16) & 0xFFFF));
        return 0;
    case WM_LBUTTONDOWN:
        // Capture keeps the moves and the release coming to this window when the pointer leaves
        // it.
        SetCapture(window_);
        dragging_ = true;
        drag_start_y_ = y_of(lparam);
        drag_start_top_ = top_;
        return 0;
    case WM_MOUSEMOVE:
        // The page follows the pointer: moving down 50 pixels from a top of 200 gives a top of
        // 150.
        if (dragging_) scroll_to(drag_start_top_ - (y_of(lparam) - drag_start_y_));
        return 0;
    case WM_LBUTTONUP:
        if (dragging_) scroll_to(drag_start_top_ - (y_of(lparam) - drag_start_y_));
        dragging_ = false;
        ReleaseCapture();
        return 0;
    case WM_CAPTURECHANGED:
        dragging_ = false;
        return 0;
    case WM_COMMAND:
        if ((wparam & 0xFFFF) == static_cast<WPARAM>(IDOK)) PostMessageW(window_, WM_CLOSE, 0, 0);
        return 0;
    case WM_SETTINGCHANGE:
        place_on_work_area();
        return 0;
    case WM_COPYDATA:
        on_copy_data(lparam);
        return TRUE;
    case WM_DESTROY:
        PostQuitMessage(0);
        return 0;
    default:
        return DefWindowProcW(window_, message, wparam, lparam);
    }
}

void HelpWindow::on_key(WPARAM key) {
    int const line = line_height(FontKind::body) * 2;
    // A screen step leaves two lines of overlap but is never less than two lines.
    int const screen = std::max(line, view_height() - line);
    switch (key) {
    case VK_UP: scroll_to(top_ - line); break;
    case VK_DOWN: scroll_to(top_ + line); break;
    case VK_PRIOR:
    case VK_LEFT: scroll_to(top_ - screen); break;
    case VK_NEXT:
    case VK_RIGHT: scroll_to(top_ + screen); break;
    case VK_HOME: scroll_to(0); break;
    // The full height lands on the last screen, because scroll_to clamps it.
    case VK_END: scroll_to(layout_.height); break;
    case VK_ESCAPE: PostMessageW(window_, WM_CLOSE, 0, 0); break;
    default: break;
    }
}

// As a list does: three lines a notch, the page moving away from the user's turn; parts of a
// notch add up until they make one.
void HelpWindow::on_wheel(int turn) {
    // A turn in the other direction drops the remainder left from the last one.
    if ((turn < 0) != (wheel_rest_ < 0)) wheel_rest_ = 0;
    wheel_rest_ += turn;
    int const notches = wheel_rest_ / WHEEL_DELTA;
    wheel_rest_ %= WHEEL_DELTA;
    // WHEEL_DELTA is 120, so two half turns of 60 make one notch. With a body line height of 16,
    // one notch forward moves the top back 48 pixels.
    if (notches != 0) scroll_to(top_ - notches * lines_per_notch * line_height(FontKind::body));
}

// Another viewer started for a page passes its path on and ends: this one shows the page.
void HelpWindow::on_copy_data(LPARAM lparam) {
    auto const* data = reinterpret_cast<const COPYDATASTRUCT*>(lparam);
    // The data must be whole UTF-16 characters and no more than max_path_characters of them;
    // anything else is ignored.
    if (!data || !data->lpData || data->cbData % sizeof(char16_t) != 0 ||
        data->cbData > max_path_characters * sizeof(char16_t)) {
        return;
    }
    std::u16string path(data->cbData / sizeof(char16_t), u'\0');
    // The copy is made byte by byte, so the sender's data need not be aligned for char16_t.
    std::copy_n(static_cast<const char*>(data->lpData), data->cbData, reinterpret_cast<char*>(path.data()));
    while (!path.empty() && path.back() == u'\0') path.pop_back();
    show_page(read_page_file(path));
}

void HelpWindow::paint() {
    PAINTSTRUCT paint{};
    HDC const dc = BeginPaint(window_, &paint);
    if (!dc) return;
    RECT client{};
    GetClientRect(window_, &client);
    HBRUSH const background = CreateSolidBrush(page_colour);
    // The whole client area is filled here, which is why WM_ERASEBKGND does nothing.
    FillRect(dc, &client, background);
    DeleteObject(background);
    draw_page(dc, client);
    draw_scroll_bar(dc, client);
    EndPaint(window_, &paint);
}

void HelpWindow::draw_page(HDC dc, const RECT& area) {
    SetBkMode(dc, TRANSPARENT);
    HBRUSH const rule = CreateSolidBrush(rule_colour);
    int const margin = LayoutMetrics{}.scaled(scale_).margin;
    for (int const y : layout_.rules) {
        RECT const line{area.left + margin, y - top_, area.right - margin, y - top_ + std::max(1, scale_)};
        FillRect(dc, &line, rule);
    }
    DeleteObject(rule);
    // partition_point skips the lines whose bottom is above the area, and the loop stops at the
    // first line starting below it, so only lines in view are drawn.
    auto const first = std::partition_point(layout_.lines.begin(), layout_.lines.end(),
                                            [&](const LaidLine& line) { return line.y + line.height - top_ <= area.top; });
    for (auto line = first; line != layout_.lines.end() && line->y - top_ < area.bottom; ++line) {
        for (auto const& piece : line->pieces) {
            SelectObject(dc, fonts_[static_cast<std::size_t>(piece.font)]);
            SetTextColor(dc, is_heading(piece.font) || piece.marker ? heading_colour : text_colour);
            ExtTextOutW(dc, area.left + piece.x, line->y - top_, 0, nullptr, piece.text.c_str(),
                        static_cast<UINT>(piece.text.size()), nullptr);
        }
    }
}

// A thin thumb at the right edge shows which part of a longer page is in view.
void HelpWindow::draw_scroll_bar(HDC dc, const RECT& client) {
    int const view = client.bottom - client.top;
    if (layout_.height <= view || view <= 0) return;
    int const width = 3 * scale_;
    int const inset = scale_;
    int const track = view - 2 * inset;
    // The thumb is the view's share of the track and at least 8 scaled pixels. A view of 300 on a
    // height of 1200 at scale 1 gives a track of 298 and a thumb of 74.
    int const thumb = std::max(8 * scale_, static_cast<int>(static_cast<long long>(track) * view / layout_.height));
    int const travel = track - thumb;
    int const limit = layout_.height - view;
    // The thumb moves in proportion to top_: with a travel of 224, a top_ of 450 out of a limit of
    // 900 puts it 112 pixels down.
    int const offset = limit > 0 ? static_cast<int>(static_cast<long long>(travel) * top_ / limit) : 0;
    RECT const bar{client.right - inset - width, client.top + inset + offset, client.right - inset,
                   client.top + inset + offset + thumb};
    HBRUSH const brush = CreateSolidBrush(thumb_colour);
    FillRect(dc, &bar, brush);
    DeleteObject(brush);
}

}  // namespace help_viewer
