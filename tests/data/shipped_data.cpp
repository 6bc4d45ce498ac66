/*
 * Gives the shipped-data tests a shared picture of the device: the skins the build ships and where
 * they are installed, the screen sizes they must serve, and the work area a form gets on each
 * screen. It also reads skin sources from the source tree through the skin compiler's reader, and
 * copies the build's staged device files onto a test device in SetUp. A few helpers round this
 * out: reading files whole, and converting between 8- and 16-bit text.
 */
#include "tests/data/shipped_data.h"

#include <filesystem>
#include <fstream>
#include <iterator>

#include "tools/skin_compiler/skin_source_xml.h"

namespace data_test {

skinner::Size work_area_of(skinner::Size screen) {
    // One bar sits above the forms and one below, so twice its height comes off: 480x800 gives
    // 480x696, and 240x320 gives 240x268.
    int const bar = screen.width == 480 || screen.width == 640 ? 52 : 26;
    return {screen.width, screen.height - 2 * bar};
}

// The ScopedSkinHooks callback points the skin hooks' work_area at work_area_of.
DeviceWorkArea::DeviceWorkArea() : hooks_([](skinner::SkinHooks& hooks) { hooks.work_area = work_area_of; }) {}

const std::vector<ShippedSkin>& shipped_skins() {
    // The list is built once on first call, and every later call returns the same vector.
    static const std::vector<ShippedSkin> skins{
        {"Default/Default.xml", u"\\Program Files\\Sonbrix\\skins\\Default\\Default.skin", u"Sonbrix_500"},
        {"settings/settings.xml", u"\\Program Files\\Sonbrix\\skins\\settings\\settings.skin", u"Sonbrix_500"},
        {"settings/dialogs.xml", u"\\Program Files\\Sonbrix\\skins\\settings\\dialogs.skin", u"Sonbrix_500"},
        {"today/Today Default.xml", u"\\Windows\\Today Default.skin", u"SonbrixToday_500"},
    };
    return skins;
}

const std::vector<skinner::Size>& screens() {
    static const std::vector<skinner::Size> sizes{{240, 320}, {480, 640}, {480, 800}};
    return sizes;
}

std::string source_folder() {
    // SONBRIX_DATA_SOURCE is a macro that must be defined for this file to compile.
    return SONBRIX_DATA_SOURCE;
}

std::string stage_folder() {
    return SONBRIX_DATA_STAGE;
}

std::string read_file(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    // The file is read in binary so its bytes come back unchanged, and a file that cannot be
    // opened gives an empty string.
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

skin_compiler::SkinSource read_source(const std::string& source) {
    skin_compiler::SkinSource skin;
    skin_compiler::Diagnostics diagnostics;
    std::string const path = source_folder() + "/skins/" + source;
    bool const read = skin_compiler::read_skin_source(read_file(path), skin, diagnostics);
    // A failed read is only a non-fatal expectation, so the skin, complete or not, is still
    // returned to the caller.
    EXPECT_TRUE(read && diagnostics.ok()) << path;
    return skin;
}

void StagedDeviceTest::SetUp() {
    // The staged tree is copied recursively into the device's file root.
    std::filesystem::copy(stage_folder(), device.fs(), std::filesystem::copy_options::recursive);
}

std::u16string widen(const std::string& text) {
    // Each byte becomes one char16_t, so the result is only meaningful for ASCII text.
    return {text.begin(), text.end()};
}

std::string narrow(const std::u16string& text) {
    std::string out;
    // A character outside ASCII becomes '?', so u"é" gives "?".
    for (char16_t c : text) out += c < 128 ? static_cast<char>(c) : '?';
    return out;
}

}  // namespace data_test
