#pragma once

#include <QObject>
#include <QString>

#include <functional>
#include <optional>

// The Sender of a handler run for a caller who is not at the screen, such as
// a script on the session bus: nobody there could dismiss a box. What the
// handler would show in one, a notice (ShowMessage with this Sender) or the
// report of the failure it raised, goes back to the caller instead, and no
// box opens.
class TRemoteCall : public QObject {
    Q_OBJECT

public:
    // The name is the call's, as a button's is its own: the line trace names
    // the Sender of what a handler sends.
    explicit TRemoteCall(const QString &name, QObject *parent = nullptr);

    // What one run raised: the message of its failure, and its first notice.
    struct Outcome {
        std::optional<QString> failure;
        std::optional<QString> notice;
    };

    // Runs the handler with this call as its Sender.
    Outcome run(const std::function<void(QObject *sender)> &handler);

    // Keeps a notice raised for this call; the first of a run counts.
    void keepNotice(const QString &text);

private:
    std::optional<QString> m_notice;
};
