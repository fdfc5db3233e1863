#pragma once
// The updater's job file "Ferrolift.xml" and the program that "Execute" starts for each product.
#include <QByteArray>
#include <QString>
#include <QStringList>
#include <optional>

namespace compiler {

struct UpdateOptions {
    QString ipAddress;  // the dotted address as the dialog holds it
    bool firmware = true;
    bool readFirmware = true;
    bool configuration = true;
    bool readConfiguration = true;
    int mapType265 = 0;  // 1: the firmware of the dynamic SNMP map
};

struct UpdateTarget {
    int productIndex = 0;
    QString SW_Code;
    QString exeFolder;
    QString masterFolder;
    QString projectPath;
};

// What "Execute" does: write `jobFile` (when there is one) to `jobPath`, then start `program`.
struct UpdateLaunch {
    QString program;
    QStringList arguments;  // the per-model updaters' fixed command line; empty for the updater
    std::optional<QByteArray> jobFile;
    QString jobPath;
};

UpdateLaunch planUpdate(const UpdateTarget& target, const UpdateOptions& options);

// The job document for a product that uses the updater (none for the per-model updaters). Throws
// BuildError when a text of it holds a character XML does not allow.
std::optional<QByteArray> jobFileBytes(const UpdateTarget& target, const UpdateOptions& options);

// The product has its own row in the updater tables (not the standard writer's fallback).
bool hasUpdateJob(int productIndex);

// Products whose firmware depends on the project's SNMP map type.
bool needsMapType(int productIndex);
// The project's SNMP map type: 1 for 30 and 1018 and without ParGen.xml, else its SNMP_MapType (0 when that
// is missing or not a number). Throws BuildError when ParGen.xml cannot be parsed.
int Get_Map_Type_265(int productIndex, const QString& parGenPath);

// The title of the 3004 edition's updater window starts with its customer's web address.
QString solvantaTitleUrl();

} // namespace compiler
