/*
 * Keeps this process's windows in one table under one mutex, keyed by handle; each node holds a
 * window's class, procedure, styles, text, words, geometry, pending update area and surface. A
 * handle is the process id shifted into the high 32 bits with a serial in the low 32, so
 * is_local_window tells local handles by their high half alone. Children are listed in their
 * parent's node, and top-level windows in the tree's own list, both top of the z-order first;
 * link_locked and unlink_locked keep these lists in step with each node's parent and WS_CHILD
 * style. Calls on a window take the lock, mostly through with_node, and give nullopt, null or
 * false for a handle not in the table. Nodes and surfaces being dropped are released after the
 * lock is let go.
 */
#include "platform/linux/user/window_tree.h"

#include <pthread.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <map>
#include <mutex>
#include <random>
#include <utility>

#include "platform/errors.h"

namespace platform::detail {
namespace {

// Gives a value in 1..0x7FFFFFFF: the remainder is at most 0x7FFFFFFE, and adding one makes the
// first serial nonzero.
std::uint32_t first_serial() {
    std::random_device random;
    return 1 + random() % 0x7FFFFFFFu;
}

// One window's state, only read or changed with the tree's lock held.
struct WindowNode {
    HWND handle = nullptr;
    std::shared_ptr<const WindowClass> window_class;
    WNDPROC procedure = nullptr;
    DWORD style = 0;
    DWORD ex_style = 0;
    // For a child this is its parent; for a top-level window it is its owner, which GW_OWNER and
    // owned_windows report.
    HWND parent = nullptr;
    std::vector<HWND> children;  // top of the z-order first
    std::u16string text;
    DWORD thread_id = 0;
    HINSTANCE instance = nullptr;
    LONG_PTR id = 0;
    LONG_PTR user_data = 0;
    std::vector<LONG_PTR> extra;  // one word per 4 extra bytes
    RECT rect{};
    RECT client{};
    gdi::Area update;  // client coordinates
    bool erase_pending = false;
    std::shared_ptr<gdi::PixelSurface> surface;
    // Set once by mark_destroying; top_level_windows and the paint search skip a window with this
    // set.
    bool destroying = false;

    bool is_child() const { return (style & WS_CHILD) != 0; }
};

struct Tree {
    std::mutex lock;
    std::map<std::uintptr_t, std::unique_ptr<WindowNode>> windows;
    std::vector<HWND> top_level;  // this process's top-level windows, top first
    // Starts at random, so that a process that gets a dead process's id hands out other
    // handles than it did: a kept handle of the dead process names no window of the new.
    std::uint32_t next_serial = first_serial();
};

// Because the tree is never deleted, threads and exit handlers still running late in the process's
// end can keep using it.
Tree& tree() {
    static auto* const instance = new Tree;  // lives to the process end
    return *instance;
}

std::uintptr_t key(HWND window) { return reinterpret_cast<std::uintptr_t>(window); }

// The process id in a handle's high half. Asked of the kernel once (every window call asks
// it, dozens of times a second at rest), and again in a forked child, whose windows are
// not its parent's.
std::atomic<std::uintptr_t> process_bits{0};

// The first call registers a fork handler that clears the cached bits in the child, so the child's
// next call computes them from its own pid. Relaxed order suffices because every thread that
// computes the value stores the same one. Example: pid 1234 (0x4D2) gives 0x000004D200000000.
std::uintptr_t own_process_bits() {
    static std::once_flag watched;
    std::call_once(watched, [] { pthread_atfork(nullptr, nullptr, [] { process_bits.store(0); }); });
    std::uintptr_t bits = process_bits.load(std::memory_order_relaxed);
    if (bits == 0) {
        bits = static_cast<std::uintptr_t>(getpid()) << 32;
        process_bits.store(bits, std::memory_order_relaxed);
    }
    return bits;
}

WindowNode* find_locked(Tree& t, HWND window) {
    auto const it = t.windows.find(key(window));
    return it == t.windows.end() ? nullptr : it->second.get();
}

// Origin at zero, with size clamped to zero: rect {10, 20, 5, 50} gives {0, 0, 0, 30}.
RECT client_of(const RECT& rect) {
    return RECT{0, 0, std::max<LONG>(0, rect.right - rect.left), std::max<LONG>(0, rect.bottom - rect.top)};
}

// The list of the window's siblings (its parent's children, or the top-level windows).
std::vector<HWND>* siblings_locked(Tree& t, const WindowNode& node) {
    // Any non-child, owned or not, sits in the top-level list. A child whose parent is not in the
    // table has no list, and callers then skip it.
    if (!node.is_child()) return &t.top_level;
    WindowNode* const parent = find_locked(t, node.parent);
    return parent ? &parent->children : nullptr;
}

void unlink_locked(Tree& t, const WindowNode& node) {
    if (auto* const siblings = siblings_locked(t, node)) std::erase(*siblings, node.handle);
}

// The handle is erased first so it appears once. With siblings [A, B, C], placing D after B gives
// [A, B, D, C]; after a handle not in the list, D goes to the top: [D, A, B, C].
void link_locked(Tree& t, const WindowNode& node, HWND insert_after) {
    auto* const siblings = siblings_locked(t, node);
    if (!siblings) return;
    std::erase(*siblings, node.handle);
    if (insert_after == HWND_TOP) {
        siblings->insert(siblings->begin(), node.handle);
    } else if (insert_after == HWND_BOTTOM) {
        siblings->push_back(node.handle);
    } else {
        auto const after = std::find(siblings->begin(), siblings->end(), insert_after);
        siblings->insert(after == siblings->end() ? siblings->begin() : after + 1, node.handle);
    }
}

WindowFacts facts_of(const WindowNode& node) {
    return WindowFacts{node.handle, node.parent, node.style,     node.ex_style,   node.thread_id,
                       node.rect,   node.client, node.destroying, node.window_class};
}

// The word at index, or null for an index that is no word of the window.
LONG_PTR* word_slot(WindowNode& node, int index) {
    // Besides the two named words, an index must be a non-negative multiple of 4 within the extra
    // words: index 8 is extra[2], which exists only when extra_bytes is at least 9.
    switch (index) {
    case GWL_ID: return &node.id;
    case GWL_USERDATA: return &node.user_data;
    default:
        if (index < 0 || index % 4 != 0 || static_cast<std::size_t>(index / 4) >= node.extra.size()) return nullptr;
        return &node.extra[static_cast<std::size_t>(index / 4)];
    }
}

// True only when the window and each ancestor up to its top-level window are WS_VISIBLE; an owner
// is not checked, and a child whose parent is missing counts as hidden.
bool shown_locked(Tree& t, const WindowNode* node) {
    while (node) {
        if (!(node->style & WS_VISIBLE)) return false;
        if (!node->is_child()) return true;
        node = find_locked(t, node->parent);
    }
    return false;
}

// Depth first, a window before its children, with children taken top first. A hidden or destroying
// window hides its whole subtree, while another thread's window is passed over but its children
// are still searched.
HWND needing_paint_locked(Tree& t, const WindowNode& node, DWORD thread_id) {
    if (!(node.style & WS_VISIBLE) || node.destroying) return nullptr;
    if (node.thread_id == thread_id && !node.update.empty()) return node.handle;
    for (HWND child : node.children) {
        if (auto* const below = find_locked(t, child)) {
            if (HWND const found = needing_paint_locked(t, *below, thread_id)) return found;
        }
    }
    return nullptr;
}

// Runs the action with the lock held and wraps its result, or gives nullopt for an unknown handle.
// The lock is a plain std::mutex, so the action must not call back into these functions.
template <class Action>
auto with_node(HWND window, Action action) -> std::optional<decltype(action(std::declval<WindowNode&>()))> {
    auto& t = tree();
    std::lock_guard guard(t.lock);
    WindowNode* const node = find_locked(t, window);
    if (!node) return std::nullopt;
    return action(*node);
}

}  // namespace

bool is_local_window(HWND window) {
    return window && (key(window) & ~std::uintptr_t{0xFFFFFFFFu}) == own_process_bits();
}

// Fields are filled before the lock is taken; only the serial, linking and insertion need it.
// window_class must be non-null. The new window goes to the bottom of its siblings.
HWND add_window(NewWindow window) {
    auto node = std::make_unique<WindowNode>();
    node->window_class = std::move(window.window_class);
    node->procedure = node->window_class->procedure;
    node->style = window.style;
    node->ex_style = window.ex_style;
    node->parent = window.parent;
    node->text = std::move(window.text);
    node->thread_id = window.thread_id;
    node->instance = window.instance;
    node->id = window.id;
    // Extra bytes are rounded up to whole words: 10 bytes give (10 + 3) / 4 = 3 words.
    node->extra.assign(static_cast<std::size_t>(node->window_class->extra_bytes + 3) / 4, 0);
    node->rect = window.rect;
    node->client = client_of(window.rect);
    auto& t = tree();
    std::lock_guard guard(t.lock);
    node->handle = reinterpret_cast<HWND>(own_process_bits() | t.next_serial++);
    HWND const handle = node->handle;
    link_locked(t, *node, HWND_BOTTOM);
    t.windows.emplace(key(handle), std::move(node));
    return handle;
}

// Only this node goes; its children's nodes stay in the table with their parent field unchanged.
void remove_window(HWND window) {
    std::unique_ptr<WindowNode> last;  // released outside the lock
    auto& t = tree();
    std::lock_guard guard(t.lock);
    auto const it = t.windows.find(key(window));
    if (it == t.windows.end()) return;
    unlink_locked(t, *it->second);
    last = std::move(it->second);
    t.windows.erase(it);
}

// True only for the first call on a live window, and false when it is already marked or unknown.
bool mark_destroying(HWND window) {
    return with_node(window, [](WindowNode& node) { return !std::exchange(node.destroying, true); }).value_or(false);
}

// All of the thread's nodes leave the table before any is unlinked. A child whose parent was also
// removed then finds no parent list, but that list went with the parent. Children of other
// threads' windows and top-level windows are unlinked.
void forget_windows_of_thread(DWORD thread_id) {
    std::vector<std::unique_ptr<WindowNode>> gone;  // released outside the lock
    auto& t = tree();
    std::lock_guard guard(t.lock);
    for (auto it = t.windows.begin(); it != t.windows.end();) {
        if (it->second->thread_id == thread_id) {
            gone.push_back(std::move(it->second));
            it = t.windows.erase(it);
        } else {
            ++it;
        }
    }
    for (auto const& node : gone) unlink_locked(t, *node);
}

// Compares the raw class pointer across every window, a linear scan.
bool class_has_windows(const WindowClass* window_class) {
    auto& t = tree();
    std::lock_guard guard(t.lock);
    return std::any_of(t.windows.begin(), t.windows.end(),
                       [&](auto const& entry) { return entry.second->window_class.get() == window_class; });
}

std::optional<WindowFacts> window_facts(HWND window) {
    return with_node(window, [](WindowNode& node) { return facts_of(node); });
}

std::optional<DWORD> window_thread(HWND window) {
    return with_node(window, [](WindowNode& node) { return node.thread_id; });
}

std::optional<std::u16string> window_text(HWND window) {
    return with_node(window, [](WindowNode& node) { return node.text; });
}

WNDPROC window_procedure(HWND window) {
    return with_node(window, [](WindowNode& node) { return node.procedure; }).value_or(nullptr);
}

// error starts as the bad-handle code and becomes the bad-index code once the window is found; it
// means something only when nullopt comes back.
std::optional<LONG_PTR> window_word(HWND window, int index, DWORD& error) {
    error = ERROR_INVALID_WINDOW_HANDLE;
    auto const value = with_node(window, [&](WindowNode& node) -> std::optional<LONG_PTR> {
        switch (index) {
        case GWL_WNDPROC: return reinterpret_cast<LONG_PTR>(node.procedure);
        case GWL_STYLE: return static_cast<LONG_PTR>(node.style);
        case GWL_EXSTYLE: return static_cast<LONG_PTR>(node.ex_style);
        default:
            error = ERROR_INVALID_INDEX;
            LONG_PTR const* slot = word_slot(node, index);
            return slot ? std::optional<LONG_PTR>(*slot) : std::nullopt;
        }
    });
    // Flattens the two levels of optional: missing window or bad index both give nullopt.
    return value ? *value : std::nullopt;
}

bool set_window_text(HWND window, std::u16string text) {
    return with_node(window, [&](WindowNode& node) { return node.text = std::move(text), true; }).has_value();
}

// Gives the previous value; style values are cut to DWORD.
std::optional<LONG_PTR> exchange_window_word(HWND window, int index, LONG_PTR value, DWORD& error) {
    error = ERROR_INVALID_WINDOW_HANDLE;
    auto const previous = with_node(window, [&](WindowNode& node) -> std::optional<LONG_PTR> {
        switch (index) {
        case GWL_WNDPROC:
            return reinterpret_cast<LONG_PTR>(std::exchange(node.procedure, reinterpret_cast<WNDPROC>(value)));
        case GWL_STYLE: return static_cast<LONG_PTR>(std::exchange(node.style, static_cast<DWORD>(value)));
        case GWL_EXSTYLE: return static_cast<LONG_PTR>(std::exchange(node.ex_style, static_cast<DWORD>(value)));
        default:
            error = ERROR_INVALID_INDEX;
            LONG_PTR* const slot = word_slot(node, index);
            return slot ? std::optional<LONG_PTR>(std::exchange(*slot, value)) : std::nullopt;
        }
    });
    return previous ? *previous : std::nullopt;
}

// Clears first, then sets, so a bit in both ends up set: style 0x3, clear 0x1, set 0x4 gives 0x6.
// Gives the old style.
std::optional<DWORD> change_style(HWND window, DWORD set, DWORD clear) {
    return with_node(window, [&](WindowNode& node) {
        return std::exchange(node.style, (node.style & ~clear) | set);
    });
}

std::optional<RECT> set_window_rect(HWND window, RECT rect) {
    return with_node(window, [&](WindowNode& node) {
        node.client = client_of(rect);
        return std::exchange(node.rect, rect);
    });
}

// The loop climbs from the proposed parent through child links only, refusing a parent that is the
// window or lies below it. An owner chain is not followed. A null parent turns the window into a
// top-level popup; a non-null parent keeps the style, so a non-child just gets a new owner. The
// previous parent may be null, which the optional tells apart from failure.
std::optional<HWND> set_window_parent(HWND window, HWND parent) {
    auto& t = tree();
    std::lock_guard guard(t.lock);
    WindowNode* const node = find_locked(t, window);
    if (!node) return std::nullopt;
    for (HWND above = parent; above;) {  // a window cannot go below itself
        if (above == window) return std::nullopt;
        WindowNode* const next = find_locked(t, above);
        above = next && next->is_child() ? next->parent : nullptr;
    }
    unlink_locked(t, *node);
    HWND const previous = std::exchange(node->parent, parent);
    if (!parent) node->style = (node->style & ~WS_CHILD) | WS_POPUP;
    link_locked(t, *node, HWND_TOP);
    return previous;
}

bool place_window(HWND window, HWND insert_after) {
    auto& t = tree();
    std::lock_guard guard(t.lock);
    WindowNode* const node = find_locked(t, window);
    // Placing a window after itself does nothing and still reports success.
    if (!node || insert_after == window) return node != nullptr;
    link_locked(t, *node, insert_after);
    return true;
}

std::vector<HWND> top_level_windows() {
    auto& t = tree();
    std::lock_guard guard(t.lock);
    std::vector<HWND> result;
    for (HWND window : t.top_level) {
        if (WindowNode* const node = find_locked(t, window); node && !node->destroying) result.push_back(window);
    }
    return result;
}

std::vector<HWND> child_windows(HWND window) {
    return with_node(window, [](WindowNode& node) { return node.children; }).value_or(std::vector<HWND>{});
}

std::vector<HWND> owned_windows(HWND window) {
    auto& t = tree();
    std::lock_guard guard(t.lock);
    std::vector<HWND> result;
    for (HWND top : t.top_level) {
        if (WindowNode* const node = find_locked(t, top); node && node->parent == window) result.push_back(top);
    }
    return result;
}

// GW_CHILD gives the topmost child, and GW_HWNDNEXT the sibling just below in z-order.
HWND related_window(HWND window, UINT relation) {
    auto& t = tree();
    std::lock_guard guard(t.lock);
    WindowNode* const node = find_locked(t, window);
    if (!node) return nullptr;
    if (relation == GW_CHILD) return node->children.empty() ? nullptr : node->children.front();
    if (relation == GW_OWNER) return node->is_child() ? nullptr : node->parent;
    auto const* const siblings = siblings_locked(t, *node);
    if (!siblings || siblings->empty()) return nullptr;
    auto const at = std::find(siblings->begin(), siblings->end(), window);
    switch (relation) {
    case GW_HWNDFIRST: return siblings->front();
    case GW_HWNDLAST: return siblings->back();
    case GW_HWNDNEXT: return at == siblings->end() || at + 1 == siblings->end() ? nullptr : *(at + 1);
    case GW_HWNDPREV: return at == siblings->begin() || at == siblings->end() ? nullptr : *(at - 1);
    default: return nullptr;
    }
}

// A window counts as within itself; the climb stops at a top-level window, so owners are not
// followed.
bool is_window_within(HWND window, HWND ancestor) {
    auto& t = tree();
    std::lock_guard guard(t.lock);
    while (window) {
        if (window == ancestor) return true;
        WindowNode* const node = find_locked(t, window);
        if (!node || !node->is_child()) return false;
        window = node->parent;
    }
    return false;
}

HWND top_level_of(HWND window) {
    auto& t = tree();
    std::lock_guard guard(t.lock);
    // Null when the parent chain breaks at a handle not in the table.
    for (WindowNode* node = find_locked(t, window); node; node = find_locked(t, node->parent)) {
        if (!node->is_child()) return node->handle;
    }
    return nullptr;
}

bool is_window_shown(HWND window) {
    auto& t = tree();
    std::lock_guard guard(t.lock);
    return shown_locked(t, find_locked(t, window));
}

// A null rect means the whole client area; otherwise only its overlap with the client area is
// added. With client {0, 0, 100, 50} and rect {80, 40, 200, 90}, {80, 40, 100, 50} is added. The
// erase mark is only raised when something was added, and it stays set until the update empties.
bool invalidate_window(HWND window, const RECT* rect, bool erase) {
    return with_node(window, [&](WindowNode& node) {
               gdi::Area added = gdi::Area::of(node.client);
               if (rect) added.intersect(gdi::Area::of(gdi::bounded(*rect)));
               node.update.unite(added);
               node.erase_pending = node.erase_pending || (erase && !added.empty());
               return true;
           })
        .has_value();
}

bool validate_window(HWND window, const RECT* rect) {
    return with_node(window, [&](WindowNode& node) {
               if (rect) node.update.subtract(gdi::Area::of(gdi::bounded(*rect)));
               else node.update = gdi::Area();
               if (node.update.empty()) node.erase_pending = false;
               return true;
           })
        .has_value();
}

std::optional<RECT> update_bounds(HWND window) {
    return with_node(window, [](WindowNode& node) { return node.update.bounds(); });
}

// Takes and clears both under one lock, so an invalidation racing with the paint lands in the next
// take.
std::optional<PaintTake> take_update(HWND window) {
    return with_node(window, [](WindowNode& node) {
        PaintTake taken{std::exchange(node.update, gdi::Area()), std::exchange(node.erase_pending, false)};
        return taken;
    });
}

// With within, searches only below it and only when it is shown; otherwise searches every
// top-level window, top first.
HWND window_needing_paint(DWORD thread_id, HWND within) {
    auto& t = tree();
    std::lock_guard guard(t.lock);
    if (within) {
        WindowNode* const node = find_locked(t, within);
        return node && shown_locked(t, node) ? needing_paint_locked(t, *node, thread_id) : nullptr;
    }
    for (HWND top : t.top_level) {
        if (WindowNode* const node = find_locked(t, top)) {
            if (HWND const found = needing_paint_locked(t, *node, thread_id)) return found;
        }
    }
    return nullptr;
}

void set_window_surface(HWND window, std::shared_ptr<gdi::PixelSurface> surface) {
    std::shared_ptr<gdi::PixelSurface> previous;  // released outside the lock
    // The lambda returns 0 because with_node cannot wrap a void result; the old surface is
    // released after the lock.
    with_node(window, [&](WindowNode& node) { return previous = std::exchange(node.surface, std::move(surface)), 0; });
}

std::shared_ptr<gdi::PixelSurface> window_surface(HWND window) {
    return with_node(window, [](WindowNode& node) { return node.surface; }).value_or(nullptr);
}

namespace {
// Per thread, so nested procedure calls on one thread see the value of the innermost call.
thread_local bool handling_other_process = false;
}  // namespace

// The procedure is fetched under the lock but called without it, so it may call back into the
// tree. The flag is saved and restored, so an inner local call during another process's message
// leaves the outer value in place afterwards.
LRESULT call_window_procedure(HWND window, UINT message, WPARAM wparam, LPARAM lparam, bool from_other_process) {
    WNDPROC const procedure = window_procedure(window);
    if (!procedure) return 0;
    bool const outer = std::exchange(handling_other_process, from_other_process);
    LRESULT const result = procedure(window, message, wparam, lparam);
    handling_other_process = outer;
    return result;
}

bool handling_message_from_other_process() { return handling_other_process; }

}  // namespace platform::detail

bool platform::message_from_other_process() { return platform::detail::handling_message_from_other_process(); }
