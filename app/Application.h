#pragma once
// The application object: failures that escape an event handler end in
// AppException instead of crossing Qt's event dispatch.
#include <QApplication>

class TApplication : public QApplication {
    Q_OBJECT
public:
    TApplication(int &argc, char **argv);
    bool notify(QObject *receiver, QEvent *event) override;
};
