#pragma once

#include <QAccessible>
#include <QList>
#include <QObject>
#include <QPointer>

// Takes the place of the platform's accessibility bridge while it lives and
// records the events Qt would hand it. For a state change it also records
// whether the object reads as checked when the event arrives.
class AccessibleEventRecorder {
public:
    struct Record {
        QAccessible::Event type;
        QPointer<QObject> object;
        QAccessible::State changed;
        bool checkedThen = false;
    };

    AccessibleEventRecorder()
        : m_previous(QAccessible::installUpdateHandler(&handle))
    {
        current() = this;
    }
    ~AccessibleEventRecorder()
    {
        QAccessible::installUpdateHandler(m_previous);
        current() = nullptr;
    }
    AccessibleEventRecorder(const AccessibleEventRecorder &) = delete;
    AccessibleEventRecorder &operator=(const AccessibleEventRecorder &) = delete;

    QList<Record> of(const QObject *object, QAccessible::Event type) const
    {
        QList<Record> matching;
        for (const Record &record : m_records) {
            if (record.object == object && record.type == type)
                matching.append(record);
        }
        return matching;
    }
    void clear() { m_records.clear(); }

private:
    static AccessibleEventRecorder *&current()
    {
        static AccessibleEventRecorder *recorder = nullptr;
        return recorder;
    }

    static void handle(QAccessibleEvent *event)
    {
        AccessibleEventRecorder *recorder = current();
        if (!recorder)
            return;
        Record record { event->type(), event->object(), {}, false };
        // Only a state change asks for the interface: other events come
        // while widgets are still being built.
        if (event->type() == QAccessible::StateChanged) {
            record.changed = static_cast<QAccessibleStateChangeEvent *>(event)->changedStates();
            if (QAccessibleInterface *iface = event->accessibleInterface())
                record.checkedThen = iface->state().checked;
        }
        recorder->m_records.append(record);
    }

    QAccessible::UpdateHandler m_previous;
    QList<Record> m_records;
};
