/*
 * Lays out one chart above a read-out label and a button, then wires them to each other and to two
 * menus. The button and the View actions call slots of the chart; the chart's signals come back to
 * enable the button and fill the label. The constructor also sets both once by hand, so they are
 * right before the first signal arrives. The data comes later, through setSource().
 */
#include "app/historywindow.h"

#include "controls/chart/lanechart.h"

#include <QBoxLayout>
#include <QLabel>
#include <QMenuBar>
#include <QPushButton>

using namespace Qt::StringLiterals;

HistoryWindow::HistoryWindow(QWidget *parent)
    : QMainWindow(parent)
{
    setWindowTitle(u"History \u2014 Tervane Control"_s);
    // The panel ends when its main window closes, this one open or not.
    setAttribute(Qt::WA_QuitOnClose, false);
    auto *central = new QWidget(this);
    auto *layout = new QVBoxLayout(central);
    m_chart = new LaneChart(central);
    m_chart->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Expanding);
    layout->addWidget(m_chart, 1);
    auto *row = new QHBoxLayout;
    m_readout = new QLabel(central);
    m_readout->setTextInteractionFlags(Qt::TextSelectableByMouse);
    m_readout->setWordWrap(true);
    // A long read-out wraps instead of widening the window: Ignored keeps the text's own width out
    // of the layout's size hint.
    m_readout->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Minimum);
    row->addWidget(m_readout, 1);
    m_present = new QPushButton(u"Go to Present"_s, central);
    m_present->setToolTip(u"Follow the present again (End)"_s);
    row->addWidget(m_present);
    layout->addLayout(row);
    setCentralWidget(central);

    m_fileMenu = menuBar()->addMenu(u"&File"_s);
    QAction *close = m_fileMenu->addAction(u"&Close"_s, this, &QWidget::close);
    close->setShortcut(QKeySequence::Close);
    m_viewMenu = menuBar()->addMenu(u"&View"_s);
    QAction *present = m_viewMenu->addAction(u"Go to &Present"_s, m_chart, &LaneChart::goToPresent);
    present->setShortcut(Qt::Key_End);
    QAction *zoomIn = m_viewMenu->addAction(u"Zoom &In"_s, m_chart, &LaneChart::zoomIn);
    zoomIn->setShortcut(Qt::Key_Plus);
    QAction *zoomOut = m_viewMenu->addAction(u"Zoom &Out"_s, m_chart, &LaneChart::zoomOut);
    zoomOut->setShortcut(Qt::Key_Minus);

    connect(m_present, &QPushButton::clicked, m_chart, &LaneChart::goToPresent);
    connect(m_chart, &LaneChart::followingChanged, m_present,
        [this](bool following) { m_present->setEnabled(!following); });
    connect(m_chart, &LaneChart::readoutChanged, this, &HistoryWindow::showReadout);
    // Going to the present has no effect to offer while the chart already follows it, hence the
    // inverted flag here and in the slot above.
    m_present->setEnabled(!m_chart->isFollowing());
    showReadout(QString());
    // Key presses go to the focused widget, so the chart gets them without a click first.
    m_chart->setFocus();
    resize(820, 420);
}

HistoryWindow::~HistoryWindow() = default;

void HistoryWindow::setSource(const ChartSource *source)
{
    m_chart->setSource(source);
    // As tall as the lanes, the read-out's two lines and the menus need.
    resize(width(), sizeHint().height() + fontMetrics().height());
}

void HistoryWindow::showReadout(const QString &text)
{
    m_readout->setText(text.isEmpty()
            ? u"Point at the chart, or press Shift+Left or Shift+Right, to read the "
              "values at a time."_s
            : text);
}
