/*
 * Creates, reads and removes a project's files and folders, refusing links on the way down from
 * its root. resolveProject() splits a requested path into a real base and the folders still
 * missing, createFolders() makes those, and createFileExclusively() adds files. Both return
 * records with device and inode numbers and an open descriptor. The functions that undo this work
 * compare the record with what stands at the path now, so a file or folder that took the place of
 * a created one is left alone. Below the root, openParent() walks one folder at a time, relative
 * to open descriptors.
 */
#include "VintoraCore/Templates/ProjectFiles.h"

#include "VintoraCore/Support/Error.h"
#include "VintoraCore/Templates/SiteTemplate.h"
#include "VintoraCore/Templates/TemplateError.h"

#include <QFile>

#include <cerrno>
#include <climits>
#include <cstdlib>
#include <cstring>

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace ProjectFiles {
namespace {

// O_NOFOLLOW refuses a link only in the last component of a path, which is why walks open one
// component at a time.
constexpr int folderFlags = O_RDONLY | O_NOFOLLOW | O_DIRECTORY | O_CLOEXEC;

// A failed system call: the message, and the error number that callers may look at.
class SystemStepError : public StepError {
public:
    SystemStepError(const QString& message, int code)
        : StepError(message)
        , m_code(code)
    {
    }
    // Lets readRegularFile() tell a folder that is missing (ENOENT) from other failures.
    int code() const { return m_code; }

private:
    int m_code;
};

QString reason(int code)
{
    return QString::fromLocal8Bit(std::strerror(code));
}

[[noreturn]] void fail(const QString& what, int code)
{
    throw SystemStepError(what + QStringLiteral(": ") + reason(code), code);
}

QByteArray native(const QString& path)
{
    return QFile::encodeName(path);
}

std::optional<struct stat> lstatOf(const QString& path)
{
    struct stat status{};
    if (::lstat(native(path).constData(), &status) != 0)
        return std::nullopt;
    return status;
}

std::optional<QString> realPath(const QString& path)
{
    char resolved[PATH_MAX];
    if (::realpath(native(path).constData(), resolved) == nullptr)
        return std::nullopt;
    return QFile::decodeName(resolved);
}

std::optional<QString> linkText(const QString& path)
{
    char target[PATH_MAX];
    const ssize_t length = ::readlink(native(path).constData(), target, sizeof target);
    if (length < 0)
        return std::nullopt;
    // readlink writes no terminating zero, so the returned length marks the end of the text.
    return QFile::decodeName(QByteArray(target, length));
}

// Turns away relative paths, control characters and empty, "." or ".." pieces. The piece before
// the leading slash is empty in every absolute path and is skipped. "/" leaves one more empty
// piece and so fails, as do "/a/" and "/a//b".
bool isUnsafe(const QString& path)
{
    if (!path.startsWith(u'/') || SiteTemplate::hasControlCharacter(path))
        return true;
    const QStringList pieces = path.split(u'/');
    return pieces.size() < 2
           || std::any_of(
               pieces.begin() + 1, pieces.end(),
               [](const QString& piece) { return piece.isEmpty() || piece == u"." || piece == u".."; });
}

QString parentOf(const QString& path)
{
    const qsizetype slash = path.lastIndexOf(u'/');
    return slash <= 0 ? QStringLiteral("/") : path.left(slash);
}

QString lastComponent(const QString& path)
{
    return path.mid(path.lastIndexOf(u'/') + 1);
}

QString joined(const QString& folder, const QString& name)
{
    return (folder == u"/" ? QString() : folder) + u'/' + name;
}

Descriptor openFolder(const QString& path)
{
    Descriptor folder(::open(native(path).constData(), folderFlags));
    if (!folder)
        fail("Could not open " + path, errno);
    return folder;
}

// Looks the name up in the open folder, not by its full path. A link gives no identity, so it
// cannot equal a recorded one.
std::optional<Identity> identityAt(int folder, const QString& name)
{
    struct stat status{};
    if (::fstatat(folder, native(name).constData(), &status, AT_SYMLINK_NOFOLLOW) != 0 || S_ISLNK(status.st_mode))
        return std::nullopt;
    return Identity{status.st_dev, status.st_ino, nullptr};
}

// Takes away, innermost first, the folders of `relatives` below `root` that are empty; the rest stay.
void removeEmptyFolders(const QString& root, const QStringList& relatives)
{
    // The list runs from outer to inner, as openParent() records it, so it is walked backwards:
    // sites can be empty only after sites/default is gone. A failed removal is ignored, because a
    // folder with something in it is meant to stay.
    for (auto folder = relatives.rbegin(); folder != relatives.rend(); ++folder) {
        const QStringList components = folder->split(u'/', Qt::SkipEmptyParts);
        try {
            const OpenedParent parent = openParent(root, components, false);
            ::unlinkat(parent.folder.get(), native(components.last()).constData(), AT_REMOVEDIR);
        } catch (const StepError&) {
            continue; // a folder on the way is no longer a plain folder: nothing below it is ours to remove
        }
    }
}

// The names in the open folder, "." and ".." left out.
QList<QByteArray> namesIn(int folder, const QString& shown)
{
    // Closing the listing closes its descriptor, so it gets a duplicate and the caller's stays
    // open. Both share one read position, hence the rewind before reading.
    const int listing = ::dup(folder);
    DIR* entries = listing < 0 ? nullptr : ::fdopendir(listing);
    if (entries == nullptr) {
        // Saved first, because close() may change errno.
        const int code = errno;
        if (listing >= 0)
            ::close(listing);
        fail("Could not list " + shown, code);
    }
    ::rewinddir(entries);
    QList<QByteArray> names;
    while (const dirent* entry = ::readdir(entries)) {
        const QByteArray name(entry->d_name);
        if (name != "." && name != "..")
            names << name;
    }
    ::closedir(entries);
    return names;
}

// Removes one entry of the open folder, a folder with everything in it; one that is gone already is no failure.
void removeEntry(int folder, const QByteArray& name, const QString& path)
{
    struct stat status{};
    if (::fstatat(folder, name.constData(), &status, AT_SYMLINK_NOFOLLOW) != 0) {
        if (errno == ENOENT)
            return;
        fail("Could not remove " + path, errno);
    }
    if (S_ISDIR(status.st_mode)) {
        // Opened without following a link, so a folder swapped for one is never entered.
        if (Descriptor inner(::openat(folder, name.constData(), folderFlags)); inner)
            removeContents(inner.get(), path);
        // A folder that still has contents makes this fail, and the error is reported. ENOTDIR
        // means the entry has meanwhile become something other than a folder, which the plain
        // unlink below removes.
        if (::unlinkat(folder, name.constData(), AT_REMOVEDIR) == 0 || errno == ENOENT)
            return;
        if (errno != ENOTDIR)
            fail("Could not remove " + path, errno);
    }
    if (::unlinkat(folder, name.constData(), 0) != 0 && errno != ENOENT)
        fail("Could not remove " + path, errno);
}

} // namespace

QString ProjectPath::path() const
{
    if (missing.isEmpty())
        return base;
    return (base == u"/" ? QString() : base) + u'/' + missing.join(u'/');
}

ProjectPath resolveProject(const QString& requested)
{
    if (isUnsafe(requested))
        throw TemplateError::pathUnsafe(requested);
    // Only a link in the last piece is turned away here. The error carries where it leads or, when
    // realpath fails on a dangling link, the raw text of the link.
    if (const auto status = lstatOf(requested); status && S_ISLNK(status->st_mode))
        throw TemplateError::pathNotReal(requested,
                                         realPath(requested).value_or(linkText(requested).value_or(requested)));

    QString existing = requested;
    QStringList missing;
    // Climbs until something exists, at the latest "/". With only /a present, /a/b/c gives the
    // base /a and the missing names b and c, in that order because each one is put in front.
    while (!lstatOf(existing)) {
        missing.prepend(lastComponent(existing));
        existing = parentOf(existing);
    }
    // Links higher up are resolved into the base. A base that is not a folder is refused: for
    // /a/file/x, with a plain file in the middle, the climb stops at /a/file and the check below
    // throws.
    const auto base = realPath(existing);
    if (!base)
        throw TemplateError::pathUnsafe(requested);
    const auto status = lstatOf(*base);
    if (!status || !S_ISDIR(status->st_mode))
        throw TemplateError::pathUnsafe(requested);
    ProjectPath project{*base, missing};
    if (project.path() == u"/")
        throw TemplateError::pathUnsafe(requested);
    return project;
}

QString canonicalProjectPath(const QString& requested)
{
    return resolveProject(requested).path();
}

// A list without names counts as empty, and so does one with nothing but the .DS_Store that Finder
// leaves behind.
bool isEmptyFolderListing(const QStringList& names)
{
    return std::all_of(names.begin(), names.end(), [](const QString& name) { return name == u".DS_Store"; });
}

std::optional<QStringList> listing(const QString& path)
{
    Descriptor folder(::open(native(path).constData(), folderFlags));
    DIR* entries = folder ? ::fdopendir(folder.get()) : nullptr;
    if (entries == nullptr)
        return std::nullopt;
    // The directory stream owns the descriptor now and closedir() closes it; without the release
    // it would be closed twice. When fdopendir() fails, the descriptor is still closed by its
    // owner.
    folder.release();
    QStringList names;
    while (const dirent* entry = ::readdir(entries)) {
        const QByteArray name(entry->d_name);
        if (name != "." && name != "..")
            names << QFile::decodeName(name);
    }
    ::closedir(entries);
    return names;
}

// Gives the type bits alone, without permissions, so callers compare it with S_IFDIR and the like.
// A link is reported as a link.
std::optional<mode_t> lstatMode(const QString& path)
{
    const auto status = lstatOf(path);
    if (!status)
        return std::nullopt;
    return status->st_mode & S_IFMT;
}

// A snapshot without a hold: it serves to compare against a held identity, but its inode number
// may be used again once the file is gone.
std::optional<Identity> identity(const QString& path)
{
    const auto status = lstatOf(path);
    if (!status || S_ISLNK(status->st_mode))
        return std::nullopt;
    return Identity{status->st_dev, status->st_ino, nullptr};
}

// Takes over the descriptor and keeps it open inside the identity. Meanwhile the system cannot
// give the inode number to a new file, so a later match of device and inode means the same object.
Identity heldIdentity(Descriptor descriptor)
{
    struct stat status{};
    if (::fstat(descriptor.get(), &status) != 0)
        fail(QStringLiteral("Could not stat a folder the template made"), errno);
    return {status.st_dev, status.st_ino, std::make_shared<const Descriptor>(std::move(descriptor))};
}

// Opens each component but the last: for sites/default/settings.php, sites and then sites/default.
// Folders made on the way are recorded from outer to inner; those that existed already are not, so
// an undo does not touch them.
OpenedParent openParent(const QString& root, const QStringList& components, bool creates)
{
    OpenedParent opened{openFolder(root), {}};
    QString relative;
    for (qsizetype index = 0; index + 1 < components.size(); ++index) {
        const QByteArray name = native(components[index]);
        relative = relative.isEmpty() ? components[index] : relative + u'/' + components[index];
        if (creates) {
            if (::mkdirat(opened.folder.get(), name.constData(), 0755) == 0)
                opened.created << relative;
            else if (errno != EEXIST)
                fail("Could not create " + relative, errno);
        }
        // EEXIST above does not say what exists. A file or a link under the name fails here,
        // through the flags.
        Descriptor next(::openat(opened.folder.get(), name.constData(), folderFlags));
        if (!next)
            fail(relative + " is not a plain folder", errno);
        opened.folder = std::move(next);
    }
    return opened;
}

CreatedFolders createFolders(const ProjectPath& project)
{
    // With nothing missing, the folder was made by someone else, and recording it as created would
    // let a later undo empty it.
    if (project.missing.isEmpty())
        throw StepError(project.path() + " appeared since the preview");
    CreatedFolders created{joined(project.base, project.missing.first()),
                           std::make_shared<const Descriptor>(openFolder(project.base)),
                           {}};
    QString path = project.base;
    try {
        int parent = created.base->get();
        for (const QString& name : project.missing) {
            path = joined(path, name);
            // Unlike in openParent(), a folder that exists already is a failure, because what is
            // recorded here may later be removed.
            if (::mkdirat(parent, native(name).constData(), 0755) != 0)
                fail("Could not create " + path, errno);
            Descriptor folder(::openat(parent, native(name).constData(), folderFlags));
            if (!folder)
                fail(path + " is not a plain folder", errno);
            created.folders.append({path, heldIdentity(std::move(folder))});
            // A borrowed number, valid for the next round because the record in created keeps the
            // descriptor open.
            parent = created.folders.last().second.hold->get();
        }
    } catch (const StepError&) {
        // What this call made is still empty, and is ours: leave nothing of a half-made path behind.
        for (qsizetype index = created.folders.size() - 1; index >= 0; --index) {
            // Each folder is removed through the held descriptor of its parent; the first one has
            // the base as its parent.
            const int parent = index == 0 ? created.base->get() : created.folders[index - 1].second.hold->get();
            ::unlinkat(parent, native(lastComponent(created.folders[index].first)).constData(), AT_REMOVEDIR);
        }
        throw;
    }
    return created;
}

void requireRoot(const QString& root)
{
    const auto status = lstatOf(root);
    const auto resolved = realPath(root);
    // A link anywhere in the path makes realpath give a different path, which the comparison
    // catches. Case is ignored, as a volume that ignores case may store a name in other capitals
    // than root has.
    if (!status || !S_ISDIR(status->st_mode) || !resolved || resolved->compare(root, Qt::CaseInsensitive) != 0)
        throw StepError(root + " is no longer a plain folder (a symlink or file replaced it)");
}

std::optional<CreatedFile> createFileExclusively(const QString& root, const QString& relative, const QString& contents)
{
    const QStringList components = relative.split(u'/', Qt::SkipEmptyParts);
    if (components.isEmpty())
        throw StepError(QStringLiteral("Empty file path"));
    OpenedParent parent = openParent(root, components, true);
    // O_EXCL makes check and creation one step; a link under the name counts as taken, even a
    // dangling one.
    Descriptor file(::openat(parent.folder.get(), native(components.last()).constData(),
                             O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0644));
    if (!file) {
        // Kept first, since removing the folders changes errno. Folders made just for this file go
        // again, whether the name was taken or the open failed otherwise.
        const int code = errno;
        removeEmptyFolders(root, parent.created);
        if (code == EEXIST)
            return std::nullopt;
        fail("Could not create " + relative, code);
    }
    struct stat status{};
    if (::fstat(file.get(), &status) != 0)
        fail("Could not stat " + relative, errno);
    // The descriptor moves into the record below, which keeps it open, so this number goes on
    // serving the writes.
    const int written = file.get();
    CreatedFile created{relative, {status.st_dev, status.st_ino, nullptr}, parent.created};
    created.identity.hold = std::make_shared<const Descriptor>(std::move(file));

    const QByteArray bytes = contents.toUtf8();
    // A write may take fewer bytes than asked for; the next round goes on at done.
    for (qsizetype done = 0; done < bytes.size();) {
        const ssize_t count = ::write(written, bytes.constData() + done, size_t(bytes.size() - done));
        if (count < 0 && errno == EINTR)
            continue;
        if (count < 0) {
            // removeCreated() makes system calls of its own, so the number of the failed write is
            // kept before it runs.
            const int code = errno;
            ignoringFailure("the write's own failure is the one to report", [&] { removeCreated(root, created); });
            fail("Could not write " + relative, code);
        }
        done += count;
    }
    return created;
}

void removeCreated(const QString& root, const CreatedFile& file)
{
    const QStringList components = file.relative.split(u'/', Qt::SkipEmptyParts);
    std::optional<OpenedParent> parent;
    try {
        parent = openParent(root, components, false);
    } catch (const StepError&) {
        parent.reset(); // the way to the file is gone or is a link now: whatever stands there is not ours
    }
    if (parent) {
        const QByteArray name = native(components.last());
        struct stat status{};
        // The name alone does not show that this is the recorded file; type, device and inode have
        // to agree as well.
        const bool ours = ::fstatat(parent->folder.get(), name.constData(), &status, AT_SYMLINK_NOFOLLOW) == 0
                          && S_ISREG(status.st_mode)
                          && Identity{status.st_dev, status.st_ino, nullptr} == file.identity;
        if (ours && ::unlinkat(parent->folder.get(), name.constData(), 0) != 0)
            fail("Could not remove " + file.relative, errno);
    }
    // Runs even when the file was gone or replaced. A replacement keeps its folders, because they
    // are not empty.
    removeEmptyFolders(root, file.folders);
}

std::optional<QString> readRegularFile(const QString& root, const QString& relative)
{
    const QStringList components = relative.split(u'/', Qt::SkipEmptyParts);
    if (components.isEmpty())
        return std::nullopt;
    OpenedParent parent;
    // A folder missing on the way means that the file is missing too. A link or a file in place of
    // a folder has another error number and goes on to the caller.
    try {
        parent = openParent(root, components, false);
    } catch (const SystemStepError& failure) {
        if (failure.code() == ENOENT)
            return std::nullopt;
        throw;
    }
    // Without O_NONBLOCK, opening a FIFO would wait for a writer before the type check below could
    // turn it away.
    Descriptor file(::openat(parent.folder.get(), native(components.last()).constData(),
                             O_RDONLY | O_NOFOLLOW | O_CLOEXEC | O_NONBLOCK));
    if (!file) {
        if (errno == ENOENT)
            return std::nullopt;
        fail("Could not open " + relative, errno);
    }
    struct stat status{};
    if (::fstat(file.get(), &status) != 0 || !S_ISREG(status.st_mode))
        throw StepError(relative + " is not a regular file");
    QByteArray bytes;
    char buffer[65536];
    for (;;) {
        const ssize_t count = ::read(file.get(), buffer, sizeof buffer);
        if (count < 0 && errno == EINTR)
            continue;
        if (count < 0)
            fail("Could not read " + relative, errno);
        if (count == 0)
            break;
        bytes.append(buffer, count);
    }
    return QString::fromUtf8(bytes);
}

void removeContents(int folder, const QString& shown, const QSet<QString>& keeping)
{
    // The names are collected before the first removal, so deleting does not disturb the listing.
    // The names to keep count at this level only: removeEntry() calls back without them, and an
    // entry of the same name deeper down is removed.
    for (const QByteArray& name : namesIn(folder, shown)) {
        const QString decoded = QFile::decodeName(name);
        if (!keeping.contains(decoded))
            removeEntry(folder, name, joined(shown, decoded));
    }
}

// Records what is in the folder now, so that removeHeldEntries() can later remove just that. An
// entry that cannot be opened is left out and therefore stays; a failed listing gives an empty
// record.
HeldEntries holdEntries(int folder, const QSet<QString>& except)
{
    HeldEntries held;
    QList<QByteArray> names;
    try {
        names = namesIn(folder, QString());
    } catch (const StepError&) {
        return held;
    }
    for (const QByteArray& name : names) {
        const QString decoded = QFile::decodeName(name);
        if (except.contains(decoded))
            continue;
        // O_PATH holds a link or a file that cannot be read as well as a folder, and opens none of them.
        Descriptor entry(::openat(folder, name.constData(), O_PATH | O_NOFOLLOW | O_CLOEXEC));
        struct stat status{};
        if (entry && ::fstat(entry.get(), &status) == 0)
            held.append(
                {decoded, {status.st_dev, status.st_ino, std::make_shared<const Descriptor>(std::move(entry))}});
    }
    return held;
}

QStringList removeHeldEntries(int folder, const QString& shown, const HeldEntries& entries)
{
    for (const auto& [name, held] : entries) {
        struct stat status{};
        const QByteArray bytes = native(name);
        // An entry replaced under the same name no longer matches and stays. It then turns up
        // among the names returned, as does one that came later.
        if (::fstatat(folder, bytes.constData(), &status, AT_SYMLINK_NOFOLLOW) == 0
            && Identity{status.st_dev, status.st_ino, nullptr} == held)
            removeEntry(folder, bytes, joined(shown, name));
    }
    QStringList others;
    for (const QByteArray& name : namesIn(folder, shown)) {
        if (name != ".DS_Store")
            others << QFile::decodeName(name);
    }
    others.sort();
    return others;
}

void removeCreatedFolders(const CreatedFolders& created)
{
    // Needs at least one recorded folder. When just one was missing, top and project are the same
    // entry.
    const auto& [top, topIdentity] = created.folders.first();
    if (identity(top) != topIdentity)
        throw StepError(top + " changed since it was created");
    const auto& [project, projectIdentity] = created.folders.last();
    if (identity(project) != projectIdentity)
        throw StepError(project + " changed since it was created");

    // Works on the held descriptor, so what is emptied is the folder that was created, whatever
    // the path leads to by now.
    removeContents(projectIdentity.hold->get(), project);
    // Only the project folder is emptied; a folder made above it goes only when nothing else has been put in it.
    for (qsizetype index = created.folders.size() - 1; index >= 0; --index) {
        const auto& [path, held] = created.folders[index];
        const int parent = index == 0 ? created.base->get() : created.folders[index - 1].second.hold->get();
        const QByteArray name = native(lastComponent(path));
        // A folder moved away or replaced ends the climb, and those above it stay.
        if (identityAt(parent, lastComponent(path)) != held)
            break;
        if (::unlinkat(parent, name.constData(), AT_REMOVEDIR) != 0) {
            // Only the project folder, just emptied, has to go. With base /a and folders b and c,
            // failing to remove c is an error, while a b that holds something else simply stays.
            if (index == created.folders.size() - 1)
                fail("Could not remove " + path, errno);
            break;
        }
    }
}

} // namespace ProjectFiles
