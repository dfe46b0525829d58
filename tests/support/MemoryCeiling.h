// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// A ceiling on what the test process may map, for a test whose fault is
// memory that grows with a file (a big sparse tail read whole, a report held
// whole): past the ceiling an allocation fails (std::bad_alloc) and the test
// with it, instead of the machine lending the process a gigabyte. The ceiling
// is set above what the process maps already and lifted when it goes.

#include <cstdint>
#include <fstream>
#include <string>
#include <sys/resource.h>

class CMemoryCeiling {
public:
    explicit CMemoryCeiling(uint64_t moreBytes)
    {
        m_set = ::getrlimit(RLIMIT_AS, &m_previous) == 0;
        if (!m_set)
            return;
        rlimit ceiling = m_previous;
        ceiling.rlim_cur = rlim_t(MappedBytes() + moreBytes);
        if (m_previous.rlim_cur != RLIM_INFINITY && m_previous.rlim_cur < ceiling.rlim_cur)
            ceiling.rlim_cur = m_previous.rlim_cur;
        m_set = ::setrlimit(RLIMIT_AS, &ceiling) == 0;
    }
    ~CMemoryCeiling()
    {
        if (m_set)
            ::setrlimit(RLIMIT_AS, &m_previous);
    }
    CMemoryCeiling(const CMemoryCeiling&) = delete;
    CMemoryCeiling& operator=(const CMemoryCeiling&) = delete;

    bool Set() const { return m_set; }

    // The process's address space now (VmSize).
    static uint64_t MappedBytes()
    {
        std::ifstream status("/proc/self/status");
        std::string key;
        uint64_t kb = 0;
        while (status >> key) {
            if (key == "VmSize:") {
                status >> kb;
                return kb * 1024;
            }
            status.ignore(4096, '\n');
        }
        return 0;
    }

private:
    rlimit m_previous{};
    bool m_set = false;
};
