#pragma once

#include "toolkit/bevelcut.h"
#include "toolkit/color.h"
#include "toolkit/customcontrol.h"

#include <functional>
#include <memory>

class TTimer;

enum TLEDType : quint8 { ltRound = 0, ltRect = 1, ltLeft = 2, ltRight = 3, ltUp = 4, ltDown = 5 };
using TBevelWidth = quint8;
using TInterval = quint32;
using TOnChange = std::function<void(QObject *Sender, bool IsOn)>;

// An indicator lamp: round, rectangular or one of four arrows, lit or
// unlit, optionally inside one or two bevels on a background of its own.
// Every write compares (except the colours), stores, and then schedules a
// repaint, except LEDOn, which redraws at once. With LEDInterval set the lamp
// blinks by itself through BlinkTimer, which exists exactly while
// LEDInterval is not 0. With ToggleOnClick set a left press inverts LEDOn.
// OnChange reports the changes the LED makes itself (a blink, a press), never
// a write of LEDOn. BevelInset is always the total width of the bevels drawn.
// A screen reader sees a check box, checked while LEDOn is set, and hears of
// every change of LEDOn (TLEDAccessible); ledOnChanged() tells the program
// of every change of LEDOn, written or made by the LED itself.
class TLED : public TCustomControl {
    Q_OBJECT

public:
    explicit TLED(QWidget *owner = nullptr);
    ~TLED() override;

    TBevelCut BevelOuter() const { return m_bevelOuter; }
    void setBevelOuter(TBevelCut value);
    TBevelCut BevelInner() const { return m_bevelInner; }
    void setBevelInner(TBevelCut value);
    TBevelWidth BevelWidth() const { return m_bevelWidth; }
    void setBevelWidth(TBevelWidth value);
    // Kept as an int: a byte, as TBevelWidth is, would wrap for insets
    // beyond its range.
    int BevelInset() const { return m_bevelInset; }

    TColor LEDBkGndCol() const { return m_ledBkGndCol; }
    void setLEDBkGndCol(TColor value) { SetLEDCol(1, value); }
    TColor LEDOnCol() const { return m_ledOnCol; }
    void setLEDOnCol(TColor value) { SetLEDCol(2, value); }
    TColor LEDOffCol() const { return m_ledOffCol; }
    void setLEDOffCol(TColor value) { SetLEDCol(3, value); }
    TColor LEDBorderCol() const { return m_ledBorderCol; }
    void setLEDBorderCol(TColor value) { SetLEDCol(4, value); }

    bool LEDOn() const { return m_ledOn; }
    void setLEDOn(bool value) { SetLEDFlag(1, value); }
    bool ToggleOnClick() const { return m_toggleOnClick; }
    void setToggleOnClick(bool value) { SetLEDFlag(2, value); }
    bool Transparent() const { return m_transparent; }
    void setTransparent(bool value) { SetLEDFlag(3, value); }

    TLEDType LEDType() const { return m_ledType; }
    void setLEDType(TLEDType value);

    TInterval LEDInterval() const { return m_ledInterval; }
    void setLEDInterval(TInterval value);

    const TOnChange &OnChange() const { return m_onChange; }
    void setOnChange(TOnChange handler) { m_onChange = std::move(handler); }

    // The blink timer while the LED blinks, else null.
    TTimer *blinkTimer() const { return m_blinkTimer.get(); }

    // A two-state lamp for a screen reader (TLEDAccessible).
    QAccessibleInterface *createAccessibleInterface() override;

Q_SIGNALS:
    void ledOnChanged(bool on);

protected:
    void Paint() override;
    void MouseDown(Qt::MouseButton button, Qt::KeyboardModifiers shift, int x, int y) override;

private:
    friend class TLEDAccessible;

    void SetLEDFlag(int index, bool value);
    void SetLEDCol(int index, TColor value);
    void BlinkTick(QObject *Sender);
    void toggle();
    void announceLEDOn();
    void updateBevelInset();
    void DrawBevels(TCanvas &canvas) const;

    std::unique_ptr<TTimer> m_blinkTimer;
    TBevelCut m_bevelOuter = bvNone;
    TBevelCut m_bevelInner = bvNone;
    TColor m_ledBkGndCol = clBtnFace;
    TColor m_ledOnCol = clRed;
    TColor m_ledOffCol = clMaroon;
    TColor m_ledBorderCol = clGray;
    TLEDType m_ledType = ltRound;
    TBevelWidth m_bevelWidth = 1;
    bool m_ledOn = false;
    bool m_toggleOnClick = false;
    bool m_transparent = true;
    TInterval m_ledInterval = 0;
    TOnChange m_onChange;
    int m_bevelInset = 0;
};

// Draws width nested one-pixel rings from the outside of rect inwards: left
// column and top row in top, right column and bottom row in bottom, the
// top-right and bottom-left corners in bottom. Shrinks rect by width.
void Draw3DFrame(TCanvas &canvas, TRect &rect, TColor top, TColor bottom, int width);
