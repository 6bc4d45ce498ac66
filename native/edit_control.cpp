/*
 * Implements the one-line text field as an Edit object per window, made on WM_NCCREATE and kept in
 * the window's first extra word, then freed on WM_NCDESTROY. The text itself lives as the window
 * text; Edit holds only the selection ends, the sideways scroll, the font and the input mode.
 * Every edit goes through replace_selection and store, which writes the text with DefWindowProcW
 * and sends EN_CHANGE to the parent. Painting recomputes the scroll, and taps map x positions back
 * to character indices using that scroll. register_edit_class must run before any window of the
 * class is made.
 */
#include "native/edit_control.h"

#include <algorithm>
#include <string>

#include "native/drawing_kit.h"
#include "native/private_messages.h"
#include "platform/gdi.h"
#include "platform/system_colours.h"

namespace native {
namespace {

constexpr int font_height = 12;
// Padding and the font height are 96-dpi pixels, multiplied by scale_ wherever they are used.
constexpr int padding = 2;
COLORREF text_colour() { return GetSysColor(COLOR_WINDOWTEXT); }
constexpr int vk_back = 0x08;
constexpr int vk_delete = 0x2E;

class Edit {
public:
    // The font is made once at the scale current when the window is created; WM_SETFONT later
    // leaves it unchanged.
    explicit Edit(HWND window) : window_(window), scale_(screen_scale()), font_(control_font(font_height, scale_, false)) {}
    ~Edit() {
        if (font_) DeleteObject(font_);
    }
    Edit(const Edit&) = delete;
    Edit& operator=(const Edit&) = delete;

    LRESULT on_message(UINT message, WPARAM wparam, LPARAM lparam);

private:
    std::u16string contents() const {
        // One extra unit leaves room for the terminator, and the resize trims to the count
        // actually copied.
        std::u16string value(static_cast<std::size_t>(GetWindowTextLengthW(window_)) + 1, u'\0');
        value.resize(static_cast<std::size_t>(GetWindowTextW(window_, value.data(), static_cast<int>(value.size()))));
        return value;
    }
    int length() const { return GetWindowTextLengthW(window_); }
    // The anchor may sit after the caret when a selection was extended leftwards, so start and end
    // order them.
    int start() const { return std::min(anchor_, caret_); }
    int end() const { return std::max(anchor_, caret_); }
    // The flag is read from the style each time, so both EM_SETREADONLY and a direct style change
    // take effect.
    bool readonly() const { return (GetWindowLongW(window_, GWL_STYLE) & ES_READONLY) != 0; }

    void set_selection(long anchor, long caret);
    void replace_selection(const std::u16string& typed);
    void store(const std::u16string& value);
    void on_key(int key);
    void on_tap(POINT point);
    int index_at(int x) const;
    int width_of(HDC dc, const std::u16string& part) const;
    void paint();

    HWND window_;
    int scale_;
    HFONT font_;
    // anchor_ is the fixed end of the selection and caret_ the moving end; they are equal when
    // nothing is selected.
    int anchor_ = 0;
    int caret_ = 0;
    // scroll_ is how many pixels of the text are hidden to the left of the field.
    int scroll_ = 0;
    WPARAM input_mode_ = 0;
};

void Edit::set_selection(long anchor, long caret) {
    int const size = length();
    // A negative anchor collapses the selection onto the caret and leaves the caret where it is.
    if (anchor < 0) {
        anchor_ = caret_;
    } else {
        anchor_ = static_cast<int>(std::min<long>(anchor, size));
        // Any negative caret means the end of the text, so EM_SETSEL(0, -1) on "hello" selects 0
        // to 5.
        caret_ = caret < 0 ? size : static_cast<int>(std::min<long>(caret, size));
    }
    InvalidateRect(window_, nullptr, FALSE);
}

void Edit::store(const std::u16string& value) {
    // DefWindowProcW is called directly so the WM_SETTEXT case in on_message, which resets the
    // selection and calls store again, is not re-entered.
    DefWindowProcW(window_, WM_SETTEXT, 0, reinterpret_cast<LPARAM>(value.c_str()));
    InvalidateRect(window_, nullptr, FALSE);
    auto const id = static_cast<WORD>(GetWindowLongW(window_, GWL_ID));
    HWND const parent = GetParent(window_);
    // EN_CHANGE is sent on every store, even when the text is unchanged.
    if (parent) SendMessageW(parent, WM_COMMAND, (static_cast<WPARAM>(EN_CHANGE) << 16) | id, reinterpret_cast<LPARAM>(window_));
}

void Edit::replace_selection(const std::u16string& typed) {
    std::u16string value = contents();
    // Both ends are clamped to the text length, since the stored selection may be longer than the
    // current text.
    auto const from = static_cast<std::size_t>(std::min(start(), static_cast<int>(value.size())));
    auto const to = static_cast<std::size_t>(std::min(end(), static_cast<int>(value.size())));
    value.replace(from, to - from, typed);
    // The caret lands after the inserted text: "abcd" with 1..3 selected and "X" typed gives "aXd"
    // with the caret at 2.
    anchor_ = caret_ = static_cast<int>(from + typed.size());
    store(value);
}

void Edit::on_key(int key) {
    // GetKeyState sets the sign bit while the key is down.
    bool const shift = GetKeyState(VK_SHIFT) < 0;
    int const size = length();
    auto move = [&](int target) {
        caret_ = std::clamp(target, 0, size);
        if (!shift) anchor_ = caret_;
        InvalidateRect(window_, nullptr, FALSE);
    };
    switch (key) {
    case vk_back:
    case vk_delete:
        if (readonly()) return;
        if (anchor_ == caret_) {
            // With nothing selected, one character beside the caret is selected and then deleted:
            // Backspace at caret 3 sets the anchor to 2, and removing 2..3 leaves the caret at 2.
            // At the start (Backspace) or end (Delete) the key does nothing.
            if (key == vk_back && caret_ > 0) anchor_ = caret_ - 1;
            else if (key == vk_delete && caret_ < size) anchor_ = caret_ + 1;
            else return;
        }
        replace_selection(u"");
        return;
    case VK_LEFT: move(caret_ - 1); return;
    case VK_RIGHT: move(caret_ + 1); return;
    case VK_HOME: move(0); return;
    case VK_END: move(size); return;
    default: return;
    }
}

int Edit::width_of(HDC dc, const std::u16string& part) const {
    if (part.empty()) return 0;
    SIZE size{};
    GetTextExtentPoint32W(dc, part.c_str(), static_cast<int>(part.size()), &size);
    return size.cx;
}

int Edit::index_at(int x) const {
    HDC const dc = GetDC(window_);
    HGDIOBJ const old = SelectObject(dc, font_);
    std::u16string const value = contents();
    // The tap is turned into a text offset: less the left inset, plus the pixels scrolled away.
    int const wanted = x - padding * scale_ + scroll_;
    int index = 0;
    int previous = 0;
    for (; index < static_cast<int>(value.size()); ++index) {
        // Each prefix is measured in full, and the loop stops at the first character whose
        // midpoint lies right of the tap. With prefix widths 6, 12, 18 and wanted 8, the midpoints
        // are 3, then 9, so the result is 1. A tap past the last midpoint gives the text length.
        int const edge = width_of(dc, value.substr(0, static_cast<std::size_t>(index) + 1));
        if (wanted < (previous + edge) / 2) break;
        previous = edge;
    }
    SelectObject(dc, old);
    ReleaseDC(window_, dc);
    return index;
}

void Edit::on_tap(POINT point) {
    // Taking the focus first makes WM_SETFOCUS repaint, so the caret appears.
    if (GetFocus() != window_) SetFocus(window_);
    // A tap always collapses the selection; a double tap takes the same path.
    anchor_ = caret_ = index_at(point.x);
    InvalidateRect(window_, nullptr, FALSE);
}

void Edit::paint() {
    PAINTSTRUCT paint_info;
    HDC const dc = BeginPaint(window_, &paint_info);
    if (!dc) return;
    RECT client{};
    GetClientRect(window_, &client);
    // A read-only field is painted with the button face colour and an editable one with the window
    // colour.
    fill(dc, client, GetSysColor(readonly() ? COLOR_BTNFACE : COLOR_WINDOW));
    auto const style = static_cast<DWORD>(GetWindowLongW(window_, GWL_STYLE));
    if (style & WS_BORDER) frame(dc, client, GetSysColor(COLOR_WINDOWFRAME), scale_);
    HGDIOBJ const old_font = SelectObject(dc, font_);
    SetBkMode(dc, TRANSPARENT);
    std::u16string const value = contents();
    int const inset = padding * scale_;
    // room is the inner width less both insets and the caret's own width, so a caret at the far
    // right still shows.
    int const room = std::max(0, static_cast<int>(client.right - client.left) - 2 * inset - scale_);
    int const caret_x = width_of(dc, value.substr(0, static_cast<std::size_t>(std::min<int>(caret_, static_cast<int>(value.size())))));
    // Sideways scrolling keeps the caret inside the field.
    if (caret_x - scroll_ > room) scroll_ = caret_x - room;
    // With room 100, caret_x 130 and scroll 0, the scroll becomes 30 and the caret is drawn at
    // box.left + 100; moving the caret back to x 10 then sets the scroll to 10.
    if (caret_x < scroll_) scroll_ = caret_x;
    RECT const box{client.left + inset, client.top + scale_, client.right - inset, client.bottom - scale_};
    // Clipping keeps text that is scrolled left or runs past the right edge out of the padding and
    // border.
    IntersectClipRect(dc, box.left, box.top, box.right, box.bottom);
    int const left = box.left - scroll_;
    auto const part = [&](int from, int to) {
        return value.substr(static_cast<std::size_t>(from), static_cast<std::size_t>(to - from));
    };
    int const from = std::min(start(), static_cast<int>(value.size()));
    int const to = std::min(end(), static_cast<int>(value.size()));
    int const selection_left = left + width_of(dc, part(0, from));
    int const selection_right = left + width_of(dc, part(0, to));
    // The whole text is drawn first. The selection is then filled over it in the highlight colour
    // and its part drawn again in the highlighted text colour.
    text(dc, value, {left, box.top, left + width_of(dc, value) + 1, box.bottom}, DT_LEFT | DT_VCENTER | DT_SINGLELINE | DT_NOPREFIX, text_colour());
    if (to > from) {
        RECT const marked{selection_left, box.top, selection_right, box.bottom};
        fill(dc, marked, GetSysColor(COLOR_HIGHLIGHT));
        text(dc, part(from, to), marked, DT_LEFT | DT_VCENTER | DT_SINGLELINE | DT_NOPREFIX, GetSysColor(COLOR_HIGHLIGHTTEXT));
    }
    // The caret is a bar scale_ pixels wide, drawn only while the field has the focus.
    if (GetFocus() == window_) fill(dc, {left + caret_x, box.top, left + caret_x + scale_, box.bottom}, text_colour());
    SelectObject(dc, old_font);
    EndPaint(window_, &paint_info);
}

LRESULT Edit::on_message(UINT message, WPARAM wparam, LPARAM lparam) {
    switch (message) {
    case WM_PAINT: paint(); return 0;
    // Painting fills the whole client area, so erasing is skipped to avoid flicker.
    case WM_ERASEBKGND: return 1;
    case WM_SETTEXT: {
        auto const* const given = reinterpret_cast<LPCWSTR>(lparam);
        // A null text pointer stores an empty text.
        std::u16string const value = given ? std::u16string(given) : std::u16string();
        anchor_ = caret_ = 0;
        scroll_ = 0;
        store(value);
        return TRUE;
    }
    case WM_CHAR:
        // Control characters (Backspace among them) come as keys.
        if (wparam >= 0x20 && !readonly()) replace_selection(std::u16string(1, static_cast<char16_t>(wparam)));
        return 0;
    case WM_KEYDOWN: on_key(static_cast<int>(wparam)); return 0;
    case WM_LBUTTONDOWN:
    case WM_LBUTTONDBLCLK: on_tap(stylus_point(lparam)); return 0;
    case WM_SETFOCUS:
    case WM_KILLFOCUS:
    // Focus changes and enabling repaint the field, because the caret is drawn only while focused.
    case WM_ENABLE: InvalidateRect(window_, nullptr, FALSE); return 0;
    case EM_GETSEL:
        // From another process the arguments are its numbers, not places here: the answer
        // is the result alone.
        if (!platform::message_from_other_process()) {
            // The selection ends are written to the DWORDs at wParam and lParam when those
            // pointers are given.
            if (wparam) *reinterpret_cast<DWORD*>(wparam) = static_cast<DWORD>(start());
            if (lparam) *reinterpret_cast<DWORD*>(lparam) = static_cast<DWORD>(end());
        }
        // The result packs start into the low word and end into the high word.
        return static_cast<LRESULT>((static_cast<DWORD>(end()) << 16) | static_cast<DWORD>(start() & 0xFFFF));
    // wParam goes through LONG_PTR so a start of -1 stays negative.
    case EM_SETSEL: set_selection(static_cast<long>(static_cast<LONG_PTR>(wparam)), static_cast<long>(lparam)); return 0;
    case EM_SETREADONLY: {
        auto const style = static_cast<DWORD>(GetWindowLongW(window_, GWL_STYLE));
        SetWindowLongW(window_, GWL_STYLE, static_cast<LONG_PTR>(wparam ? (style | ES_READONLY) : (style & ~ES_READONLY)));
        InvalidateRect(window_, nullptr, FALSE);
        return TRUE;
    }
    case EM_GETINPUTMODE: return static_cast<LRESULT>(input_mode_);
    // The mode is taken from lParam, kept, and read back as is.
    case EM_SETINPUTMODE: input_mode_ = static_cast<WPARAM>(lparam); return 0;
    case WM_SETFONT: return 0;
    case WM_GETFONT: return reinterpret_cast<LRESULT>(font_);
    default: return DefWindowProcW(window_, message, wparam, lparam);
    }
}

}  // namespace

LRESULT edit_procedure(HWND window, UINT message, WPARAM wparam, LPARAM lparam) {
    if (message == WM_NCCREATE) {
        // Edit takes the window handle; its pointer is kept in extra word 0, which state_of reads
        // back.
        SetWindowLongW(window, 0, reinterpret_cast<LONG_PTR>(new Edit(window)));
        return DefWindowProcW(window, message, wparam, lparam);
    }
    auto* const edit = state_of<Edit>(window);
    if (message == WM_NCDESTROY) {
        // The word is cleared before the delete, so any later message finds no state and goes to
        // DefWindowProcW.
        SetWindowLongW(window, 0, 0);
        delete edit;
        return DefWindowProcW(window, message, wparam, lparam);
    }
    if (!edit) return DefWindowProcW(window, message, wparam, lparam);
    // Form-private messages and the messages refused from another process are answered with 0 and
    // never reach the control.
    if (is_form_private_message(message) || is_refused_from_other_process(message)) return 0;
    return edit->on_message(message, wparam, lparam);
}

void register_edit_class() {
    WNDCLASSW window_class{};
    window_class.lpfnWndProc = edit_procedure;
    // One extra word holds the Edit pointer.
    window_class.cbWndExtra = sizeof(LONG_PTR);
    window_class.lpszClassName = edit_class_name;
    RegisterClassW(&window_class);  // a second call finds it made
}

}  // namespace native
