#pragma once

#include "app/historywindow.h"

#include <QString>

#include <memory>

class History;
class HistorySource;

// A record read from disk, drawn as the history window draws the board:
// "board.csv — History — Tervane Control". It owns the history the record
// was read into (bounded and summarised as the live one, however long the
// record) and the source the chart reads it through, which has no clock: its
// present is the record's newest event. Nothing is added to it once read.
class RecordWindow : public HistoryWindow {
    Q_OBJECT

public:
    // Reads the record at `path` (a busy cursor meanwhile). Throws Exception
    // with the path and the system's reason when it cannot be opened; lines
    // it cannot read are stepped over and told by problems().
    static std::unique_ptr<RecordWindow> read(const QString &path);
    ~RecordWindow() override;

    QString path() const { return m_path; }
    const History &history() const { return *m_history; }
    // The lines that could not be read, in one text; empty when none.
    QString problems() const { return m_problems; }

private:
    RecordWindow(const QString &path, std::unique_ptr<History> history, const QString &problems);

    QString m_path;
    std::unique_ptr<History> m_history;
    std::unique_ptr<HistorySource> m_source;
    QString m_problems;
};
