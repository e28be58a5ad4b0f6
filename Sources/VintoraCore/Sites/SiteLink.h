#pragma once

#include <QString>

// The symbolic link that stands at an offloaded site's old folder and leads to its copy on the drive. Creating and
// removing it never touch a real file or folder: whenever the path holds anything but what is expected, the answer
// is `skipped` with a one-line reason, and nothing changes. Neither operation throws.
//
// The link path is standardised first ("~" expanded, "." and ".." resolved, a trailing "/" dropped) and shows so in
// every reason. Destinations are compared as the text stored in the link, never resolved, so a link to the same
// folder written another way is not ours.
namespace SiteLink {

struct Outcome {
    enum class Kind { linked, alreadyLinked, removed, skipped };

    Kind kind = Kind::skipped;
    // Why nothing was changed; empty unless `kind` is `skipped`.
    QString reason;

    static Outcome linked() { return {Kind::linked, {}}; }
    static Outcome alreadyLinked() { return {Kind::alreadyLinked, {}}; }
    static Outcome removed() { return {Kind::removed, {}}; }
    static Outcome skipped(QString reason) { return {Kind::skipped, std::move(reason)}; }

    // "linked", "already linked", "link removed" or "skipped: " and the reason, as the link sync reports each site.
    QString text() const;

    bool operator==(const Outcome&) const = default;
};

// Puts a link to `folder` at `at`, making the folders above it. A link there already to exactly `folder` is
// `alreadyLinked`; `folder` must be a folder now, or the drive is taken to be away.
Outcome create(const QString& at, const QString& folder);
// Removes the link at `at` when it leads to `pointingTo`, never what it leads to.
Outcome remove(const QString& at, const QString& pointingTo);

} // namespace SiteLink
