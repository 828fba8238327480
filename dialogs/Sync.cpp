/*
 * Runs the sync account dialog. The constructor builds and lays out the fields and wires the
 * action buttons and OK through Guarded, and each showing refills the fields from the settings
 * file. Finding and creating lists go through the dialog's own CalDavClient with callbacks that
 * check a QPointer first, since the dialog may be gone when a reply comes; m_busy counts those
 * requests and gates Find and Create. Runs and turning off go to the SyncScheduler, whose
 * statusChanged signal refreshes the status lines while the dialog is visible. OK checks the
 * fields, writes the account to the settings file, then hands it to the scheduler.
 */
#include "dialogs/Sync.h"
#include "core/Organizer.h"
#include "core/SyncScheduler.h"
#include "platform/DateTexts.h"
#include "platform/IniFile.h"
#include "support/AppException.h"
#include "widgets/MessageBoxes.h"
#include "widgets/PlainText.h"
#include <QComboBox>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPointer>
#include <QPushButton>
#include <QUuid>
#include <QVBoxLayout>

namespace {
// Lower bound for the OK and Cancel widths; ApplyTexts widens a button past it only when its
// translated text needs more.
constexpr int ButtonWidth = 75;
// Item data role under which each list entry keeps its server URL; the shown text is only the
// name.
constexpr int ListRole = Qt::UserRole;

// A label's text as a field's name for a screen reader: without its colon.
QString nameOf(const QString &label)
{
    // simplified() comes first so trailing spaces or line breaks do not hide the colon: "Server: "
    // becomes "Server:" and then "Server".
    QString name = label.simplified();
    if (name.endsWith(QLatin1Char(':')))
        name.chop(1);
    return name;
}

// Said once a run: the keyring is missing and the password lasts until the
// program ends.
bool g_toldNoKeyring = false;
}

TSyncBox::TSyncBox(Organizer &core, SyncScheduler &scheduler, QWidget *parent)
    : QDialog(parent), m_core(core), m_scheduler(scheduler)
{
    // With CustomizeWindowHint only the listed hints apply: a title, the system menu and a close
    // button, no minimize or maximize buttons.
    setWindowFlags(Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowSystemMenuHint
                   | Qt::WindowCloseButtonHint);

    // Labels take language texts, the list and the status texts from servers:
    // all plain text.
    LabelServer = PlainText::Label(QString(), this);
    LabelUser = PlainText::Label(QString(), this);
    LabelPassword = PlainText::Label(QString(), this);
    LabelList = PlainText::Label(QString(), this);
    LabelNewList = PlainText::Label(QString(), this);
    LabelInterval = PlainText::Label(QString(), this);
    EditServer = new QLineEdit(this);
    EditServer->setPlaceholderText(QStringLiteral("https://"));
    EditUser = new QLineEdit(this);
    EditPassword = new QLineEdit(this);
    EditPassword->setEchoMode(QLineEdit::Password);
    ButtonFind = new QPushButton(this);
    // Every button but OK gets setAutoDefault(false), so Enter in a field presses OK, the default,
    // and not whichever button last had focus.
    ButtonFind->setAutoDefault(false);
    Lists = new QListWidget(this);
    Lists->setSelectionMode(QAbstractItemView::SingleSelection);
    // At least four text lines high, so a few found lists show without the layout squeezing the
    // list away.
    Lists->setMinimumHeight(4 * Lists->fontMetrics().height());
    EditNewList = new QLineEdit(this);
    ButtonCreate = new QPushButton(this);
    ButtonCreate->setAutoDefault(false);
    ComboInterval = new QComboBox(this);
    // Each interval item keeps its minute count as item data; the texts come later in ApplyTexts,
    // which reads that data back.
    for (int minutes : SyncSettings::Intervals)
        ComboInterval->addItem(QString(), minutes);
    ButtonNow = new QPushButton(this);
    ButtonNow->setAutoDefault(false);
    ButtonOff = new QPushButton(this);
    ButtonOff->setAutoDefault(false);
    LabelProgress = PlainText::Label(QString(), this);
    LabelProgress->setWordWrap(true);
    LabelLastSuccess = PlainText::Label(QString(), this);
    LabelLastError = PlainText::Label(QString(), this);
    LabelLastError->setWordWrap(true);
    OKBtn = new QPushButton(this);
    OKBtn->setDefault(true);
    CancelBtn = new QPushButton(this);
    CancelBtn->setAutoDefault(false);

    // Buddies give each label's mnemonic a field to move focus to.
    LabelServer->setBuddy(EditServer);
    LabelUser->setBuddy(EditUser);
    LabelPassword->setBuddy(EditPassword);
    LabelList->setBuddy(Lists);
    LabelNewList->setBuddy(EditNewList);
    LabelInterval->setBuddy(ComboInterval);

    // Three columns: labels, fields, and a button beside the password and new-list fields; fields
    // without a button span columns 1 and 2.
    auto *grid = new QGridLayout;
    grid->addWidget(LabelServer, 0, 0);
    grid->addWidget(EditServer, 0, 1, 1, 2);
    grid->addWidget(LabelUser, 1, 0);
    grid->addWidget(EditUser, 1, 1, 1, 2);
    grid->addWidget(LabelPassword, 2, 0);
    grid->addWidget(EditPassword, 2, 1);
    grid->addWidget(ButtonFind, 2, 2);
    grid->addWidget(LabelList, 3, 0, Qt::AlignTop);
    grid->addWidget(Lists, 3, 1, 1, 2);
    grid->addWidget(LabelNewList, 4, 0);
    grid->addWidget(EditNewList, 4, 1);
    grid->addWidget(ButtonCreate, 4, 2);
    grid->addWidget(LabelInterval, 5, 0);
    grid->addWidget(ComboInterval, 5, 1, 1, 2, Qt::AlignLeft);
    // Only the field column grows when the dialog widens.
    grid->setColumnStretch(1, 1);

    auto *actions = new QHBoxLayout;
    actions->addWidget(ButtonNow);
    actions->addWidget(ButtonOff);
    actions->addStretch(1);

    auto *buttons = new QHBoxLayout;
    buttons->addStretch(1);
    buttons->addWidget(OKBtn);
    buttons->addWidget(CancelBtn);

    auto *all = new QVBoxLayout(this);
    all->addLayout(grid);
    all->addWidget(LabelProgress);
    all->addLayout(actions);
    all->addWidget(LabelLastSuccess);
    all->addWidget(LabelLastError);
    all->addLayout(buttons);
    setMinimumWidth(420);

    // The action buttons and OK run through Guarded; Cancel goes straight to reject.
    connect(ButtonFind, &QPushButton::clicked, this, [this] { Guarded([this] { FindClick(); }); });
    connect(ButtonCreate, &QPushButton::clicked, this, [this] { Guarded([this] { CreateClick(); }); });
    connect(ButtonNow, &QPushButton::clicked, this, [this] { Guarded([this] { NowClick(); }); });
    connect(ButtonOff, &QPushButton::clicked, this, [this] { Guarded([this] { OffClick(); }); });
    connect(OKBtn, &QPushButton::clicked, this, [this] { Guarded([this] { OKBtnClick(); }); });
    connect(CancelBtn, &QPushButton::clicked, this, &QDialog::reject);
    // Create's enabling depends on the new-list text, so it is checked again on every edit.
    connect(EditNewList, &QLineEdit::textChanged, this, [this] { updateButtons(); });
    // Status changes also come from runs the timers start; a hidden dialog skips the refresh, and
    // showEvent catches up when it opens.
    connect(&m_scheduler, &SyncScheduler::statusChanged, this, [this] {
        if (isVisible())
            showStatus();
    });

    // Built-in texts first, so every control has a caption before the core sends a language; each
    // textsChanged later repeats the whole pass.
    ApplyTexts(BuiltinTexts);
    connect(&m_core, &Organizer::textsChanged, this, &TSyncBox::ApplyTexts);
}

void TSyncBox::ApplyTexts(const TextLookup &text)
{
    // Kept for the status and progress texts that showStatus and the click handlers write later.
    m_text = text;
    setWindowTitle(text(TextId::SyncTitle));
    LabelServer->setText(text(TextId::SyncServerLabel));
    LabelUser->setText(text(TextId::SyncUserLabel));
    LabelPassword->setText(text(TextId::SyncPasswordLabel));
    LabelList->setText(text(TextId::SyncListLabel));
    LabelNewList->setText(text(TextId::SyncNewListLabel));
    LabelInterval->setText(text(TextId::SyncIntervalLabel));
    // Accessible names come from the same label texts without their colon; the list and the status
    // label have their own name texts.
    EditServer->setAccessibleName(nameOf(text(TextId::SyncServerLabel)));
    EditUser->setAccessibleName(nameOf(text(TextId::SyncUserLabel)));
    EditPassword->setAccessibleName(nameOf(text(TextId::SyncPasswordLabel)));
    Lists->setAccessibleName(text(TextId::SyncListsName).simplified());
    EditNewList->setAccessibleName(nameOf(text(TextId::SyncNewListLabel)));
    ComboInterval->setAccessibleName(nameOf(text(TextId::SyncIntervalLabel)));
    LabelLastSuccess->setAccessibleName(text(TextId::SyncStatusName).simplified());
    ButtonFind->setText(text(TextId::SyncFindLists));
    ButtonCreate->setText(text(TextId::SyncCreateList));
    ButtonNow->setText(text(TextId::SyncNow));
    ButtonOff->setText(text(TextId::SyncTurnOff));
    // Item text from the minute data: 0 gives the off text, and a value of 15 would fill the
    // minutes text with "15".
    for (int i = 0; i < ComboInterval->count(); ++i) {
        const int minutes = ComboInterval->itemData(i).toInt();
        ComboInterval->setItemText(i, minutes == 0 ? text(TextId::SyncIntervalOff)
                                                   : FillText(text(TextId::SyncIntervalMinutes), QString::number(minutes)));
    }
    OKBtn->setText(text(TextId::ButtonOk));
    CancelBtn->setText(text(TextId::ButtonCancel));
    // At least ButtonWidth, wider when the text's size hint asks for more: a hint of 90 gives 90,
    // a hint of 60 gives 75.
    for (QPushButton *b : {OKBtn, CancelBtn})
        b->setMinimumWidth(qMax(ButtonWidth, b->sizeHint().width()));
    // Refreshes the status lines so they switch language too.
    showStatus();
}

void TSyncBox::showEvent(QShowEvent *event)
{
    // Each opening shows the account in force; a password is never shown.
    fill(SyncSettings::Read(IniFile(m_core.SettingsFilePath())));
    // Clears any progress or error left from an earlier opening; showStatus then puts back the
    // running text if a run is under way.
    setProgress(QString());
    showStatus();
    QDialog::showEvent(event);
}

void TSyncBox::fill(const SyncAccount &account)
{
    EditServer->setText(account.server.toString());
    EditUser->setText(account.user);
    EditPassword->clear();
    EditNewList->clear();
    Lists->clear();
    // m_home belongs to the last search on the old address; clearing it makes the next Create
    // search again.
    m_home.clear();
    // Only an account that is on has a list to show; it becomes the single, selected item.
    if (account.isOn())
        addList(account.list, account.listName);
    const int interval = ComboInterval->findData(account.intervalMinutes);
    // An interval not among the items (findData gives -1) falls back to the default interval's
    // item.
    ComboInterval->setCurrentIndex(interval >= 0 ? interval : ComboInterval->findData(SyncSettings::DefaultInterval));
    updateButtons();
}

void TSyncBox::addList(const QUrl &url, const QString &name)
{
    // A URL already listed is only selected again, so repeated searches and re-adds never
    // duplicate an entry.
    for (int i = 0; i < Lists->count(); ++i) {
        if (Lists->item(i)->data(ListRole).toUrl() == url) {
            Lists->setCurrentRow(i);
            return;
        }
    }
    // Item texts are drawn as plain text; no tool tip carries the name.
    auto *item = new QListWidgetItem(name.isEmpty() ? url.path() : name, Lists);
    item->setData(ListRole, url);
    Lists->setCurrentItem(item);
}

void TSyncBox::showStatus()
{
    const SyncScheduler::Status s = m_scheduler.status();
    // No successful run yet shows the "never" text; the error line hides entirely when there is no
    // last error.
    const QString when = s.lastSuccess.isValid() ? DateTexts::DateTimeToStr(s.lastSuccess.toLocalTime()) : m_text(TextId::SyncNever);
    LabelLastSuccess->setText(FillText(m_text(TextId::SyncLastSuccess), when));
    LabelLastError->setText(s.lastError.isEmpty() ? QString() : FillText(m_text(TextId::SyncLastError), s.lastError));
    LabelLastError->setVisible(!s.lastError.isEmpty());
    // A run the timers began shows as one asked for here does.
    const QString running = m_text(TextId::SyncRunning);
    // Only an empty progress line takes the running text, so a search message or an error is not
    // overwritten; it is cleared only when no run from this dialog is pending and the line still
    // holds exactly the running text.
    if (s.running && LabelProgress->text().isEmpty())
        setProgress(running);
    else if (!s.running && !m_running && LabelProgress->text() == running)
        setProgress(QString());
    updateButtons();
}

void TSyncBox::setProgress(const QString &text)
{
    LabelProgress->setText(text);
    // An empty text also hides the line, so it takes no room.
    LabelProgress->setVisible(!text.isEmpty());
}

void TSyncBox::updateButtons()
{
    const bool on = m_scheduler.status().on;
    // Now needs sync on and no run asked for here; Off needs only sync on. Find and Create wait
    // until every search and creation has answered, and Create also needs a non-blank name.
    ButtonNow->setEnabled(on && !m_running);
    ButtonOff->setEnabled(on);
    ButtonFind->setEnabled(m_busy == 0);
    ButtonCreate->setEnabled(m_busy == 0 && !EditNewList->text().trimmed().isEmpty());
}

QString TSyncBox::AddressProblem() const
{
    const QUrl url(EditServer->text().trimmed(), QUrl::StrictMode);
    if (!url.isValid() || url.host().isEmpty())
        return m_text(TextId::SyncBadAddress);
    const QString scheme = url.scheme().toLower();
    if (scheme == QLatin1String("https"))
        return {};
    // Plain http passes only for addresses CalDavClient::isLoopback accepts; any other scheme,
    // such as ftp, is a bad address.
    if (scheme == QLatin1String("http"))
        return CalDavClient::isLoopback(url) ? QString() : m_text(TextId::SyncInsecure);
    return m_text(TextId::SyncBadAddress);
}

bool TSyncBox::useAddress()
{
    const QString problem = AddressProblem();
    // The problem goes to the progress line and focus to the address field so it can be corrected.
    if (!problem.isEmpty()) {
        setProgress(problem);
        EditServer->setFocus();
        return false;
    }
    // The user is trimmed, the password is passed exactly as typed.
    m_client.setCredentials(EditUser->text().trimmed(), EditPassword->text());
    return true;
}

SyncAccount TSyncBox::AccountFromFields() const
{
    SyncAccount a;
    // Not checked here; OKBtnClick runs AddressProblem before it writes anything.
    a.server = QUrl(EditServer->text().trimmed());
    a.user = EditUser->text().trimmed();
    // With nothing selected the list URL and name stay empty.
    if (const QListWidgetItem *item = Lists->currentItem()) {
        a.list = item->data(ListRole).toUrl();
        a.listName = item->text();
    }
    a.intervalMinutes = ComboInterval->currentData().toInt();
    return a;
}

void TSyncBox::FindClick()
{
    if (!useAddress())
        return;
    // The count rises before the request and falls in the callback, so Find and Create stay
    // disabled while it is under way.
    ++m_busy;
    setProgress(m_text(TextId::SyncSearching));
    updateButtons();
    // The callback may come after the dialog is destroyed; the QPointer turns it into a no-op
    // then.
    const QPointer<TSyncBox> alive(this);
    m_client.discover(QUrl(EditServer->text().trimmed()), [this, alive](const CalDavDiscovery &found) {
        if (!alive)
            return;
        --m_busy;
        m_client.closeIdleConnections();
        if (!found.status.ok()) {
            // A failed search is put into a failed sync report so the scheduler's error texts
            // describe it.
            SyncReport failed;
            failed.outcome = SyncReport::Failed;
            failed.status = found.status;
            setProgress(SyncScheduler::errorText(failed, m_text));
            updateButtons();
            return;
        }
        m_home = found.home;
        // The selection is remembered before clearing, because clearing the list drops it.
        const QUrl chosen = Lists->currentItem() ? Lists->currentItem()->data(ListRole).toUrl() : QUrl();
        Lists->clear();
        for (const CalDavCollection &c : found.taskLists)
            addList(c.url, c.displayName);
        // If the server did not return the remembered list, addList puts it back under its URL
        // path.
        if (chosen.isValid())
            addList(chosen, QString());   // selects it again when the server still has it
        // Which list to take is the person's choice when there are several.
        if (found.taskLists.size() > 1 && !chosen.isValid())
            Lists->setCurrentRow(-1);
        setProgress(found.taskLists.isEmpty() ? m_text(TextId::SyncNoLists) : QString());
        updateButtons();
    });
}

void TSyncBox::CreateClick()
{
    const QString name = EditNewList->text().trimmed();
    if (name.isEmpty() || !useAddress())
        return;
    ++m_busy;
    setProgress(m_text(TextId::SyncCreating));
    updateButtons();
    const QPointer<TSyncBox> alive(this);
    // make holds the creation step so it can run at once with a known home or after a search finds
    // one; each creation passes a fresh UUID without braces.
    auto make = [this, alive, name](const QUrl &home) {
        m_client.createTaskList(home, QUuid::createUuid().toString(QUuid::WithoutBraces), name,
                                [this, alive, name](const CalDavWrite &made) {
            if (!alive)
                return;
            // One decrement for the whole Create, search included: the search path decrements
            // itself only when it fails.
            --m_busy;
            // A kept connection keeps threads waking the program when idle.
            m_client.closeIdleConnections();
            if (!made.status.ok()) {
                SyncReport failed;
                failed.outcome = SyncReport::Failed;
                failed.status = made.status;
                setProgress(SyncScheduler::errorText(failed, m_text));
            } else {
                // The new list joins the list and becomes the selection, so OK can use it.
                addList(made.url, name);
                EditNewList->clear();
                setProgress(QString());
            }
            updateButtons();
        });
    };
    if (m_home.isValid()) {
        make(m_home);
        return;
    }
    // The home comes from a search; one first, when none was made.
    m_client.discover(QUrl(EditServer->text().trimmed()), [this, alive, make](const CalDavDiscovery &found) {
        if (!alive)
            return;
        // A search that succeeds yet gives no home also ends the Create: there is nowhere to make
        // the list.
        if (!found.status.ok() || !found.home.isValid()) {
            --m_busy;
            SyncReport failed;
            failed.outcome = SyncReport::Failed;
            failed.status = found.status;
            setProgress(SyncScheduler::errorText(failed, m_text));
            updateButtons();
            return;
        }
        // Kept, so later creations skip the search.
        m_home = found.home;
        make(m_home);
    });
}

void TSyncBox::NowClick()
{
    // Marks a run asked for here: showStatus keeps the running text until this callback clears it,
    // and Now stays disabled meanwhile.
    m_running = true;
    setProgress(m_text(TextId::SyncRunning));
    updateButtons();
    const QPointer<TSyncBox> alive(this);
    m_scheduler.syncNow([this, alive](const SyncReport &report) {
        if (!alive)
            return;
        m_running = false;
        setProgress(report.ok() ? QString() : SyncScheduler::errorText(report, m_text));
        showStatus();
    });
}

void TSyncBox::OffClick()
{
    // The scheduler stops first, then the settings file gets an empty account, then the fields
    // show it.
    m_scheduler.turnOff();
    IniFile ini(m_core.SettingsFilePath());
    SyncSettings::Write(ini, SyncAccount{});
    ini.UpdateFile();
    fill(SyncAccount{});
    setProgress(QString());
    showStatus();
}

void TSyncBox::OKBtnClick()
{
    const SyncAccount account = AccountFromFields();
    // All empty means turning sync off: no address, no user and no account in force. Anything else
    // must pass the address check and have a list chosen.
    const bool empty = account.server.isEmpty() && account.user.isEmpty() && !account.isOn();
    if (!empty) {
        if (const QString problem = AddressProblem(); !problem.isEmpty()) {
            setProgress(problem);
            EditServer->setFocus();
            return;
        }
        if (!account.isOn()) {
            setProgress(m_text(TextId::SyncChooseList));
            Lists->setFocus();
            return;
        }
    }
    // The account on file before writing, to decide below whether the scheduler must change.
    const SyncAccount before = SyncSettings::Read(IniFile(m_core.SettingsFilePath()));
    IniFile ini(m_core.SettingsFilePath());
    SyncSettings::Write(ini, account);
    ini.UpdateFile();

    if (empty) {
        // Clearing the fields turns the scheduler off only when sync was on.
        if (before.isOn())
            m_scheduler.turnOff();
    } else if (!EditPassword->text().isEmpty()) {
        QPointer<QWidget> owner = parentWidget();
        // The text is copied now, so the callback does not reach into the dialog, which may be
        // gone when it runs.
        const QString noKeyring = m_text(TextId::SyncNoKeyring);
        m_scheduler.setAccount(account, EditPassword->text(), [owner, noKeyring](const SecretStore::Result &r) {
            // Only a missing keyring is reported, and g_toldNoKeyring limits that to one notice a
            // run.
            if (r.kind != SecretStore::Result::NoKeyring || g_toldNoKeyring)
                return;
            g_toldNoKeyring = true;
            MessageBoxes::Inform(owner, noKeyring);
        });
    } else if (!(account == before)) {
        // The same password, from the keyring.
        m_scheduler.setAccount(account);
    }
    // The password never stays in the field after OK.
    EditPassword->clear();
    accept();
}
