/*
 * Keeps exclusive radio buttons whose ids in m_group are their item indices, and lays out and
 * paints the group itself. Clicks and setItemIndex() both reach announceItemIndex() through the
 * group's idToggled signal. New items, another column count and a resize all end in
 * arrangeButtons().
 */
#include "toolkit/radiogroup.h"

#include "toolkit/color.h"

#include <QButtonGroup>
#include <QPainter>
#include <QRadioButton>

TRadioGroup::TRadioGroup(QWidget *parent)
    : QGroupBox(parent)
    , m_group(new QButtonGroup(this))
{
    m_group->setExclusive(true);
    connect(m_group, &QButtonGroup::idToggled, this, &TRadioGroup::announceItemIndex);
}

void TRadioGroup::announceItemIndex()
{
    // One click toggles two buttons; only the selection it ends in counts.
    const int index = ItemIndex();
    if (index == m_announcedIndex)
        return;
    // Stored before the signal goes out, so that a slot which changes the selection again is
    // compared with the new index.
    m_announcedIndex = index;
    Q_EMIT itemIndexChanged(index);
}

void TRadioGroup::setItems(const QStringList &items)
{
    // A deleted button leaves the group by itself, which frees the ids from 0 up for the new
    // items.
    qDeleteAll(m_group->buttons());
    m_items = items;
    for (int index = 0; index < items.size(); ++index) {
        auto *radio = new QRadioButton(items.at(index), this);
        // Tab reaches the button, but a click does not move the focus to it.
        radio->setFocusPolicy(Qt::TabFocus);
        m_group->addButton(radio, index);
        // A child added to a window already on screen stays hidden until it is shown.
        radio->show();
    }
    arrangeButtons();
}

void TRadioGroup::setColumns(int columns)
{
    // At least one column, as arrangeButtons() divides by this.
    m_columns = qMax(1, columns);
    arrangeButtons();
}

int TRadioGroup::ItemIndex() const
{
    return m_group->checkedId();
}

void TRadioGroup::setItemIndex(int index)
{
    if (QAbstractButton *radio = m_group->button(index)) {
        radio->setChecked(true);
        return;
    }
    // No item: an exclusive group cannot uncheck its checked button.
    m_group->setExclusive(false);
    // Any index without a button, such as -1 or one past the last item, ends here and clears the
    // selection.
    for (QAbstractButton *radio : m_group->buttons())
        radio->setChecked(false);
    m_group->setExclusive(true);
}

QRadioButton *TRadioGroup::button(int index) const
{
    return qobject_cast<QRadioButton *>(m_group->button(index));
}

void TRadioGroup::resizeEvent(QResizeEvent *event)
{
    QGroupBox::resizeEvent(event);
    arrangeButtons();
}

void TRadioGroup::arrangeButtons()
{
    // The buttons share the width less a 5-pixel margin on each side, in
    // rows under the caption line.
    const QList<QAbstractButton *> radios = m_group->buttons();
    if (radios.isEmpty())
        return;
    // Rounded up, and filled column by column: 5 items in 2 columns make 3 rows, items 0 to 2 in
    // the first column, 3 and 4 in the second.
    const int rows = (int(radios.size()) + m_columns - 1) / m_columns;
    const int textHeight = fontMetrics().height();
    const int columnWidth = (width() - 10) / m_columns;
    const int available = height() - textHeight - 5;
    const int rowHeight = qMax(1, available / rows);
    // Half of the pixels left over by the division go above the first row: with 80 available and 3
    // rows, each row is 26 high and the buttons start 1 pixel lower.
    const int top = textHeight + 1 + (available % rows) / 2;
    for (int index = 0; index < radios.size(); ++index) {
        const int column = index / rows;
        const int row = index % rows;
        m_group->button(index)->setGeometry(
            8 + column * columnWidth, top + row * rowHeight, columnWidth, rowHeight);
    }
}

void TRadioGroup::paintEvent(QPaintEvent *)
{
    // An etched frame whose top line runs through the middle of the caption,
    // the caption drawn over it, so the buttons sit inside the frame.
    QPainter painter(this);
    const QFontMetrics metrics = fontMetrics();
    const int lineY = metrics.height() / 2;
    // drawRect() with this pen reaches one pixel past the rectangle's width and height. In a group
    // 100 wide the shadow covers columns 0 to 98 and the highlight 1 to 99, both inside the
    // widget.
    const QRect frame(0, lineY, width() - 1, height() - lineY - 1);
    painter.setPen(ColorToQColor(clBtnShadow, palette()));
    painter.drawRect(frame.adjusted(0, 0, -1, -1));
    painter.setPen(ColorToQColor(clBtnHighlight, palette()));
    painter.drawRect(frame.adjusted(1, 1, 0, 0));

    const QString caption = title();
    if (caption.isEmpty())
        return;
    const QRect captionArea(8, 0, metrics.horizontalAdvance(caption), metrics.height());
    // Wipes out the frame's top line behind the caption.
    painter.fillRect(captionArea, palette().color(backgroundRole()));
    painter.setPen(
        palette().color(isEnabled() ? QPalette::Active : QPalette::Disabled, QPalette::WindowText));
    painter.drawText(captionArea, Qt::AlignLeft | Qt::AlignVCenter, caption);
}
