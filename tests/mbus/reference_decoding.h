#pragma once
// The real meters' answers in the shared test data and an outside library's decoding of each
// (<name>.norm.xml beside <name>.hex), compared where both decode the same quantity.
#include "mbus/result_model.h"
#include "tests/mbus/real_frames.h"

#include <QDir>
#include <QFile>
#include <QRegularExpression>
#include <gtest/gtest.h>
#include <pugixml.hpp>

#include <cmath>

namespace mbus_testing {

// The units of the outside decoding for the quantities both name alike.
struct Unit {
    const char* ours;  // the start of our description
    const char* theirs;
};
inline const Unit kUnits[] = {
    {"Energy Wh", "Wh"}, {"Energy J", "J"}, {"Volume m3", "m^3"}, {"Mass kg", "kg"}, {"Power W", "W"},
    {"Volume Flow m3/h", "m m^3/h"}, {"Flow Temperature \u00B0C", "\u00B0C"}, {"Return Temperature \u00B0C", "\u00B0C"},
    {"Temperature Difference K", "K"}, {"External Temperature \u00B0C", "\u00B0C"},
};

// Expects the header and the records of `s` as the outside decoding of the frame `hexName` has them;
// the number of records compared.
inline int expectAsReference(const mbus::TSlave_MBus& s, const QString& hexName)
{
    pugi::xml_document ref;
    const QString xml = realFrames().filePath(QString(hexName).replace(".hex", ".norm.xml"));
    if (!ref.load_file(QFile::encodeName(xml).constData())) {
        ADD_FAILURE() << "cannot read " << xml.toStdString();
        return 0;
    }
    const pugi::xml_node info = ref.child("MBusData").child("SlaveInformation");
    if (!s.descManufacture().contains(u'?')) {
        EXPECT_EQ(s.descManufacture().toStdString(), info.child_value("Manufacturer"));
    }
    EXPECT_EQ(s.Version, info.child("Version").text().as_int());
    std::vector<pugi::xml_node> theirs;
    for (pugi::xml_node r : ref.child("MBusData").children("DataRecord")) theirs.push_back(r);
    int compared = 0;
    for (size_t i = 0; i < s.List_Var.size() && i < theirs.size(); ++i) {
        const mbus::TVariable_MBus& v = s.List_Var[i];
        // BCD with digits above 9 is read as the nibbles' values, which the outside decoding does not.
        if (v.Is_BCD() && v.totdati().contains(QRegularExpression(QStringLiteral("[A-F]")))) continue;
        for (const Unit& u : kUnits) {
            if (!v.Desc_Type_Data().startsWith(QString::fromUtf8(u.ours))) continue;
            if (std::string(theirs[i].child_value("Unit")) != u.theirs) continue;
            SCOPED_TRACE("record " + std::to_string(i));
            const double want = theirs[i].child("Value").text().as_double();
            EXPECT_NEAR(v.value(), want, std::max(1e-6, std::abs(want) * 1e-9));
            EXPECT_EQ(v.storage_number(), theirs[i].child("StorageNumber").text().as_llong());
            ++compared;
            break;
        }
    }
    return compared;
}

} // namespace mbus_testing
