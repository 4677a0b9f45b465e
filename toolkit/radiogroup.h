#pragma once

#include <QGroupBox>
#include <QStringList>

class QButtonGroup;
class QRadioButton;

// A captioned frame of radio buttons, one per item, laid out in Columns
// columns under the caption. ItemIndex is the selected item, -1 for none;
// itemIndexChanged() tells of every change, by a click or by setItemIndex.
class TRadioGroup : public QGroupBox {
    Q_OBJECT

public:
    explicit TRadioGroup(QWidget *parent);

    void setItems(const QStringList &items);
    QStringList Items() const { return m_items; }

    void setColumns(int columns);

    int ItemIndex() const;
    void setItemIndex(int index);

    QRadioButton *button(int index) const;

Q_SIGNALS:
    void itemIndexChanged(int index);

protected:
    void resizeEvent(QResizeEvent *event) override;
    void paintEvent(QPaintEvent *event) override;

private:
    void arrangeButtons();

    QStringList m_items;
    void announceItemIndex();

    int m_columns = 1;
    int m_announcedIndex = -1;
    QButtonGroup *m_group;
};
