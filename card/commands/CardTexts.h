// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// What the user reads of the card's exchanges: one function per result, so
// that the exchanges hold no words.

struct CSectorResult;

// What the user is shown of a sector that failed; empty for Ok and for the
// board's silent '#'.
const char* SectorProblemText(const CSectorResult& result);
