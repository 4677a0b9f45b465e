/*
 * Reads a whole record into a history first and only then builds a window around it, so a failed
 * opening leaves no window behind. The window keeps the problems found while reading for its
 * opener to report.
 */
#include "app/recordwindow.h"

#include "app/board/history.h"
#include "app/board/recordopen.h"
#include "app/historysource.h"
#include "controls/chart/lanechart.h"

#include <QFileInfo>
#include <QGuiApplication>

using namespace Qt::StringLiterals;

namespace {

// A record of 100 MB takes about a second to read.
class BusyCursor {
public:
    // Override cursors form a stack, so each one set needs exactly one restore; the destructor
    // does it even when reading throws.
    BusyCursor() { QGuiApplication::setOverrideCursor(Qt::WaitCursor); }
    ~BusyCursor() { QGuiApplication::restoreOverrideCursor(); }
    BusyCursor(const BusyCursor &) = delete;
    BusyCursor &operator=(const BusyCursor &) = delete;
};

} // namespace

std::unique_ptr<RecordWindow> RecordWindow::read(const QString &path)
{
    auto history = std::make_unique<History>();
    RecordOpen::Result result;
    {
        const BusyCursor busy;
        result = RecordOpen::Read(
            path, [&history](const RecordEntry &entry) { history->add(entry.event); });
    }
    // The constructor is private, which rules out std::make_unique here.
    return std::unique_ptr<RecordWindow>(
        new RecordWindow(path, std::move(history), result.problems));
}

RecordWindow::RecordWindow(
    const QString &path, std::unique_ptr<History> history, const QString &problems)
    : m_path(path)
    , m_history(std::move(history))
    , m_source(std::make_unique<HistorySource>(*m_history))
    , m_problems(problems)
{
    setWindowTitle(u"%1 \u2014 History \u2014 Tervane Control"_s.arg(QFileInfo(path).fileName()));
    // The base class constructor has already made the chart, and m_source is initialised by now.
    setSource(m_source.get());
}

RecordWindow::~RecordWindow()
{
    // The chart goes with the window, after the source it reads.
    chart()->setSource(nullptr);
}
