// Rows read by column: every attribute of a group, or only the few a reader takes, in any order.
#include "tables/table_file.h"

#include <gtest/gtest.h>
#include <pugixml.hpp>
#include <stdexcept>
#include <string>

namespace {

const char* const A = "A";
const char* const Bb = "Bb";
const char* const C = "C";
const char* const Dd = "Dd";

const tables::Group kGroup{.attributes = {{.name = A}, {.name = Bb}, {.name = C}, {.name = Dd}}};

// Each column as "name=value", "name-" for one the row lacks.
std::string cellsOf(const char* rowText, const tables::Columns& columns)
{
    pugi::xml_document doc;
    EXPECT_TRUE(doc.load_string(rowText));
    const tables::Cells cells(doc.first_child(), columns);
    std::string out;
    for (int c = 0; c < columns.size(); ++c) {
        if (!out.empty()) out += ' ';
        out += columns.name(c);
        out += cells[c] ? std::string("=") + cells[c].value() : std::string("-");
    }
    return out;
}

struct Case {
    const char* row;
    const char* all;   // the group's every column
    const char* some;  // Dd then A
};

const Case kCases[] = {
    {R"(<row A="1" Bb="2" C="3" Dd="4"/>)", "A=1 Bb=2 C=3 Dd=4", "Dd=4 A=1"},
    {R"(<row Dd="4" C="3" Bb="2" A="1"/>)", "A=1 Bb=2 C=3 Dd=4", "Dd=4 A=1"},
    // The first of a repeated name counts, before and after the others are found.
    {R"(<row A="1" A="x" Bb="2" C="3" Dd="4" Dd="y"/>)", "A=1 Bb=2 C=3 Dd=4", "Dd=4 A=1"},
    {R"(<row Dd="4" A="1" A="x" Bb="2" Bb="z"/>)", "A=1 Bb=2 C- Dd=4", "Dd=4 A=1"},
    // Missing ones, names outside the group, names that only start alike or differ in case.
    {R"(<row E="9" Bb="2"/>)", "A- Bb=2 C- Dd-", "Dd- A-"},
    {R"(<row D="p" Ddd="q" a="r" Dd="4"/>)", "A- Bb- C- Dd=4", "Dd=4 A-"},
    {R"(<row/>)", "A- Bb- C- Dd-", "Dd- A-"},
    // An empty value is found.
    {R"(<row C="3" A=""/>)", "A= Bb- C=3 Dd-", "Dd- A="},
};

TEST(Cells, ByEveryColumnOrByAFew)
{
    const tables::Columns all(kGroup);
    const tables::Columns some = tables::Columns::of(kGroup, {Dd, A});
    for (const Case& c : kCases) {
        EXPECT_EQ(cellsOf(c.row, all), c.all) << c.row;
        EXPECT_EQ(cellsOf(c.row, some), c.some) << c.row;
    }
}

TEST(Cells, AFewColumnsByTheGroupsNames)
{
    const std::string text = "Bb";  // the same name at another address
    const tables::Columns some = tables::Columns::of(kGroup, {C, text.c_str()});
    EXPECT_EQ(some.size(), 2);
    EXPECT_EQ(some[C], 0);
    EXPECT_EQ(some[Bb], 1);
    EXPECT_EQ(some.indexOf(A), -1);
    EXPECT_THROW(some[Dd], std::out_of_range);
    EXPECT_THROW(tables::Columns::of(kGroup, {A, "E"}), std::out_of_range);
    EXPECT_THROW(tables::Columns::of(kGroup, {A, Dd, A}), std::invalid_argument);
}

} // namespace
