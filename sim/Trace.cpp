// SPDX-License-Identifier: GPL-3.0-or-later
#include "sim/Trace.h"

#include <algorithm>

namespace {
constexpr const char* kHidden = "<login>";
constexpr char kHex[] = "0123456789ABCDEF";
}

CTrace::CTrace() : m_start(std::chrono::steady_clock::now()) {}

CTrace::~CTrace()
{
    if (m_file)
        std::fclose(m_file);
}

bool CTrace::Open(const std::string& path)
{
    m_file = std::fopen(path.c_str(), "w");
    if (!m_file)
        return false;
    std::fputs("# seconds since start; rx: PC to board, tx: board to PC, hexadecimal\n", m_file);
    std::fflush(m_file);
    return true;
}

void CTrace::Received(const uint8_t* data, size_t n, std::vector<bool> secret)
{
    m_holding = false;
    const std::vector<std::string> notes = std::move(m_heldNotes);
    m_heldNotes.clear();
    if (!m_file)
        return;
    secret.resize(n, false);
    HideSequence(data, n, secret);
    std::string body;
    for (size_t i = 0; i < n; ++i) {
        if (secret[i]) {
            if (i == 0 || !secret[i - 1])
                body += std::string(body.empty() ? "" : " ") + kHidden;
            continue;
        }
        if (!body.empty())
            body += ' ';
        body += kHex[data[i] >> 4];
        body += kHex[data[i] & 15];
    }
    if (n > 0)
        Line("rx", body);
    for (const std::string& note : notes)
        Line("note", note);
}

void CTrace::Sent(const uint8_t* data, size_t n)
{
    if (!m_file || n == 0)
        return;
    std::string body;
    body.reserve(n * 3);
    for (size_t i = 0; i < n; ++i) {
        if (i)
            body += ' ';
        body += kHex[data[i] >> 4];
        body += kHex[data[i] & 15];
    }
    Line("tx", body);
}

void CTrace::Note(const std::string& text)
{
    if (!m_file)
        return;
    if (m_holding)
        m_heldNotes.push_back(text);
    else
        Line("note", text);
}

// Flushed line by line: a test reads the file while the simulator still runs.
void CTrace::Line(const char* direction, const std::string& body)
{
    const double seconds =
        std::chrono::duration<double>(std::chrono::steady_clock::now() - m_start).count();
    std::fprintf(m_file, "%.6f %s %s\n", seconds, direction, body.c_str());
    std::fflush(m_file);
}

void CTrace::HideSequence(const uint8_t* data, size_t n, std::vector<bool>& secret) const
{
    const size_t len = m_secret.size();
    for (size_t i = 0; i + len <= n; ++i)
        if (std::equal(m_secret.begin(), m_secret.end(), data + i))
            std::fill_n(secret.begin() + i, len, true);
}
