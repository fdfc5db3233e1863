#pragma once
// Documents a conforming parser refuses and pugixml alone would take, each made of a well-formed one:
// every reader must refuse them as it refuses a file cut short.
#include <QByteArray>
#include <vector>

namespace testing_support {

struct NotWellFormed {
    const char* name;
    QByteArray text;
    const char* fault;  // in the loader's message
};

// `valid` opens with its root's start tag, which holds more than attributes.
inline std::vector<NotWellFormed> notWellFormed(const QByteArray& valid)
{
    const qsizetype rootEnd = valid.indexOf('>');
    const auto inRoot = [&](const QByteArray& text) { return QByteArray(valid).insert(rootEnd + 1, text); };
    return {
        {"UndefinedEntity", inRoot("&foo;"), "undefined entity"},
        {"ControlCharacter", inRoot("\x01"), "character XML does not allow"},
        {"AttributeTwice", QByteArray(valid).insert(rootEnd, " A=\"1\" A=\"1\""), "given twice"},
        {"SecondTopLevelElement", valid + "<X/>", "second top-level element"},
    };
}

} // namespace testing_support
