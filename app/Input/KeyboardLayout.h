#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>

struct xkb_keymap;
struct xcb_connection_t;

namespace kelvra {

// A keyboard's layouts as an xkb keymap: the character each physical key gives at its first
// level, without Shift. Shortcut recording reads it to store the key a shifted press was made on:
// Shift+7 types "&" on a US keyboard and "/" on a German one, and Qt reports that symbol as the
// key, both as its key code and as the native keysym. Made from an X server's keyboard or from
// layout names; immutable afterwards. Move-only.
class KeyboardLayout final {
public:
    // The keyboard of the X server the application is connected to, read now (so a layout
    // loaded since start is seen); none when the application does not run on X11 (Wayland, the
    // offscreen platform) or the server has no keyboard extension.
    static std::optional<KeyboardLayout> ofApplicationDisplay();
    // The core keyboard of an X server connection; none without the keyboard extension.
    static std::optional<KeyboardLayout> ofX11Connection(xcb_connection_t* connection);
    // Layouts by their xkeyboard-config names, comma-separated for several groups ("us", "de",
    // "us,de"), with their variants likewise; none when no keymap compiles from them. The
    // XKB_DEFAULT_* variables are not read.
    static std::optional<KeyboardLayout> named(const std::string& layouts, const std::string& variants = {});

    // The character at the first level of the key with X key code `keyCode`
    // (QKeyEvent::nativeScanCode on X11), in the layout group that the X modifier state `state`
    // selects in its bits 13 and 14 (QKeyEvent::nativeModifiers). None for a key that has no
    // character there: a modifier, a dead key, a code the keymap does not know.
    std::optional<char32_t> unshiftedCharacter(std::uint32_t keyCode, std::uint32_t state) const;

private:
    struct KeymapRelease {
        void operator()(xkb_keymap* keymap) const;
    };

    explicit KeyboardLayout(xkb_keymap* keymap);

    std::unique_ptr<xkb_keymap, KeymapRelease> m_keymap;
};

} // namespace kelvra
