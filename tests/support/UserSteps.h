#pragma once
// What a user does while the program waits in a loop of its own (a job, a message box): steps
// taken one after the other, each when its condition holds. The steps run from a timer, so they
// go on inside the program's own loops; an act that opens a box of the program must post it, so
// the box's loop never runs inside a step. A condition that never comes fails the test and the
// rescue closes what is open, so a program that would hang ends the test instead.

#include <QElapsedTimer>
#include <QString>
#include <QTimer>

#include <functional>
#include <string>
#include <vector>

class QMessageBox;

namespace test
{

// The visible message box whose text holds text; nullptr while there is none.
QMessageBox* shownMessageBox(const QString& text);

class UserSteps
{
public:
    struct Step
    {
        std::string what;            // named in the failure when it never comes
        std::function<bool()> ready; // the condition the step waits for
        std::function<void()> act;   // may be empty
    };

    UserSteps(std::vector<Step> steps, std::function<void()> rescue);
    UserSteps(const UserSteps&) = delete;
    UserSteps& operator=(const UserSteps&) = delete;

    bool finished() const { return m_next >= m_steps.size(); }

private:
    void turn();

    std::vector<Step> m_steps;
    std::function<void()> m_rescue;
    size_t m_next = 0;
    bool m_busy = false;
    QTimer m_timer;
    QElapsedTimer m_clock;
};

} // namespace test
