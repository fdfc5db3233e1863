// Keys whose default in the image differs from the one a new project starts with: the description holds
// both, so the window and the image keep their own.
#include "compiler/build.h"
#include "settings/pargen_model.h"
#include "tables/pargen_file.h"
#include "tests/compiler/project_fixture.h"

#include <gtest/gtest.h>

using namespace compiler_test;

namespace {

TEST(BuildDefaults, MissingDataSizesTakeTheImagesDefaultNotTheWindows)
{
    const struct {
        int product;
        const char* bank;
        qsizetype offset;  // of PROFINET_NB_IN in the bank
        uint32_t image;
    } cases[] = {
        {0, "bank1.bin", 116, 1440},          // CAN
        {8, "bank1.bin", 116, 1440},          // CANopen
        {1, "bank.bin", 14336 + 116, 1438},   // DeviceNet master: its main block after the maps
    };
    for (const auto& c : cases) {
        SCOPED_TRACE("product " + std::to_string(c.product));
        ProjectFixture p(c.product);
        p.write("ParGen.xml", parGen("<PROFINET_NAME_STA>x</PROFINET_NAME_STA>"));
        ASSERT_TRUE(compiler::compileProject(p.state));
        EXPECT_EQ(u32At(p.bank(c.bank), c.offset), c.image);
        const auto window = settings::loadControls(c.product, tables::ParGenFile::load(p.state.files.FileName_ParGen));
        EXPECT_EQ(window.at("E_NB_IN_PROFINET"), QStringLiteral("1439"));
    }
}

} // namespace
