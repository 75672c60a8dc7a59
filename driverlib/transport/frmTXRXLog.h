#pragma once

#include <QString>
#include <QStringList>
#include <QWidget>

class QListWidget;
class QPushButton;

// The library's one communications log window. Every transport whose log
// switch is on adds one line per command, reply and retry to it; the window
// is created and shown by the first line and keeps its lines until it is
// cleared or closed (closing it discards them). A new window starts with the
// line that says which GPIB driver was chosen at start-up.
class frmTXRXLog : public QWidget {
    Q_OBJECT
public:
    explicit frmTXRXLog(QWidget* parent = nullptr);
    ~frmTXRXLog() override;

    // The window if it exists now (nullptr after it was closed).
    static frmTXRXLog* Existing();
    // The window, created when needed (not shown).
    static frmTXRXLog* Instance();

    QListWidget* lstTXRX() const { return lstTXRX_; }
    // The list's lines, first to last.
    QStringList Lines() const;
    // Adds a line at the end and selects it (the list scrolls to it).
    void AddLine(const QString& line);

    // Runs InitialiseMirtel32 (no part of the library calls it).
    Q_INVOKABLE void Command1_Click();
    // Kept for callers of the classic window; it does nothing.
    Q_INVOKABLE void comRS232_OnComm(int index);

public slots:
    void cmdClear_Click();
    void cmdPrint_Click();

protected:
    void resizeEvent(QResizeEvent* event) override;
    void closeEvent(QCloseEvent* event) override;

private:
    QPushButton* cmdClear_ = nullptr;
    QPushButton* cmdPrint_ = nullptr;
    QListWidget* lstTXRX_ = nullptr;
};

// Adds the formatted log line to the log window when `logOn` (the
// transport's TxRXlogStatus); nothing otherwise. `transportWord` is "IEEE"
// or "RS232"; `direction` "IN" (reply), "RETRY", or anything else (command).
// The label is shown when not empty, else the resource name. Errors ignored.
void LogTheCommands(bool logOn, const QString& transportWord, const QString& text,
                    const QString& resourceName, const QString& instrumentLabel,
                    const QString& direction);

// The line LogTheCommands adds as line number `lineNumber`.
QString FormatLogLine(double lineNumber, const QString& transportWord, const QString& text,
                      const QString& resourceName, const QString& instrumentLabel,
                      const QString& direction);

// The direction word of a log line: " RX <<" for "IN", " RETRY " for
// "RETRY", "TX >>" for anything else.
QString LogDirectionWord(const QString& direction);

// Sends one line to the outside log viewer over the log link (starting the
// viewer when nobody is connected). Appends the line end to the caller's text
// as the classic routine did. Errors ignored.
void LogtoMirtel(QString& line);

// Finds or starts the outside log viewer and makes the log link listen.
// Returns the viewer's window handle; 0 when none is known.
qint32 InitialiseMirtel32();
