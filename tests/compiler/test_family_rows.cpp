// Every product of the table finds its row in the compiler's tables keyed by family or product, and
// the product-table fields its update job is written from.
#include "compiler/build.h"
#include "compiler/job_file.h"
#include "products/products.h"

#include <gtest/gtest.h>

namespace {

TEST(FamilyRows, EveryProductHasItsBuildAndUpdateRows)
{
    for (const products::ProductRow& row : products::productTable()) {
        SCOPED_TRACE("product " + std::to_string(row.index));
        EXPECT_TRUE(compiler::hasBuild(row.index));
        EXPECT_TRUE(compiler::hasUpdateJob(row.index));
        const compiler::UpdateTarget target{row.index, QString::fromUtf8(row.SW_Code), "E", "M", "P"};
        if (!compiler::jobFileBytes(target, {}).has_value()) continue;
        EXPECT_NE(row.applicationPort, 0);
        if (!products::inFamily(row.index, products::Family::MBus)) {
            EXPECT_NE(row.productId, 0);
        }
    }
}

} // namespace
