// TDialer: dials a number as a voice call through a modem on a serial port.
// It sends the modem's init and configuration strings (each answered with
// OK), then the dial command, and reports the modem's replies as events.
// A busy line, a dropped carrier or (unless told to stop) an error reply is
// dialled again after a pause, up to a number of attempts; no dial tone
// stops at once. Cancelling hangs up and releases the port.
#pragma once

#include "modem.h"

#include <QObject>
#include <QTimer>

class QSerialPort;

namespace qb::serial {

class TDialer : public QObject {
    Q_OBJECT
public:
    explicit TDialer(QObject *parent = nullptr);
    ~TDialer() override;

    QString PortName;
    TModemEntry Modem;
    int MaxAttempts = 99;
    int RetryPauseMs = 2000;
    bool AbortOnError = false;
    // One "~" in a modem string.
    int PauseMs = 500;
    // How long the modem may take to answer OK to a setup string.
    int ReplyTimeoutMs = 3000;

    // Opens the port and starts dialling; false with the reason when the
    // port cannot be opened.
    bool Dial(const QString &number, QString *error = nullptr);
    // Stops dialling: the dial is cancelled, the modem hung up and the port
    // closed. Nothing when not dialling.
    void Cancel();
    bool IsDialing() const;
    int Attempt() const { return attempt_; }
    // Why the last error event came (the modem's reply or a missing answer).
    QString LastError() const { return lastError_; }

signals:
    void dialStarted();
    void connected();
    void voice();
    void busy();
    void error();
    void noDialTone();
    void retryEnded();
    void tooManyTries();

private:
    enum class TStep { Write, Pause, ExpectOk, Dialled };
    struct TAction {
        TStep Step;
        QByteArray Data;
    };
    void QueueCommand(const QString &command);
    void QueueDial();
    void Next();
    void ReadReplies();
    void Reply(TModemReply reply, const QByteArray &line);
    void Retry();
    void Fail(const QString &why);
    void WriteBlocking(const QString &command);

    QSerialPort *port_ = nullptr;
    QString number_;
    QList<TAction> actions_;
    bool waitingOk_ = false;
    bool dialled_ = false;
    int attempt_ = 0;
    int generation_ = 0;
    QByteArray buffer_;
    QString lastError_;
    QTimer stepTimer_;
    QTimer replyTimer_;
};

} // namespace qb::serial
