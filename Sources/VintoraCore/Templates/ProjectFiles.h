#pragma once

#include "VintoraCore/Platform/Descriptor.h"

#include <QList>
#include <QSet>
#include <QString>
#include <QStringList>

#include <memory>
#include <optional>

#include <sys/types.h>

// How the template code finds a site's project folder and creates, reads and removes things in it. The folder is
// used by its real path only; below it every step is taken from an open folder descriptor without following a link,
// so a link planted while a template runs cannot turn a write or an undo towards another folder. Nothing is ever
// overwritten, and an undo removes only what is still exactly the thing that was created.
//
// Failures are `StepError`s with the message the user reads, except the two of `resolveProject`.
namespace ProjectFiles {

// A requested project folder: the deepest part that exists, resolved, and the folders still to be made below it.
struct ProjectPath {
    QString base;
    // Outermost first.
    QStringList missing;

    QString path() const;
    bool operator==(const ProjectPath&) const = default;
};

// A file system object by device and inode. One taken from an object that this run created also holds a descriptor
// on it: ext4 hands a freed inode number straight to the next file, so only while ours is open can its number not
// come to mean someone else's.
struct Identity {
    dev_t device = 0;
    ino_t inode = 0;
    std::shared_ptr<const Descriptor> hold;

    bool operator==(const Identity& other) const { return device == other.device && inode == other.inode; }
};

// A file made by `createFileExclusively`, and the folders that the same call made on the way, relative to the root
// and outermost first.
struct CreatedFile {
    QString relative;
    Identity identity;
    QStringList folders;
};

// The folders made by `createFolders`: the outermost one and each one down to the project folder, every one held.
struct CreatedFolders {
    QString top;
    std::shared_ptr<const Descriptor> base;
    QList<std::pair<QString, Identity>> folders;

    const Identity& topIdentity() const { return folders.first().second; }
};

// Throws `TemplateError::pathUnsafe` for a path that is not absolute, holds a control character, a doubled or
// trailing slash, "." or "..", lies under a file or is "/"; `pathNotReal` when the path itself is a link.
ProjectPath resolveProject(const QString& requested);
QString canonicalProjectPath(const QString& requested);
// Whether a folder holding these names counts as empty: nothing but ".DS_Store".
bool isEmptyFolderListing(const QStringList& names);

// The names in the folder at `path`, "." and ".." left out; nothing when it cannot be listed.
std::optional<QStringList> listing(const QString& path);

// The file type bits of `lstat`; nothing when it fails.
std::optional<mode_t> lstatMode(const QString& path);
// From `lstat`; nothing when it fails or the path is a link.
std::optional<Identity> identity(const QString& path);
// The object open at `descriptor`, which the identity then holds.
Identity heldIdentity(Descriptor descriptor);

// The folder that holds the last of `components` below `root`, open, and the folders made on the way.
struct OpenedParent {
    Descriptor folder;
    QStringList created;
};
OpenedParent openParent(const QString& root, const QStringList& components, bool creates);

// Makes the missing folders of `project`. A folder made before a failure is taken away again.
CreatedFolders createFolders(const ProjectPath& project);
// Throws unless `root` is still a real folder, not a link, by its real path (in any letter case).
void requireRoot(const QString& root);

// Nothing when something (a link included) stands at the path already; it is left untouched.
std::optional<CreatedFile> createFileExclusively(const QString& root, const QString& relative, const QString& contents);
// Removes the file while it is the one created, and then its folders while they are empty; leaves anything else.
void removeCreated(const QString& root, const CreatedFile& file);
// The file's text; nothing when it or a folder on the way does not exist.
std::optional<QString> readRegularFile(const QString& root, const QString& relative);

// Removes every entry of the open folder but those named in `keeping`, going down into folders without following a
// link. `shown` names the folder in messages.
void removeContents(int folder, const QString& shown, const QSet<QString>& keeping = {});
// Entries of one folder by name, each held open where it stands, so that an undo can tell them from whatever has
// taken their name since.
using HeldEntries = QList<std::pair<QString, Identity>>;
// The entries of the open folder that are not named in `except`; an entry that cannot be held is left out, so that
// nothing unknown is ever taken for the caller's.
HeldEntries holdEntries(int folder, const QSet<QString>& except = {});
// Removes each of `entries` that is still the one held, a folder with everything in it, never following a link.
// Returns the names of everything else the folder holds, sorted, ".DS_Store" left out. `shown` names the folder in
// messages.
QStringList removeHeldEntries(int folder, const QString& shown, const HeldEntries& entries);

// Takes back what `createFolders` made: throws when the outermost or the project folder is no longer the one made.
void removeCreatedFolders(const CreatedFolders& created);

} // namespace ProjectFiles
