/*
 * Exercises three platform helpers without real dialogs: a guard that turns an escaping exception
 * into an error message, a rewriter of file filters, and the default extension of a save name.
 */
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
    // Each label and pattern pair becomes one entry. Pairs are joined by ";;", and "*.b;*.c"
    // becomes "*.b *.c".
    EXPECT_EQ(platform::qtFilter("A (*.a)|*.a|B|*.b;*.c"), QString("A (*.a);;B (*.b *.c)"));
    // The pattern after the bar wins over the one in the label's parentheses.
    EXPECT_EQ(platform::qtFilter("PROFINET XML (*.xml)|GSDML-x.xml"), QString("PROFINET XML (GSDML-x.xml)"));
}

TEST(SaveName, DefaultExtensionOnlyWhereTheNameHasNone)
{
    // An extension already present stays, even a different one, and an empty name stays empty.
    const struct {
        const char* name;
        const char* ext;
        const char* result;
    } cases[] = {{"/p/plant", "*.eds", "/p/plant.eds"}, {"/p/plant.eds", "*.eds", "/p/plant.eds"},
                 {"/p/plant.txt", "*.eds", "/p/plant.txt"}, {"/p/plant", "mib", "/p/plant.mib"},
                 {"/p/plant", "", "/p/plant"},           {"", "*.eds", ""}};
    for (const auto& c : cases)
        EXPECT_EQ(platform::withDefaultExtension(c.name, c.ext), QString(c.result)) << c.name << " " << c.ext;
}

} // namespace
