#pragma once
// "Update Device", first half: the open project compiled into the bank files of its product family.
#include "common/file.h"
#include "state/app_state.h"

#include <QByteArray>
#include <QString>
#include <functional>
#include <stdexcept>
#include <vector>

namespace compiler {

// A project file that cannot be parsed, or a used table row that misses a required attribute:
// the step stops and no bank file of the build is written.
struct BuildError : std::runtime_error {
    using std::runtime_error::runtime_error;
    explicit BuildError(const QString& text) : std::runtime_error(text.toStdString()) {}
};
// How the table readers stop the build.
[[noreturn]] inline void raiseBuildError(const QString& text) { throw BuildError(text); }

struct BankFile {
    QString name;  // "bank.bin", "bank1.bin", ...
    QByteArray bytes;
};

struct Banks {
    std::vector<BankFile> files;  // in the order they are written
    const BankFile* find(const QString& name) const;
};

// Builds every image of the product from the project files; nothing of an earlier build carries over.
// Throws BuildError.
Banks Build_Banks(int productIndex, const products::ProjectFiles& files);
inline Banks Build_Banks(const state::AppState& state) { return Build_Banks(state.ProductIndex, state.files); }

// The bank files the product's build writes, in writing order; the job file names them from here.
std::vector<QString> bankFileNames(int productIndex);
// The product has its row of bank files and its family's readers.
bool hasBuild(int productIndex);

// Writes the bank files into `projectPath`/bin (created when missing) as one set: a kill before the set
// is committed leaves the old files, after it the next reader places the new ones (see
// common::replaceFilesInPlace; `stage` lets a test play the kill). Nothing else in bin/ is touched.
// Throws BuildError naming the file that could not be written.
void Write_Banks(const QString& projectPath, const Banks& banks, const std::function<void(common::InPlaceStage)>& stage = {});

// Settles the project's staged sets, builds, then writes, showing an error box and returning false
// when either fails.
bool compileProject(state::AppState& state);

// The project's bin folder and a bank file in it, as the job file names them.
QString binFolder(const QString& projectPath);
QString bankPath(const QString& projectPath, const QString& bankName);

} // namespace compiler
