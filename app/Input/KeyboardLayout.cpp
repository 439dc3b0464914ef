#include "Input/KeyboardLayout.h"

#include <QGuiApplication>

#include <xkbcommon/xkbcommon-x11.h>
#include <xkbcommon/xkbcommon.h>

namespace kelvra {

namespace {

struct ContextRelease {
    void operator()(xkb_context* context) const { xkb_context_unref(context); }
};

struct StateRelease {
    void operator()(xkb_state* state) const { xkb_state_unref(state); }
};

using Context = std::unique_ptr<xkb_context, ContextRelease>;

// A keymap holds its own reference to the context, so the caller's goes when it returns.
Context newContext() {
    return Context(xkb_context_new(XKB_CONTEXT_NO_ENVIRONMENT_NAMES));
}

// The X core event state keeps the effective layout group in bits 13 and 14.
constexpr std::uint32_t groupOfState(std::uint32_t state) {
    return (state >> 13) & 0x3;
}

} // namespace

void KeyboardLayout::KeymapRelease::operator()(xkb_keymap* keymap) const {
    xkb_keymap_unref(keymap);
}

KeyboardLayout::KeyboardLayout(xkb_keymap* keymap) : m_keymap(keymap, KeymapRelease()) {}

std::optional<KeyboardLayout> KeyboardLayout::ofApplicationDisplay() {
    const auto* x11 = qGuiApp ? qGuiApp->nativeInterface<QNativeInterface::QX11Application>() : nullptr;
    if (!x11 || !x11->connection())
        return std::nullopt;
    return ofX11Connection(x11->connection());
}

std::optional<KeyboardLayout> KeyboardLayout::ofX11Connection(xcb_connection_t* connection) {
    if (!xkb_x11_setup_xkb_extension(connection, XKB_X11_MIN_MAJOR_XKB_VERSION, XKB_X11_MIN_MINOR_XKB_VERSION,
                                     XKB_X11_SETUP_XKB_EXTENSION_NO_FLAGS, nullptr, nullptr, nullptr,
                                     nullptr))
        return std::nullopt;
    const std::int32_t device = xkb_x11_get_core_keyboard_device_id(connection);
    const Context context = newContext();
    if (device < 0 || !context)
        return std::nullopt;
    xkb_keymap* keymap =
        xkb_x11_keymap_new_from_device(context.get(), connection, device, XKB_KEYMAP_COMPILE_NO_FLAGS);
    if (!keymap)
        return std::nullopt;
    return KeyboardLayout(keymap);
}

std::optional<KeyboardLayout> KeyboardLayout::named(const std::string& layouts, const std::string& variants) {
    const Context context = newContext();
    if (!context)
        return std::nullopt;
    const xkb_rule_names names{"evdev", "pc105", layouts.c_str(), variants.c_str(), ""};
    xkb_keymap* keymap = xkb_keymap_new_from_names(context.get(), &names, XKB_KEYMAP_COMPILE_NO_FLAGS);
    if (!keymap)
        return std::nullopt;
    return KeyboardLayout(keymap);
}

std::optional<char32_t> KeyboardLayout::unshiftedCharacter(std::uint32_t keyCode, std::uint32_t state) const {
    // A state with no modifier at all, not even a lock, in the event's group; xkb wraps a group
    // the key does not have as the keymap says.
    const std::unique_ptr<xkb_state, StateRelease> unshifted(xkb_state_new(m_keymap.get()));
    if (!unshifted)
        return std::nullopt;
    xkb_state_update_mask(unshifted.get(), 0, 0, 0, 0, 0, groupOfState(state));
    const char32_t character = xkb_keysym_to_utf32(xkb_state_key_get_one_sym(unshifted.get(), keyCode));
    if (character == 0)
        return std::nullopt;
    return character;
}

} // namespace kelvra
