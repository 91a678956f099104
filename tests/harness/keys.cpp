// The bytes each key sends in the terminal dialects the harness knows.
#include <string>

#include "harness/harness.h"

namespace qxt {

namespace {

const std::string kE = "\x1b";

// The numbered form of a key sequence: Tilde(15) is ESC [ 15 ~.
std::string Tilde(int n) { return kE + "[" + std::to_string(n) + "~"; }

}  // namespace

// Only kXtermApp sends the cursor keys in application form, ESC O instead of ESC [. The switch has
// no default, so a compiler can warn about a Key added without a case.
std::string KeyBytes(Key key, Dialect d)
{
    const bool app = d == Dialect::kXtermApp;
    switch (key) {
    case Key::kEnter: return "\r";
    case Key::kEsc: return kE;
    case Key::kBackspace: return d == Dialect::kRxvt ? "\b" : "\x7f";
    case Key::kCtrlC: return "\x03";
    case Key::kF1:
    case Key::kF2:
    case Key::kF3:
    case Key::kF4: {
        // This needs kF1 to kF4 to be consecutive in Key. For F3, k is 2: ESC [[C on the Linux
        // console, ESC [13~ in the tilde dialects, ESC O R otherwise.
        const int k = static_cast<int>(key) - static_cast<int>(Key::kF1);
        if (d == Dialect::kLinux) return kE + "[[" + static_cast<char>('A' + k);
        if (d == Dialect::kVt220Tilde || d == Dialect::kRxvt) return Tilde(11 + k);
        return kE + "O" + static_cast<char>('P' + k);
    }
    case Key::kF5: return d == Dialect::kLinux ? kE + "[[E" : Tilde(15);
    // The numbering skips 16: F5 is 15 and F6 is 17.
    case Key::kF6: return Tilde(17);
    case Key::kF7: return Tilde(18);
    case Key::kF8: return Tilde(19);
    case Key::kF9: return Tilde(20);
    case Key::kF10: return Tilde(21);
    case Key::kUp: return kE + (app ? "OA" : "[A");
    case Key::kDown: return kE + (app ? "OB" : "[B");
    case Key::kRight: return kE + (app ? "OC" : "[C");
    case Key::kLeft: return kE + (app ? "OD" : "[D");
    case Key::kHome:
        if (d == Dialect::kXterm) return kE + "[H";
        if (app) return kE + "OH";
        if (d == Dialect::kRxvt) return Tilde(7);
        // Left for kLinux, kVt220 and kVt220Tilde.
        return Tilde(1);
    case Key::kEnd:
        if (d == Dialect::kXterm) return kE + "[F";
        if (app) return kE + "OF";
        if (d == Dialect::kRxvt) return Tilde(8);
        return Tilde(4);
    case Key::kPgUp: return Tilde(5);
    case Key::kPgDn: return Tilde(6);
    }
    return {};
}

// Built on the first call, so it can be used while other files' globals are still being set up. A
// new Dialect has to be added by hand.
const std::vector<Dialect>& AllDialects()
{
    static const std::vector<Dialect> all = {Dialect::kXterm, Dialect::kXtermApp, Dialect::kLinux,
                                             Dialect::kVt220, Dialect::kVt220Tilde, Dialect::kRxvt};
    return all;
}

std::string DialectName(Dialect d)
{
    switch (d) {
    case Dialect::kXterm: return "xterm";
    case Dialect::kXtermApp: return "xterm-app";
    case Dialect::kLinux: return "linux";
    case Dialect::kVt220: return "vt220";
    case Dialect::kVt220Tilde: return "vt220-tilde";
    case Dialect::kRxvt: return "rxvt";
    }
    return "?";
}

}  // namespace qxt
