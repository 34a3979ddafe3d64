/*
 * Parses accelerator text such as "Ctrl+Shift+F5" into an Accelerator. parse_accelerator splits
 * the text on '+', hands every part but the last to set_modifier and the last to key_name, which
 * maps it to a key name from the tables. Aliases match without regard to case. An empty part, an
 * unknown part or modifiers without a key give an error that quotes the whole text.
 */
#include "shell/accelerator.h"

#include <optional>
#include <string>
#include <utility>

namespace velquin::shell {
namespace {

// Lower-case aliases mapped to key names; several aliases share one name, as "esc" and "escape"
// do.
constexpr std::pair<std::string_view, std::string_view> kNamedKeys[] = {
    {"enter", "Return"},
    {"return", "Return"},
    {"escape", "Escape"},
    {"esc", "Escape"},
    {"space", "space"},
    {"tab", "Tab"},
    {"backspace", "BackSpace"},
    {"delete", "Delete"},
    {"del", "Delete"},
    {"insert", "Insert"},
    {"home", "Home"},
    {"end", "End"},
    {"pageup", "Page_Up"},
    {"pagedown", "Page_Down"},
    {"up", "Up"},
    {"down", "Down"},
    {"left", "Left"},
    {"right", "Right"},
    {"arrowup", "Up"},
    {"arrowdown", "Down"},
    {"arrowleft", "Left"},
    {"arrowright", "Right"},
    {"plus", "plus"},
    {"minus", "minus"},
    {"equal", "equal"},
    {"comma", "comma"},
    {"period", "period"},
    {"slash", "slash"},
    {"backslash", "backslash"},
    {"semicolon", "semicolon"},
    {"quote", "apostrophe"},
    {"backquote", "grave"},
    {"bracketleft", "bracketleft"},
    {"bracketright", "bracketright"},
    {"printscreen", "Print"},
};

constexpr std::pair<char, std::string_view> kPunctuation[] = {
    {'=', "equal"}, {'-', "minus"},       {',', "comma"},        {'.', "period"},
    {'/', "slash"}, {'\\', "backslash"},  {';', "semicolon"},    {'\'', "apostrophe"},
    {'`', "grave"}, {'[', "bracketleft"}, {']', "bracketright"},
};

// Lowers ASCII letters only; every other byte stays as it is.
std::string lower(std::string_view text) {
    std::string out(text);
    for (char& c : out) {
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    }
    return out;
}

bool set_modifier(Accelerator& a, const std::string& name) {
    if (name == "ctrl" || name == "control" || name == "cmdorctrl" || name == "commandorcontrol" ||
        name == "cmdorcontrol" || name == "commandorctrl") {
        a.control = true;
    } else if (name == "shift") {
        a.shift = true;
    } else if (name == "alt" || name == "option") {
        a.alt = true;
    } else if (name == "super" || name == "cmd" || name == "command" || name == "meta") {
        a.super = true;
    } else {
        return false;
    }
    return true;
}

std::optional<std::string> key_name(std::string_view token) {
    // A single character is matched as itself. A letter is lowered, so "A" and "a" both give "a";
    // a digit stays, and punctuation maps through kPunctuation to the names the spelled-out
    // aliases use.
    if (token.size() == 1) {
        char c = token[0];
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
        if ((c >= 'a' && c <= 'z') || (c >= '0' && c <= '9')) return std::string(1, c);
        for (auto [p, name] : kPunctuation) {
            if (p == c) return std::string(name);
        }
        return std::nullopt;
    }
    std::string name = lower(token);
    // A name of two or three characters starting with 'f' is read only as a function key. "f12"
    // gives "F12", while "f0", "f25" or "fx" fail instead of reaching the named keys.
    if (name.size() <= 3 && name[0] == 'f') {
        int n = 0;
        for (char c : name.substr(1)) {
            if (c < '0' || c > '9') return std::nullopt;
            n = n * 10 + (c - '0');
        }
        if (n < 1 || n > 24) return std::nullopt;
        // Built by appending: GCC 12 at -O3 warns wrongly on "F" + std::string (GCC bug
        // 105329, -Wrestrict).
        std::string function_key(1, 'F');
        function_key += std::to_string(n);
        return function_key;
    }
    // "KeyA" and "Digit5" reduce to their last character and go through the single-character
    // branch.
    if (name.size() == 4 && name.starts_with("key")) return key_name(name.substr(3));
    if (name.size() == 6 && name.starts_with("digit")) return key_name(name.substr(5));
    for (auto [alias, x_name] : kNamedKeys) {
        if (alias == name) return std::string(x_name);
    }
    return std::nullopt;
}

}  // namespace

Result<Accelerator> parse_accelerator(std::string_view text) {
    auto fail = [&](const std::string& why) {
        return make_error("invalid accelerator \"" + std::string(text) + "\": " + why);
    };
    Accelerator a;
    std::string_view rest = text;
    while (true) {
        // Searching from index 1 lets a leading '+' belong to the token. "Ctrl++" splits into
        // "Ctrl" and "+", and that "+" becomes the key "plus".
        std::size_t plus = rest.find('+', 1);  // a lone "+" as the key stays a key
        std::string_view token = rest.substr(0, plus);
        // An empty text, or a trailing '+' as in "Ctrl+", leaves an empty token here.
        if (token.empty()) return fail("an empty part");
        if (plus == std::string_view::npos) {
            auto key = token == "+" ? std::optional<std::string>("plus") : key_name(token);
            if (!key) {
                // When the last part is a modifier, as in "Ctrl+Shift", the error says the key is
                // missing rather than unknown.
                if (set_modifier(a, lower(token))) return fail("no key after the modifiers");
                return fail("unknown key \"" + std::string(token) + "\"");
            }
            a.key = *key;
            return a;
        }
        if (!set_modifier(a, lower(token))) {
            return fail("unknown modifier \"" + std::string(token) + "\"");
        }
        rest.remove_prefix(plus + 1);
    }
}

}  // namespace velquin::shell
