/*
 * Plays a list of user steps from a repeating timer and finds the message boxes they wait for.
 * Each timeout calls turn(), which takes at most one step, and m_next marks the step being waited
 * for.
 */
#include "support/UserSteps.h"

#include "support/Wait.h"

#include <QApplication>
#include <QMessageBox>

#include <gtest/gtest.h>

namespace test
{

namespace
{

// Only a safety net: every step's condition comes at once when the program works, however slowly
// the machine runs [ms].
constexpr qint64 kStepLimit_ms = kHangLimit_ms;

} // namespace

QMessageBox* shownMessageBox(const QString& text)
{
    // Hidden boxes are passed over, since a closed box can still be among the top-level widgets.
    for (QWidget* w : QApplication::topLevelWidgets())
        if (auto* box = qobject_cast<QMessageBox*>(w); box && box->isVisible() && box->text().contains(text))
            return box;
    return nullptr;
}

UserSteps::UserSteps(std::vector<Step> steps, std::function<void()> rescue)
    : m_steps(std::move(steps)), m_rescue(std::move(rescue))
{
    QObject::connect(&m_timer, &QTimer::timeout, [this] { turn(); });
    m_timer.start(10);
    m_clock.start();
}

void UserSteps::turn()
{
    // ready() or act() may run an event loop in which the timer fires again; m_busy stops that
    // nested call from taking the same step twice.
    if (m_busy || finished())
        return;
    m_busy = true;
    Step& step = m_steps[m_next];
    if (step.ready())
    {
        if (step.act)
            step.act();
        ++m_next;
        // Each step gets the full time limit, counted from the end of the one before.
        m_clock.restart();
    }
    else if (m_clock.elapsed() > kStepLimit_ms)
    {
        ADD_FAILURE() << "never came: " << step.what;
        // Skipping to the end makes finished() true before the rescue runs, so no later step acts
        // on what the rescue closes.
        m_next = m_steps.size();
        m_rescue();
    }
    m_busy = false;
}

} // namespace test
