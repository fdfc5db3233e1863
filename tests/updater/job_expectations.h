#pragma once
// What the updater must read from any 3004 job the configurator writes at 192.168.2.205.
#include "updater/job_file.h"

#include <gtest/gtest.h>

namespace updater_tests {

inline void expect3004Globals(const updater::Job& j)
{
    EXPECT_EQ(j.Version, 1000);
    EXPECT_EQ(j.IP_Address_Dev, "192.168.2.205");
    EXPECT_EQ(j.IP_Address_Dev_After_Start, "192.168.2.205");
    EXPECT_EQ(j.Application_Port, 5000);
    EXPECT_EQ(j.Boot_Port, 2008);
    EXPECT_EQ(j.Boot_Port_Sec, 2007);
    EXPECT_EQ(j.Address_Protection, 0x78000);
    EXPECT_EQ(j.Address_Protection_Sec, 0x07800);
    EXPECT_EQ(j.Protections, (std::vector<int32_t>{0x78, 0x49A}));
}

} // namespace updater_tests
