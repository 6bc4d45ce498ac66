// A convert form whose timer can be held, for a picture of the form at a progress the test
// sets: the form's timer shows the worker's progress at every tick.
#pragma once

#include "screens/convert_form.h"

namespace dialog_test {

class StillConvertForm final : public screens::ConvertForm {
public:
    using ConvertForm::ConvertForm;

    void on_timer_broadcast(UINT_PTR id) override {
        if (!held) ConvertForm::on_timer_broadcast(id);
    }

    bool held = false;
};

}  // namespace dialog_test
