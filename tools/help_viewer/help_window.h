// The help viewer's window: fills the work area with the page, laid out for its width, and
// scrolls it by the stylus (the page follows the pen), by the wheel (three lines a notch) and
// by keys (up and down by lines, left, right, page up and down by screens, home and end). The
// task bar shows the page's title and the OK button, which closes the viewer, as Escape does.
#pragma once

#include <array>
#include <string>

#include "platform/gdi.h"
#include "platform/windows.h"
#include "tools/help_viewer/help_page.h"
#include "tools/help_viewer/page_layout.h"

namespace help_viewer {

inline constexpr char16_t window_class_name[] = u"HelpViewer";

// The page of a device file: parsed when it can be read, else a page that says it cannot.
HelpPage read_page_file(const std::u16string& device_path);

class HelpWindow final : public TextMeasure {
public:
    HelpWindow();
    ~HelpWindow() override;
    HelpWindow(const HelpWindow&) = delete;
    HelpWindow& operator=(const HelpWindow&) = delete;

    bool open(const std::u16string& device_path);
    void show_page(HelpPage page);

    int width(FontKind font, std::u16string_view text) override;
    int line_height(FontKind font) override;

private:
    static LRESULT procedure(HWND window, UINT message, WPARAM wparam, LPARAM lparam);
    LRESULT on_message(UINT message, WPARAM wparam, LPARAM lparam);
    void make_fonts();
    void lay_out();
    void place_on_work_area();
    void paint();
    void draw_page(HDC dc, const RECT& area);
    void draw_scroll_bar(HDC dc, const RECT& client);
    void on_key(WPARAM key);
    void on_wheel(int turn);
    void on_copy_data(LPARAM lparam);
    void scroll_to(int top);
    int view_height() const;

    HWND window_ = nullptr;
    HDC measure_dc_ = nullptr;
    std::array<HFONT, static_cast<std::size_t>(FontKind::count)> fonts_{};
    std::array<int, static_cast<std::size_t>(FontKind::count)> heights_{};
    int scale_ = 0;
    HelpPage page_;
    PageLayout layout_;
    int laid_out_width_ = -1;
    int top_ = 0;
    bool dragging_ = false;
    int drag_start_y_ = 0;
    int drag_start_top_ = 0;
    int wheel_rest_ = 0;
};

}  // namespace help_viewer
