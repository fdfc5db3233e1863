#include "platform/ui.h"
#include "tests/support/scripted_ui.h"

#include <stdexcept>
#include <gtest/gtest.h>

namespace {

TEST(Guard, EscapingExceptionBecomesTheErrorBox)
{
    testing_support::ScriptedUi ui;
    platform::guarded(ui, [] { throw std::runtime_error("disk full"); });
    EXPECT_EQ(ui.errors(), QStringList{"disk full"});
}

TEST(QtFilter, TurnsPairsIntoQtForm)
{
    EXPECT_EQ(platform::qtFilter("CSV File (*.csv)|*.csv"), QString("CSV File (*.csv)"));
    EXPECT_EQ(platform::qtFilter("A (*.a)|*.a|B|*.b;*.c"), QString("A (*.a);;B (*.b *.c)"));
    EXPECT_EQ(platform::qtFilter("PROFINET XML (*.xml)|GSDML-x.xml"), QString("PROFINET XML (GSDML-x.xml)"));
}

} // namespace
