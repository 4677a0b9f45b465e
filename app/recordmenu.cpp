/*
 * Makes one action start or stop the recorder, depending on whether it is recording when
 * triggered. The action's text is not changed by the trigger itself: it follows the recorder's
 * recordingChanged signal, so a start or stop made elsewhere shows too.
 */
#include "app/recordmenu.h"

#include "app/board/boardrecorder.h"
#include "toolkit/guarded.h"

#include <QAction>
#include <QDir>
#include <QFileDialog>
#include <QFileInfo>
#include <QWidget>

using namespace Qt::StringLiterals;

namespace {

QString askWithDialog(QWidget *parent, const QString &suggested)
{
    // An existing record is appended to, never replaced: no question about
    // overwriting it.
    return QFileDialog::getSaveFileName(parent, u"Record to File"_s, suggested,
        u"CSV files (*.csv);;All files (*)"_s, nullptr, QFileDialog::DontConfirmOverwrite);
}

} // namespace

RecordMenu::RecordMenu(QWidget &window, BoardRecorder &recorder, QAction *item)
    : QObject(&window)
    , m_window(window)
    , m_recorder(recorder)
    , m_action(item)
    , m_askPath(askWithDialog)
    , m_lastFolder(QDir::homePath())
{
    // An item passed in stays where its menu put it; otherwise the action must be added to the
    // window for its shortcut to work.
    if (!m_action) {
        m_action = new QAction(this);
        window.addAction(m_action);
    }
    m_action->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_R));
    m_action->setShortcutContext(Qt::WindowShortcut);
    connect(m_action, &QAction::triggered, this, &RecordMenu::triggered);
    connect(&recorder, &BoardRecorder::recordingChanged, this, &RecordMenu::showState);
    showState();
}

void RecordMenu::showState()
{
    m_action->setText(m_recorder.isRecording() ? u"Stop Recording"_s : u"Record to File\u2026"_s);
}

void RecordMenu::triggered()
{
    BoardRecorder &recorder = m_recorder;
    if (recorder.isRecording()) {
        recorder.stop();
        return;
    }
    const QString path = m_askPath(&m_window, m_lastFolder + u"/tervane-board.csv"_s);
    if (path.isEmpty())
        return;
    // Remembered before the start is tried, so the next question opens in this folder even if
    // recording fails.
    m_lastFolder = QFileInfo(path).absolutePath();
    // An exception from start() must not leave this slot and enter Qt's event loop.
    RunGuarded([&recorder, &path] { recorder.start(path); });
}
