// The on-screen PC keyboard of the keyboard-map editor: 102 key buttons tagged with their
// scan codes, their captions under the current layout, and the combination they show.
#include <QChar>
#include <QEvent>
#include <QLabel>
#include <QPalette>
#include <QString>
#include <QToolButton>
#include <QTreeWidget>

#include <algorithm>
#include <array>
#include <cmath>
#include <string>
#include <string_view>

#include "emulator/keyboard/OrvKeybMap.h"
#include "emulator/qt/KeyboardEditor.h"
#include "emulator/qt/OrvAidHook.h"
#include "platform/AnsiText.h"
#include "platform/KeyState.h"
#include "platform/KeyboardLayout.h"
#include "platform/Prompter.h"
#include "platform/ScanCodes.h"

namespace orv {

namespace {

enum class KeyKind { Character, Named, Modifier, Caps, Other };

struct KeyDef {
    const char* name;
    int scanCode;
    int x, y, w, h;
    const char* caption;  // UTF-8; empty: taken from the layout
};

constexpr int kU = 25;
constexpr int kR0 = 2, kR1 = 33, kR2 = 58, kR3 = 83, kR4 = 108, kR5 = 133;
constexpr int kNav = 385;
constexpr int kPad = 468;
constexpr int kPanelWidth = 585, kPanelHeight = 169;

// The PC keyboard's rows: function keys, numbers, three letter rows, the bottom row, then
// the Print Screen group, the editing block, the arrows and the numeric keypad.
constexpr std::array<KeyDef, 102> kKeys{{
    {"KeyEscape", 1, 2, kR0, kU, kU, "Esc"},
    {"KeyF1", 59, 52, kR0, kU, kU, "F1"},
    {"KeyF2", 60, 77, kR0, kU, kU, "F2"},
    {"KeyF3", 61, 102, kR0, kU, kU, "F3"},
    {"KeyF4", 62, 127, kR0, kU, kU, "F4"},
    {"KeyF5", 63, 164, kR0, kU, kU, "F5"},
    {"KeyF6", 64, 189, kR0, kU, kU, "F6"},
    {"KeyF7", 65, 214, kR0, kU, kU, "F7"},
    {"KeyF8", 66, 239, kR0, kU, kU, "F8"},
    {"KeyF9", 67, 276, kR0, kU, kU, "F9"},
    {"KeyF10", 68, 301, kR0, kU, kU, "F10"},
    {"KeyF11", 87, 326, kR0, kU, kU, "F11"},
    {"KeyF12", 88, 351, kR0, kU, kU, "F12"},
    {"Key1", 41, 2, kR1, kU, kU, ""},
    {"Key2", 2, 27, kR1, kU, kU, ""},
    {"Key3", 3, 52, kR1, kU, kU, ""},
    {"Key4", 4, 77, kR1, kU, kU, ""},
    {"Key5", 5, 102, kR1, kU, kU, ""},
    {"Key6", 6, 127, kR1, kU, kU, ""},
    {"Key7", 7, 152, kR1, kU, kU, ""},
    {"Key8", 8, 177, kR1, kU, kU, ""},
    {"Key9", 9, 202, kR1, kU, kU, ""},
    {"Key10", 10, 227, kR1, kU, kU, ""},
    {"Key11", 11, 252, kR1, kU, kU, ""},
    {"Key12", 12, 277, kR1, kU, kU, ""},
    {"Key13", 13, 302, kR1, kU, kU, ""},
    {"KeyBackspace", 14, 327, kR1, 50, kU, "\u27F5"},
    {"KeyTab", 15, 2, kR2, 38, kU, "\u21E5"},
    {"Key14", 16, 40, kR2, kU, kU, ""},
    {"Key15", 17, 65, kR2, kU, kU, ""},
    {"Key16", 18, 90, kR2, kU, kU, ""},
    {"Key17", 19, 115, kR2, kU, kU, ""},
    {"Key18", 20, 140, kR2, kU, kU, ""},
    {"Key19", 21, 165, kR2, kU, kU, ""},
    {"Key20", 22, 190, kR2, kU, kU, ""},
    {"Key21", 23, 215, kR2, kU, kU, ""},
    {"Key22", 24, 240, kR2, kU, kU, ""},
    {"Key23", 25, 265, kR2, kU, kU, ""},
    {"Key24", 26, 290, kR2, kU, kU, ""},
    {"Key25", 27, 315, kR2, kU, kU, ""},
    {"KeyEnter", 28, 340, kR2, 37, 2 * kU, "\u21B5"},
    {"KeyCaps", 58, 2, kR3, 38, kU, "\u21EA"},
    {"Key26", 30, 40, kR3, kU, kU, ""},
    {"Key27", 31, 65, kR3, kU, kU, ""},
    {"Key28", 32, 90, kR3, kU, kU, ""},
    {"Key29", 33, 115, kR3, kU, kU, ""},
    {"Key30", 34, 140, kR3, kU, kU, ""},
    {"Key31", 35, 165, kR3, kU, kU, ""},
    {"Key32", 36, 190, kR3, kU, kU, ""},
    {"Key33", 37, 215, kR3, kU, kU, ""},
    {"Key34", 38, 240, kR3, kU, kU, ""},
    {"Key35", 39, 265, kR3, kU, kU, ""},
    {"Key36", 40, 290, kR3, kU, kU, ""},
    {"Key37", 43, 315, kR3, kU, kU, ""},
    {"KeyLShift", 42, 2, kR4, 32, kU, "\u21E7"},
    {"Key38", 86, 34, kR4, kU, kU, ""},
    {"Key39", 44, 59, kR4, kU, kU, ""},
    {"Key40", 45, 84, kR4, kU, kU, ""},
    {"Key41", 46, 109, kR4, kU, kU, ""},
    {"Key42", 47, 134, kR4, kU, kU, ""},
    {"Key43", 48, 159, kR4, kU, kU, ""},
    {"Key44", 49, 184, kR4, kU, kU, ""},
    {"Key45", 50, 209, kR4, kU, kU, ""},
    {"Key46", 51, 234, kR4, kU, kU, ""},
    {"Key47", 52, 259, kR4, kU, kU, ""},
    {"Key48", 53, 284, kR4, kU, kU, ""},
    {"KeyRShift", 54, 309, kR4, 68, kU, "\u21E7"},
    {"KeyLCtrl", 29, 2, kR5, 38, kU, "Ctrl"},
    {"KeyLAlt", 56, 40, kR5, 38, kU, "Alt"},
    {"KeySpace", 57, 78, kR5, 224, kU, ""},
    {"KeyRAlt", 312, 302, kR5, 38, kU, "Alt"},
    {"KeyRCtrl", 285, 340, kR5, 37, kU, "Ctrl"},
    {"KeyPrntScr", 311, kNav, kR0, kU, kU, "PRINT SCR"},
    {"KeyScrLock", 70, kNav + kU, kR0, kU, kU, "SCRLL LOCK"},
    {"KeyPause", 69, kNav + 2 * kU, kR0, kU, kU, "PAUSE"},
    {"KeyInsert", 338, kNav, kR1, kU, kU, ""},
    {"KeyHome", 327, kNav + kU, kR1, kU, kU, ""},
    {"KeyPgUp", 329, kNav + 2 * kU, kR1, kU, kU, ""},
    {"KeyDelete", 339, kNav, kR2, kU, kU, ""},
    {"KeyEnd", 335, kNav + kU, kR2, kU, kU, ""},
    {"KeyPgDown", 337, kNav + 2 * kU, kR2, kU, kU, ""},
    {"KeyUp", 328, kNav + kU, kR4, kU, kU, "\u2191"},
    {"KeyLeft", 331, kNav, kR5, kU, kU, "\u2190"},
    {"KeyDown", 336, kNav + kU, kR5, kU, kU, "\u2193"},
    {"KeyRight", 333, kNav + 2 * kU, kR5, kU, kU, "\u2192"},
    {"KeyNumPadNumLock", 325, kPad, kR1, kU, kU, "\u21ED"},
    {"KeyNumPadDiv", 309, kPad + kU, kR1, kU, kU, "/"},
    {"KeyNumPadMultiply", 55, kPad + 2 * kU, kR1, kU, kU, "*"},
    {"KeyNumPadMinus", 74, kPad + 3 * kU, kR1, kU, kU, "-"},
    {"KeyNumPad7", 71, kPad, kR2, kU, kU, "7"},
    {"KeyNumPad8", 72, kPad + kU, kR2, kU, kU, "8"},
    {"KeyNumPad9", 73, kPad + 2 * kU, kR2, kU, kU, "9"},
    {"KeyNumPad4", 75, kPad, kR3, kU, kU, "4"},
    {"KeyNumPad5", 76, kPad + kU, kR3, kU, kU, "5"},
    {"KeyNumPad6", 77, kPad + 2 * kU, kR3, kU, kU, "6"},
    {"KeyNumPadPlus", 78, kPad + 3 * kU, kR2, kU, 2 * kU, "+"},
    {"KeyNumPad1", 79, kPad, kR4, kU, kU, "1"},
    {"KeyNumPad2", 80, kPad + kU, kR4, kU, kU, "2"},
    {"KeyNumPad3", 81, kPad + 2 * kU, kR4, kU, kU, "3"},
    {"KeyNumPadEnter", 284, kPad + 3 * kU, kR4, kU, 2 * kU, "\u21B5"},
    {"KeyNumPad0", 82, kPad, kR5, 2 * kU, kU, "0"},
    {"KeyNumPadPoint", 83, kPad + 2 * kU, kR5, kU, kU, "."},
}};

constexpr std::array<int, 6> kNamedKeys{338, 339, 327, 335, 329, 337};
constexpr int kCapsLock = 58;

// The modifier keys and the flag of a combination each one stands for.
struct ModifierKey {
    int scanCode;
    bool TOrvKeybMap::*flag;
};
constexpr std::array<ModifierKey, 7> kModifierKeys{{{42, &TOrvKeybMap::LShift},
                                                    {54, &TOrvKeybMap::RShift},
                                                    {29, &TOrvKeybMap::LControl},
                                                    {285, &TOrvKeybMap::RControl},
                                                    {56, &TOrvKeybMap::LMenu},
                                                    {312, &TOrvKeybMap::RMenu},
                                                    {325, &TOrvKeybMap::NumLock}}};

bool IsCharacterKey(int scan) {
    return scan == 41 || (scan >= 2 && scan <= 13) || (scan >= 16 && scan <= 27) || (scan >= 30 && scan <= 40) ||
           scan == 43 || scan == 86 || (scan >= 44 && scan <= 53);
}

bool IsNamedKey(int scan) { return std::ranges::find(kNamedKeys, scan) != kNamedKeys.end(); }

bool IsModifierKey(int scan) {
    return std::ranges::find(kModifierKeys, scan, &ModifierKey::scanCode) != kModifierKeys.end();
}

bool IsToggleKey(int scan) { return IsModifierKey(scan) || scan == kCapsLock; }

int Tag(const QToolButton* key) { return key->property("tag").toInt(); }

void Paint(QToolButton* key, bool blue) {
    QPalette palette = key->palette();
    palette.setColor(QPalette::ButtonText, blue ? Qt::blue : Qt::black);
    key->setPalette(palette);
}

// The character a key gives under the state, as the original platform shows it: none for a
// control character or 255, the second of two, a dead key's own accent.
QString KeyCharacter(const KeyboardLayout& layout, int scan, KeyModifiers modifiers, bool capsLock) {
    const KeyChars chars = layout.Translate(scan, modifiers);
    if (chars.text.empty()) return {};
    char32_t c = chars.text.size() == 2 && !chars.dead ? chars.text[1] : chars.text[0];
    if (chars.text.size() > 2 || c < 32 || c == 127 || c == 255) return {};
    QString text = QString::fromUcs4(&c, 1);
    if (capsLock && !(modifiers.control && modifiers.alt) && text.size() == 1 && text[0].isLetter()) {
        text = text[0].isUpper() ? text.toLower() : text.toUpper();
    }
    return text;
}

// Two words stack on two lines, as printed on a PC keycap, so the keys stay near square.
QString KeyCaption(std::string_view text) {
    return QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size())).replace(QLatin1Char(' '), QLatin1Char('\n'));
}

// A button of the keyboard's top row that ends editing a combination; enabled while one is
// edited.
QToolButton* EditButton(QWidget* panel, const char* name, int x, int width, const char* glyph, const char* tip) {
    auto* button = new QToolButton(panel);
    button->setObjectName(QString::fromLatin1(name));
    button->setGeometry(x, kR0, width, kU);
    button->setText(QString::fromUtf8(glyph));
    button->setToolTip(QString::fromLatin1(tip));
    button->setEnabled(false);
    return button;
}

// Lays the keys out as designed, stretched sideways just enough that every caption fits
// its key; returns the stretch. Keys keep their designed heights, so the panel's height holds.
double FitKeys(const std::vector<QToolButton*>& keys) {
    double stretch = 1.0;
    for (std::size_t i = 0; i < keys.size(); ++i) {
        stretch = std::max(stretch, static_cast<double>(keys[i]->sizeHint().width()) / kKeys[i].w);
    }
    const auto scaled = [stretch](int x) { return static_cast<int>(std::lround(x * stretch)); };
    for (std::size_t i = 0; i < keys.size(); ++i) {
        const KeyDef& def = kKeys[i];
        keys[i]->setGeometry(scaled(def.x), def.y, scaled(def.x + def.w) - scaled(def.x), def.h);
    }
    return stretch;
}

}  // namespace

void TKeyboardEditor::BuildKeyboard(QWidget* panel) {
    QFont small = panel->font();
    small.setPointSizeF(std::max(4.5, small.pointSizeF() * 0.55));
    for (const KeyDef& def : kKeys) {
        auto* key = new QToolButton(panel);
        key->setObjectName(QString::fromLatin1(def.name));
        key->setProperty("tag", def.scanCode);
        key->setCheckable(true);
        key->setAutoRaise(false);
        key->setFocusPolicy(Qt::NoFocus);
        key->setText(KeyCaption(def.caption));
        if (IsNamedKey(def.scanCode) || std::string_view(def.caption).size() > 3) key->setFont(small);
        connect(key, &QToolButton::clicked, this, [this, key] { KeyboardClick(key); });
        m_keys.push_back(key);
    }
    KeyButton(338)->installEventFilter(this);
    RefreshKeyLabels();
    const double stretch = FitKeys(m_keys);
    const auto scaled = [stretch](int x) { return static_cast<int>(std::lround(x * stretch)); };
    panel->resize(scaled(kPanelWidth), kPanelHeight);
    m_btnKbdAccept = EditButton(panel, "btnKbdAccept", scaled(kPad + 2 * kU), scaled(kU), "\u2714", "Accept");
    connect(m_btnKbdAccept, &QToolButton::clicked, this, [this] { btnKbdAcceptClick(); });
    m_btnKbdCancel = EditButton(panel, "btnKbdCancel", scaled(kPad + 3 * kU), scaled(kU), "\u2718", "Cancel");
    connect(m_btnKbdCancel, &QToolButton::clicked, this, [this] { btnKbdCancelClick(); });
    // Transparent: the keys show through, but clicks end here while nothing is edited.
    m_cover = new QLabel(panel);
    m_cover->setObjectName(QStringLiteral("lblCover"));
    m_cover->setGeometry(0, 0, panel->width(), panel->height());
    m_cover->raise();
}

QToolButton* TKeyboardEditor::KeyButton(int scanCode) const {
    for (QToolButton* key : m_keys) {
        if (Tag(key) == scanCode) return key;
    }
    return nullptr;
}

bool TKeyboardEditor::eventFilter(QObject* watched, QEvent* event) {
    if (event->type() == QEvent::MouseButtonDblClick && watched == KeyButton(338)) KeyInsertDblClick();
    return QDialog::eventFilter(watched, event);
}

void TKeyboardEditor::KeyboardClick(QToolButton* key) {
    const int scan = Tag(key);
    if (IsToggleKey(scan)) {
        RefreshKeyLabels();
        return;
    }
    // One grouped key at a time; a second click on the pressed one releases it again.
    if (!key->isChecked()) return;
    for (QToolButton* other : m_keys) {
        if (other != key && !IsToggleKey(Tag(other))) other->setChecked(false);
    }
}

void TKeyboardEditor::RefreshKeyLabels() {
    const auto down = [this](int scan) { return KeyButton(scan)->isChecked(); };
    // Ctrl and left Alt as held on the real keyboard (the terminal hook's tracking); Shift,
    // AltGr and Caps Lock are the on-screen ones.
    const KeyStates held = TOrvAidHook::TrackedKeyStates();
    const auto heldDown = [&held](int virtualKey) { return (held[static_cast<std::size_t>(virtualKey)] & kKeyDown) != 0; };
    const bool altGr = down(312);
    KeyModifiers modifiers;
    modifiers.shift = down(42) || down(54);
    modifiers.control = altGr || heldDown(kVkLControl) || heldDown(kVkRControl);
    modifiers.alt = altGr || heldDown(kVkLMenu);
    const bool capsLock = down(kCapsLock);
    const KeyboardLayout& layout = CurrentKeyboardLayout();
    for (QToolButton* key : m_keys) {
        const int scan = Tag(key);
        QString text;
        if (IsCharacterKey(scan)) {
            text = KeyCharacter(layout, scan, modifiers, capsLock);
            key->setText(text == QStringLiteral("&") ? QStringLiteral("&&") : text);
        } else {
            text = QString::fromLatin1(FixedKeyName(scan));
            if (IsNamedKey(scan)) key->setText(KeyCaption(text.toUpper().toStdString()));
        }
        key->setToolTip(text);
    }
}

void TKeyboardEditor::ShowKeyMap() {
    for (QToolButton* key : m_keys) {
        key->setChecked(false);
        Paint(key, false);
    }
    const TOrvKeybMap* map = SelectedKeyMap();
    if (map == nullptr) return;
    for (const auto& [scan, flag] : kModifierKeys) {
        QToolButton* key = KeyButton(scan);
        key->setChecked(map->*flag);
        Paint(key, map->*flag);
    }
    for (QToolButton* key : m_keys) {
        if (Tag(key) == map->ScanCode && !IsModifierKey(map->ScanCode)) {
            key->setChecked(true);
            Paint(key, true);
        }
    }
}

// A combination held by another function of the keyboard would reach only one of the two, so
// the user decides: Yes moves it here, No keeps editing.
bool TKeyboardEditor::ConfirmTakeOver(TOrvKeybMap& map, const TOrvKeybMap& wanted) {
    TOrvKeyboard* keyboard = CurrentKeyboard();
    const TOrvKeybFunction* target = SelectedFunction();
    if (keyboard == nullptr || target == nullptr) return true;
    const auto same = [&wanted](const TOrvKeybMap& other) {
        return other.ScanCode == wanted.ScanCode &&
               std::ranges::all_of(kModifierKeys, [&](const ModifierKey& m) { return other.*m.flag == wanted.*m.flag; });
    };
    TOrvKeybFunctions& functions = keyboard->Functions();
    for (std::size_t f = 0; f < functions.Count(); ++f) {
        TOrvKeybFunction& holder = functions.Items(f);
        if (&holder == target) continue;
        for (std::size_t m = 0; m < holder.KeyMaps().Count(); ++m) {
            if (&holder.KeyMaps().Items(m) == &map || !same(holder.KeyMaps().Items(m))) continue;
            const std::string text = AnsiToUtf8(wanted.GetDisplayName()) + " is already mapped to " + holder.FunctionName() +
                                     ".\nMap it to " + target->FunctionName() + " instead?";
            if (MessageBox("Keyboard Mapping", text, PromptButtons::YesNo, PromptIcon::Warning) != PromptAnswer::Yes) {
                return false;
            }
            holder.KeyMaps().Delete(m);
            if (QTreeWidgetItem* row = m_vwFuncList->topLevelItem(static_cast<int>(f))) {
                row->setText(1, QString::fromStdString(AnsiToUtf8(holder.KeyMaps().DisplayName())));
            }
            return true;
        }
    }
    return true;
}

void TKeyboardEditor::btnKbdAcceptClick() {
    TOrvKeybMap* map = SelectedKeyMap();
    if (map == nullptr) return;
    // The pressed key that is no modifier, else a modifier on its own.
    auto pressed = std::ranges::find_if(
        m_keys, [](const QToolButton* key) { return key->isChecked() && !IsModifierKey(Tag(key)); });
    if (pressed == m_keys.end()) pressed = std::ranges::find_if(m_keys, &QAbstractButton::isChecked);
    if (pressed == m_keys.end()) {
        ShowMessage("Keyboard Mapping", "The mapped key is not selected");
        return;
    }
    TOrvKeybMap wanted(nullptr);
    for (const auto& [code, flag] : kModifierKeys) wanted.*flag = KeyButton(code)->isChecked();
    wanted.ScanCode = Tag(*pressed);
    if (!ConfirmTakeOver(*map, wanted)) return;
    for (const auto& [code, flag] : kModifierKeys) map->*flag = wanted.*flag;
    map->ScanCode = wanted.ScanCode;
    RefreshFunctionRow();
    if (QTreeWidgetItem* row = m_vwMapList->currentItem()) row->setText(0, QString::fromStdString(AnsiToUtf8(map->GetDisplayName())));
    SetEditMode(0);
    ShowKeyMap();
}

}  // namespace orv
