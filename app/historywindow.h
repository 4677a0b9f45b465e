#pragma once

#include <QMainWindow>

#include <memory>

class ChartSource;
class LaneChart;
class QLabel;
class QMenu;
class QPushButton;

// The window "History — Tervane Control": the board's lanes over time in a
// lane chart, under it a line that reads out every lane's value at the
// chart's cursor and a button back to the present. Its File menu is where
// commands on what it shows go (saving it, opening a record); View holds the
// chart's own commands with their keys.
class HistoryWindow : public QMainWindow {
    Q_OBJECT

public:
    explicit HistoryWindow(QWidget *parent = nullptr);
    ~HistoryWindow() override;

    // What the chart draws; the source stays the caller's.
    void setSource(const ChartSource *source);

    LaneChart *chart() const { return m_chart; }
    QMenu *fileMenu() const { return m_fileMenu; }
    QMenu *viewMenu() const { return m_viewMenu; }
    QLabel *readoutLabel() const { return m_readout; }
    QPushButton *presentButton() const { return m_present; }

private:
    void showReadout(const QString &text);

    LaneChart *m_chart;
    QLabel *m_readout;
    QPushButton *m_present;
    QMenu *m_fileMenu;
    QMenu *m_viewMenu;
};
