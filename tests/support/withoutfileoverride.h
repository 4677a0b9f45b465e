#pragma once

#include <linux/capability.h>
#include <sys/syscall.h>
#include <unistd.h>

// Root opens and creates files whatever their mode. While one lives, the
// calling thread leaves aside the capabilities that allow that, so that a
// file or folder without the right refuses it as it refuses anyone else.
class WithoutFileOverride {
public:
    WithoutFileOverride()
    {
        if (::geteuid() != 0)
            return;
        __user_cap_header_struct header { _LINUX_CAPABILITY_VERSION_3, 0 };
        if (::syscall(SYS_capget, &header, m_saved) != 0)
            return;
        __user_cap_data_struct reduced[2] = { m_saved[0], m_saved[1] };
        reduced[0].effective &= ~((1u << CAP_DAC_OVERRIDE) | (1u << CAP_DAC_READ_SEARCH));
        m_dropped = ::syscall(SYS_capset, &header, reduced) == 0;
    }
    ~WithoutFileOverride()
    {
        if (!m_dropped)
            return;
        __user_cap_header_struct header { _LINUX_CAPABILITY_VERSION_3, 0 };
        ::syscall(SYS_capset, &header, m_saved);
    }
    WithoutFileOverride(const WithoutFileOverride &) = delete;
    WithoutFileOverride &operator=(const WithoutFileOverride &) = delete;

    bool isValid() const { return ::geteuid() != 0 || m_dropped; }

private:
    __user_cap_data_struct m_saved[2] {};
    bool m_dropped = false;
};
