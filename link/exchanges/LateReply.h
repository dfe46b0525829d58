// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// A reply that comes after its wait: a busy monitor, a flash erase, an
// adapter's latency or a loaded PC delay it. Taken for silence and left on
// the line, it would be read later as the answer to the next byte, and the
// line would run one answer out of step from there on.

#include <cstdint>

class CSerialPort;

// How long past its wait a late reply is still looked for.
constexpr int kLateReplyMs = 1500;
// After a '?' the line must stay quiet this long before it counts as the
// answer: a '?' with more bytes behind it may answer an earlier byte.
constexpr int kQuietAfterUnknownMs = 50;

// The last answer of an exchange (nothing more goes out before it): taken
// however late, up to kLateReplyMs past `idleMs`. The count that came.
uint32_t AwaitFinalReply(CSerialPort& port, int idleMs, uint32_t count = 1);
// An answer the program must follow with more bytes of the same exchange.
// The board gives an exchange up when those do not come in time, so an
// answer that comes late is of no use: it is waited for up to kLateReplyMs
// past `idleMs` and thrown away, so that the next attempt never reads it as
// its own. The count that came in time (0 or 1).
uint32_t AwaitStepReply(CSerialPort& port, int idleMs);
// Whatever comes within kLateReplyMs, and all that follows it until the line
// is quiet, read and thrown away: an exchange given up leaves nothing behind.
void ThrowAwayLate(CSerialPort& port);
// A lone '?' in the buffer with nothing behind it for kQuietAfterUnknownMs:
// true. Bytes that came behind it are added to the buffer (not restarted).
bool UnknownAlone(CSerialPort& port);
