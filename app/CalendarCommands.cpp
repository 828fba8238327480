// The main window's export and import of .ics files: the file dialogs, and
// what the person is told.
#include "app/Unit1.h"
#include "i18n/Texts.h"
#include "platform/Errors.h"
#include "tasks/TaskFile.h"
#include "widgets/MessageBoxes.h"
#include <QDir>
#include <QFileDialog>
#include <QFileInfo>

namespace {
// The name an export suggests.
const QString ExportFileName = QStringLiteral("Tidemarkpost.ics");

// Returns the current language's text for the id by value, so callers can trim it without touching
// the lookup.
QString textOf(Organizer &core, TextId id) { return core.Texts()(id); }

void tellError(QWidget *parent, const Exception &e)
{
    // Shows only the exception's message, in an error box over the given window.
    MessageBoxes::Show({.parent = parent, .caption = ProductName, .text = e.message(), .icon = MessageBoxes::Icon::Error});
}
}

void TForm1::MenuExportClick()
{
    // The folder of the last chosen file is kept between exports and imports; the first dialog
    // opens in the home folder.
    if (m_calendarFolder.isEmpty())
        m_calendarFolder = QDir::homePath();
    // The title is the menu caption without its "..."; the suggested file is ExportFileName in
    // that folder.
    const QString file = QFileDialog::getSaveFileName(this, textOf(m_core, TextId::PopupExport).remove(QStringLiteral("...")),
                                                      QDir(m_calendarFolder).filePath(ExportFileName),
                                                      textOf(m_core, TextId::CalendarFileFilter));
    // An empty name means the dialog was cancelled: nothing is written and the remembered folder
    // stays.
    if (file.isEmpty())
        return;
    m_calendarFolder = QFileInfo(file).absolutePath();
    try {
        // Only failures of type Exception are told here; any other exception goes on to the
        // Guarded wrapper of the menu action.
        m_core.ExportTasks(file);
    } catch (const Exception &e) {
        tellError(this, e);
    }
}

void TForm1::MenuImportClick()
{
    if (m_calendarFolder.isEmpty())
        m_calendarFolder = QDir::homePath();
    const QString file = QFileDialog::getOpenFileName(this, textOf(m_core, TextId::PopupImport).remove(QStringLiteral("...")),
                                                      m_calendarFolder, textOf(m_core, TextId::CalendarFileFilter));
    if (file.isEmpty())
        return;
    m_calendarFolder = QFileInfo(file).absolutePath();
    try {
        const Organizer::ImportCounts counts = m_core.ImportTasks(file);
        const QString name = QFileInfo(file).absoluteFilePath();
        // Too many rows is reported as an error naming the file and TaskFile::MaxRows; otherwise
        // the added, updated and skipped counts are shown.
        if (counts.tooMany)
            MessageBoxes::Show({.parent = this, .caption = ProductName,
                                .text = textOf(m_core, TextId::ImportTooMany).arg(name, QString::number(TaskFile::MaxRows)),
                                .icon = MessageBoxes::Icon::Error});
        else
            MessageBoxes::Inform(this, textOf(m_core, TextId::ImportDone)
                                           .arg(name, QString::number(counts.added), QString::number(counts.updated),
                                                QString::number(counts.skipped)));
    } catch (const Exception &e) {
        tellError(this, e);
    }
}
