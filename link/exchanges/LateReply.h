// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// A reply that comes after its wait is still the answer to what was sent: a
// busy monitor, a flash erase, an adapter's latency or a loaded PC delay it.
// Taken for silence, it would be read later as the answer to the next byte,
// and the line would run one answer out of step from there on.

#include <cstdint>

class CSerialPort;

// How long past its wait a first reply byte is still taken as this
// exchange's. A board that is gone costs this much more per attempt.
constexpr int kLateReplyMs = 1000;
// After a '?' the line must stay quiet this long before it counts as the
// answer: a '?' with more bytes behind it may answer an earlier byte.
constexpr int kQuietAfterUnknownMs = 100;

// The first reply byte, awaited `idleMs` and then up to kLateReplyMs more
// (restarting the receive buffer): the count that came, 0 or more.
uint32_t AwaitReply(CSerialPort& port, int idleMs, uint32_t count = 1);
// A lone '?' in the buffer with nothing behind it for kQuietAfterUnknownMs:
// true. Bytes that came behind it are added to the buffer (not restarted).
bool UnknownAlone(CSerialPort& port);
