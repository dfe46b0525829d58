// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The simulated board's end of the serial line: a pseudo-terminal whose slave
// side is reached through the link DIR/COM<N>, as a real port would be.

#include <cstddef>
#include <cstdint>
#include <string>
#include <sys/types.h>

class CPty {
public:
    CPty() = default;
    ~CPty();
    CPty(const CPty&) = delete;
    CPty& operator=(const CPty&) = delete;

    // Creates the pseudo-terminal in raw mode and points `linkPath` at it.
    // A link left by an earlier run is replaced; any other file is not.
    bool Open(const std::string& linkPath, int baud, std::string& why);
    // Closes the line (the client sees a hang-up) and removes the link if it
    // still points here.
    void Close();

    int MasterFd() const { return m_master; }
    int WatchFd() const { return m_watch; }
    const std::string& SlaveName() const { return m_slaveName; }

    ssize_t Read(uint8_t* data, size_t n);
    ssize_t Write(const uint8_t* data, size_t n);
    // Bytes sent that the client has not read yet.
    int Unread() const;
    // Bytes the client sent that the board has not read yet (those in the
    // terminal's input buffer; more may be on their way behind them).
    int Waiting() const;

    // Reads the open and close events of the slave device. True when at the
    // end no client holds it: bytes on their way are then thrown away, and
    // the next client may open the port even if the last one made it exclusive.
    bool ClientsGone();

private:
    bool CreateLink(std::string& why);

    int m_master = -1;
    int m_hold = -1;                         // our own slave descriptor: see Open
    int m_watch = -1;
    std::string m_slaveName;
    std::string m_linkPath;
    int m_clients = 0;
};
