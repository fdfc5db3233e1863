// Every product of the table finds its family's rows in the settings tables.
#include "products/products.h"
#include "settings/pargen_model.h"
#include "settings/ui/tfpargen.h"

#include <gtest/gtest.h>

namespace {

TEST(FamilyRows, EveryProductHasItsSettingsRows)
{
    for (const products::ProductRow& row : products::productTable()) {
        SCOPED_TRACE("product " + std::to_string(row.index));
        EXPECT_TRUE(settings::hasFamilyKeys(row.index));
        EXPECT_TRUE(settings::hasLayoutRoutine(row.index));
    }
}

} // namespace
