#pragma once
// The updater's one window: three status lines and a progress bar; the worker starts 100 ms
// after it shows. No key does anything: only closing the window stops the worker.
#include "platform/ui.h"
#include "updater/job_file.h"
#include "updater/update_thread.h"

#include <QWidget>
#include <functional>
#include <memory>

class QLabel;
class QProgressBar;
class QTimer;

namespace updater {

// Text and colour of a status line.
struct LineLook {
    QString text;
    QColor colour;
};
LineLook initLook(int state);
LineLook operationLook(int state, bool firmwareLine);

class TFmain : public QWidget {
    Q_OBJECT
public:
    TFmain(platform::Ui& ui, QStringList arguments, QString programFolder, EngineSettings settings,
           QWidget* parent = nullptr);
    ~TFmain() override;

    // False when there is no job, it cannot be read, or its images lie in a set that cannot be
    // completed (shown as an error): the program ends without showing the window.
    bool jobRead() const { return jobRead_; }
    const Job& job() const { return job_; }

    void FormCreate();
    void FormShow();
    void TimerStartUpdateTimer();
    void Start_Auto_Update();
    void FormCloseQuery();
    void Show_Update_Status(const updater::UpdateStatus& status);

    QLabel* Label1;
    QLabel* LInit;
    QLabel* Label2;
    QLabel* LFirm;
    QLabel* Label3;
    QLabel* LProj;
    QLabel* L_Ver;
    QProgressBar* ProgressBar1;
    QTimer* TimerStartUpdate;
    std::unique_ptr<TThreadUpdateUDP> UDP_Update;
    UpdateStatus Update_Status;
    // One wait of the close: `ms` milliseconds while the window's messages are handled. Tests replace it.
    std::function<void(int ms)> closePause;

signals:
    void workerFinished();

protected:
    void showEvent(QShowEvent* event) override;
    void closeEvent(QCloseEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;

private:
    platform::Ui& ui_;
    QStringList arguments_;
    QString programFolder_;
    EngineSettings settings_;
    Job job_;
    bool jobRead_ = false;
    bool centred_ = false;
    bool closing_ = false;
};

} // namespace updater
