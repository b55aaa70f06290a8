/*
 * Helpers shared by the model pages. One keeps a label showing a folder path elided to the label's
 * width, through an event filter on the label. The others read or create the stored model folder,
 * list its files, ask for a folder, and build download entries whose urls are the repository base
 * plus each file name.
 */
#include "ModelPageSupport.h"

#include "DownloadListOBJ.h"
#include "Globals.h"

#include <QDebug>
#include <QDir>
#include <QEvent>
#include <QFileDialog>
#include <QLabel>
#include <QSettings>
#include <QStandardPaths>
#include <QUrl>

namespace {

// Re-elides a folder label's text to the label's width. Until the label's layout has given it a
// width, the text is the whole path.
class FolderLabelElider : public QObject
{
public:
    explicit FolderLabelElider(QLabel *label)
        : QObject(label)
        , label(label)
    {
        // The object name lets showFolder find this filter again, so each label gets one elider
        // however often a folder is shown.
        setObjectName(QStringLiteral("folderLabelElider"));
        label->setTextFormat(Qt::PlainText);
        QSizePolicy policy = label->sizePolicy();
        // Ignored lets the layout size the label without regard to the width of its text.
        policy.setHorizontalPolicy(QSizePolicy::Ignored);
        label->setSizePolicy(policy);
        label->installEventFilter(this);
    }

    void setFolder(const QString &path)
    {
        folder = path;
        label->setToolTip(path);
        elide();
    }

    bool eventFilter(QObject *watched, QEvent *event) override
    {
        // The first resize marks the label as sized by its layout; before that its width is not
        // used for eliding.
        if (event->type() == QEvent::Resize)
            laidOut = true;
        if (event->type() == QEvent::Resize || event->type() == QEvent::FontChange)
            elide();
        return QObject::eventFilter(watched, event);
    }

private:
    void elide()
    {
        label->setText(laidOut ? label->fontMetrics().elidedText(folder, Qt::ElideMiddle,
                                                                 label->contentsRect().width())
                               : folder);
    }

    QLabel *label;
    QString folder;
    bool laidOut = false;
};

} // namespace

void ModelPageSupport::showFolder(QLabel *label, const QString &folder)
{
    // The static_cast relies on the object name being used only by FolderLabelElider; the elider
    // is a child of the label and is destroyed with it.
    auto *elider = static_cast<FolderLabelElider *>(label->findChild<QObject *>(
        QStringLiteral("folderLabelElider"), Qt::FindDirectChildrenOnly));
    if (!elider)
        elider = new FolderLabelElider(label);
    elider->setFolder(folder);
}

int ModelPageSupport::listFiles(const QString &dir, QList<QString> *out)
{
    const QDir folder(dir);
    if (dir.isEmpty() || !folder.exists())
        return -1;
    const QFileInfoList entries = folder.entryInfoList(
        QDir::Dirs | QDir::Files | QDir::NoDotAndDotDot, QDir::Name | QDir::DirsFirst);
    // A folder holding only subfolders returns 0 with nothing appended.
    if (entries.isEmpty())
        return -1;
    for (const QFileInfo &entry : entries) {
        if (entry.isDir())
            continue;
        out->append(entry.filePath());
        qDebug() << entry.filePath() << ":" << entry.fileName();
    }
    return 0;
}

QString ModelPageSupport::storedModelFolder(QSettings &settings, const QString &key,
                                            const QString &subPath)
{
    const QString stored = settings.value(key).toString();
    if (!stored.isEmpty())
        return stored;
    // subPath is appended directly, so it carries its own leading slash: /sr gives
    // <Movies>/<APPLICATION_Name>/sr.
    const QString path = QStandardPaths::writableLocation(QStandardPaths::MoviesLocation) + "/" +
                         APPLICATION_Name + subPath;
    if (!QDir(path).exists())
        QDir().mkpath(path);
    // The default is stored, so later calls return it directly.
    settings.setValue(key, path);
    return path;
}

QString ModelPageSupport::chooseFolder(QWidget *parent, const QString &title, const QString &start)
{
    QFileDialog dialog(parent);
    dialog.setWindowTitle(title);
    dialog.setAcceptMode(QFileDialog::AcceptOpen);
    dialog.setFileMode(QFileDialog::Directory);
    dialog.setDirectory(start);
    if (dialog.exec() != QDialog::Accepted || dialog.selectedUrls().isEmpty())
        return {};
    // Converts the chosen url to a local path; a non-local url gives an empty text, the same as a
    // cancel.
    return dialog.selectedUrls().first().toLocalFile();
}

QList<DownloadListOBJ *>
ModelPageSupport::makeDownloadEntries(QObject *parent, const QList<QPair<QString, QString>> &files,
                                      const QString &folder)
{
    const QString base = QString::fromStdString(modelRepositoryBaseUrl());
    QList<DownloadListOBJ *> entries;
    for (const auto &[name, info] : files) {
        auto *entry = new DownloadListOBJ(parent);
        // Each entry's url is the base followed directly by the file name, and the entry is owned
        // by parent.
        entry->init_obj(name, info, base + name, folder);
        entries.append(entry);
    }
    return entries;
}
