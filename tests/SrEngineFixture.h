#pragma once

#include "SR_Task.h"

#include <QString>
#include <QStringList>
#include <QTemporaryDir>

// What the upscaling engine's tests share: stand-in upscaler models, a fresh work and output
// folder for each test function, and the engine run on a task.
class SrEngineFixture
{
protected:
    // Every video extension of the output table.
    static const QStringList videoExtensions;

    // Call from initTestCase() and init().
    void setUpModels();
    void setUpCase();

    SR_Task makeTask(int mediaType, const QString &input, const QString &suffix) const;
    // Runs the task through a fresh engine with a stop flag that stays clear.
    static void run(SR_Task &task);
    QStringList log() const;
    bool upscalerRan() const;
    qint64 upscalerPid() const;
    bool engineFoldersGone() const;
    QStringList outputs() const;

    QTemporaryDir m_root;
    QString m_models;
    QString m_brokenModels;
    QString m_crashingUpscaler;
    QString m_silentUpscaler;
    QString m_engineTmp;
    QString m_work;
    QString m_out;
    QString m_log;
    int m_case = 0;
};
