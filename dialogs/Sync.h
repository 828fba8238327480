#pragma once
// The sync account dialog: the server, the user and the password, the task
// list on the server (found there, or made anew), how often to sync, a run
// now, and turning sync off; below, when the last run succeeded and what
// went wrong last. The network work runs in the background: the dialog says
// what it is doing and stays usable, so nothing waits on a server.
// OK writes the account to the settings file (never the password) and
// hands it with the password to the scheduler, which keeps the password in
// the keyring.
#include "core/CalDavClient.h"
#include "i18n/Texts.h"
#include "settings/SyncSettings.h"
#include <QDialog>

class QComboBox;
class QLabel;
class QLineEdit;
class QListWidget;
class QPushButton;
class Organizer;
class SyncScheduler;

class TSyncBox : public QDialog {
    Q_OBJECT
public:
    TSyncBox(Organizer &core, SyncScheduler &scheduler, QWidget *parent = nullptr);

    void ApplyTexts(const TextLookup &text);

    // The account as the fields give it (the list: the one chosen).
    SyncAccount AccountFromFields() const;
    // Why the server address cannot be used, empty when it can: plain
    // http:// only to this machine.
    QString AddressProblem() const;

    QLabel *LabelServer = nullptr, *LabelUser = nullptr, *LabelPassword = nullptr, *LabelList = nullptr,
           *LabelNewList = nullptr, *LabelInterval = nullptr;
    QLineEdit *EditServer = nullptr, *EditUser = nullptr, *EditPassword = nullptr, *EditNewList = nullptr;
    QPushButton *ButtonFind = nullptr, *ButtonCreate = nullptr, *ButtonNow = nullptr, *ButtonOff = nullptr;
    QListWidget *Lists = nullptr;
    QComboBox *ComboInterval = nullptr;
    // What the dialog is doing, or why it cannot.
    QLabel *LabelProgress = nullptr;
    QLabel *LabelLastSuccess = nullptr, *LabelLastError = nullptr;
    QPushButton *OKBtn = nullptr, *CancelBtn = nullptr;

    // The handlers, for the buttons and the tests.
    void FindClick();
    void CreateClick();
    void NowClick();
    void OffClick();
    void OKBtnClick();

protected:
    void showEvent(QShowEvent *event) override;

private:
    void fill(const SyncAccount &account);
    void showStatus();
    void setProgress(const QString &text);
    void addList(const QUrl &url, const QString &name);
    bool useAddress();   // says why not in the progress line
    void updateButtons();

    Organizer &m_core;
    SyncScheduler &m_scheduler;
    TextLookup m_text = BuiltinTexts;
    CalDavClient m_client;   // finding and making lists, before the account is in force
    QUrl m_home;             // where the server makes new lists (from the last search)
    int m_busy = 0;          // searches and creations under way
    bool m_running = false;  // a run asked for here is under way
};
