/*
 * Ties the folders of a site to a memory directory named after the site's local path, not after
 * the place where its files really are. `pin` resolves both roots, takes the folders from
 * `projectFolders`, and for each one writes the setting and hook, hides the written files from git
 * and merges memory saved under the real path; the site root and docroot also get the agent notes.
 * The setting comes first: when it fails, the folder is reported as skipped and its other steps do
 * not run.
 */
#include "VintoraCore/AgentNotes/ClaudeMemory.h"

#include "VintoraCore/AgentNotes/AgentNotes.h"
#include "VintoraCore/Support/AtomicFile.h"
#include "VintoraCore/Support/ConfigText.h"
#include "VintoraCore/Support/Error.h"

#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QSet>
#include <QStringDecoder>
#include <QTextBoundaryFinder>

#include <cstdlib>
#include <filesystem>

namespace {

const QString settingsName = QStringLiteral(".claude/settings.local.json");

// Resolves the longest part of the path that exists and puts the missing rest back behind it. With
// only ~/Sites present, ~/Sites/new/app collects "/app", then "/new/app", and returns the real
// path of ~/Sites plus "/new/app". When no part below "/" resolves, the path comes back as it was
// given, tilde included.
QString canonicalPath(const QString& path, const QString& home)
{
    QString expanded = path.startsWith(u'~') ? home + path.mid(1) : path;
    QString current = QDir::cleanPath(expanded);
    if (current == u"/")
        return path;
    QString tail;
    while (!current.isEmpty() && current != u"/") {
        if (const auto real = realPath(current))
            return *real + tail;
        const qsizetype slash = current.lastIndexOf(u'/');
        tail.prepend(u'/' + current.mid(slash + 1));
        current = slash < 0 ? QString() : (slash == 0 ? QStringLiteral("/") : current.left(slash));
    }
    return path;
}

// "files" and "uploads" are common names, so they count only below "default" and "wp-content".
// Such a folder is not walked into, but it can still be added itself when its key is known.
bool isBulkFolder(const QFileInfo& folder)
{
    const QString name = folder.fileName();
    const QString parent = QFileInfo(folder.path()).fileName();
    return name == u"node_modules" || name == u"vendor" || (name == u"files" && parent == u"default")
           || (name == u"uploads" && parent == u"wp-content");
}

// A Mac shows these folders as single files, and what is inside them belongs to the bundle, not to the project.
bool isPackageBundle(const QFileInfo& folder)
{
    static const QStringList suffixes{QStringLiteral("app"), QStringLiteral("bundle"), QStringLiteral("framework")};
    return suffixes.contains(folder.suffix(), Qt::CaseInsensitive);
}

// Walks up from `path` and returns the nearest folder holding .git, with `root` as the last one
// tried, so a repository that encloses the whole site is not found.
std::optional<QString> gitRoot(const QString& path, const QString& root)
{
    if (!path.startsWith(root))
        return std::nullopt;
    QString current = path;
    while (current.startsWith(root)) {
        // .git may be a directory, a plain file as in worktrees and submodules, or a link, even a
        // dangling one.
        if (QFileInfo::exists(current + QStringLiteral("/.git"))
            || QFileInfo(current + QStringLiteral("/.git")).isSymLink())
            return current;
        if (current == root)
            break;
        current = QFileInfo(current).path();
    }
    return std::nullopt;
}

// Returns the site, its docroot, folders holding .git, and folders that already have a project
// directory under the local path. The site comes first and no folder appears twice.
QStringList projectFolders(const QString& site, const QString& local, const std::optional<QString>& subpath,
                           const QString& home)
{
    QStringList folders{site};
    const auto add = [&](const QString& folder) {
        if (!folders.contains(folder))
            folders.append(folder);
    };
    if (subpath && !subpath->isEmpty())
        add(site + u'/' + *subpath);

    // A slash becomes a dash in a key, so the keys of subfolders start with the site's key and a
    // dash: /Users/me/shop/web gives "-Users-me-shop-web". Collecting those names first spares the
    // key computation when there are none.
    const QString prefix = ClaudeMemory::projectKey(local) + u'-';
    QSet<QString> known;
    for (const QString& name :
         QDir(home + QStringLiteral("/.claude/projects")).entryList(QDir::Dirs | QDir::NoDotAndDotDot)) {
        if (name.startsWith(prefix))
            known.insert(name);
    }

    // A breadth-first walk that can stop at each folder; QDirIterator cannot skip a subtree.
    QList<std::pair<QString, int>> pending{{site, 0}};
    while (!pending.isEmpty()) {
        const auto [folder, depth] = pending.takeFirst();
        const QFileInfoList entries = QDir(folder).entryInfoList(
            QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot, QDir::Name);
        for (const QFileInfo& entry : entries) {
            if (entry.fileName() == u".git") {
                add(folder);
                continue;
            }
            // Links are not followed, so the walk cannot loop or leave the site.
            if (!entry.isDir() || entry.isSymLink())
                continue;
            const QString path = entry.filePath();
            // The key is made from the local path, so the site prefix of the walked path is
            // swapped for `local` before the lookup.
            if (!known.isEmpty() && known.contains(ClaudeMemory::projectKey(local + path.mid(site.size()))))
                add(path);
            // The site has depth 0 and folders down to depth 5 are listed. A folder at depth 6 can
            // still be added by its key above, but a .git inside it is not seen.
            if (depth + 1 <= 5 && !isBulkFolder(entry) && !isPackageBundle(entry))
                pending.append({path, depth + 1});
        }
    }
    return folders;
}

// A refusal because of what the settings hold, as opposed to a failed read or write; `pin` catches
// both as Error.
struct SettingsError : Error {
    using Error::Error;
};

// Qt turns a missing or differently shaped JSON value into an empty object or array, so odd
// settings simply give false here. The command must match exactly.
bool hasHintHook(const QJsonObject& settings)
{
    for (const QJsonValue& entry : settings.value("hooks").toObject().value("SessionStart").toArray()) {
        for (const QJsonValue& hook : entry.toObject().value("hooks").toArray()) {
            if (hook.toObject().value("command").toString() == ClaudeMemory::hintCommand)
                return true;
        }
    }
    return false;
}

// True when the file was written. A file that a person shaped otherwise is refused, never changed.
bool writeSetting(const QString& folder, const QString& memory)
{
    const QString path = folder + u'/' + settingsName;
    QJsonObject settings;
    QFile file(path);
    if (file.exists()) {
        if (!file.open(QIODevice::ReadOnly))
            throw Error(file.errorString());
        const QJsonDocument document = QJsonDocument::fromJson(file.readAll());
        // Text that does not parse gives a null document, so broken JSON and an empty file are
        // refused here as well.
        if (!document.isObject())
            throw SettingsError(QStringLiteral("settings.local.json is not a JSON object, left unchanged"));
        settings = document.object();
    }
    const QJsonValue current = settings.value("autoMemoryDirectory");
    if (current.isString() && current.toString() != memory)
        throw SettingsError(
            QStringLiteral("autoMemoryDirectory already points to %1, left unchanged").arg(current.toString()));
    // The two parts are judged apart: a file with the right directory but no hook still gets the
    // hook, and only a file with both is left unwritten.
    const bool hooked = hasHintHook(settings);
    if (current.isString() && hooked)
        return false;
    settings.insert("autoMemoryDirectory", memory);

    if (!hooked) {
        const QJsonValue hooksValue = settings.value("hooks");
        const QJsonValue sessionStart = hooksValue.toObject().value("SessionStart");
        const QJsonArray entries = sessionStart.toArray();
        // True for an empty list, so settings without SessionStart pass the check below.
        const bool onlyObjects =
            std::all_of(entries.begin(), entries.end(), [](const QJsonValue& entry) { return entry.isObject(); });
        // Replacing a value of another shape would delete the user's hooks.
        if ((!hooksValue.isUndefined() && !hooksValue.isObject())
            || (!sessionStart.isUndefined() && (!sessionStart.isArray() || !onlyObjects)))
            throw SettingsError(QStringLiteral("hooks in settings.local.json has an unexpected form, left unchanged"));
        // Works on copies of the existing values, so other hook events and earlier SessionStart
        // entries are kept and ours goes last. Nothing is on disk until all refusals are behind.
        QJsonObject hooks = hooksValue.toObject();
        QJsonArray list = entries;
        list.append(QJsonObject{
            {"hooks", QJsonArray{QJsonObject{{"type", "command"}, {"command", ClaudeMemory::hintCommand}}}}});
        hooks.insert("SessionStart", list);
        settings.insert("hooks", hooks);
    }
    if (!QDir().mkpath(folder + QStringLiteral("/.claude")))
        throw Error(QStringLiteral("Could not create %1/.claude").arg(folder));
    writeAtomically(path, QJsonDocument(settings).toJson(QJsonDocument::Indented));
    return true;
}

// Adds "/<relative path>/<name>" to the repository's exclude file once. A file that exists but cannot be read is
// left as it is: it holds the user's own rules.
void excludeFromGit(const QString& name, const QString& folder, const QString& repo)
{
    // In a worktree or submodule .git is a file that points elsewhere, and there is no info
    // directory below it to write to.
    if (!QFileInfo(repo + QStringLiteral("/.git")).isDir())
        return;
    // For the repository /s and the folder /s/web this gives "web/", so the pattern is "/web/"
    // plus the name. The leading slash ties it to the repository's root.
    const QString relative = folder == repo ? QString() : folder.mid(repo.size() + 1) + u'/';
    const QByteArray pattern = (u'/' + relative + name).toUtf8();
    const QString path = repo + QStringLiteral("/.git/info/exclude");
    QByteArray content;
    QFile file(path);
    if (file.exists()) {
        if (!file.open(QIODevice::ReadOnly))
            return;
        content = file.readAll();
        // readAll() can return only part of the file on an error, and writing that back would lose
        // the remaining rules.
        if (file.error() != QFileDevice::NoError)
            return;
        file.close();
    }
    for (const QByteArray& line : content.split('\n')) {
        if (line == pattern)
            return;
    }
    // Without this the pattern would be glued to an unfinished last line and spoil both rules.
    if (!content.isEmpty() && !content.endsWith('\n'))
        content.append('\n');
    content.append(pattern + '\n');
    QDir().mkpath(repo + QStringLiteral("/.git/info"));
    ignoringFailure("a missing exclude line only shows the file in git status",
                    [&] { writeAtomically(path, content); });
}

// Copies what `destination` lacks and returns how many entries were copied or extended; a folder
// copied with its content counts as one. Except for MEMORY.md, a name that exists on both sides
// keeps the destination's version.
int mergeMemory(const QString& source, const QString& destination)
{
    if (source == destination)
        return 0;
    const QStringList names =
        QDir(source).entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot);
    // Also the case when `source` does not exist, so no empty memory directory is made.
    if (names.isEmpty())
        return 0;
    QDir().mkpath(destination);
    int merged = 0;
    for (const QString& name : names) {
        if (name.startsWith(u'.'))
            continue;
        const QString from = source + u'/' + name;
        const QString to = destination + u'/' + name;
        if (!QFileInfo::exists(to) && !QFileInfo(to).isSymLink()) {
            std::error_code failed;
            std::filesystem::copy(QFile::encodeName(from).toStdString(), QFile::encodeName(to).toStdString(),
                                  std::filesystem::copy_options::recursive, failed);
            merged += failed ? 0 : 1;
            continue;
        }
        if (name != u"MEMORY.md")
            continue;
        const auto theirs = readUtf8File(from);
        const auto ours = readUtf8File(to);
        if (!theirs || !ours)
            continue;
        // Lines are compared whole. With "a", "b" here and "b", "c", "c" there, only one "c" is
        // appended; blank lines are dropped, and a second merge finds nothing missing.
        const QStringList known = ours->split(u'\n');
        QStringList missing;
        for (const QString& line : theirs->split(u'\n', Qt::SkipEmptyParts)) {
            if (!known.contains(line) && !missing.contains(line))
                missing.append(line);
        }
        if (missing.isEmpty())
            continue;
        QString text = *ours;
        if (!text.isEmpty() && !text.endsWith(u'\n'))
            text.append(u'\n');
        text += missing.join(u'\n') + u'\n';
        ignoringFailure("the lines stay in the drive's memory, which the agent still reads there", [&] {
            writeAtomically(to, text.toUtf8());
            ++merged;
        });
    }
    return merged;
}

} // namespace

namespace ClaudeMemory {

// Keeps ASCII letters and digits and turns any other visible character into one dash, so
// "/me/café.x" gives "-me-caf--x". Going by grapheme makes an accented letter one dash even when
// it is stored as two code points. Different paths can share a key, as "a.b" and "a-b" do.
QString projectKey(const QString& path)
{
    QString key;
    QTextBoundaryFinder graphemes(QTextBoundaryFinder::Grapheme, path);
    qsizetype start = 0;
    for (qsizetype end = graphemes.toNextBoundary(); end != -1; end = graphemes.toNextBoundary()) {
        const QString character = path.mid(start, end - start);
        const bool plain = character.size() == 1 && character[0].unicode() < 128 && character[0].isLetterOrNumber();
        key += plain ? character : QStringLiteral("-");
        start = end;
    }
    return key;
}

QString memoryDirectory(const QString& project, const QString& home)
{
    return home + QStringLiteral("/.claude/projects/") + projectKey(project) + QStringLiteral("/memory");
}

Result pin(const QString& siteRoot, const QString& localRoot, const std::optional<QString>& docrootSubpath,
           const QString& home)
{
    const QString site = canonicalPath(siteRoot, home);
    const QString cleanLocal = QDir::cleanPath(localRoot);
    // Only the parent is resolved. The local root may itself be a link to the site, and resolving
    // it would give the real path and lose the local name.
    const QString local = canonicalPath(QFileInfo(cleanLocal).path(), home) + u'/' + QFileInfo(cleanLocal).fileName();
    const std::optional<QString> docroot =
        docrootSubpath && !docrootSubpath->isEmpty() ? std::optional(site + u'/' + *docrootSubpath) : std::nullopt;

    Result result;
    for (const QString& folder : projectFolders(site, local, docrootSubpath, home)) {
        const auto repo = gitRoot(folder, site);
        // Folders of one repository share the memory of its root. With the repository at the site
        // root, the folder "web" gets the directory made from the local root, not from local root
        // plus "/web".
        const QString project = repo.value_or(folder);
        const QString memory = memoryDirectory(local + project.mid(site.size()), home);
        try {
            if (writeSetting(folder, memory))
                result.pinned.append(folder);
            else
                ++result.alreadyPinned;
        } catch (const Error& failure) {
            result.skipped.append(folder + QStringLiteral(": ") + failure.message());
            continue;
        }
        // Runs for folders that were already pinned too, so an exclude line that was removed comes
        // back.
        if (repo)
            excludeFromGit(settingsName, folder, *repo);
        // `docroot` is joined the same way as in `projectFolders`, so comparing the strings is
        // enough.
        if (folder == site || folder == docroot) {
            for (const QString& name : AgentNotes::write(folder)) {
                if (repo)
                    excludeFromGit(name, folder, *repo);
            }
        }
        // Memory saved while the project was opened by its real path sits under another key and is
        // brought over. When both roots are equal, the two directories are the same.
        if (site != local)
            result.mergedFiles += mergeMemory(memoryDirectory(project, home), memory);
    }
    return result;
}

bool isPinned(const QString& siteRoot)
{
    QFile file(siteRoot + u'/' + settingsName);
    if (!file.open(QIODevice::ReadOnly))
        return false;
    const QJsonDocument document = QJsonDocument::fromJson(file.readAll());
    if (!document.isObject() || document.object().isEmpty())
        return false;
    const QJsonObject settings = document.object();
    // Looks at the site root alone and asks only that a memory directory is set, not which one;
    // pinned subfolders are not checked.
    return settings.contains("autoMemoryDirectory") && hasHintHook(settings) && AgentNotes::isHandled(siteRoot);
}

} // namespace ClaudeMemory
