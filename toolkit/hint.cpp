#include "toolkit/hint.h"

#include <QWidget>

namespace {

constexpr int hintDisplayMilliseconds = 2500;

} // namespace

THint::THint(QWidget *control)
    : m_control(control)
{
    m_control->setToolTipDuration(hintDisplayMilliseconds);
}

void THint::setText(const QString &text)
{
    // A name the owner gave the control stays; one that came from the hint
    // follows it.
    const QString name = m_control->accessibleName();
    if (name.isEmpty() || name == m_text)
        m_control->setAccessibleName(text);
    m_text = text;
    updateToolTip();
}

void THint::setShown(bool shown)
{
    m_shown = shown;
    updateToolTip();
}

void THint::updateToolTip()
{
    m_control->setToolTip(m_shown ? m_text : QString());
}
