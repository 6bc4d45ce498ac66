// skin-compiler: makes skin files from XML sources and dumps skin files back to sources.
//
//   skin-compiler compile SOURCE.xml OUTPUT.skin [--archive] [--pictures FOLDER]
//   skin-compiler dump SKIN_FILE OUTPUT.xml
#include <cstdio>
#include <filesystem>
#include <iostream>
#include <string>
#include <vector>

#include "tools/skin_compiler/skin_compiler.h"
#include "tools/skin_compiler/skin_package.h"
#include "tools/skin_compiler/stored_zip.h"

namespace {

constexpr const char* usage_text =
    "usage: skin-compiler compile SOURCE.xml OUTPUT.skin [--archive] [--pictures FOLDER]\n"
    "       skin-compiler dump SKIN_FILE OUTPUT.xml\n"
    "compile writes OUTPUT.skin and copies the pictures beside it (--archive: a zip of\n"
    "stored entries holding the image first and the GIF and BMP pictures). Pictures are\n"
    "taken from the source's folder unless --pictures names another.\n";

// What is wrong with the arguments, in a sentence, then the usage.
int usage_error(const std::string& what) {
    // Both the message and the usage go to stderr. The 2 is the same code main and the other
    // argument errors use.
    std::cerr << "skin-compiler: " << what << "\n" << usage_text;
    return 2;
}

std::string arguments_text(std::size_t count) {
    return std::to_string(count) + (count == 1 ? " argument" : " arguments");
}

// A folder where a file is to be read is a wrong argument, said in a sentence.
bool names_a_folder(const std::string& file, const char* what) {
    // Returns true only for an existing folder, after printing why. A missing path gives false, so
    // the read that follows reports it as unreadable.
    std::error_code error;
    if (!std::filesystem::is_directory(file, error)) return false;
    std::cerr << "skin-compiler: " << file << " is a folder, not " << what << "\n";
    return true;
}

void print(const std::string& source, const char* kind, const std::vector<skin_compiler::Diagnostic>& list) {
    for (auto const& diagnostic : list) {
        std::cerr << source << ":" << diagnostic.line << ": " << kind << ": " << diagnostic.message << "\n";
    }
}

int compile(const std::vector<std::string>& arguments) {
    // Two positional arguments come first; the options follow in any order, and --archive may
    // repeat.
    if (arguments.size() < 2)
        return usage_error("compile takes SOURCE.xml OUTPUT.skin, not " + arguments_text(arguments.size()));
    std::filesystem::path source_file = arguments[0];
    std::filesystem::path output = arguments[1];
    // Pictures default to the source's folder. For a bare file name this is the empty path.
    std::filesystem::path pictures = source_file.parent_path();
    auto kind = skin_compiler::PackageKind::bare;
    for (std::size_t index = 2; index < arguments.size(); ++index) {
        if (arguments[index] == "--archive") {
            kind = skin_compiler::PackageKind::archive;
        } else if (arguments[index] == "--pictures" && index + 1 < arguments.size()) {
            pictures = arguments[++index];
        } else if (arguments[index] == "--pictures") {
            return usage_error("compile: --pictures needs a FOLDER");
        } else {
            return usage_error("compile: \"" + arguments[index] + "\" is none of --archive and --pictures FOLDER");
        }
    }
    // The options are checked before the source path, so a bad option is reported even when the
    // source is a folder.
    if (names_a_folder(arguments[0], "a skin source file (SOURCE.xml)")) return 2;
    std::vector<std::uint8_t> text;
    if (!skin_compiler::read_whole_file(source_file, text)) {
        std::cerr << "skin-compiler: cannot read " << source_file << "\n";
        return 1;
    }
    skin_compiler::SkinSource source;
    skin_compiler::Diagnostics diagnostics;
    // The file's bytes are passed unchanged as the XML text.
    auto image = skin_compiler::compile_skin(std::string(text.begin(), text.end()), pictures, source, diagnostics);
    // Warnings are printed before errors, each as file:line: kind: message. They are printed even
    // when the compile succeeds.
    print(source_file.string(), "warning", diagnostics.warnings);
    print(source_file.string(), "error", diagnostics.errors);
    // A compile with errors writes no package.
    if (!diagnostics.ok()) return 1;
    std::string problem;
    if (!skin_compiler::write_skin_package(image, source, pictures, output, kind, problem)) {
        std::cerr << "skin-compiler: " << problem << "\n";
        return 1;
    }
    return 0;
}

int dump(const std::vector<std::string>& arguments) {
    // dump takes exactly two arguments; any other count is a usage error with code 2.
    if (arguments.size() != 2)
        return usage_error("dump takes SKIN_FILE OUTPUT.xml, not " + arguments_text(arguments.size()));
    if (names_a_folder(arguments[0], "a skin file")) return 2;
    std::vector<std::uint8_t> bytes;
    if (!skin_compiler::read_whole_file(arguments[0], bytes)) {
        std::cerr << "skin-compiler: cannot read " << arguments[0] << "\n";
        return 1;
    }
    std::string xml;
    std::string problem;
    // A file that is not a valid skin is reported together with dump_skin's reason, and no XML is
    // written.
    if (!skin_compiler::dump_skin(skin_compiler::skin_image_of_file(bytes), xml, problem)) {
        std::cerr << "skin-compiler: " << arguments[0] << " is not a valid skin: " << problem << "\n";
        return 1;
    }
    if (!skin_compiler::write_whole_file(arguments[1], std::vector<std::uint8_t>(xml.begin(), xml.end()))) {
        std::cerr << "skin-compiler: cannot write " << arguments[1] << "\n";
        return 1;
    }
    return 0;
}

}  // namespace

int main(int argc, char** argv) {
    // No command at all is a usage error with code 2, like an unknown one.
    if (argc < 2) return usage_error("no command given (compile or dump)");
    std::string command = argv[1];
    std::vector<std::string> arguments(argv + 2, argv + argc);
    if (command == "--help" || command == "-h") {
        std::cout << usage_text;
        return 0;
    }
    if (command == "compile") return compile(arguments);
    if (command == "dump") return dump(arguments);
    return usage_error("\"" + command + "\" is not a command (compile or dump)");
}
