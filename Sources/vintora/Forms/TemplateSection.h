#pragma once

#include "VintoraCore/Templates/SiteTemplate.h"
#include "VintoraCore/Templates/TemplatePlanner.h"

#include <QWidget>

#include <optional>

// The template part of the new-site form, which the app fills with its template picker: a starter template or the
// folder alone, and the options chosen for it. It tells `changed` after every choice the user makes.
class TemplateSection : public QWidget {
    Q_OBJECT

public:
    using QWidget::QWidget;

    // Nothing when the site is to be the folder alone.
    virtual std::optional<SiteTemplate> selection() const = 0;
    virtual TemplateOptions options() const = 0;

signals:
    void changed();
};
