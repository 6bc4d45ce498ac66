// Hooks on a window's messages: their order, results, unhooking, and hooks that change the
// hooks (or destroy the window) while a message is being walked.
#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "platform/windows.h"
#include "skin/controls/control_subclass.h"
#include "tests/support/test_device.h"

namespace {

// Log shared by the window procedure and every Hook: each entry names who saw WM_USER or
// WM_DESTROY, in call order, and tests compare it with a Seen list.
std::vector<std::string> seen;
// Answer only the window procedure gives, so a test can tell the message reached the window and no
// hook's answer replaced it.
constexpr LRESULT window_answer = 7;

// Procedure of the test class: logs "window" and answers WM_USER with window_answer, logs "window
// destroyed" for WM_DESTROY, and leaves every other message to DefWindowProcW.
LRESULT window_procedure(HWND window, UINT message, WPARAM wparam, LPARAM lparam) {
    if (message == WM_USER) {
        seen.push_back("window");
        return window_answer;
    }
    if (message == WM_DESTROY) seen.push_back("window destroyed");
    return DefWindowProcW(window, message, wparam, lparam);
}

// Logs its name for WM_USER and "NAME destroyed" for WM_DESTROY; with an answer it returns it and
// sets pass_on to false, and without one it returns 0 and leaves pass_on as it came.
class Hook : public skinner::ControlSubclass {
public:
    explicit Hook(std::string name, std::optional<LRESULT> answer = std::nullopt)
        : name_(std::move(name)), answer_(answer) {}

    // Runs once, at the hook's next WM_USER.
    std::function<void()> action;

    // WM_DESTROY returns 0 with pass_on untouched, so the later-installed hooks, the earlier ones
    // and the window all log it in turn.
    LRESULT on_message(UINT message, WPARAM, LPARAM, bool& pass_on) override {
        if (message == WM_DESTROY) seen.push_back(name_ + " destroyed");
        if (message != WM_USER) return 0;
        seen.push_back(name_);
        auto const answer = answer_;  // the action may delete this hook
        // The action is cleared before it is called, so it runs once even if it sends WM_USER
        // again; after it runs only the local copy and the pass_on reference are used.
        if (action) std::exchange(action, nullptr)();
        // No answer: the walk goes on to the earlier-installed hooks and then the window.
        if (!answer) return 0;
        pass_on = false;
        return *answer;
    }

private:
    std::string name_;
    std::optional<LRESULT> answer_;
};

// Each test gets a fresh 10 x 10 window of a class registered in SetUp and unregistered in
// TearDown.
class ControlSubclassTest : public testing_support::DeviceTest {
protected:
    void SetUp() override {
        WNDCLASSW window_class{};
        window_class.lpfnWndProc = window_procedure;
        window_class.lpszClassName = u"SubclassTest";
        RegisterClassW(&window_class);
        window = CreateWindowExW(0, u"SubclassTest", u"", 0, 0, 0, 10, 10, nullptr, nullptr, nullptr, nullptr);
        ASSERT_NE(window, nullptr);
        seen.clear();
    }
    void TearDown() override {
        // Some tests destroy the window themselves, so TearDown destroys it only while it still
        // exists.
        if (IsWindow(window)) DestroyWindow(window);
        UnregisterClassW(u"SubclassTest", nullptr);
    }
    LRESULT send() { return SendMessageW(window, WM_USER, 0, 0); }
    // The window's current procedure, which tests compare with the one it had before hooking to
    // see whether any hook is still chained in.
    WNDPROC procedure() const { return reinterpret_cast<WNDPROC>(GetWindowLongW(window, GWL_WNDPROC)); }

    HWND window = nullptr;
};

using Seen = std::vector<std::string>;

// The hook installed last runs first; neither answers, so the window's 7 comes back after both
// have logged.
TEST_F(ControlSubclassTest, TwoHooksSeeEveryMessageTheLaterFirst) {
    Hook first("first"), second("second");
    first.install(window);
    second.install(window);
    EXPECT_EQ(send(), window_answer);
    EXPECT_EQ(seen, (Seen{"second", "first", "window"}));
    EXPECT_EQ(first.get_window(), window);
}

// Every hook sees the message even after one answers; an answer only skips the window, and the
// earliest-installed hook, walked last, decides the result.
TEST_F(ControlSubclassTest, AHandledMessageKeepsTheEarliestInstalledAnswerAndSkipsTheWindow) {
    struct Case {
        std::optional<LRESULT> first, second;
        LRESULT result;
        Seen seen;
    };
    // Example: first answers 10 and second 20; second logs and answers 20, first logs and answers
    // 10, the window is skipped, so 10 comes back. An answer of 0 still counts as handled.
    std::vector<Case> const cases = {
        {std::nullopt, std::nullopt, window_answer, {"second", "first", "window"}},
        {std::nullopt, 20, 20, {"second", "first"}},
        {10, std::nullopt, 10, {"second", "first"}},
        {10, 20, 10, {"second", "first"}},
        {0, std::nullopt, 0, {"second", "first"}},
    };
    for (auto const& c : cases) {
        // Both hooks are destroyed at the end of each iteration, which unhooks them, so every case
        // starts on the bare window.
        Hook first("first", c.first), second("second", c.second);
        first.install(window);
        second.install(window);
        seen.clear();
        EXPECT_EQ(send(), c.result);
        EXPECT_EQ(seen, c.seen);
    }
}

// The window's own procedure comes back only when no hook is left, whether a hook leaves by
// destruction or by uninstall.
TEST_F(ControlSubclassTest, TheWindowProcedureComesBackWithTheLastHookRemoved) {
    WNDPROC const own = procedure();
    auto first = std::make_unique<Hook>("first");
    Hook second("second");
    first->install(window);
    second.install(window);
    EXPECT_NE(procedure(), own);

    first.reset();  // its destruction unhooks it
    seen.clear();
    send();
    EXPECT_EQ(seen, (Seen{"second", "window"}));
    EXPECT_NE(procedure(), own);

    second.uninstall();
    EXPECT_EQ(procedure(), own);
    EXPECT_EQ(second.get_window(), nullptr);
    second.uninstall();  // not installed: nothing
    seen.clear();
    send();
    EXPECT_EQ(seen, (Seen{"window"}));

    // An uninstalled hook can be installed again.
    second.install(window);
    EXPECT_NE(procedure(), own) << "hooked again";
}

// A hook is on one window at a time: installing it elsewhere restores the first window's
// procedure.
TEST_F(ControlSubclassTest, InstallingOnAnotherWindowLeavesTheFirst) {
    HWND const other = CreateWindowExW(0, u"SubclassTest", u"", 0, 0, 0, 10, 10, nullptr, nullptr, nullptr, nullptr);
    WNDPROC const own = procedure();
    Hook hook("hook");
    hook.install(window);
    hook.install(other);
    EXPECT_EQ(procedure(), own);
    EXPECT_EQ(hook.get_window(), other);
    SendMessageW(other, WM_USER, 0, 0);
    // The other window has the same class procedure, so "window" after "hook" shows the message
    // passed through to it.
    EXPECT_EQ(seen, (Seen{"hook", "window"}));
    DestroyWindow(other);
}

// On WM_DESTROY each hook logs, latest first, before the window; afterwards every hook reports no
// window.
TEST_F(ControlSubclassTest, DestroyingTheWindowUnhooksEveryHookAfterTheySawIt) {
    WNDPROC const own = procedure();
    auto first = std::make_unique<Hook>("first");
    Hook second("second");
    first->install(window);
    second.install(window);
    DestroyWindow(window);
    EXPECT_EQ(seen, (Seen{"second destroyed", "first destroyed", "window destroyed"}));
    EXPECT_EQ(first->get_window(), nullptr);
    EXPECT_EQ(second.get_window(), nullptr);
    first.reset();  // destroying an unhooked object touches nothing

    // A new window, perhaps with the old handle, starts without hooks.
    window = CreateWindowExW(0, u"SubclassTest", u"", 0, 0, 0, 10, 10, nullptr, nullptr, nullptr, nullptr);
    // The new window has the class procedure, with no hook left over from the destroyed one.
    EXPECT_EQ(procedure(), own);
    seen.clear();
    send();
    EXPECT_EQ(seen, (Seen{"window"}));
}

// Hooks that change the hooks of the window while a message is walked (a skin refresh, a
// form destroyed from inside a handler): the walk goes on with the hooks that were there
// when the message came and are still there.
TEST_F(ControlSubclassTest, HooksChangedDuringTheWalkAreTakenAsTheyNowAre) {
    // act arms the hooks' actions before the first WM_USER; during is the log of that message and
    // after is the log of the next.
    struct Case {
        const char* name;
        std::function<void(Hook& first, std::unique_ptr<Hook>& second, Hook& third, Hook& added)> act;
        Seen during, after;
    };
    // The walk order is third, second, first. Example: third uninstalls first while it runs, so
    // the walk goes on to second and the window and never reaches first.
    std::vector<Case> const cases = {
        {"a hook removes itself",
         [](Hook&, std::unique_ptr<Hook>& second, Hook&, Hook&) { second->action = [&] { second->uninstall(); }; },
         {"third", "second", "first", "window"},
         {"third", "first", "window"}},
        {"a hook removes one that comes later in the walk",
         [](Hook& first, std::unique_ptr<Hook>&, Hook& third, Hook&) { third.action = [&] { first.uninstall(); }; },
         {"third", "second", "window"},
         {"third", "second", "window"}},
        {"a hook deletes one that comes later in the walk",
         [](Hook&, std::unique_ptr<Hook>& second, Hook& third, Hook&) { third.action = [&] { second.reset(); }; },
         {"third", "first", "window"},
         {"third", "first", "window"}},
        {"a hook deletes itself",
         [](Hook&, std::unique_ptr<Hook>& second, Hook&, Hook&) {
             // Second deletes itself from inside its own on_message, which is why the hook keeps
             // only a local copy of its answer after the action.
             second->action = [&] { second.reset(); };
         },
         {"third", "second", "first", "window"},
         {"third", "first", "window"}},
        {"a hook adds one, which sees the next message first",
         [](Hook&, std::unique_ptr<Hook>& second, Hook&, Hook& added) {
             // The window is captured by value when the case is set up. A hook added during the
             // walk is not reached by that message but runs first on the next one.
             second->action = [&, window = second->get_window()] { added.install(window); };
         },
         {"third", "second", "first", "window"},
         {"added", "third", "second", "first", "window"}},
        {"a hook removes every hook and puts one back",
         [](Hook& first, std::unique_ptr<Hook>& second, Hook& third, Hook&) {
             // The hook put back during the walk is not reached by the current message, so the log
             // goes straight from third to the window.
             third.action = [&, window = third.get_window()] {
                 third.uninstall();
                 second->uninstall();
                 first.uninstall();
                 first.install(window);
             };
         },
         {"third", "window"},
         {"first", "window"}},
    };
    // Fresh hooks for each case, installed first, second, third so the walk order is third,
    // second, first.
    for (auto const& c : cases) {
        Hook first("first"), third("third"), added("added");
        auto second = std::make_unique<Hook>("second");
        first.install(window);
        second->install(window);
        third.install(window);
        c.act(first, second, third, added);
        seen.clear();
        // No hook in these cases has an answer, so the window's answer comes back every time.
        EXPECT_EQ(send(), window_answer) << c.name;
        EXPECT_EQ(seen, c.during) << c.name;
        seen.clear();
        send();
        EXPECT_EQ(seen, c.after) << c.name;
    }
}

// Second answers 42 and destroys the window in its action: every hook and the window log
// WM_DESTROY inside that call, first never sees WM_USER, and 42 is still the result.
TEST_F(ControlSubclassTest, AWindowDestroyedInsideAHookEndsTheWalk) {
    Hook first("first"), second("second", 42);
    first.install(window);
    second.install(window);
    second.action = [&] { DestroyWindow(window); };
    EXPECT_EQ(send(), 42);
    EXPECT_EQ(seen, (Seen{"second", "second destroyed", "first destroyed", "window destroyed"}));
    EXPECT_EQ(first.get_window(), nullptr);
    EXPECT_EQ(second.get_window(), nullptr);
    EXPECT_FALSE(IsWindow(window));

    Hook quiet("quiet");
    // The new window is also stored in the fixture member, so the action and TearDown act on it.
    quiet.install(window = CreateWindowExW(0, u"SubclassTest", u"", 0, 0, 0, 10, 10, nullptr, nullptr, nullptr, nullptr));
    quiet.action = [&] { DestroyWindow(window); };
    seen.clear();
    EXPECT_EQ(send(), 0) << "no hook handled it and the window is gone";
    EXPECT_EQ(seen, (Seen{"quiet", "quiet destroyed", "window destroyed"}));
}

}  // namespace
