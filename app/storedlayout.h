#pragma once

#include "controls/LED/led.h"
#include "toolkit/bevelcut.h"
#include "toolkit/color.h"

#include <QRect>
#include <QStringList>

#include <variant>
#include <vector>

class QObject;
class TBevel;
class TForm;
class TForm1Controls;
class TLabel;
class TMSComm;
class TRadioGroup;
class TSpeedButton;
class TTimer;

// The main window's stored layout: every control with its stored properties,
// in the order in which the controls are created (and so drawn, later ones on
// top of earlier ones). Positions are client pixels.
namespace StoredLayout {

struct Font {
    int pixelHeight = 11;
    bool bold = false;
    bool italic = false;
    TColor color = clWindowText;
};

struct Bevel {
    TBevel *TForm1Controls::*control;
    const char *name;
    QRect bounds;
    bool alignTop;
};

struct Label {
    TLabel *TForm1Controls::*control;
    const char *name;
    QRect bounds;
    const char *caption;
    Font font;
};

struct SpeedButton {
    TSpeedButton *TForm1Controls::*control;
    const char *name;
    QRect bounds;
    const char *hint;
    const char *glyph; // resource path of the picture
    int numGlyphs;
    void (TForm1Controls::*onClick)(QObject *sender);
};

struct SerialControl {
    TMSComm *TForm1Controls::*control;
    const char *name;
};

struct RadioGroup {
    TRadioGroup *TForm1Controls::*control;
    const char *name;
    QRect bounds;
    const char *caption;
    QStringList items;
    int columns;
    int itemIndex;
};

struct LED {
    TLED *TForm1Controls::*control;
    const char *name;
    const char *accessibleName; // what a screen reader calls it
    QRect bounds;
    TBevelCut bevelOuter;
    TBevelCut bevelInner;
    TBevelWidth bevelWidth;
    TColor bkGndCol;
    TColor onCol;
    TColor offCol;
    TColor borderCol;
    bool on;
    bool toggleOnClick;
    bool transparent;
    TLEDType type;
    TInterval interval;
};

// Neither interval nor enabled is stored: the timer keeps its defaults.
struct Timer {
    TTimer *TForm1Controls::*control;
    const char *name;
    void (TForm1Controls::*onTimer)(QObject *sender);
};

using Control = std::variant<Bevel, Label, SpeedButton, SerialControl, RadioGroup, LED, Timer>;

const std::vector<Control> &Controls();

// The window itself.
inline constexpr char Caption[] = "Tervane Control";
inline constexpr QPoint FramePosition { 323, 113 };
inline constexpr QSize ClientSize { 523, 309 };
// The window's outside, 531 x 336, less its client area: a sizing frame and
// a caption bar, which the window draws itself where the desktop does not.
inline constexpr int SizingFrameWidth = 4;
inline constexpr int CaptionHeight = 19;
inline constexpr char FontFamily[] = "MS Sans Serif";
inline constexpr int FontPixelHeight = 11;

// Creates the window's controls from the table, in stored order: on the
// window's client area, owned by it, each set in `controls` with its events
// calling the handlers there.
void CreateControls(TForm &window, TForm1Controls &controls);

} // namespace StoredLayout
