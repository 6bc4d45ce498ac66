/*
 * Checks that MessageBoxW writes a "caption: text" line to standard error as UTF-8 and answers
 * with the first button of the requested box. It also checks that the foreground window is null
 * when no window exists.
 */
#include <gtest/gtest.h>

#include "platform/dialogs.h"
#include "platform/kernel.h"

namespace {

TEST(MessageBox, WritesCaptionAndTextAsUtf8Lines) {
    ::testing::internal::CaptureStderr();
    MessageBoxW(nullptr, u"Gr\u00FC\u00DFe", u"Warning", MB_OK);
    MessageBoxW(nullptr, nullptr, nullptr, MB_OK);
    // A null text and a null caption each print as empty, so the second call gives ": " and a
    // newline. The non-ASCII characters of the first text arrive as their UTF-8 bytes.
    EXPECT_EQ(::testing::internal::GetCapturedStderr(), "Warning: Gr\xC3\xBC\xC3\x9F" "e\n: \n");
}

TEST(MessageBox, AnswersWithTheFirstButtonOfTheBox) {
    struct Case { UINT type; int answer; };
    ::testing::internal::CaptureStderr();
    // Standard error is captured only to keep the boxes' lines out of the test log; its content is
    // not checked here.
    for (auto const& c : {Case{MB_OK, IDOK}, Case{MB_OKCANCEL, IDOK}, Case{MB_YESNO, IDYES},
                          Case{MB_YESNOCANCEL | MB_ICONQUESTION, IDYES}, Case{MB_RETRYCANCEL, IDRETRY},
                          Case{MB_ABORTRETRYIGNORE, IDABORT}, Case{MB_ICONERROR | MB_SETFOREGROUND, IDOK}}) {
        // Icon and foreground flags leave the answer alone, so MB_ICONERROR | MB_SETFOREGROUND
        // answers IDOK just as MB_OK does.
        EXPECT_EQ(MessageBoxW(nullptr, u"t", u"c", c.type), c.answer) << c.type;
    }
    ::testing::internal::GetCapturedStderr();
}

TEST(MessageBoxDeathTest, ItsLineIsOutBeforeTheProcessIsTerminated) {
    // The threadsafe style runs the statement in a freshly started child process. The anchored
    // pattern then requires the whole line to be in standard error before TerminateProcess ends
    // the child with code 5.
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_EXIT(
        {
            MessageBoxW(GetForegroundWindow(), u"disk full", u"Recorder::on_data", MB_OK);
            TerminateProcess(GetCurrentProcess(), 5);
        },
        ::testing::ExitedWithCode(5), "^Recorder::on_data: disk full\n$");
}

TEST(ForegroundWindow, IsNoneWithoutWindows) { EXPECT_EQ(GetForegroundWindow(), nullptr); }

}  // namespace
