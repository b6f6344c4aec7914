#pragma once

#include <QMimeData>
#include <QPoint>
#include <QString>
#include <QUrl>

#include <functional>
#include <memory>

class QObject;
class TMemoryStream;

// The private folders into which dragged files are written when a drop target asks for them: one folder
// for this run (mode 0700, below $XDG_RUNTIME_DIR, else below the user's cache folder), one subfolder per
// drag. Owned by the application for the whole run: the destructor removes everything, since file managers
// may copy the file after the drag has returned. The run folder is named after the process
// (tolvane-drag-<pid>-XXXXXX); making one first removes those of earlier runs that were killed.
class TDragOutFolders {
public:
    // Below $XDG_RUNTIME_DIR when it names an existing folder, else below $XDG_CACHE_HOME (or ~/.cache).
    TDragOutFolders();
    // Below baseFolder (tests).
    explicit TDragOutFolders(QString baseFolder);
    ~TDragOutFolders();
    TDragOutFolders(const TDragOutFolders&) = delete;
    TDragOutFolders& operator=(const TDragOutFolders&) = delete;

    // A new, empty folder (mode 0700) for one drag; empty when none can be made. The run folder is made on
    // the first call.
    QString NewDragFolder();
    // The run folder, empty until the first drag folder was made.
    QString RunFolder() const { return runFolder_; }

private:
    QString baseFolder_;
    QString runFolder_;
    int dragCount_ = 0;
};

// Fills the stream with the content of the dragged file; raises on failure (EFileError).
using TDragContentFiller = std::function<void(TMemoryStream&)>;

// The data of one drag out of a file list: offers text/uri-list from the start, and produces the file only
// when the target first asks for that format. The content is then extracted (filler) and written under the
// caption's bare name into a new drag folder; later requests of the same drag answer the same URL. A failed
// extraction gives an empty answer and shows nothing.
class TDragOutMimeData : public QMimeData {
    Q_OBJECT
public:
    TDragOutMimeData(const QString& caption, TDragContentFiller filler, TDragOutFolders& folders);

    QStringList formats() const override;
    bool hasFormat(const QString& mimeType) const override;

    // The written file, empty before the first request or after a failed one.
    QString WrittenFile() const { return writtenFile_; }

protected:
    QVariant retrieveData(const QString& mimeType, QMetaType type) const override;

private:
    enum class TState { NotAsked, Written, Failed };
    void Produce() const;

    QString caption_;
    TDragContentFiller filler_;
    TDragOutFolders& folders_;
    mutable TState state_ = TState::NotAsked;
    mutable QString writtenFile_;
};

// Whether a press at pressPos followed by a move to pos, with buttons held, starts a drag: any button, once
// the pointer has moved QApplication::startDragDistance() or more (Manhattan length).
bool IsDragStart(QPoint pressPos, QPoint pos, Qt::MouseButtons buttons);

// Runs the drag with copy as the only action and answers the target's choice. The drag owns the data.
Qt::DropAction ExecFileDrag(QObject* dragSource, std::unique_ptr<TDragOutMimeData> data);
