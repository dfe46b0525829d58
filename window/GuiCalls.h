// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// How a command's thread reaches the window's thread. What only shows
// something (progress, status, the view) is handed over and not waited for,
// so that the line never waits for a repaint; a question (a box, a dialog,
// the controls' values) waits for its answer, and is asked only between
// exchanges, where the handler asks it.

#include <QObject>

#include <condition_variable>
#include <functional>
#include <mutex>
#include <type_traits>
#include <utility>

class CGuiCalls {
public:
    explicit CGuiCalls(QObject& window) : m_window(window) {}

    bool OnGuiThread() const;
    // On the window's thread: false, and the caller does it itself. On any
    // other: `show` is queued for the window's thread, in order with the
    // rest, and true.
    bool HandedOver(std::function<void()> show);
    // Runs `question` on the window's thread (at once when called there) and
    // waits for its end. False when the window went away before it ran.
    bool Ask(const std::function<void()>& question);
    // The same, with the question's answer; a default one when it never ran.
    template <class F>
    auto Answer(F question) -> decltype(question())
    {
        using R = decltype(question());
        if constexpr (std::is_void_v<R>) {
            Ask(question);
        } else {
            R answer{};
            Ask([&] { answer = question(); });
            return answer;
        }
    }
    // The window closes under a running command: a question waiting now, or
    // asked from now on, returns unanswered.
    void Abandon();

private:
    QObject& m_window;
    std::mutex m_mutex;
    std::condition_variable m_answered;
    bool m_abandoned = false;
};

// The latest of a value that the command's thread keeps reporting (a
// transfer's progress): however often it changes, the window's thread is
// handed it once per turn of its loop, and shows the newest.
template <class T>
class CLatest {
public:
    // True when no showing of it is on its way yet: the caller hands one over.
    bool Set(const T& value)
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        m_value = value;
        return !std::exchange(m_handedOver, true);
    }
    T Take()
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        m_handedOver = false;
        return m_value;
    }

private:
    std::mutex m_mutex;
    T m_value{};
    bool m_handedOver = false;
};
