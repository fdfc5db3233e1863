#pragma once
// The floor of the window benchmarks: one bare dialog holding `widgets` plain labels and buttons,
// shown; nanoseconds.
#include <QCoreApplication>
#include <QDialog>
#include <QElapsedTimer>
#include <QLabel>
#include <QPushButton>

inline qint64 bareDialogNs(int widgets, QSize size, int perRow)
{
    QElapsedTimer t;
    t.start();
    {
        QDialog d;
        for (int i = 1; i < widgets; ++i) {
            QWidget* w = i % 2 ? static_cast<QWidget*>(new QLabel(QStringLiteral("Label"), &d))
                               : new QPushButton(QStringLiteral("Button"), &d);
            w->move(i % perRow * 10, i / perRow * 10);
        }
        d.resize(size);
        d.show();
        QCoreApplication::processEvents();
    }
    return t.nsecsElapsed();
}
