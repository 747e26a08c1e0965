#include "terminal/terminal_keys.h"

#include <array>

#include "terminal/terminfo.h"

namespace accessgate {

namespace {

constexpr KeyPress extended(std::uint8_t scan) {
    return KeyPress{0, scan};
}

// Scan codes of keypad 5 (with Num Lock off) and Shift-Tab.
constexpr std::uint8_t kKeypadCentre = 76;
constexpr std::uint8_t kBackTab = scan_code::kTab;

struct NamedKey {
    const char* capname;
    std::uint8_t scan;
};

constexpr std::array<NamedKey, 23> kTerminfoKeys = {{
    {"kcuu1", scan_code::kUp},     {"kcud1", scan_code::kDown},   {"kcub1", scan_code::kLeft},
    {"kcuf1", scan_code::kRight},  {"khome", scan_code::kHome},   {"kend", scan_code::kEnd},
    {"kpp", scan_code::kPageUp},   {"knp", scan_code::kPageDown}, {"kich1", scan_code::kInsert},
    {"kdch1", scan_code::kDelete}, {"kb2", kKeypadCentre},        {"kf1", scan_code::kF1},
    {"kf2", scan_code::kF1 + 1},   {"kf3", scan_code::kF1 + 2},   {"kf4", scan_code::kF1 + 3},
    {"kf5", scan_code::kF1 + 4},   {"kf6", scan_code::kF1 + 5},   {"kf7", scan_code::kF1 + 6},
    {"kf8", scan_code::kF1 + 7},   {"kf9", scan_code::kF1 + 8},   {"kf10", scan_code::kF10},
    {"kf11", scan_code::kF11},     {"kf12", scan_code::kF12},
}};

// US keyboard scan codes by ASCII character, 32 to 126; shifted characters share
// their key's code.
constexpr std::array<std::uint8_t, 95> kCharacterScan = {
    57, 2,  40, 4,  5,  6,  8,  40, 10, 11, 9,  13, 51, 12, 52, 53,  //  !"#$%&'()*+,-./
    11, 2,  3,  4,  5,  6,  7,  8,  9,  10, 39, 39, 51, 13, 52, 53,  // 0-9 :;<=>?
    3,  30, 48, 46, 32, 18, 33, 34, 35, 23, 36, 37, 38, 50, 49, 24,  // @A-O
    25, 16, 19, 31, 20, 22, 47, 17, 45, 21, 44, 26, 43, 27, 7,  12,  // P-Z [\]^_
    41, 30, 48, 46, 32, 18, 33, 34, 35, 23, 36, 37, 38, 50, 49, 24,  // `a-o
    25, 16, 19, 31, 20, 22, 47, 17, 45, 21, 44, 26, 43, 27, 41,      // p-z {|}~
};

// The PC's codes of one grey cursor or editing key, or one function key, with a
// modifier. The keyboard gives the grey keys the same code with Shift as without.
// The BIOS looks for Alt first, then Ctrl, then Shift, so the first one held decides.
struct ModifiedCodes {
    std::uint8_t shift;
    std::uint8_t ctrl;
    std::uint8_t alt;
};

// xterm's modified keys: CSI 1 ; m final for the cursor keys, Home, End and F1-F4,
// CSI n ; m ~ for the others.
struct ModifiableKey {
    const char* number;  // "1" for the lettered keys
    char final;          // the letter, or '~'
    ModifiedCodes codes;
};

// Each key's codes with Shift, Ctrl and Alt.
constexpr std::array<ModifiableKey, 22> kModifiableKeys = {{
    {"1", 'A', {scan_code::kUp, 141, 152}},
    {"1", 'B', {scan_code::kDown, 145, 160}},
    {"1", 'C', {scan_code::kRight, 116, 157}},
    {"1", 'D', {scan_code::kLeft, 115, 155}},
    {"1", 'H', {scan_code::kHome, 119, 151}},
    {"1", 'F', {scan_code::kEnd, 117, 159}},
    {"2", '~', {scan_code::kInsert, 146, 162}},
    {"3", '~', {scan_code::kDelete, 147, 163}},
    {"5", '~', {scan_code::kPageUp, 132, 153}},
    {"6", '~', {scan_code::kPageDown, 118, 161}},
    // F1-F10: Shift 84-93, Ctrl 94-103, Alt 104-113; F11 and F12 their own.
    {"1", 'P', {84, 94, 104}},     // F1
    {"1", 'Q', {85, 95, 105}},     // F2
    {"1", 'R', {86, 96, 106}},     // F3
    {"1", 'S', {87, 97, 107}},     // F4
    {"15", '~', {88, 98, 108}},    // F5
    {"17", '~', {89, 99, 109}},    // F6
    {"18", '~', {90, 100, 110}},   // F7
    {"19", '~', {91, 101, 111}},   // F8
    {"20", '~', {92, 102, 112}},   // F9
    {"21", '~', {93, 103, 113}},   // F10
    {"23", '~', {135, 137, 139}},  // F11
    {"24", '~', {136, 138, 140}},  // F12
}};

// xterm's modifier parameter is 1 plus these bits.
constexpr int kShiftBit = 1;
constexpr int kAltBit = 2;
constexpr int kCtrlBit = 4;
constexpr int kModifierBits = kShiftBit | kAltBit | kCtrlBit;  // Meta and beyond: no PC key

std::uint8_t modified_code(const ModifiedCodes& codes, int bits) {
    if (bits & kAltBit) {
        return codes.alt;
    }
    if (bits & kCtrlBit) {
        return codes.ctrl;
    }
    return codes.shift;
}

void add_modified_keys(std::vector<KeySequence>& keys) {
    for (const ModifiableKey& key : kModifiableKeys) {
        for (int bits = 1; bits <= kModifierBits; ++bits) {
            keys.push_back(
                {std::string("\x1b[") + key.number + ";" + std::to_string(1 + bits) + key.final,
                 extended(modified_code(key.codes, bits))});
        }
    }
}

}  // namespace

std::vector<KeySequence> builtin_key_sequences() {
    std::vector<KeySequence> keys;
    const auto add = [&](const char* tail, std::uint8_t scan) {
        keys.push_back({std::string("\x1b[") + tail, extended(scan)});
    };
    const auto add_ss3 = [&](const char* tail, std::uint8_t scan) {
        keys.push_back({std::string("\x1bO") + tail, extended(scan)});
    };
    for (const auto& [tail, scan] :
         std::initializer_list<std::pair<const char*, std::uint8_t>>{{"A", scan_code::kUp},
                                                                     {"B", scan_code::kDown},
                                                                     {"C", scan_code::kRight},
                                                                     {"D", scan_code::kLeft},
                                                                     {"H", scan_code::kHome},
                                                                     {"F", scan_code::kEnd},
                                                                     {"E", kKeypadCentre}}) {
        add(tail, scan);
        add_ss3(tail, scan);
    }
    add("G", kKeypadCentre);  // linux console
    add("Z", kBackTab);
    add("1~", scan_code::kHome);
    add("7~", scan_code::kHome);  // rxvt
    add("4~", scan_code::kEnd);
    add("8~", scan_code::kEnd);  // rxvt
    add("2~", scan_code::kInsert);
    add("3~", scan_code::kDelete);
    add("5~", scan_code::kPageUp);
    add("6~", scan_code::kPageDown);
    // F1-F4: SS3 P-S (xterm), CSI 11~-14~ (rxvt), CSI [A-[E for F1-F5 (linux console).
    const char* const ss3_function[] = {"P", "Q", "R", "S"};
    const char* const linux_function[] = {"[A", "[B", "[C", "[D", "[E"};
    for (int i = 0; i < 4; ++i) {
        add_ss3(ss3_function[i], static_cast<std::uint8_t>(scan_code::kF1 + i));
    }
    for (int i = 0; i < 5; ++i) {
        add(linux_function[i], static_cast<std::uint8_t>(scan_code::kF1 + i));
    }
    const int function_numbers[] = {11, 12, 13, 14, 15, 17, 18, 19, 20, 21};
    for (int i = 0; i < 10; ++i) {
        keys.push_back({"\x1b[" + std::to_string(function_numbers[i]) + "~",
                        extended(static_cast<std::uint8_t>(scan_code::kF1 + i))});
    }
    add("23~", scan_code::kF11);
    add("24~", scan_code::kF12);
    add_modified_keys(keys);
    return keys;
}

std::vector<KeySequence> terminfo_key_sequences(const std::string& term) {
    std::vector<KeySequence> keys;
    const auto entry = TerminfoEntry::load(term);
    if (!entry) {
        return keys;
    }
    for (const NamedKey& named : kTerminfoKeys) {
        const std::string bytes = entry->string(named.capname);
        if (bytes.size() >= 2 && bytes[0] == '\x1b') {
            keys.push_back({bytes, extended(named.scan)});
        }
    }
    return keys;
}

std::uint8_t scan_code_of_character(std::uint8_t c) {
    if (c < 32 || c > 126) {
        return 0;
    }
    return kCharacterScan[c - 32];
}

KeyPress control_key(std::uint8_t byte) {
    switch (byte) {
        case 0:
            return extended(scan_code::kNul);
        case 8:
        case 127:
            return {8, scan_code::kBackspace};
        case 9:
            return {9, scan_code::kTab};
        case 13:
            return {13, scan_code::kEnter};
        case 27:
            return {27, scan_code::kEscape};
        case 28:
            return {28, scan_code_of_character('\\')};
        case 29:
            return {29, scan_code_of_character(']')};
        case 30:
            return {30, scan_code_of_character('^')};
        case 31:
            return {31, scan_code_of_character('_')};
        default:
            break;
    }
    if (byte >= 1 && byte <= 26) {
        return {byte, scan_code_of_character(static_cast<std::uint8_t>('a' + byte - 1))};
    }
    return {byte, 0};
}

}  // namespace accessgate
