#pragma once

#include <QList>
#include <QProcess>
#include <QProcessEnvironment>
#include <QString>
#include <QStringList>

#include <memory>

// A D-Bus session bus with the desktop's accessibility bus on it,
// switched on the way a screen reader switches it on, and a client that reads
// and works an application over AT-SPI as the screen reader does
// (atspi-probe.py, on libatspi like Orca). Applications must start after it,
// with its environment(): Qt's bridge looks for the accessibility bus only
// at start-up.
class AccessibilitySession {
public:
    // One object of the tree: its path of child indices from the
    // application, its role as AT-SPI names it ("push button"), its name,
    // states ("checked"), actions ("Press") and relations ("labelled-by
    // Status:").
    struct Object {
        QList<int> path;
        QString role;
        QString name;
        QStringList states;
        QStringList actions;
        QStringList relations;
        int children = 0;
    };

    // One object on the way from the object that has the focus up to the
    // application, parent by parent: its role and name, its index in its
    // parent, and whether that parent lists it at that index.
    struct Ancestor {
        QString role;
        QString name;
        int index = -1;
        bool listed = false;
    };

    // A change the screen reader hears of: "checked" with the object's name
    // and new state, or "name" with the new name.
    struct Event {
        QString kind;
        QString name;
        bool checked = false;
    };

    // Uses the session bus of that environment (an XSession's or a
    // WestonSession's), which must outlive this.
    explicit AccessibilitySession(const QProcessEnvironment &session);
    ~AccessibilitySession();
    AccessibilitySession(const AccessibilitySession &) = delete;
    AccessibilitySession &operator=(const AccessibilitySession &) = delete;

    bool isValid() const { return m_error.isEmpty(); }
    QString errorString() const { return m_error; }
    // The given environment on this session bus.
    QProcessEnvironment environment(QProcessEnvironment base) const;

    // The application of that process as the screen reader sees it now,
    // parents before their children.
    QList<Object> tree(qint64 pid, QString *error = nullptr) const;
    // Does the named action of the object with this role and name.
    bool act(qint64 pid, const QString &role, const QString &name, const QString &action,
        QString *error = nullptr) const;

    // From the object that has the focus up to the application, asking each
    // object for its parent as a screen reader told of the focus does; waits
    // for something to have the focus.
    QList<Ancestor> walkUpFromFocus(qint64 pid, QString *error = nullptr) const;

    // Listens for the application's changes of checked states and names
    // until stopWatching(); returns once the listener is registered.
    bool startWatching(qint64 pid);
    // Waits until a change like this one has been heard.
    bool waitForEvent(const Event &expected, int timeoutMs);
    QList<Event> events() const { return m_events; }
    void stopWatching();

private:
    void switchOn();
    QString runProbe(const QStringList &arguments, QString *error) const;
    void readEvents();

    std::unique_ptr<QProcess> m_watcher;
    QString m_address;
    QString m_error;
    QList<Event> m_events;
};
