#include <array>
#include <atomic>
#include <mutex>
#include <vector>

#include "platform/errors.h"
#include "platform/system_colours.h"

namespace {

// The platform's own light scheme, until a program sets its colours.
constexpr std::array<COLORREF, C_SYS_COLOR_TYPES> light_scheme = {
    RGB(200, 200, 200),  // scroll bar
    RGB(0, 128, 128),    // desktop
    RGB(0, 0, 128),      // active caption
    RGB(128, 128, 128),  // inactive caption
    RGB(255, 255, 255),  // menu
    RGB(255, 255, 255),  // window
    RGB(0, 0, 0),        // window frame
    RGB(0, 0, 0),        // menu text
    RGB(0, 0, 0),        // window text
    RGB(255, 255, 255),  // caption text
    RGB(192, 192, 192),  // active border
    RGB(192, 192, 192),  // inactive border
    RGB(128, 128, 128),  // application workspace
    RGB(0, 0, 128),      // highlight
    RGB(255, 255, 255),  // highlighted text
    RGB(224, 224, 224),  // button face
    RGB(128, 128, 128),  // button shadow
    RGB(128, 128, 128),  // grey text
    RGB(0, 0, 0),        // button text
    RGB(192, 192, 192),  // inactive caption text
    RGB(255, 255, 255),  // button highlight
    RGB(0, 0, 0),        // 3-D dark shadow
    RGB(224, 224, 224),  // 3-D light
    RGB(0, 0, 0),        // tooltip text
    RGB(255, 255, 225),  // tooltip background
    RGB(255, 255, 255),  // static background
    RGB(0, 0, 0),        // static text
    RGB(0, 0, 128),      // active caption gradient
    RGB(128, 128, 128),  // inactive caption gradient
};

class SystemColours {
public:
    SystemColours() {
        for (std::size_t i = 0; i < colours_.size(); ++i) colours_[i].store(light_scheme[i], std::memory_order_relaxed);
    }
    COLORREF get(int slot) const { return colours_[static_cast<std::size_t>(slot)].load(std::memory_order_relaxed); }
    // Writers are serialised, so that two programs' threads setting schemes do not mix them.
    void set(int count, const int* slots, const COLORREF* colours) {
        std::lock_guard<std::mutex> const lock(writing_);
        for (int i = 0; i < count; ++i) colours_[static_cast<std::size_t>(slots[i])].store(colours[i], std::memory_order_relaxed);
    }

private:
    std::array<std::atomic<COLORREF>, C_SYS_COLOR_TYPES> colours_;
    std::mutex writing_;
};

SystemColours& system_colours() {
    static SystemColours colours;
    return colours;
}

// The table's slot of an index with or without the flag; -1 when there is none.
int slot_of(int index) {
    int const slot = index & ~SYS_COLOR_INDEX_FLAG;
    return slot >= 0 && slot < C_SYS_COLOR_TYPES ? slot : -1;
}

}  // namespace

COLORREF GetSysColor(int index) {
    int const slot = slot_of(index);
    return slot < 0 ? 0 : system_colours().get(slot);
}

BOOL SetSysColors(int count, const int* indices, const COLORREF* colours) {
    if (count < 0 || (count > 0 && (!indices || !colours))) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    std::vector<int> checked;
    checked.reserve(static_cast<std::size_t>(count));
    for (int i = 0; i < count; ++i) {
        int const slot = slot_of(indices[i]);
        if (slot < 0) {
            SetLastError(ERROR_INVALID_PARAMETER);
            return FALSE;
        }
        checked.push_back(slot);
    }
    system_colours().set(count, checked.data(), colours);
    return TRUE;
}
