/*
 * Adds the open and save commands to a history window's File menu and carries them out. Both run a
 * file dialog, remember the chosen folder in `m_folder`, which they share, and then do their work
 * under `RunGuarded`. The object is a child of the window and so is deleted with it.
 */
#include "app/historyfiles.h"

#include "app/board/historyrecord.h"
#include "app/historywindow.h"
#include "toolkit/guarded.h"

#include <QAction>
#include <QFileDialog>
#include <QFileInfo>
#include <QMenu>

using namespace Qt::StringLiterals;

namespace {

const QString csvFilter = u"CSV files (*.csv);;All files (*)"_s;

} // namespace

HistoryFiles::HistoryFiles(
    HistoryWindow &window, const History &history, OpenRecord openRecord, const QString &folder)
    : QObject(&window)
    , m_window(window)
    , m_history(history)
    , m_openRecord(std::move(openRecord))
    , m_folder(folder)
{
    QMenu *menu = window.fileMenu();
    // Each insertion goes directly before the former first entry, which gives Open, Save, a
    // separator, then the old entries. In an empty menu `first` is null, and Qt appends instead.
    QAction *first = menu->actions().value(0);
    m_open = new QAction(u"&Open Record\u2026"_s, this);
    m_open->setShortcut(QKeySequence::Open);
    m_save = new QAction(u"Save History &As\u2026"_s, this);
    // Desktops without a Save As key of their own (a bare X session) get
    // the one KDE and GNOME give it.
    const QList<QKeySequence> saveAs = QKeySequence::keyBindings(QKeySequence::SaveAs);
    m_save->setShortcuts(saveAs.isEmpty()
            ? QList<QKeySequence> { QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_S) }
            : saveAs);
    menu->insertAction(first, m_open);
    menu->insertAction(first, m_save);
    menu->insertSeparator(first);
    connect(m_open, &QAction::triggered, this, &HistoryFiles::open);
    connect(m_save, &QAction::triggered, this, &HistoryFiles::save);
}

void HistoryFiles::save()
{
    // The path includes a file name, which the dialog offers as the name to save under.
    QFileDialog dialog(
        &m_window, u"Save History As"_s, m_folder + u"/tervane-history.csv"_s, csvFilter);
    dialog.setObjectName(u"saveHistoryDialog"_s);
    dialog.setAcceptMode(QFileDialog::AcceptSave);
    dialog.setFileMode(QFileDialog::AnyFile);
    // A name typed without a suffix gets this one: "monday" becomes "monday.csv".
    dialog.setDefaultSuffix(u"csv"_s);
    if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty())
        return;
    const QString path = dialog.selectedFiles().constFirst();
    // Remembered before the file is written, so the next dialog starts in this folder even if
    // saving fails. A cancelled dialog leaves the folder as it was.
    m_folder = QFileInfo(path).absolutePath();
    RunGuarded([this, &path] { HistoryRecord::Save(path, m_history); });
}

void HistoryFiles::open()
{
    QFileDialog dialog(&m_window, u"Open Record"_s, m_folder, csvFilter);
    dialog.setObjectName(u"openRecordDialog"_s);
    dialog.setAcceptMode(QFileDialog::AcceptOpen);
    dialog.setFileMode(QFileDialog::ExistingFile);
    if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty())
        return;
    const QString path = dialog.selectedFiles().constFirst();
    m_folder = QFileInfo(path).absolutePath();
    RunGuarded([this, &path] { m_openRecord(path); });
}
