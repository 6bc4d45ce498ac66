// The edit field's platform side on a Smartphone: a native "EDIT" window over the field
// takes over drawing and input. Its keys are offered to the form first; the form window is
// watched for the window's change notification, which brings the typed text back into the
// field.
#pragma once

#include <memory>
#include <string>

#include "skin/controls/control_subclass.h"
#include "skin/controls/edit_impl.h"

namespace skinner {

class ControlEditNativeImpl : public ControlEditImpl, public ControlSubclass {
public:
    explicit ControlEditNativeImpl(ControlEdit& edit);
    ~ControlEditNativeImpl() override;

    void set_input_mode(const std::u16string& mode) override;
    void set_text(const std::u16string& text) override;
    bool take_focus() override;
    void set_selection(int start, int end) override;
    void set_readonly(bool readonly) override;
    void set_shown(bool shown) override;
    void on_focus_gained() override;
    void on_focus_lost() override;
    void set_rect(Point position, Size size) override;

    HWND get_edit_window() const { return edit_window_; }

    // Hooks the form window for the edit window's EN_CHANGE.
    class ControlEditParentMonitor : public ControlSubclass {
    public:
        explicit ControlEditParentMonitor(ControlEditNativeImpl& owner);
        ~ControlEditParentMonitor() override;
        LRESULT on_message(UINT message, WPARAM wparam, LPARAM lparam, bool& pass_on) override;

    private:
        ControlEditNativeImpl& owner_;
    };

private:
    LRESULT on_message(UINT message, WPARAM wparam, LPARAM lparam, bool& pass_on) override;
    void log_focus(UINT message, HWND other);
    void on_text_changed_natively();

    ControlEdit& edit_;
    HWND form_window_;
    HWND edit_window_ = nullptr;
    std::unique_ptr<ControlEditParentMonitor> monitor_;
};

}  // namespace skinner
