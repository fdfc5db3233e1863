#pragma once
// The files of an update: the job's images, read whole before the machine starts, and the copies the
// machine reads back from the device. The machine opens no file: it is handed bytes and hands the
// bytes it reads to ReadBackFiles.
#include "updater/job_file.h"

#include <QByteArray>
#include <QFile>
#include <QString>
#include <cstdint>
#include <functional>
#include <optional>
#include <vector>

namespace updater {

// Reads every image of the job into job.Images, each folder's images in one read of its set, held
// (common::SetHold) after what killed or failed builds left staged there is finished: the operations
// send these bytes, so a build made while the job runs is sent only by the next update. The message of
// a folder whose set cannot be completed, or that another program holds: then none of the job may be
// flashed (that folder's images are left out, and their operations fail).
[[nodiscard]] std::optional<QString> readImages(Job& job);

// The copies read back: an image's beside it (BankReadBack.brb), the PLC bank into the file the job
// names, and the parameter change's working file in the updater's own folder, which the change then
// edits and writes back to the device.
class ReadBackFiles {
public:
    explicit ReadBackFiles(QString ownFolder) : ownFolder_(std::move(ownFolder)) {}

    // An image's copy, gathered in memory and written whole when the read ends (`expected`: bytes to
    // make room for). False: its file cannot be written.
    bool beginImageCopy(const QString& imagePath, qsizetype expected);
    // A copy written as it is read: the PLC bank's file, or the working file when `path` is empty.
    bool beginCopy(const QString& path = {});
    bool keep(const uint8_t* bytes, qsizetype n);
    // The read is over: a gathered copy is written out. False: it could not be.
    bool end();
    void close();
    // The gathered copy, compared with its image; dropCopy then removes its file.
    const QByteArray& copy() const { return copy_; }
    void dropCopy();

    // The working file whole; none when it cannot be opened.
    std::optional<QByteArray> working() const;
    // Its first `size` bytes (zeros past its end) changed in place. No working file: nothing to change.
    bool editWorking(int size, const std::function<void(std::vector<uint8_t>&)>& change) const;
    // The one-byte file that tells the configurator whether the PLC bank was read.
    static void writeControl(const QString& path, uint8_t value);

private:
    bool open(const QString& path, bool gather);
    QString workingPath() const;

    QString ownFolder_;
    QFile file_;
    QString path_;
    QByteArray copy_;
    bool gather_ = false;
};

} // namespace updater
