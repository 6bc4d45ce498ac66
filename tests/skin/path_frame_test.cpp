// The path frame: the device root shown as the language's "MyDevice" text, the end of a long
// path kept visible behind an ellipsis, and the lines placed by the vertical alignment.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "skin/controls/path_frame.h"
#include "tests/skin/control_kinds_fixture.h"

namespace form_test {
namespace {

using skinner::ControlPathFrame;
using Lines = std::vector<std::u16string>;

// The frame lies at (10, 10), 100 x 30, with a white font.
constexpr RECT area{10, 10, 110, 40};

// Each test builds its own form holding one path frame, "frm", whose records make() can extend.
class PathFrameTest : public ControlKindsTest {
protected:
    // Drops the frame before its form, then rebuilds the skin. Each call thus gives a fresh frame
    // with the extra records, such as a VAlignment, added to its control.
    ControlPathFrame& make(const std::string& records = "") {
        frame.reset();
        form.reset();
        use_kinds_skin(form_xml("Frames", 240, 200,
                                control_xml("frm", 10, 10, 100, 30,
                                            "<font name=\"Normal\" description=\"14 1 0 0 Tahoma\"/>"
                                            "<color name=\"Normal\" value=\"#FFFFFF\"/>"
                                            "<string name=\"HAlignment\" value=\"LEFT\"/>" +
                                                records)));
        form = std::make_unique<EventForm>(properties.get(), u"Frames", log);
        frame = std::make_unique<ControlPathFrame>(form.get(), u"frm");
        return *frame;
    }

    // The frame painted on black, row by row.
    std::vector<std::uint32_t> painted_pixels(const std::u16string& path) {
        // The text is set before painting, so the pixels show the frame's current lines.
        frame->set_text(path);
        Surface surface(240, 200);
        surface.paint(*frame);
        std::vector<std::uint32_t> pixels;
        // Collects only the frame's own pixels, row-major: 100 per row, 30 rows.
        for (int y = area.top; y < area.bottom; ++y)
            for (int x = area.left; x < area.right; ++x) pixels.push_back(surface.at(x, y));
        return pixels;
    }

    // Row indices are relative to the frame's top; both stay -1 when no pixel is drawn.
    struct Rows {
        int first;
        int last;
    };
    // The first and last rows of the frame with text drawn in them.
    Rows text_rows(const std::u16string& path) {
        auto const pixels = painted_pixels(path);
        int first = -1, last = -1;
        int const width = area.right - area.left;
        for (int y = 0; y < area.bottom - area.top; ++y) {
            for (int x = 0; x < width; ++x) {
                // Any pixel that is not 0 counts as text, since the frame is painted on black.
                if (pixels[static_cast<std::size_t>(y * width + x)] != 0) {
                    if (first < 0) first = y;
                    last = y;
                    // One lit pixel is enough for a row, so the scan moves straight on to the next
                    // row.
                    break;
                }
            }
        }
        return {first, last};
    }

    // The frame is reset before the form it was made on.
    void TearDown() override {
        frame.reset();
        form.reset();
    }

    std::unique_ptr<EventForm> form;
    std::unique_ptr<ControlPathFrame> frame;
};

TEST_F(PathFrameTest, TheDeviceRootShowsAsMyDevice) {
    auto& path = make();
    struct Case {
        std::u16string text;
        Lines shown;
    };
    // The root and an empty path both show the device text; any other path is shown exactly as
    // written.
    const Case cases[] = {
        {u"\\", {u"My Device"}},
        {u"", {u"My Device"}},
        {u"\\My Documents", {u"\\My Documents"}},
        {u"\\Storage Card\\Music\\", {u"\\Storage Card\\Music\\"}},
    };
    for (auto const& c : cases) {
        path.set_text(c.text);
        EXPECT_EQ(path.get_lines(), c.shown);
        EXPECT_EQ(path.get_text(), c.text) << "the text stays the path";
    }

    // Writes a language file whose MyDevice entry gives another text. Once that language is set,
    // the root shows this text instead.
    testing_support::write_host_file(device.host_path("German.lng"), "MyDevice Mein Geraet\n");
    ASSERT_TRUE(properties->set_language(u"\\German.lng"));
    path.set_text(u"\\");
    EXPECT_EQ(path.get_lines(), (Lines{u"Mein Geraet"}));
}

TEST_F(PathFrameTest, ALongPathKeepsItsEndVisible) {
    make();
    // The common end alone is wider than the frame.
    std::u16string const end = u"\\" + std::u16string(20, u'x') + u"\\End";
    // The two paths differ only in their first 20 characters, so equal pixels mean none of the
    // beginning is drawn.
    auto const long_a = painted_pixels(u"\\" + std::u16string(20, u'a') + end);
    auto const long_b = painted_pixels(u"\\" + std::u16string(20, u'W') + end);
    EXPECT_EQ(long_a, long_b) << "the beginnings are cut off";
    // Same length, but "End" becomes "Fnd", so a difference shows that the end of the path is what
    // gets drawn.
    auto const other_end = painted_pixels(u"\\" + std::u16string(20, u'a') + end.substr(0, end.size() - 3) + u"Fnd");
    EXPECT_NE(long_a, other_end) << "the end is drawn";
}

TEST_F(PathFrameTest, LinesArePlacedByTheVerticalAlignment) {
    make("<string name=\"VAlignment\" value=\"TOP\"/>");
    auto const top = text_rows(u"\\Folder");
    make("<string name=\"VAlignment\" value=\"VCENTER\"/>");
    auto const centre = text_rows(u"\\Folder");
    make("<string name=\"VAlignment\" value=\"BOTTOM\"/>");
    auto const bottom = text_rows(u"\\Folder");
    // Makes sure text was found at all; otherwise every index would be -1 and the comparisons
    // would prove nothing.
    ASSERT_GE(top.first, 0);
    EXPECT_LT(top.first, centre.first);
    EXPECT_LT(centre.first, bottom.first);
    // The text keeps its height; only its position changes with the alignment.
    EXPECT_EQ(bottom.last - bottom.first, top.last - top.first);
}

}  // namespace
}  // namespace form_test
