/*
 * Shared helpers for the control-kind tests. They include builders of skin XML records, a form
 * that logs value and progress events, an off-screen surface that a control paints into and whose
 * pixels a test counts, and a loader that writes test images and compiles a skin. use_kinds_skin
 * comes first in a test, since the forms and controls built afterwards read its Properties. The
 * builders only join strings and do no escaping, so keys and values must not hold quotes.
 */
#include "tests/skin/control_kinds_fixture.h"

#include <algorithm>
#include <sstream>

#include "skin/gfx/canvas.h"
#include "skin/lookup/properties_impl.h"
#include "tests/skin/picture_fixture.h"
#include "tests/skin/skin_fixture.h"
#include "tools/skin_compiler/skin_compiler.h"

namespace form_test {

namespace {

std::string narrow(const std::u16string& text) { return {text.begin(), text.end()}; }

// Every pixel gets the one colour; the result is the PNG file's bytes.
std::string solid_png(int width, int height, std::uint32_t colour) {
    return picture_fixture::png_of(picture_fixture::image_of(width, height, [colour](int, int) { return colour; }));
}

}  // namespace

// Every picture record is marked as stretched.
std::string picture_xml(const std::string& key, const std::string& image) {
    return "<picture name=\"" + key + "\" image=\"" + image + "\" stretch=\"1\"/>";
}

std::string integer_xml(const std::string& key, int value) {
    return "<integer name=\"" + key + "\" value=\"" + std::to_string(value) + "\"/>";
}

std::string string_xml(const std::string& key, const std::string& value) {
    return "<string name=\"" + key + "\" value=\"" + value + "\"/>";
}

// The owner is always null, so these forms stand alone.
EventForm::EventForm(skinner::Properties* properties, const std::u16string& name, Log& log)
    : TestForm(nullptr, properties, name, log), log_(log) {}

void EventForm::on_value_changed(skinner::Control* sender, double value) {
    std::ostringstream text;
    // A stream prints the double in its short default form, so 0.5 logs as "0.5" and 3 as "3".
    text << "value " << narrow(sender->get_name()) << " " << value;
    log_.push_back(text.str());
}

void EventForm::on_progress_changed(skinner::Control* sender) {
    log_.push_back("progress " + narrow(sender->get_name()));
}

// A 32-bit DIB section with negative height, so rows run top-down and bits_ starts at the top-left
// pixel, one uint32_t each.
Surface::Surface(int width, int height) : width_(width), height_(height) {
    BITMAPINFO info{};
    info.bmiHeader = {sizeof(BITMAPINFOHEADER), width, -height, 1, 32, BI_RGB, 0, 0, 0, 0, 0};
    bitmap_ = CreateDIBSection(nullptr, &info, DIB_RGB_COLORS, reinterpret_cast<void**>(&bits_), nullptr, 0);
    dc_ = CreateCompatibleDC(nullptr);
    // The DC's previous bitmap is kept so it can be selected back before the DC and bitmap are
    // deleted.
    previous_ = SelectObject(dc_, bitmap_);
    // Cleared to zero, so any pixel the control leaves unpainted reads 0.
    std::fill(bits_, bits_ + width * height, 0u);
}

Surface::~Surface() {
    SelectObject(dc_, previous_);
    DeleteDC(dc_);
    DeleteObject(bitmap_);
}

// The canvas covers the whole surface from (0, 0), and the control paints into that area whatever
// its place in a form.
void Surface::paint(skinner::Control& control) {
    skinner::CanvasImpl impl(dc_, {0, 0}, {width_, height_});
    skinner::Canvas canvas(&impl);
    control.paint(canvas, {0, 0}, {width_, height_});
}

// Counts pixels in r that differ from value. Left and top are included, right and bottom are not,
// so {0, 0, 2, 2} looks at 4 pixels.
int Surface::count_not(std::uint32_t value, RECT r) const {
    int n = 0;
    for (int y = r.top; y < r.bottom; ++y)
        for (int x = r.left; x < r.right; ++x) n += at(x, y) != value;
    return n;
}

void ControlKindsTest::use_kinds_skin(const std::string& forms, skinner::Size screen) {
    using picture_fixture::image_of;
    // The left ten columns are white and the right ten red. The mask is black on the left and
    // white on the right.
    auto const half = image_of(20, 20, [](int x, int) { return x < 10 ? 0xFFFFFF : 0xFF0000; });
    auto const mask = image_of(20, 20, [](int x, int) { return x < 10 ? 0 : 0xFFFFFF; });
    picture_fixture::write_skin(device,
                                {testing_support::ZipEntry("half.bmp", picture_fixture::bmp_of(half)),
                                 testing_support::ZipEntry("half_1.bmp", picture_fixture::bmp_of(mask))},
                                {{"half.bmp", picture_fixture::bmp_of(half)},
                                 {"half_1.bmp", picture_fixture::bmp_of(mask)},
                                 {"red.png", solid_png(8, 8, red)},
                                 {"green.png", solid_png(8, 8, green)},
                                 {"yellow.png", solid_png(8, 8, yellow)},
                                 {"blue.png", solid_png(8, 8, blue)},
                                 {"digit.png", solid_png(10, 16, white)},
                                 {"colon.png", solid_png(4, 16, white)},
                                 {"tall.png", solid_png(10, 20, white)},
                                 {"wide.png", solid_png(200, 100, green)},
                                 {"square.png", solid_png(40, 40, green)}});
    // Declares one 240 by 320 screen and every picture by name, then appends the forms the test
    // passed. The screen argument, given separately, sets the size the properties load for.
    std::string const body =
        "<screens><screen width=\"240\" height=\"320\"/></screens><pictures>"
        "<picture name=\"half\"/><picture name=\"red\"/><picture name=\"green\"/><picture name=\"yellow\"/>"
        "<picture name=\"blue\"/><picture name=\"digit\"/><picture name=\"colon\"/><picture name=\"tall\"/>"
        "<picture name=\"wide\"/><picture name=\"square\"/></pictures>"
        "<fonts><font description=\"14 1 0 0 Tahoma\"/></fonts>" +
        forms;
    skin_compiler::SkinSource parsed;
    skin_compiler::Diagnostics diagnostics;
    auto image =
        skin_compiler::compile_skin(skin_test::source(body), device.host_path("skins/Test"), parsed, diagnostics);
    // Each compile error fails the test with its line but does not stop it, so all of them show. A
    // skin that still fails to load then stops the test.
    for (auto const& error : diagnostics.errors) ADD_FAILURE() << "line " << error.line << ": " << error.message;
    properties = std::make_unique<skinner::Properties>(std::make_unique<skinner::PropertiesImpl>(
        std::move(image), u"\\skins\\Test\\Test.skin", screen));
    ASSERT_TRUE(properties->is_loaded());
}

}  // namespace form_test
