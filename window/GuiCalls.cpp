// SPDX-License-Identifier: GPL-3.0-or-later
#include "window/GuiCalls.h"

#include <QMetaObject>
#include <QThread>

#include <memory>

bool CGuiCalls::OnGuiThread() const
{
    return QThread::currentThread() == m_window.thread();
}

// A queued `show` runs after this returns, so it must own what it uses: captures by value, not
// references into the caller's frame.
bool CGuiCalls::HandedOver(std::function<void()> show)
{
    if (OnGuiThread())
        return false;
    // Dropped by Qt when the window is gone before the call comes round.
    QMetaObject::invokeMethod(&m_window, std::move(show), Qt::QueuedConnection);
    return true;
}

bool CGuiCalls::Ask(const std::function<void()>& question)
{
    // Queuing here would deadlock: this thread would wait for a call that only it can run.
    if (OnGuiThread()) {
        question();
        return true;
    }
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        if (m_abandoned)
            return false;
    }
    // Shared: a caller that stopped waiting (abandoned) has left its frame.
    auto answered = std::make_shared<bool>(false);
    QMetaObject::invokeMethod(
        &m_window,
        [this, answered, &question] {
            {
                std::lock_guard<std::mutex> lock(m_mutex);
                if (m_abandoned)
                    return;
            }
            // Runs without the mutex, so that Abandon can take it while a dialog is open.
            question();
            std::lock_guard<std::mutex> lock(m_mutex);
            *answered = true;
            m_answered.notify_all();
        },
        Qt::QueuedConnection);
    std::unique_lock<std::mutex> lock(m_mutex);
    // The condition covers an answer that came before the wait began, and wake-ups meant for
    // another question.
    m_answered.wait(lock, [&] { return *answered || m_abandoned; });
    return *answered;
}

// Nothing here clears the flag again.
void CGuiCalls::Abandon()
{
    std::lock_guard<std::mutex> lock(m_mutex);
    m_abandoned = true;
    m_answered.notify_all();
}
