/*
 * Compiles skin XML sources into byte images and checks what the compiler refuses, warns about and
 * produces. A refusal must leave the image empty and report the right source line and message
 * first. Further tests cover the limit of 256 pictures, the warning for form names that begin with
 * another form's name, and a dump that compiles back to the same bytes. They also check that the
 * order of the source does not change the image, and that the build's sample image matches one
 * compiled here. Packaging writes an archive that is then loaded back through Properties.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "skin/lookup/properties.h"
#include "tests/skin/skin_fixture.h"
#include "tests/support/test_device.h"
#include "tools/skin_compiler/skin_compiler.h"
#include "tools/skin_compiler/skin_package.h"

namespace {

using skin_compiler::Diagnostics;

// The image and the diagnostics from one compile.
struct Compiled {
    std::vector<std::uint8_t> image;
    Diagnostics diagnostics;
};

// Pictures are looked up in the sample folder unless another folder is given. The parsed source is
// thrown away.
Compiled compile_text(const std::string& xml, const std::string& pictures = skin_test::sample_folder()) {
    Compiled result;
    skin_compiler::SkinSource source;
    result.image = skin_compiler::compile_skin(xml, pictures, source, result.diagnostics);
    return result;
}

const std::string pictures = "<pictures><picture name=\"buttons\"/></pictures>\n";

TEST(SkinCompilerTest, RefusesWithTheLineAndAClearMessage) {
    std::string const long_text(16500, 'x');
    struct Case {
        const char* what;
        std::string body;  // begins on line 2
        int line;
        const char* message;
    };
    Case const cases[] = {
        {"unknown property type", "<kind name=\"K\">\n<number name=\"N\" value=\"1\"/></kind>", 3, "unknown property type <number>"},
        {"duplicate form", "<form name=\"A\"/>\n<form name=\"A\"/>", 3, "duplicate form \"A\""},
        {"duplicate kind", "<kind name=\"A\"/><kind name=\"A\"/>", 2, "duplicate kind \"A\""},
        {"duplicate control", "<form name=\"F\">\n<control name=\"c\"/>\n<control name=\"c\"/></form>", 4,
         "duplicate control of form \"F\" \"c\""},
        {"duplicate property of one type",
         "<kind name=\"K\"><integer name=\"X\" value=\"1\"/>\n<integer name=\"X\" value=\"2\"/></kind>", 3,
         "duplicate property \"X\" in \"K\""},
        {"duplicate picture", "<pictures><picture name=\"buttons\"/>\n<picture name=\"buttons\"/></pictures>", 3,
         "duplicate picture \"buttons\""},
        {"point beyond 32767", "<kind name=\"K\">\n<point name=\"P\" x=\"32768\" y=\"0\"/></kind>", 3,
         "x \"32768\" is not a whole number from -32767 to 32767"},
        {"point below -32767", "<kind name=\"K\">\n<point name=\"P\" x=\"0\" y=\"-32768\"/></kind>", 3,
         "y \"-32768\" is not a whole number from -32767 to 32767"},
        {"integer that is no number", "<kind name=\"K\"><integer name=\"I\" value=\"12a\"/></kind>", 2,
         "value \"12a\" is not a whole number"},
        {"missing picture", "<pictures>\n<picture name=\"nothing\"/></pictures>", 3, "missing picture \"nothing\""},
        {"picture not in the list", pictures + "<kind name=\"K\">\n<picture name=\"P\" image=\"other\"/></kind>", 4,
         "picture \"other\" is not in the skin's list of pictures"},
        {"picture corners out of order",
         pictures + "<kind name=\"K\">\n<picture name=\"P\" image=\"buttons\" outer=\"0 0 20 20\" inner=\"10 0 5 20\"/></kind>",
         4, "corners must run"},
        {"picture beyond its picture",
         pictures + "<kind name=\"K\">\n<picture name=\"P\" image=\"buttons\" outer=\"0 0 41 20\"/></kind>", 4,
         "reaches outside its picture \"buttons\" of 40 x 20"},
        {"16-bit texts beyond 65536 bytes",
         "<kind name=\"K\"><string name=\"A\" value=\"" + long_text + "\"/>\n<string name=\"B\" value=\"y" + long_text +
             "\"/></kind>",
         3, "beyond the first 65536 bytes"},
        {"variant of a form that does not begin its name",
         "<form name=\"Main\"/>\n<form name=\"Other\" variant-of=\"Main\"/>", 3, "cannot be a variant of \"Main\""},
        {"automatic control without kind", "<form name=\"F\">\n<auto name=\"a\"/></form>", 3, "needs the attribute kind"},
        {"not XML", "<form name=\"F\">", 3, "not well-formed XML"},
    };
    // Every case needs an empty image and at least one error. Only the first error is checked,
    // against the line and a part of the message.
    for (Case const& c : cases) {
        SCOPED_TRACE(c.what);
        Compiled result = compile_text(skin_test::source(c.body));
        EXPECT_TRUE(result.image.empty());
        ASSERT_FALSE(result.diagnostics.errors.empty());
        EXPECT_EQ(result.diagnostics.errors[0].line, c.line);
        EXPECT_NE(result.diagnostics.errors[0].message.find(c.message), std::string::npos)
            << result.diagnostics.errors[0].message;
    }
}

TEST(SkinCompilerTest, RefusesPictureNumbersBeyond255) {
    // The folder name includes the process id, so test runs in parallel do not share it.
    std::filesystem::path folder = std::filesystem::temp_directory_path() / ("skin-pictures-" + std::to_string(getpid()));
    std::filesystem::create_directories(folder);
    std::string list;
    // Copies the sample picture 257 times, as p0 to p256. p255 is the 256th and is accepted; p256
    // is the 257th and is refused.
    for (int index = 0; index <= 256; ++index) {
        std::string name = "p" + std::to_string(index);
        std::filesystem::copy_file(skin_test::sample_folder() + "/buttons.bmp", folder / (name + ".bmp"),
                                   std::filesystem::copy_options::overwrite_existing);
        list += "<picture name=\"" + name + "\"/>";
    }
    std::string body = "<pictures>" + list + "</pictures>\n<kind name=\"K\"><picture name=\"Fine\" image=\"p255\"/>\n"
                       "<picture name=\"Last\" image=\"p256\"/></kind>";
    Compiled result = compile_text(skin_test::source(body), folder.string());
    // The folder is removed before the assertions, so a failed ASSERT does not leave it behind.
    std::filesystem::remove_all(folder);
    ASSERT_EQ(result.diagnostics.errors.size(), 1u);
    EXPECT_EQ(result.diagnostics.errors[0].line, 4);
    EXPECT_NE(result.diagnostics.errors[0].message.find("only its first 256 pictures"), std::string::npos);
}

TEST(SkinCompilerTest, WarnsAboutFormsThatBeginWithAnotherFormsNameUnlessMarked) {
    Compiled unmarked = compile_text(skin_test::source("<form name=\"Main\"/>\n<form name=\"MainSettings\"/>"));
    EXPECT_FALSE(unmarked.image.empty());
    ASSERT_EQ(unmarked.diagnostics.warnings.size(), 1u);
    EXPECT_EQ(unmarked.diagnostics.warnings[0].line, 3);
    EXPECT_NE(unmarked.diagnostics.warnings[0].message.find("\"Main\" is a prefix of form \"MainSettings\""),
              std::string::npos);
    Compiled marked =
        compile_text(skin_test::source("<form name=\"Main\"/>\n<form name=\"MainLarge\" variant-of=\"Main\"/>"));
    EXPECT_TRUE(marked.diagnostics.warnings.empty());
}

// Dumping the sample image and compiling the dump must give the same bytes. Dumping those bytes
// again must give the same text, so the dump and compile pair settles after one round.
TEST(SkinCompilerTest, DumpAndCompileAgainGiveTheSameBytes) {
    std::vector<std::uint8_t> image = skin_test::compile_sample();
    std::string dumped;
    std::string problem;
    ASSERT_TRUE(skin_compiler::dump_skin(image, dumped, problem)) << problem;
    // The dump is compiled with pictures from the sample folder, as the sample itself was.
    Compiled again = compile_text(dumped);
    ASSERT_TRUE(again.diagnostics.ok());
    EXPECT_EQ(again.image, image);
    std::string dumped_again;
    ASSERT_TRUE(skin_compiler::dump_skin(again.image, dumped_again, problem));
    EXPECT_EQ(dumped_again, dumped);
}

// The kinds and the properties in kind "B" come in opposite orders in the two sources, and the
// images must still be equal.
TEST(SkinCompilerTest, TheOrderOfTheSourceDoesNotChangeTheImage) {
    std::string a = "<kind name=\"B\"><integer name=\"y\" value=\"1\"/><string name=\"x\" value=\"t\"/></kind>"
                    "<kind name=\"A\"/>";
    std::string b = "<kind name=\"A\"/>"
                    "<kind name=\"B\"><string name=\"x\" value=\"t\"/><integer name=\"y\" value=\"1\"/></kind>";
    EXPECT_EQ(skin_test::compile(a), skin_test::compile(b));
}

TEST(SkinCompilerTest, TheBuildCompiledTheSampleSkinFromItsSource) {
    // SONBRIX_SAMPLE_SKIN is the image the build wrote. It must equal the one compiled here, and
    // the sample's three picture files must lie in its folder.
    std::string built = skin_test::read_file(SONBRIX_SAMPLE_SKIN);
    std::vector<std::uint8_t> image = skin_test::compile_sample();
    EXPECT_EQ(std::vector<std::uint8_t>(built.begin(), built.end()), image);
    std::filesystem::path folder = std::filesystem::path(SONBRIX_SAMPLE_SKIN).parent_path();
    for (const char* picture : {"background.png", "buttons.bmp", "buttons_1.bmp"}) {
        EXPECT_TRUE(std::filesystem::exists(folder / picture)) << picture;
    }
}

// The device fixture maps device paths such as "\skins\Sample\Sample.skin" to host paths through
// device.host_path.
class SkinPackageTest : public testing_support::DeviceTest {};

TEST_F(SkinPackageTest, AnArchiveHoldsTheImageFirstAndThePngLiesBeside) {
    skin_compiler::SkinSource source;
    Diagnostics diagnostics;
    auto image = skin_compiler::compile_skin(skin_test::read_file(skin_test::sample_folder() + "/sample.xml"),
                                             skin_test::sample_folder(), source, diagnostics);
    ASSERT_TRUE(diagnostics.ok());
    std::filesystem::path output = device.host_path("skins/Sample/Sample.skin");
    std::string problem;
    ASSERT_TRUE(skin_compiler::write_skin_package(image, source, skin_test::sample_folder(), output,
                                                  skin_compiler::PackageKind::archive, problem))
        << problem;
    // The PNG is written beside the archive, while buttons.bmp must not be, since it is read from
    // inside the archive.
    EXPECT_TRUE(std::filesystem::exists(output.parent_path() / "background.png"));
    EXPECT_FALSE(std::filesystem::exists(output.parent_path() / "buttons.bmp"));
    std::string archive = skin_test::read_file(output.string());
    // A ZIP local file header is 30 bytes before the file name, so these 11 bytes are the first
    // entry's name. This shows the image comes first.
    EXPECT_EQ(archive.substr(30, 11), "Sample.skin");
    // Both objects hold for the rest of the test, while the skin is loaded and its pictures are
    // read.
    skin_test::FixedWorkArea area({240, 268});
    skin_test::CaughtReports reports;
    // The same file as `output`, given as a device path.
    skinner::Properties properties(u"\\skins\\Sample\\Sample.skin", {240, 320});
    ASSERT_TRUE(properties.is_suitable(u"Sonbrix_500", {240, 320}));
    EXPECT_EQ(properties.get_integer(u"Main", u"lstFiles", u"IconWidth", 0), 16);
    // "buttons" comes from inside the archive, "background" from beside it.
    for (const char16_t* control : {u"btnPlay", u""}) {
        skinner::PictureRef picture = *control ? properties.get_picture(u"Main", control, u"Normal", {})
                                               : properties.get_form_picture(u"Main", u"Background", {});
        ASSERT_FALSE(picture.is_empty());
        EXPECT_TRUE(picture.get_picture()->is_loaded());
    }
}

}  // namespace
