#pragma once

#include "vintora/Models/SiteEditCheck.h"

#include <QList>
#include <QWidget>

class QCheckBox;
class QLabel;
class QLineEdit;
class ElidingLabel;

// The inspector column of the selected site: its name, aliases, folder and HTTPS. A typed name or alias stays in
// its field until Return, is checked as the edit sheet checks it, and only then goes out; a problem shows under
// the fields and nothing is handed on.
class SiteInspector : public QWidget {
    Q_OBJECT

public:
    explicit SiteInspector(QWidget* parent = nullptr);

    void present(const SiteEditCheck& check);
    QLineEdit* nameField() const { return m_name; }
    QLineEdit* aliasField() const { return m_aliases; }
    QCheckBox* httpsSwitch() const { return m_https; }
    QString problem() const;

signals:
    // The site with the change, and the site as it was listed: a new name is saved as a rename.
    void committed(const Domain& original, const Domain& edited);

private:
    void commit(const QString& path, bool https);
    // A section's title, styled with the others.
    QLabel* section(const QString& title);
    void restyle();

    SiteEditCheck m_check;
    QLineEdit* m_name;
    QLineEdit* m_aliases;
    QLabel* m_problem;
    ElidingLabel* m_root;
    QCheckBox* m_https;
    QList<QLabel*> m_sections;
};
