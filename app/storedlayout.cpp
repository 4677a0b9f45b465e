/*
 * Builds the main window's controls from a table of plain values. Controls() holds the table, one
 * variant entry per control, and CreateControls() walks it in order, letting std::visit choose the
 * create() overload for each entry's type. An overload makes the object under its parent, copies
 * the stored values into it and writes the pointer into the TForm1Controls member that the entry
 * points to. Button and timer events call back into that same TForm1Controls object, so it has to
 * outlive them.
 */
#include "app/storedlayout.h"

#include "app/mainformcontrols.h"
#include "app/serial/boardline.h"
#include "app/serial/serialcontrol.h"
#include "toolkit/bevel.h"
#include "toolkit/form.h"
#include "toolkit/label.h"
#include "toolkit/pixelart.h"
#include "toolkit/radiogroup.h"
#include "toolkit/speedbutton.h"
#include "toolkit/timer.h"

#include <map>
#include <string>

using namespace Qt::StringLiterals;

namespace StoredLayout {

namespace {

// Values are in the order pixel height, bold, italic, colour: temperatureFont is 19 pixels high,
// bold, italic and blue.
constexpr Font windowFontBold { 11, true, false, clWindowText };
constexpr Font relayFont { 11, true, false, clRed };
constexpr Font temperatureFont { 19, true, true, clBlue };
constexpr Font inputCaptionFont { 11, true, false, clNavy };

const char relayOnGlyph[] = ":/glyphs/relay-on.bmp";
const char relayOffGlyph[] = ":/glyphs/relay-off.bmp";

// Starts from the control's own font, so whatever the layout does not store stays as it was. The
// size is set in pixels because the stored bounds are pixels too. The colour is not part of a
// QFont; the caller has to apply it separately.
QFont fontFor(const QWidget &control, const Font &font)
{
    QFont result = control.font();
    result.setFamily(QString::fromLatin1(FontFamily));
    result.setPixelSize(font.pixelHeight);
    result.setBold(font.bold);
    result.setItalic(font.italic);
    return result;
}

// The relay buttons share two pictures: each file is read once.
const QImage &glyph(const char *path)
{
    // A std::map keeps its nodes in place, so a reference returned earlier stays valid when
    // another picture is added. Insertion takes no lock: call this from one thread only.
    static std::map<std::string, QImage> pictures;
    // The key is a std::string, so paths are compared by their text and not by the address of the
    // literal.
    auto found = pictures.find(path);
    if (found == pictures.end())
        found = pictures.emplace(path, ReadPixelArt(QString::fromLatin1(path))).first;
    return found->second;
}

// Where the controls go: the window, and what the layout sets of it.
struct Target {
    // Both are references, and a Target lives only as long as the CreateControls() call. Code that
    // runs later, such as an event handler, must not hold on to it.
    TForm &window;
    TForm1Controls &controls;
};

QWidget &client(const Target &form)
{
    // Dereferenced without a check: the form must have its client widget before the first control
    // is created.
    return *form.window.client();
}

void create(const Target &form, const Bevel &stored)
{
    auto *bevel = new TBevel(&client(form));
    bevel->setObjectName(QString::fromLatin1(stored.name));
    bevel->setGeometry(stored.bounds);
    bevel->setBevelStyle(TBevel::bsLowered);
    if (stored.alignTop)
        form.window.alignTop(bevel);
    // The dot binds tighter than .*, so this reads as (form.controls).*(stored.control): the
    // entry's member pointer selects which field receives the bevel.
    form.controls.*stored.control = bevel;
}

void create(const Target &form, const Label &stored)
{
    auto *label = new TLabel(&client(form));
    label->setObjectName(QString::fromLatin1(stored.name));
    label->setGeometry(stored.bounds);
    label->setFont(fontFor(*label, stored.font));
    // fontFor() leaves the colour out, so without this call the red, blue and navy captions would
    // lose theirs.
    label->setFontColor(stored.font.color);
    label->setCaption(QString::fromLatin1(stored.caption));
    form.controls.*stored.control = label;
}

void create(const Target &form, const SpeedButton &stored)
{
    auto *button = new TSpeedButton(&client(form));
    button->setObjectName(QString::fromLatin1(stored.name));
    button->setGeometry(stored.bounds);
    button->setHint(QString::fromLatin1(stored.hint));
    // Every speed button of the window shows its own hint (ShowHint True,
    // ParentShowHint False).
    button->setShowHint(true);
    button->setGlyph(glyph(stored.glyph), stored.numGlyphs);
    // The lambda copies this member pointer and the address of the controls. Capturing `form` by
    // reference instead would dangle once CreateControls() returns, long before a click.
    const auto handler = stored.onClick;
    button->setOnClick(
        [controls = &form.controls, handler](QObject *sender) { (controls->*handler)(sender); });
    form.controls.*stored.control = button;
}

void create(const Target &form, const SerialControl &stored)
{
    // The parent is the window, not its client area; the entry has no bounds to place it by.
    auto *serial = new TMSComm(&form.window);
    serial->setObjectName(QString::fromLatin1(stored.name));
    form.controls.*stored.control = serial;
}

void create(const Target &form, const RadioGroup &stored)
{
    auto *group = new TRadioGroup(&client(form));
    group->setObjectName(QString::fromLatin1(stored.name));
    group->setTitle(QString::fromLatin1(stored.caption));
    // The caption keeps a blank at each end for the frame line; a screen
    // reader's name has none.
    group->setAccessibleName(QString::fromLatin1(stored.caption).trimmed());
    group->setGeometry(stored.bounds);
    group->setColumns(stored.columns);
    // The item index counts into this list, so the items go in first.
    group->setItems(stored.items);
    group->setItemIndex(stored.itemIndex);
    form.controls.*stored.control = group;
}

void create(const Target &form, const LED &stored)
{
    auto *led = new TLED(&client(form));
    led->setObjectName(QString::fromLatin1(stored.name));
    led->setAccessibleName(QString::fromLatin1(stored.accessibleName));
    led->setGeometry(stored.bounds);
    led->setBevelOuter(stored.bevelOuter);
    led->setBevelInner(stored.bevelInner);
    led->setBevelWidth(stored.bevelWidth);
    led->setLEDBkGndCol(stored.bkGndCol);
    led->setLEDOnCol(stored.onCol);
    led->setLEDOffCol(stored.offCol);
    led->setLEDBorderCol(stored.borderCol);
    led->setLEDOn(stored.on);
    led->setToggleOnClick(stored.toggleOnClick);
    led->setTransparent(stored.transparent);
    led->setLEDType(stored.type);
    led->setLEDInterval(stored.interval);
    form.controls.*stored.control = led;
}

void create(const Target &form, const Timer &stored)
{
    auto *timer = new TTimer(&form.window);
    timer->setObjectName(QString::fromLatin1(stored.name));
    const auto handler = stored.onTimer;
    timer->setOnTimer(
        [controls = &form.controls, handler](QObject *sender) { (controls->*handler)(sender); });
    form.controls.*stored.control = timer;
}

// None, then Com1 to Com4: item n is port n.
QStringList portItems()
{
    // Index and port number agree only while FirstPort is 1: None takes index 0 and the loop
    // appends the ports without a gap, LastPort included.
    QStringList items { u"None"_s };
    for (short port = BoardLine::FirstPort; port <= BoardLine::LastPort; ++port)
        items << BoardLine::PortName(port);
    return items;
}

// The four input indicators store the same values. Each is named by the
// words of Label3 above it.
LED inputLED(TLED *TForm1Controls::*control, const char *name, const char *accessibleName, int left)
{
    // The values are positional: outer and inner bevel, bevel width, then background, lit, unlit
    // and border colours, then on, toggleOnClick and transparent. Swapping two neighbours of one
    // type, such as clRed and clMaroon, still compiles.
    return LED { control, name, accessibleName, { left, 200, 15, 15 }, bvNone, bvNone, 1, clBtnFace,
        clRed, clMaroon, clGray, false, false, true, ltRound, 0 };
}

} // namespace

const std::vector<Control> &Controls()
{
    // Built on the first call and kept until the program ends. Order matters: the bevels come
    // first so that later controls lie on top, as Connectbtn (y 8 to 41) does on Bevel1 (y 0 to
    // 49). Timer1 comes last, when the other control pointers are already set. Relay columns are
    // 80 pixels apart, with Off 32 right of On: 96 and 128, then 176 and 208.
    static const std::vector<Control> controls {
        Bevel { &TForm1Controls::Bevel1, "Bevel1", { 0, 0, 523, 49 }, true },
        Bevel { &TForm1Controls::Bevel2, "Bevel2", { 0, 280, 513, 26 }, false },
        Label { &TForm1Controls::Label1, "Label1", { 8, 288, 40, 13 }, "Status:", windowFontBold },
        Label { &TForm1Controls::Statelbl, "Statelbl", { 64, 288, 78, 13 }, "Disconnected",
            { 11, true, false, clRed } },
        SpeedButton { &TForm1Controls::Connectbtn, "Connectbtn", { 352, 8, 49, 33 }, "Connect",
            ":/glyphs/connect.bmp", 1, &TForm1Controls::ConnectbtnClick },
        SpeedButton { &TForm1Controls::DisConbtn, "DisConbtn", { 408, 8, 49, 33 }, "Disconnect",
            ":/glyphs/disconnect.bmp", 1, &TForm1Controls::DisConbtnClick },
        SpeedButton { &TForm1Controls::Exitbtn, "Exitbtn", { 480, 8, 25, 33 }, "Exit",
            ":/glyphs/exit.bmp", 2, &TForm1Controls::ExitbtnClick },
        Label { &TForm1Controls::Tmplbl, "Tmplbl", { 192, 64, 72, 24 }, "Temp:", temperatureFont },
        SpeedButton { &TForm1Controls::R1Onbtn, "R1Onbtn", { 96, 128, 23, 22 }, "On Relay1",
            relayOnGlyph, 2, &TForm1Controls::R1OnbtnClick },
        SpeedButton { &TForm1Controls::R1Offbtn, "R1Offbtn", { 128, 128, 23, 22 }, "Off Relay1",
            relayOffGlyph, 2, &TForm1Controls::R1OffbtnClick },
        SpeedButton { &TForm1Controls::R2Onbtn, "R2Onbtn", { 176, 128, 23, 22 }, "On Relay2",
            relayOnGlyph, 2, &TForm1Controls::R2OnbtnClick },
        SpeedButton { &TForm1Controls::R2Offbtn, "R2Offbtn", { 208, 128, 23, 22 }, "Off Relay2",
            relayOffGlyph, 2, &TForm1Controls::R2OffbtnClick },
        SpeedButton { &TForm1Controls::R3Onbtn, "R3Onbtn", { 256, 128, 23, 22 }, "On Relay3",
            relayOnGlyph, 2, &TForm1Controls::R3OnbtnClick },
        SpeedButton { &TForm1Controls::R3Offbtn, "R3Offbtn", { 288, 128, 23, 22 }, "Off Relay3",
            relayOffGlyph, 2, &TForm1Controls::R3OffbtnClick },
        SpeedButton { &TForm1Controls::R4Onbtn, "R4Onbtn", { 336, 128, 23, 22 }, "On Relay4",
            relayOnGlyph, 2, &TForm1Controls::R4OnbtnClick },
        SpeedButton { &TForm1Controls::R4Offbtn, "R4Offbtn", { 368, 128, 23, 22 }, "Off Relay4",
            relayOffGlyph, 2, &TForm1Controls::R4OffbtnClick },
        Label { &TForm1Controls::R1lbl, "R1lbl", { 96, 104, 60, 13 }, "Relay1 Off", relayFont },
        Label { &TForm1Controls::R2lbl, "R2lbl", { 176, 104, 60, 13 }, "Relay2 Off", relayFont },
        Label { &TForm1Controls::R3lbl, "R3lbl", { 256, 104, 60, 13 }, "Relay3 Off", relayFont },
        Label { &TForm1Controls::R4lbl, "R4lbl", { 336, 104, 60, 13 }, "Relay4 Off", relayFont },
        Label { &TForm1Controls::Label3, "Label3", { 104, 176, 280, 13 },
            "Input1            Input2            Input3          Input4", inputCaptionFont },
        SerialControl { &TForm1Controls::MSComm1, "MSComm1" },
        RadioGroup { &TForm1Controls::ComSetRadio, "ComSetRadio", { 8, 8, 329, 33 },
            " Communication Port Setting ", portItems(), 5, 0 },
        inputLED(&TForm1Controls::LED1, "LED1", "Input1", 120),
        inputLED(&TForm1Controls::LED2, "LED2", "Input2", 200),
        inputLED(&TForm1Controls::LED3, "LED3", "Input3", 280),
        inputLED(&TForm1Controls::LED4, "LED4", "Input4", 360),
        Timer { &TForm1Controls::Timer1, "Timer1", &TForm1Controls::Timer1Timer },
    };
    return controls;
}

// Call once per window: a second call would create a second set of controls and overwrite the
// pointers to the first.
void CreateControls(TForm &window, TForm1Controls &controls)
{
    // The generic lambda is compiled for each type in Control, so adding a type there without a
    // matching create() fails to compile instead of being skipped at run time.
    const Target form { window, controls };
    for (const Control &control : Controls())
        std::visit([&form](const auto &stored) { create(form, stored); }, control);
}

} // namespace StoredLayout
